/*
 * Loopback HTTP server for tests that handles one request at a time per read. Each connection
 * keeps its own buffer until the headers and a body of the stated Content-Length have arrived. The
 * request is then parsed, logged, and answered by the handler if one is set, otherwise by the next
 * scripted reply in order, otherwise by a default Reply. Replies can be withheld, delayed or cut
 * off midway.
 */
#include "scripted_peer.h"

#include <QTcpSocket>
#include <QTimer>

// Matches the header name case-insensitively, returns the first match, and returns empty when the
// header is absent.
QByteArray ScriptedPeer::Request::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

ScriptedPeer::ScriptedPeer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedPeer::onConnection);
}

// Port 0 lets the system choose a free port, and `url` reports that chosen port.
bool ScriptedPeer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

QString ScriptedPeer::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

// Only the text of the status line; unknown codes get "Status".
static QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void ScriptedPeer::onConnection()
{
    // Drains every pending connection, since one `newConnection` signal can stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Shared so the partial request survives from one `readyRead` call to the next.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request req;
            // Lines are split on '\n' and trimmed, which strips the '\r' before each '\n'.
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            // Without a Content-Length header, the body is taken as empty.
            qsizetype length = 0;
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray key = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                req.headers.append({key, value});
                if (key.compare("content-length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // For example, if the headers end at byte 100 with length 20, nothing is answered
            // until 124 bytes are buffered.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            req.body = buffer->mid(headerEnd + 4, length);
            buffer->remove(0, headerEnd + 4 + length);
            // The program asks every server it is pointed at for its design defaults, at moments of
            // its own: a peer scripted for other calls can answer that as a server with none set.
            const bool siteCall = m_siteApart && req.method == "GET" && req.target.endsWith("?r=site");
            if (!siteCall)
                m_requests.append(req);

            // Site calls take priority. Otherwise the handler answers, then the script, and an
            // empty script yields a default 200 with an empty body.
            const Reply reply = siteCall ? Reply{200, "application/json", R"({"design":null,"app_design":null,"app_setting":null})"}
                                : m_handler ? m_handler(req)
                                : m_script.isEmpty() ? Reply{} : m_script.takeFirst();
            // The socket stays open and unanswered.
            if (reply.stall)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonFor(reply.status) + "\r\n";
            out += "Content-Type: " + reply.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            if (reply.stallAfterHeaders) {
                // For a 10-byte body, this sends the headers and 5 bytes. Content-Length still
                // says 10, and the connection is left open.
                socket->write(out + reply.body.left(reply.body.size() / 2));
                return;
            }
            out += reply.body;
            // Even a zero delay defers the reply to the event loop. Closing after the write pairs
            // with "Connection: close" and triggers the `deleteLater` set above.
            QTimer::singleShot(reply.delayMs, socket, [socket, out] {
                socket->write(out);
                socket->disconnectFromHost();
            });
        });
    }
}

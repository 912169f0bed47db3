#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A loopback HTTP peer that answers each request with the next scripted reply, for transport
// faults a real server does not make on purpose.
class ScriptedPeer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool stall = false; // read the request, then never answer
        int delayMs = 0;    // answer this much later
    };
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    explicit ScriptedPeer(QObject *parent = nullptr);
    bool listen();
    QString url() const;
    void push(Reply r) { m_script.append(std::move(r)); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void onConnection();

    QTcpServer m_server;
    QList<Reply> m_script;
    QList<Request> m_requests;
};

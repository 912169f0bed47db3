#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>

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
        bool stallAfterHeaders = false; // send the headers and half the body, then nothing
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
    // Answers by request instead of by order (for pages that make several calls at once).
    void setHandler(std::function<Reply(const Request &)> handler) { m_handler = std::move(handler); }
    const QList<Request> &requests() const { return m_requests; }
    // "site" (the design defaults the whole program asks any server for, at moments of its own) is
    // answered as by a server with none set: it takes no scripted reply and is not listed.
    void answerSiteApart() { m_siteApart = true; }

private:
    void onConnection();

    QTcpServer m_server;
    QList<Reply> m_script;
    std::function<Reply(const Request &)> m_handler;
    QList<Request> m_requests;
    bool m_siteApart = false;
};

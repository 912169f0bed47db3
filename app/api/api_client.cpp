/*
 * Sends one request to the server's single PHP entry point and turns the reply into a JSON object
 * or an ApiException. call wraps callRaw and passes any ApiException to a process-wide failure
 * hook before raising it again. callRaw builds the URL with urlFor and frames the body as JSON,
 * multipart or nothing. It runs a connect clock beside Qt's transfer time-out, then sorts the
 * outcome into time-out, unreachable host, server error or success. Both coroutines hold a
 * shared_ptr from shared_from_this, so the client and its network manager outlive replies still in
 * flight.
 */
#include "api_client.h"

#include "models/json_read.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include "key_order.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

FailureHook &hookStorage()
{
    // A single hook for the whole process, shared by every client. setFailureHook replaces it;
    // call and answer_read.h's failRead read it.
    static FailureHook hook;
    return hook;
}

bool isConnectionError(QNetworkReply::NetworkError e)
{
    // These codes mean the host could not be reached at all. Any other failure without an HTTP
    // status is shown with Qt's own message instead.
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

} // namespace

std::shared_ptr<ApiClient> ApiClient::create(const QString &serverUrl, const QString &token)
{
    // The constructor is private, so make_shared cannot reach it. Creating through here makes
    // every client owned by a shared_ptr, which shared_from_this in call and callRaw requires.
    return std::shared_ptr<ApiClient>(new ApiClient(serverUrl, token));
}

ApiClient::ApiClient(QString serverUrl, QString token)
    : m_serverUrl(std::move(serverUrl)), m_token(std::move(token)),
      m_nam(std::make_unique<QNetworkAccessManager>())
{
}

void ApiClient::setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

ApiClient::~ApiClient() = default;

void ApiClient::setFailureHook(FailureHook hook) { hookStorage() = std::move(hook); }
const FailureHook &ApiClient::failureHook() { return hookStorage(); }

QUrl ApiClient::urlFor(const QString &route, const QVariantMap &query) const
{
    // Every name and value fully percent-encoded: "+", "%", "&", "=" and "#" arrive as typed.
    auto pair = [](const QString &name, const QString &value) {
        return QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value, "/");
    };
    // The route always goes first, as "r". Example: route "admin/logs" with level "warn" and limit
    // "150" gives "r=admin/logs&level=warn&limit=150". Values leave "/" unencoded, and QVariantMap
    // iterates its keys in sorted order.
    QByteArray q = pair(QStringLiteral("r"), route);
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        q += '&' + pair(it.key(), it.value().toString());
    QUrl url(m_serverUrl + QStringLiteral("/api/index.php"));
    // The text is already fully percent-encoded, so it is set as it stands in StrictMode.
    url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    return url;
}

QCoro::Task<QJsonObject> ApiClient::call(QString method, QString route, ApiBody body, QVariantMap query,
                                         SendProgress onSendProgress,
                                         std::optional<std::chrono::milliseconds> receiveTimeout)
{
    // Holds the client across the await even if its last other owner lets go meanwhile.
    auto keepAlive = shared_from_this();
    std::optional<ApiException> failure;
    try {
        co_return co_await callRaw(method, route, std::move(body), std::move(query),
                                   std::move(onSendProgress), receiveTimeout);
    } catch (const ApiException &e) {
        // Only ApiException is caught. Any other exception passes straight through without
        // reaching the hook.
        failure = e;
    }
    if (const auto &hook = failureHook()) {
        try {
            // failure is always engaged here, because a successful callRaw leaves through
            // co_return above.
            hook(route, failure->status(), failure->error());
        } catch (...) {
            // The hook must never change what the caller receives.
        }
    }
    // Raises the copy, which keeps the same text, status, blocked flag and data the caller would
    // have seen from callRaw.
    throw *failure;
}

QCoro::Task<QJsonObject> ApiClient::callRaw(QString method, QString route, ApiBody body, QVariantMap query,
                                            SendProgress onSendProgress,
                                            std::optional<std::chrono::milliseconds> receiveTimeout)
{
    auto keepAlive = shared_from_this();

    QNetworkRequest request(urlFor(route, query));
    request.setRawHeader("Accept", "application/json");
    // With an empty token the request goes without any Authorization header.
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    if (onSendProgress)
        request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
    // Qt's transfer time-out, in milliseconds: 90000 unless the caller passes its own.
    request.setTransferTimeout(static_cast<int>(receiveTimeout.value_or(defaultReceiveTimeout).count()));

    QByteArray payload;
    QHttpMultiPart *multipart = nullptr;
    if (body.kind == ApiBody::Kind::Json) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // A lone scalar cannot form a QJsonDocument, so it is wrapped in a one-element array and
        // the brackets are cut. For example, true becomes "[true]" and is sent as "true".
        if (body.json.isObject())
            payload = QJsonDocument(body.json.toObject()).toJson(QJsonDocument::Compact);
        else if (body.json.isArray())
            payload = QJsonDocument(body.json.toArray()).toJson(QJsonDocument::Compact);
        else
            payload = QJsonDocument(QJsonArray{body.json}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    } else if (body.kind == ApiBody::Kind::Multipart) {
        // Parts are appended in order: all text fields first, then the files.
        multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : body.form.fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(value.toUtf8());
            multipart->append(part);
        }
        for (const auto &file : body.form.files) {
            QHttpPart part;
            QString safeName = file.fileName;
            // Quotes and line breaks are stripped so the name cannot end the quoted header value.
            // For example, a"b.jpg is sent as ab.jpg.
            safeName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.field, safeName));
            if (!file.contentType.isEmpty())
                part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
            part.setBody(file.content);
            multipart->append(part);
        }
    }

    const QByteArray verb = method.toUtf8();
    QNetworkReply *reply = nullptr;
    if (multipart) {
        reply = m_nam->sendCustomRequest(request, verb, multipart);
        // Parenting the multipart to the reply frees it together with the reply's deleteLater
        // below.
        multipart->setParent(reply);
    } else if (body.kind == ApiBody::Kind::Json) {
        reply = m_nam->sendCustomRequest(request, verb, payload);
    } else if (verb == "GET" || verb == "DELETE") {
        // Bodiless GET and DELETE go without any payload argument.
        reply = m_nam->sendCustomRequest(request, verb);
    } else {
        // A bodiless POST or PATCH still says "Content-Length: 0": servers refuse one without.
        reply = m_nam->sendCustomRequest(request, verb, QByteArray(""));
    }

    if (onSendProgress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [cb = onSendProgress](qint64 sent, qint64 total) {
                             // Qt reports a spurious 0 of 0 once the answer is in.
                             if (total > 0)
                                 cb(sent, total);
                         });
    }

    // Connect time-out: from the moment a connection is being made until the request is out.
    // Calls queued behind others on an open connection are not connecting, so they wait
    // without a clock. Aborting is queued so the reply is never torn down inside the awaiting
    // coroutine's own resumption.
    bool connectTimedOut = false;
    // Parented to the reply, so the timer and its lambdas die with it.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(m_connectTimeout);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, &connectTimedOut] {
        connectTimedOut = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    auto stopConnectTimer = [connectTimer] { connectTimer->stop(); };
    // Either the request leaving or the first headers arriving ends the connect phase.
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, stopConnectTimer);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, stopConnectTimer);
    // The clock starts only when a socket begins connecting. A request sent over an already open
    // connection never starts it.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, connectTimer,
                     [connectTimer] { connectTimer->start(); });

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Stopped before the outcome is read, so a late shot cannot abort a reply that has already
    // finished.
    connectTimer->stop();

    const QNetworkReply::NetworkError netError = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString clientMessage = reply->errorString();
    // A time-out can strike after the headers: whatever arrived before it does not count.
    const bool timedOut = connectTimedOut || netError == QNetworkReply::TimeoutError
                          || netError == QNetworkReply::OperationCanceledError;
    // The body is read only when no time-out struck and the reply is still open; otherwise parsing
    // sees empty bytes.
    const QByteArray answer = timedOut || !reply->isOpen() ? QByteArray() : reply->readAll();
    // Deleted later rather than at once, because the coroutine may have been resumed from inside
    // the reply's finished signal.
    reply->deleteLater();
    if (timedOut)
        throw ApiException(QStringLiteral("The server took too long to respond."));

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &parseError);
    // Only a well-formed JSON object counts. An array, a scalar or broken text all leave this
    // false.
    const bool answerIsObject = parseError.error == QJsonParseError::NoError && doc.isObject();

    // No HTTP status means no answer arrived at all.
    if (!statusAttr.isValid()) {
        if (isConnectionError(netError))
            throw ApiException(QStringLiteral("Could not reach the server at ") + m_serverUrl + QStringLiteral("."));
        throw ApiException(clientMessage.isEmpty() ? QStringLiteral("Network error.") : clientMessage);
    }

    const int status = statusAttr.toInt();
    // Both tests must pass: a 2xx status together with a network error still fails.
    const bool ok = status >= 200 && status <= 299 && netError == QNetworkReply::NoError;
    if (ok) {
        if (!answerIsObject)
            throw ApiException::unexpectedResponse();
        co_return keyorder::keep(answer, doc.object());
    }

    if (answerIsObject) {
        const QJsonObject obj = doc.object();
        const QJsonValue err = obj.value(QStringLiteral("error"));
        // A present, non-null "error" becomes the user's text. blocked is set only by a JSON true,
        // so "blocked": 1 does not count. The whole object is kept as data.
        if (!err.isNull() && !err.isUndefined()) {
            const QJsonValue blocked = obj.value(QStringLiteral("blocked"));
            throw ApiException(json::asText(err), status, blocked.isBool() && blocked.toBool(), obj);
        }
    }
    // For example, a 502 with no usable error text gives "Server error (HTTP 502)." with status
    // 502 attached.
    throw ApiException(QStringLiteral("Server error (HTTP %1).").arg(status), status);
}

#pragma once

#include "api_exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// A multipart form body: text fields and files (sent as multipart/form-data).
struct MultipartForm
{
    struct File
    {
        QString field;
        QString fileName;
        QString contentType;
        QByteArray content;
    };
    QList<QPair<QString, QString>> fields;
    QList<File> files;
};

struct ApiBody
{
    enum class Kind { None, Json, Multipart };
    Kind kind = Kind::None;
    QJsonValue json;
    MultipartForm form;

    ApiBody() = default;
    ApiBody(const QJsonObject &o) : kind(Kind::Json), json(o) {}
    ApiBody(const QJsonValue &v) : kind(Kind::Json), json(v) {}
    ApiBody(MultipartForm f) : kind(Kind::Multipart), form(std::move(f)) {}
};

using SendProgress = std::function<void(qint64 sent, qint64 total)>;
using FailureHook = std::function<void(const QString &route, std::optional<int> status, const QString &error)>;

// The client of the server's JSON API. Immutable after construction: a new session means a
// new client. Held through shared_ptr so calls already started keep it alive when replaced.
class ApiClient : public std::enable_shared_from_this<ApiClient>
{
public:
    static constexpr std::chrono::milliseconds connectTimeout{15000};
    static constexpr std::chrono::milliseconds defaultReceiveTimeout{90000};

    static std::shared_ptr<ApiClient> create(const QString &serverUrl, const QString &token = {});
    ~ApiClient();

    const QString &serverUrl() const { return m_serverUrl; }
    bool hasToken() const { return !m_token.isEmpty(); }

    // One call: reports failures to the failure hook, then raises them again.
    QCoro::Task<QJsonObject> call(QString method, QString route, ApiBody body = {},
                                  QVariantMap query = {}, SendProgress onSendProgress = {},
                                  std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt);

    // The framing alone: no reporting.
    QCoro::Task<QJsonObject> callRaw(QString method, QString route, ApiBody body, QVariantMap query,
                                     SendProgress onSendProgress,
                                     std::optional<std::chrono::milliseconds> receiveTimeout);

    QUrl urlFor(const QString &route, const QVariantMap &query) const;

    // For tests of the connect clock; calls already started keep the value they began with.
    void setConnectTimeout(std::chrono::milliseconds timeout);

    static void setFailureHook(FailureHook hook);
    static const FailureHook &failureHook();

private:
    ApiClient(QString serverUrl, QString token);

    QString m_serverUrl;
    QString m_token;
    std::chrono::milliseconds m_connectTimeout = connectTimeout;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

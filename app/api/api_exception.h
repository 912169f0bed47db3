#pragma once

#include <QJsonObject>
#include <QString>
#include <exception>
#include <optional>

// The one error type of server calls. `error` is meant for the user and shown as it stands.
class ApiException : public std::exception
{
public:
    ApiException(QString error, std::optional<int> status = std::nullopt, bool blocked = false,
                 std::optional<QJsonObject> data = std::nullopt)
        : m_error(std::move(error)), m_status(status), m_blocked(blocked), m_data(std::move(data)),
          m_what(m_error.toUtf8())
    {
    }

    const QString &error() const { return m_error; }
    std::optional<int> status() const { return m_status; }
    bool blocked() const { return m_blocked; }
    const std::optional<QJsonObject> &data() const { return m_data; }
    const char *what() const noexcept override { return m_what.constData(); }

    static ApiException unexpectedResponse() { return ApiException(QStringLiteral("Unexpected response from server.")); }
    static ApiException notLoggedIn() { return ApiException(QStringLiteral("Not logged in.")); }
    static ApiException cancelled() { return ApiException(QStringLiteral("Cancelled.")); }
    static ApiException emptyPage() { return ApiException(QStringLiteral("The page came back empty.")); }

private:
    QString m_error;
    std::optional<int> m_status;
    bool m_blocked;
    std::optional<QJsonObject> m_data;
    QByteArray m_what;
};

// Text of any failure for the user: an ApiException's error, else the failure's own text.
inline QString failureText(const std::exception &e)
{
    if (auto *api = dynamic_cast<const ApiException *>(&e))
        return api->error();
    return QString::fromUtf8(e.what());
}

#pragma once

#include "models/kroger.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// A failure of the program's own calls to the store, in words for the page.
class KrogerDirectException : public std::runtime_error
{
public:
    explicit KrogerDirectException(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What the store says of the shopper's sign-in, asked from this device.
struct KrogerVerdict
{
    QString detail;
    std::optional<QString> profileId;
    QString state; // "active", "inactive" or "unknown"
    std::optional<int> status;
};

struct KrogerCartItem
{
    QString upc;
    int quantity = 1;
};

// The program's own client of the store's public web API, for when the store refuses the
// household's server: product search with the application token, the shopper's profile and cart
// with the shopper token. Both tokens come from the server at run time and are never stored.
class KrogerDirect
{
public:
    static constexpr std::chrono::milliseconds connectLimit{10000};
    static constexpr std::chrono::milliseconds receiveLimit{25000};

    // From the server's hand-over answer: app_token, user_token, location.id and modality. The
    // base is the API's address without "/v1".
    static KrogerDirect fromJson(const QJsonObject &info, const QUrl &base, QNetworkAccessManager *network);

    bool canCart() const { return !m_userToken.isEmpty(); }
    bool canSearch() const { return !m_appToken.isEmpty(); }
    QString modality() const { return m_modality; }
    // Tests shorten the limits.
    void setLimits(std::chrono::milliseconds connect, std::chrono::milliseconds receive);

    QCoro::Task<QList<KrogerProduct>> search(QString term, int limit = 4) const;
    QCoro::Task<KrogerVerdict> verify() const;
    QCoro::Task<void> cartAdd(QList<KrogerCartItem> items) const;

    // The products of a search answer; throws for an answer that is not a JSON object.
    static QList<KrogerProduct> productsOf(const QByteArray &body, int status);

private:
    struct Answer
    {
        int status = 0; // 0: no answer at all
        QByteArray body;
        QByteArray contentType;
        QString failure; // the described failure; empty on a 2xx answer
    };
    QCoro::Task<Answer> send(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                             QString token, QByteArray body) const;
    QString describe(int networkError, const QString &errorText, int status, const QByteArray &body) const;

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_base;
    QString m_appToken;
    QString m_userToken;
    QString m_locationId;
    QString m_modality = QStringLiteral("PICKUP");
    std::chrono::milliseconds m_connectLimit = connectLimit;
    std::chrono::milliseconds m_receiveLimit = receiveLimit;
};

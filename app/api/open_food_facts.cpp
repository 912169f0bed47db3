#include "open_food_facts.h"

#include "models/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <qcoro/qcorosignal.h>

QUrl openFoodFactsBase()
{
    const QString url = QSettings().value(QStringLiteral("openFoodFactsUrl")).toString().trimmed();
    return QUrl(url.isEmpty() ? QStringLiteral("https://world.openfoodfacts.org") : url);
}

namespace openfoodfacts {

QString nameIn(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return {};
    const QJsonObject answer = doc.object();
    const QJsonValue status = answer.value(QStringLiteral("status"));
    const QJsonValue productValue = answer.value(QStringLiteral("product"));
    if (!status.isDouble() || status.toDouble() != 1 || !productValue.isObject())
        return {};
    const QJsonObject product = productValue.toObject();

    // An empty product_name is still the product's name; only a missing one falls back.
    QJsonValue nameValue = product.value(QStringLiteral("product_name"));
    if (nameValue.isUndefined() || nameValue.isNull())
        nameValue = product.value(QStringLiteral("generic_name"));
    const QString name = json::asText(nameValue).trimmed();
    const QString brand = json::asText(product.value(QStringLiteral("brands"))).section(QLatin1Char(','), 0, 0).trimmed();
    // Many entries already start with the brand; it is not said twice.
    if (!name.isEmpty() && !brand.isEmpty() && !name.toLower().contains(brand.toLower()))
        return brand + QLatin1Char(' ') + name;
    return name;
}

QCoro::Task<QString> productName(QNetworkAccessManager *network, QString code, QUrl base,
                                 std::chrono::milliseconds limit)
{
    QPointer<QNetworkAccessManager> nam(network);
    if (!nam || code.isEmpty() || !base.isValid())
        co_return QString();
    QUrl url = base;
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Encoded, so that a QR code's slashes or question marks stay inside the one path segment.
    path += QStringLiteral("/api/v2/product/") + QString::fromLatin1(QUrl::toPercentEncoding(code))
            + QStringLiteral(".json");
    url.setPath(path, QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fields"), QStringLiteral("product_name,generic_name,brands,quantity"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Kettlewise/0.1 (home use)");
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = nam->get(request);
    // One limit for the whole answer: a service that trickles bytes is as stuck as a silent one.
    // Aborting is queued so the reply is not torn down inside the coroutine's own resumption.
    QTimer::singleShot(limit, reply, [reply] {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    co_return ok ? nameIn(body) : QString();
}

} // namespace openfoodfacts

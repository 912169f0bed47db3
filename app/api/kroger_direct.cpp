/*
 * Talks to the store's web API directly from the device. fromJson copies the tokens, store
 * location and modality out of the server's hand-over answer. send is the single path to the
 * network: it builds the /v1 URL, the bearer header and two time limits, and returns an Answer
 * whose failure text is filled for any network error or non-2xx status. search, verify and cartAdd
 * each call send with the matching token and turn that Answer into products, a verdict or a
 * KrogerDirectException.
 */
#include "kroger_direct.h"

#include "models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

namespace {

// Anything that does not parse as a JSON object, including an empty body, gives an empty object.
QJsonObject objectOf(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool isObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).isObject();
}

// The reason a failed answer gives, when its body says one.
QString reasonIn(const QByteArray &body)
{
    const QJsonObject o = objectOf(body);
    if (o.isEmpty())
        return {};
    // errors.reason is checked first, then error_description, message and error in that order, and
    // the first non-empty text wins; e.g. {"errors":{"reason":""},"message":"Bad token"} gives
    // "Bad token".
    const QJsonValue errors = o.value(QStringLiteral("errors"));
    if (errors.isObject()) {
        const QString r = json::text(errors.toObject().value(QStringLiteral("reason")));
        if (!r.isEmpty())
            return r;
    }
    for (const char *key : {"error_description", "message", "error"}) {
        const QString r = json::text(o.value(QLatin1String(key)));
        if (!r.isEmpty())
            return r;
    }
    return {};
}

// Takes the first size named medium, small or thumbnail in each image's own size order. Once a
// picture is found, later non-front images are skipped and the loop stops at a front image, so a
// front picture replaces an earlier side one.
std::optional<QString> pictureOf(const QJsonArray &images)
{
    std::optional<QString> found;
    for (const QJsonValue &v : images) {
        const QJsonObject image = v.toObject();
        const bool front = json::text(image.value(QStringLiteral("perspective"))) == QLatin1String("front");
        if (!front && found)
            continue;
        for (const QJsonValue &s : image.value(QStringLiteral("sizes")).toArray()) {
            const QJsonObject size = s.toObject();
            const QString name = json::text(size.value(QStringLiteral("size")));
            if (name == QLatin1String("medium") || name == QLatin1String("small") || name == QLatin1String("thumbnail")) {
                found = json::text(size.value(QStringLiteral("url")));
                break;
            }
        }
        if (front && found)
            break;
    }
    return found;
}

} // namespace

KrogerDirect KrogerDirect::fromJson(const QJsonObject &info, const QUrl &base, QNetworkAccessManager *network)
{
    KrogerDirect d;
    d.m_network = network;
    d.m_base = base;
    d.m_appToken = json::text(info.value(QStringLiteral("app_token")));
    d.m_userToken = json::text(info.value(QStringLiteral("user_token")));
    d.m_locationId = json::text(info.value(QStringLiteral("location")).toObject().value(QStringLiteral("id")));
    const QString modality = json::text(info.value(QStringLiteral("modality")));
    // An absent or empty modality leaves the default PICKUP in place.
    if (!modality.isEmpty())
        d.m_modality = modality;
    return d;
}

void KrogerDirect::setLimits(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
{
    m_connectLimit = connect;
    m_receiveLimit = receive;
}

QList<KrogerProduct> KrogerDirect::productsOf(const QByteArray &body, int status)
{
    if (!isObject(body))
        throw KrogerDirectException(
            QStringLiteral("Kroger sent a web page instead of search results (HTTP %1).").arg(status));
    QList<KrogerProduct> out;
    for (const QJsonValue &v : objectOf(body).value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = v.toObject();
        KrogerProduct p;
        p.upc = json::text(o.value(QStringLiteral("upc")));
        // Entries without a UPC are dropped rather than kept as blank products.
        if (p.upc.isEmpty())
            continue;
        p.description = json::text(o.value(QStringLiteral("description")));
        p.brand = json::text(o.value(QStringLiteral("brand")));
        // Only the first entry of items supplies size and price.
        const QJsonObject item = o.value(QStringLiteral("items")).toArray().first().toObject();
        p.size = json::text(item.value(QStringLiteral("size")));
        const QJsonObject price = item.value(QStringLiteral("price")).toObject();
        p.price = json::real(price.value(QStringLiteral("regular")));
        p.promo = json::real(price.value(QStringLiteral("promo")));
        // A promo of 0 is treated as no promo.
        if (p.promo && *p.promo == 0)
            p.promo.reset();
        p.image = pictureOf(o.value(QStringLiteral("images")).toArray());
        out.append(p);
    }
    return out;
}

QString KrogerDirect::describe(int networkError, const QString &errorText, int status, const QByteArray &body) const
{
    // A positive status means the store answered, so the text is the status plus the body's
    // reason; e.g. 401 with {"message":"Unauthorized"} gives "HTTP 401: Unauthorized". Network
    // error codes are consulted only when no HTTP status arrived.
    if (status > 0) {
        const QString reason = reasonIn(body);
        return QStringLiteral("HTTP %1").arg(status) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    }
    switch (networkError) {
    case QNetworkReply::TimeoutError:
    // The connect timer in send aborts the reply, which is why a cancelled operation is reported
    // as slowness too.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Kroger took too long to respond");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("could not reach ") + m_base.host();
    default:
        return errorText.isEmpty() ? QStringLiteral("network error") : errorText;
    }
}

QCoro::Task<KrogerDirect::Answer> KrogerDirect::send(QByteArray method, QString path,
                                                      QList<QPair<QString, QString>> query, QString token,
                                                      QByteArray body) const
{
    // The manager is held through QPointer, so a destroyed manager shows up here as null and the
    // call fails before any request.
    if (!m_network)
        throw KrogerDirectException(QStringLiteral("network error"));
    QUrl url = m_base;
    // One trailing slash is dropped from the base path before /v1 and the route are added; e.g.
    // base path /api/ with /products gives /api/v1/products.
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/v1") + path);
    if (!query.isEmpty()) {
        QUrlQuery q;
        for (const auto &[k, v] : query)
            q.addQueryItem(k, QString::fromUtf8(QUrl::toPercentEncoding(v)));
        url.setQuery(q);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // Content-Type is set only when there is a body, so GET requests carry none.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Qt's transfer time-out takes the receive limit, cut to int milliseconds; the timer below
    // covers only the wait for headers.
    request.setTransferTimeout(int(m_receiveLimit.count()));
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, body);
    // No answer at all within the connect limit (not even the headers) counts as a time-out.
    // Shared, not on this frame: the timer may fire after this call has returned.
    auto answered = std::make_shared<bool>(false);
    // Arriving headers fire metaDataChanged, which sets the flag the timer checks.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [answered] { *answered = true; });
    // The timer is parented to the reply, so it goes away with it, and the abort is queued rather
    // than run inside the timer callback.
    QTimer::singleShot(m_connectLimit, reply, [reply, answered] {
        if (!*answered)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // A reply that already finished is not awaited, since its finished signal would not come
    // again.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Removes the connections made on the reply above before its results are read.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Any transport error or a status outside 200-299, including status 0 when no HTTP answer
    // came, fills failure; the body is kept either way.
    if (reply->error() != QNetworkReply::NoError || a.status < 200 || a.status > 299)
        a.failure = describe(reply->error(), reply->errorString(), a.status, a.body);
    reply->deleteLater();
    co_return a;
}

QCoro::Task<QList<KrogerProduct>> KrogerDirect::search(QString term, int limit) const
{
    QList<QPair<QString, QString>> query{{QStringLiteral("filter.term"), term},
                                         {QStringLiteral("filter.limit"), QString::number(limit)}};
    // The location filter is added only when the hand-over named a store.
    if (!m_locationId.isEmpty())
        query.append({QStringLiteral("filter.locationId"), m_locationId});
    // Search uses the application token, not the shopper's.
    const Answer a = co_await send("GET", QStringLiteral("/products"), query, m_appToken, {});
    if (!a.failure.isEmpty())
        throw KrogerDirectException(a.failure);
    co_return productsOf(a.body, a.status);
}

QCoro::Task<KrogerVerdict> KrogerDirect::verify() const
{
    // Without a shopper token, the verdict is inactive at once, with no request sent.
    if (m_userToken.isEmpty())
        co_return KrogerVerdict{QStringLiteral("no shopper token"), std::nullopt, QStringLiteral("inactive"), std::nullopt};
    const Answer a = co_await send("GET", QStringLiteral("/identity/profile"), {}, m_userToken, {});
    KrogerVerdict v;
    // The status is recorded only when the store answered, so network failures leave it empty.
    if (a.status > 0)
        v.status = a.status;
    if (a.failure.isEmpty()) {
        const QString id = json::text(objectOf(a.body).value(QStringLiteral("data")).toObject().value(QStringLiteral("id")));
        if (!id.isEmpty()) {
            v.detail = QStringLiteral("Kroger accepts the token");
            v.profileId = id;
            v.state = QStringLiteral("active");
        } else {
            v.detail = QStringLiteral("unexpected reply from Kroger");
            v.state = QStringLiteral("unknown");
        }
        co_return v;
    }
    v.detail = a.failure;
    // Only 401, or 403 with a JSON body, counts as inactive. Network failures, other statuses and
    // a 403 web page give unknown.
    v.state = a.status == 401 || (a.status == 403 && isObject(a.body)) ? QStringLiteral("inactive") : QStringLiteral("unknown");
    co_return v;
}

QCoro::Task<void> KrogerDirect::cartAdd(QList<KrogerCartItem> items) const
{
    QJsonArray list;
    // Quantities are clamped to 1..20, so 0 goes out as 1 and 25 as 20, and every item carries the
    // hand-over's modality.
    for (const KrogerCartItem &i : items)
        list.append(QJsonObject{{QStringLiteral("upc"), i.upc},
                                {QStringLiteral("quantity"), std::clamp(i.quantity, 1, 20)},
                                {QStringLiteral("modality"), m_modality}});
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("items"), list}}).toJson(QJsonDocument::Compact);
    const Answer a = co_await send("PUT", QStringLiteral("/cart/add"), {}, m_userToken, body);
    if (!a.failure.isEmpty())
        throw KrogerDirectException(a.failure);
    // A 2xx answer can still be a web page, so an html content type or a body starting with '<' is
    // treated as a failure.
    if (a.contentType.contains("html") || a.body.trimmed().startsWith('<'))
        throw KrogerDirectException(
            QStringLiteral("Kroger answered with a web page instead of adding the items (HTTP %1).").arg(a.status));
}

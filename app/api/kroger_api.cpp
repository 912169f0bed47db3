#include "kroger_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QJsonArray>
#include <QStringList>

using namespace std::chrono_literals;

namespace api {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

// Used by every endpoint whose answer is the connection state; unlike the list endpoints, it does
// not go through detail::readAnswer.
QCoro::Task<KrogerStatus> statusCall(std::shared_ptr<ApiClient> client, QString method, QString route,
                                     ApiBody body = {}, QVariantMap query = {})
{
    const QJsonObject o = co_await client->call(method, route, body, query);
    co_return KrogerStatus::fromJson(o);
}

} // namespace

QCoro::Task<KrogerStatus> krogerStatus(std::shared_ptr<ApiClient> client, bool verify)
{
    QVariantMap query;
    // The verify flag goes out as verify=1 only when set; otherwise the query stays empty.
    if (verify)
        query.insert(QStringLiteral("verify"), 1);
    co_return co_await statusCall(std::move(client), kGet, QStringLiteral("kroger/status"), {}, query);
}

QCoro::Task<KrogerMatch> krogerMatch(std::shared_ptr<ApiClient> client, bool list, QList<qint64> pantryIds,
                                     std::optional<qint64> recipeId, double factor)
{
    QVariantMap query;
    // Sources are checked in a fixed order, so pantry ids win over list and list wins over a
    // recipe; for example, ids {3, 17} send only pantry=3,17, even with list true.
    if (!pantryIds.isEmpty()) {
        QStringList ids;
        for (const qint64 id : pantryIds)
            ids.append(QString::number(id));
        query.insert(QStringLiteral("pantry"), ids.join(QLatin1Char(',')));
    } else if (list) {
        query.insert(QStringLiteral("list"), 1);
    } else {
        // The recipe branch always sends factor but sends recipe_id only when one is given.
        if (recipeId)
            query.insert(QStringLiteral("recipe_id"), *recipeId);
        query.insert(QStringLiteral("factor"), factor);
    }
    const QString route = QStringLiteral("kroger/match");
    // Matching gets a 120-second limit, passed as 120000 milliseconds.
    const QJsonObject o = co_await client->call(kGet, route, {}, query, {}, std::chrono::milliseconds(120s));
    co_return detail::readAnswer(route, [&] { return KrogerMatch::fromJson(o); });
}

QCoro::Task<KrogerStatus> krogerVerified(std::shared_ptr<ApiClient> client, bool active, QString detail,
                                         std::optional<QString> profileId, std::optional<int> status)
{
    // active and detail are always sent; profile_id and status are added only when present.
    QJsonObject body{{QStringLiteral("active"), active}, {QStringLiteral("detail"), detail}};
    if (profileId)
        body.insert(QStringLiteral("profile_id"), *profileId);
    if (status)
        body.insert(QStringLiteral("status"), *status);
    co_return co_await statusCall(std::move(client), kPost, QStringLiteral("kroger/verified"), body);
}

QCoro::Task<void> krogerPrefer(std::shared_ptr<ApiClient> client, QString term, KrogerProduct product)
{
    const QJsonObject body{{QStringLiteral("term"), term}, {QStringLiteral("product"), product.toJson()}};
    co_await client->call(kPost, QStringLiteral("kroger/prefer"), body);
}

QCoro::Task<QList<KrogerProduct>> krogerSearch(std::shared_ptr<ApiClient> client, QString term)
{
    const QString route = QStringLiteral("kroger/search");
    const QVariantMap query{{QStringLiteral("term"), term}};
    // Search gets a 60-second limit.
    const QJsonObject o = co_await client->call(kGet, route, {}, query, {}, std::chrono::milliseconds(60s));
    co_return detail::readAnswer(route, [&] {
        QList<KrogerProduct> out;
        for (const QJsonObject &p : json::objects(o.value(QStringLiteral("products"))))
            out.append(KrogerProduct::fromJson(p));
        return out;
    });
}

QCoro::Task<QList<KrogerLocation>> krogerLocations(std::shared_ptr<ApiClient> client, QString zip)
{
    const QString route = QStringLiteral("kroger/locations");
    const QVariantMap query{{QStringLiteral("zip"), zip}};
    const QJsonObject o = co_await client->call(kGet, route, {}, query);
    co_return detail::readAnswer(route, [&] {
        QList<KrogerLocation> out;
        for (const QJsonObject &l : json::objects(o.value(QStringLiteral("locations"))))
            out.append(KrogerLocation::fromJson(l));
        return out;
    });
}

QCoro::Task<KrogerStatus> krogerSetLocation(std::shared_ptr<ApiClient> client, QString id, QString name)
{
    const QJsonObject body{{QStringLiteral("location_id"), id}, {QStringLiteral("name"), name}};
    co_return co_await statusCall(std::move(client), kPost, QStringLiteral("kroger/location"), body);
}

QCoro::Task<KrogerStatus> krogerDisconnect(std::shared_ptr<ApiClient> client)
{
    co_return co_await statusCall(std::move(client), kPost, QStringLiteral("kroger/disconnect"));
}

QCoro::Task<KrogerCartAnswer> krogerCart(std::shared_ptr<ApiClient> client, QList<QPair<QString, int>> items)
{
    QJsonArray list;
    // Each (upc, quantity) pair becomes one {upc, quantity} object in the items array.
    for (const auto &[upc, quantity] : items)
        list.append(QJsonObject{{QStringLiteral("upc"), upc}, {QStringLiteral("quantity"), quantity}});
    const QJsonObject body{{QStringLiteral("items"), list}};
    const QJsonObject o = co_await client->call(kPost, QStringLiteral("kroger/cart"), body);
    // A missing or unreadable added count reads as 0, and KrogerStatus::webCartUrl is handed to
    // json::text as the fallback for cart_url.
    co_return KrogerCartAnswer{json::integerCut(o.value(QStringLiteral("added"))).value_or(0),
                               json::text(o.value(QStringLiteral("cart_url")), KrogerStatus::webCartUrl)};
}

QCoro::Task<QJsonObject> krogerDirectInfo(std::shared_ptr<ApiClient> client)
{
    // Returned as the raw object; KrogerDirect::fromJson reads app_token, user_token, location.id
    // and modality from such an object.
    co_return co_await client->call(kGet, QStringLiteral("kroger/direct"));
}

} // namespace api

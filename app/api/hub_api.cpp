/*
 * Calls the recipe hub endpoints and reads their answers into hub models. Two local helpers fix
 * the method: get sends a query and no body, and post sends a JSON body. Reads parse the whole
 * answer through detail::readAnswer with the route. Actions mostly read back a single field (a
 * handle, a flag or an id), some with a fallback for when it is missing. Photos travel as Base64
 * text inside the JSON body.
 */
#include "hub_api.h"

#include "answer_read.h"

namespace api {

namespace {

// A GET with an optional query map and an empty body.
QCoro::Task<QJsonObject> get(std::shared_ptr<ApiClient> client, QString route, QVariantMap query = {})
{
    return client->call(QStringLiteral("GET"), std::move(route), {}, std::move(query));
}

// A POST with a JSON body, which is empty by default for routes that need none.
QCoro::Task<QJsonObject> post(std::shared_ptr<ApiClient> client, QString route, QJsonObject body = {})
{
    return client->call(QStringLiteral("POST"), std::move(route), ApiBody(body));
}

// The one-field body shared by subscribe, unsubscribe, mute, unmute and rename.
QJsonObject handleBody(const QString &handle) { return {{QStringLiteral("handle"), handle}}; }

} // namespace

QCoro::Task<HubStrip> hubStrip(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("hub/strip");
    const QJsonObject o = co_await get(client, route);
    co_return detail::readAnswer(route, [&] { return HubStrip::fromJson(o); });
}

QCoro::Task<QList<HubEntry>> hubFeed(std::shared_ptr<ApiClient> client, int page)
{
    const QString route = QStringLiteral("hub/feed");
    // The page number is sent as text; for example, page 2 is sent as "2".
    const QVariantMap query{{QStringLiteral("page"), QString::number(page)}};
    const QJsonObject o = co_await get(client, route, query);
    co_return detail::readAnswer(route, [&] { return hubResults(o); });
}

QCoro::Task<QList<HubEntry>> hubSearch(std::shared_ptr<ApiClient> client, QString text, QString course,
                                       QString sort, bool pantry, int page)
{
    const QString route = QStringLiteral("hub/search");
    // The search text is trimmed, while course and sort are sent as given, even when empty.
    QVariantMap query{{QStringLiteral("q"), text.trimmed()},
                      {QStringLiteral("course"), course},
                      {QStringLiteral("sort"), sort},
                      {QStringLiteral("page"), QString::number(page)}};
    // The pantry filter is added as "1" only when it is on.
    if (pantry)
        query.insert(QStringLiteral("pantry"), QStringLiteral("1"));
    const QJsonObject o = co_await get(client, route, query);
    co_return detail::readAnswer(route, [&] { return hubResults(o); });
}

QCoro::Task<HubUserPage> hubMine(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("hub/mine");
    const QJsonObject o = co_await get(client, route);
    co_return detail::readAnswer(route, [&] { return HubUserPage::fromJson(o); });
}

QCoro::Task<HubRecipeView> hubGet(std::shared_ptr<ApiClient> client, qint64 id)
{
    // The id goes into the path; for example, 42 gives hub/recipe/42.
    const QString route = QStringLiteral("hub/recipe/%1").arg(id);
    const QJsonObject o = co_await get(client, route);
    co_return detail::readAnswer(route, [&] { return HubRecipeView::fromJson(o); });
}

QCoro::Task<HubUserPage> hubUser(std::shared_ptr<ApiClient> client, QString handle)
{
    const QString route = QStringLiteral("hub/user");
    const QVariantMap query{{QStringLiteral("handle"), handle}};
    const QJsonObject o = co_await get(client, route, query);
    co_return detail::readAnswer(route, [&] { return HubUserPage::fromJson(o); });
}

QCoro::Task<QString> hubShare(std::shared_ptr<ApiClient> client, qint64 recipeId, QByteArray photo)
{
    QJsonObject body{{QStringLiteral("recipe_id"), recipeId}};
    // An empty photo is left out of the body rather than sent as empty text.
    if (!photo.isEmpty())
        body.insert(QStringLiteral("photo"), QString::fromLatin1(photo.toBase64()));
    const QJsonObject o = co_await post(client, QStringLiteral("hub/share"), body);
    co_return json::text(o.value(QStringLiteral("handle")));
}

QCoro::Task<bool> hubUnshare(std::shared_ptr<ApiClient> client, qint64 recipeId)
{
    const QJsonObject body{{QStringLiteral("recipe_id"), recipeId}};
    const QJsonObject o = co_await post(client, QStringLiteral("hub/unshare"), body);
    // Reads the removed flag from the answer.
    co_return json::flag(o.value(QStringLiteral("removed")));
}

QCoro::Task<qint64> hubSave(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QJsonObject o = co_await post(client, QStringLiteral("hub/recipe/%1/save").arg(id));
    // A missing id comes back as 0.
    co_return json::integerCut(o.value(QStringLiteral("recipe_id"))).value_or(0);
}

QCoro::Task<bool> hubSubscribe(std::shared_ptr<ApiClient> client, QString handle)
{
    const QJsonObject o = co_await post(client, QStringLiteral("hub/subscribe"), handleBody(handle));
    co_return json::flag(o.value(QStringLiteral("subscribed")));
}

QCoro::Task<bool> hubUnsubscribe(std::shared_ptr<ApiClient> client, QString handle)
{
    const QJsonObject o = co_await post(client, QStringLiteral("hub/unsubscribe"), handleBody(handle));
    // Like unshare, this reads removed rather than a field named after the action.
    co_return json::flag(o.value(QStringLiteral("removed")));
}

QCoro::Task<void> hubMute(std::shared_ptr<ApiClient> client, QString handle)
{
    // Only success matters here; the answer is not read.
    co_await post(client, QStringLiteral("hub/mute"), handleBody(handle));
}

QCoro::Task<void> hubUnmute(std::shared_ptr<ApiClient> client, QString handle)
{
    co_await post(client, QStringLiteral("hub/unmute"), handleBody(handle));
}

QCoro::Task<QString> hubRename(std::shared_ptr<ApiClient> client, QString handle)
{
    // Trimmed once and then used both in the body and as the fallback. When the answer has no
    // handle, the result is the trimmed text that was sent.
    const QString wanted = handle.trimmed();
    const QJsonObject o = co_await post(client, QStringLiteral("hub/handle"), handleBody(wanted));
    co_return json::text(o.value(QStringLiteral("handle")), wanted);
}

QCoro::Task<QList<HubPhoto>> hubMadePhoto(std::shared_ptr<ApiClient> client, qint64 id, QByteArray photo,
                                          SendProgress onProgress)
{
    const QString route = QStringLiteral("hub/recipe/%1/photo").arg(id);
    QJsonObject body;
    // An empty photo asks for removal with remove set to 1. For example, passing id 7 with no
    // bytes posts {"remove": 1} to hub/recipe/7/photo.
    if (photo.isEmpty())
        body.insert(QStringLiteral("remove"), 1);
    else
        body.insert(QStringLiteral("photo"), QString::fromLatin1(photo.toBase64()));
    // Calls client->call directly rather than post, so that onProgress can be passed.
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), route, ApiBody(body), {}, std::move(onProgress));
    co_return detail::readAnswer(route, [&] { return hubPhotos(o); });
}

} // namespace api

/*
 * Turns the recipe, cook-log, nutrition, tag, cookbook, version and course-sorting calls into
 * requests on a shared ApiClient, and reads each JSON answer into model types. Every call is a
 * coroutine that builds its route and body, awaits client->call once, then parses the answer. Many
 * parsers run inside detail::readAnswer with the route. Calls that answer a single recipe or
 * cookbook go through recipeOf or collectionOf, which take the object under a required key. The
 * method strings and the number formatting are file-local helpers. recipeListQuery is public, so
 * the query for a listing can be built without sending it.
 */
#include "recipe_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QJsonArray>
#include <QLocale>

namespace api {

namespace {

// The method names passed to client->call are built once and reused by every call in this file.
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPatch = QStringLiteral("PATCH");
const QString kDelete = QStringLiteral("DELETE");

// Formats a real for a query value with the fewest digits that read back as the same double, so
// 4.5 becomes "4.5" and 0.1 stays "0.1". QString::number ignores the locale, so the decimal point
// is always a dot.
QString realText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Takes the required "recipe" object from an answer and parses it inside detail::readAnswer,
// tagged with the route. Every call that answers one recipe uses it.
Recipe recipeOf(const QString &route, const QJsonObject &answer)
{
    const QJsonObject o = detail::requiredObject(route, answer, QStringLiteral("recipe"));
    return detail::readAnswer(route, [&] { return Recipe::fromJson(o); });
}

// Takes the required "collection" object from an answer and parses it with Collection::fromJson
// directly.
Collection collectionOf(const QString &route, const QJsonObject &answer)
{
    return Collection::fromJson(detail::requiredObject(route, answer, QStringLiteral("collection")));
}

} // namespace

QVariantMap recipeListQuery(const RecipeListParams &p)
{
    // sort, page and per_page are always sent. With default parameters the query is exactly
    // sort=updated, page=1, per_page=100.
    QVariantMap q{
        {QStringLiteral("sort"), p.sort},
        {QStringLiteral("page"), QString::number(p.page)},
        {QStringLiteral("per_page"), QString::number(p.perPage)},
    };
    if (!p.q.isEmpty())
        q.insert(QStringLiteral("q"), p.q);
    // A tag that is present but empty counts as no tag.
    if (p.tag && !p.tag->isEmpty())
        q.insert(QStringLiteral("tag"), *p.tag);
    if (p.favorite)
        q.insert(QStringLiteral("favorite"), QStringLiteral("1"));
    // A cookbook id of zero or below sends no collection filter.
    if (p.collectionId && *p.collectionId > 0)
        q.insert(QStringLiteral("collection"), QString::number(*p.collectionId));
    if (!p.ingredients.isEmpty())
        q.insert(QStringLiteral("ingredients"), p.ingredients);
    if (p.maxMin > 0)
        q.insert(QStringLiteral("max_min"), QString::number(p.maxMin));
    // pantryMin is sent whenever it is set, even at 0, because it is an optional rather than a
    // threshold above zero like minRating.
    if (p.pantryMin)
        q.insert(QStringLiteral("pantry_min"), realText(*p.pantryMin));
    if (p.minRating > 0)
        q.insert(QStringLiteral("min_rating"), realText(p.minRating));
    if (!p.course.isEmpty())
        q.insert(QStringLiteral("course"), p.course);
    return q;
}

QCoro::Task<RecipeList> listRecipes(std::shared_ptr<ApiClient> client, RecipeListParams params)
{
    const QString route = QStringLiteral("recipes");
    const QJsonObject o = co_await client->call(kGet, route, {}, recipeListQuery(params));
    co_return detail::readAnswer(route, [&] {
        RecipeList list;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("items"))))
            list.items.append(Recipe::fromJson(e));
        // When the answer has no usable "total", the number of items read is used instead: three
        // items and no total give a total of 3.
        list.total = json::integer(o.value(QStringLiteral("total"))).value_or(list.items.size());
        return list;
    });
}

QCoro::Task<Recipe> getRecipe(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = QStringLiteral("recipes/") + QString::number(id);
    const QJsonObject o = co_await client->call(kGet, route);
    co_return recipeOf(route, o);
}

QCoro::Task<SavedRecipe> saveRecipe(std::shared_ptr<ApiClient> client, Recipe recipe)
{
    const QString route = QStringLiteral("recipes");
    // Tags go empty and allow_duplicate is false, so a recipe the server already holds comes back
    // with "duplicate" set.
    const QJsonObject body{
        {QStringLiteral("recipe"), recipe.toJson()},
        {QStringLiteral("url"), json::orNull(recipe.sourceUrl)},
        {QStringLiteral("tags"), QJsonArray()},
        {QStringLiteral("allow_duplicate"), false},
    };
    const QJsonObject o = co_await client->call(kPost, route, body);
    SavedRecipe saved;
    saved.recipe = recipeOf(route, o);
    saved.duplicate = json::flag(o.value(QStringLiteral("duplicate")));
    co_return saved;
}

QCoro::Task<Recipe> updateRecipe(std::shared_ptr<ApiClient> client, qint64 id, QJsonObject changes)
{
    const QString route = QStringLiteral("recipes/") + QString::number(id);
    const QJsonObject o = co_await client->call(kPatch, route, changes);
    co_return recipeOf(route, o);
}

QCoro::Task<CookLog> cookLog(std::shared_ptr<ApiClient> client, qint64 recipeId)
{
    const QJsonObject o = co_await client->call(kGet, QStringLiteral("recipes/") + QString::number(recipeId) + QStringLiteral("/log"));
    CookLog log;
    // Array items that are not objects are skipped. The summary is read from the top level of the
    // same answer, not from a nested key.
    for (const QJsonValue &v : o.value(QStringLiteral("entries")).toArray())
        if (v.isObject())
            log.entries.append(CookLogEntry::fromJson(v.toObject()));
    log.summary = CookLogSummary::fromJson(o);
    co_return log;
}

QCoro::Task<std::pair<CookLogEntry, CookLogSummary>> cookLogAdd(std::shared_ptr<ApiClient> client, qint64 recipeId,
                                                                QDate day, std::optional<QString> note,
                                                                std::optional<int> rating)
{
    QJsonObject body;
    // The day is sent as ISO yyyy-MM-dd text.
    body.insert(QStringLiteral("cooked_at"), day.toString(Qt::ISODate));
    // rating is always present and is JSON null when absent, while note is left out entirely when
    // absent.
    body.insert(QStringLiteral("rating"), rating ? QJsonValue(*rating) : QJsonValue(QJsonValue::Null));
    if (note)
        body.insert(QStringLiteral("note"), *note);
    const QJsonObject o = co_await client->call(kPost, QStringLiteral("recipes/") + QString::number(recipeId) + QStringLiteral("/log"), body);
    // A missing "entry" gives an empty QJsonObject, so the entry is parsed from no fields instead
    // of failing at this point.
    co_return std::make_pair(CookLogEntry::fromJson(o.value(QStringLiteral("entry")).toObject()), CookLogSummary::fromJson(o));
}

QCoro::Task<void> cookLogDelete(std::shared_ptr<ApiClient> client, qint64 entryId)
{
    co_await client->call(kDelete, QStringLiteral("cooklog/") + QString::number(entryId));
}

QCoro::Task<Nutrition> nutritionEstimate(std::shared_ptr<ApiClient> client, qint64 id, bool force)
{
    const QString route = QStringLiteral("recipes/") + QString::number(id) + QStringLiteral("/nutrition");
    QJsonObject body;
    body.insert(QStringLiteral("force"), force);
    // The empty query and the SendProgress fill the positional slots before the timeout, which is
    // two minutes (120000 ms).
    const QJsonObject o = co_await client->call(kPost, route, body, QVariantMap(), SendProgress(),
                                                std::chrono::milliseconds(120000));
    co_return Nutrition::fromJson(o.value(QStringLiteral("nutrition")).toObject());
}

QCoro::Task<void> deleteRecipe(std::shared_ptr<ApiClient> client, qint64 id)
{
    co_await client->call(kDelete, QStringLiteral("recipes/") + QString::number(id));
}

QCoro::Task<QList<TagCount>> tags(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("tags");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        QList<TagCount> out;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("tags"))))
            out.append(TagCount::fromJson(e));
        return out;
    });
}

QCoro::Task<QList<Collection>> collections(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("collections");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        QList<Collection> out;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("collections"))))
            out.append(Collection::fromJson(e));
        return out;
    });
}

QCoro::Task<Collection> collectionCreate(std::shared_ptr<ApiClient> client, QString name,
                                         std::optional<QString> description)
{
    const QString route = QStringLiteral("collections");
    // description is left out when not given, so the body then has no description key at all.
    QJsonObject body{{QStringLiteral("name"), name}};
    if (description)
        body.insert(QStringLiteral("description"), *description);
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return collectionOf(route, o);
}

QCoro::Task<Collection> collectionUpdate(std::shared_ptr<ApiClient> client, qint64 id, QString name,
                                         QString description)
{
    const QString route = QStringLiteral("collections/") + QString::number(id);
    // Both fields are always sent, so an empty description goes as "" rather than being omitted.
    const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("description"), description}};
    const QJsonObject o = co_await client->call(kPatch, route, body);
    co_return collectionOf(route, o);
}

QCoro::Task<void> collectionDelete(std::shared_ptr<ApiClient> client, qint64 id)
{
    co_await client->call(kDelete, QStringLiteral("collections/") + QString::number(id));
}

QCoro::Task<QList<CollectionRef>> recipeSetCollections(std::shared_ptr<ApiClient> client, qint64 id,
                                                       QList<qint64> ids)
{
    const QString route = QStringLiteral("recipes/") + QString::number(id) + QStringLiteral("/collections");
    // The ids are sent in the order given. An empty list sends an empty array.
    QJsonArray idList;
    for (qint64 c : ids)
        idList.append(c);
    // Bodies are built before co_await: GCC mishandles brace-initialised temporaries there.
    const QJsonObject body{{QStringLiteral("collection_ids"), idList}};
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return detail::readAnswer(route, [&] {
        QList<CollectionRef> out;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("collections"))))
            out.append({json::integerCut(e.value(QStringLiteral("id"))).value_or(0),
                        json::text(e.value(QStringLiteral("name")))});
        return out;
    });
}

QCoro::Task<QList<RecipeVersion>> versions(std::shared_ptr<ApiClient> client, qint64 recipeId)
{
    const QString route = QStringLiteral("recipes/") + QString::number(recipeId) + QStringLiteral("/versions");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        QList<RecipeVersion> out;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("versions"))))
            out.append(RecipeVersion::fromJson(e));
        return out;
    });
}

QCoro::Task<Recipe> versionRestore(std::shared_ptr<ApiClient> client, qint64 versionId)
{
    const QString route = QStringLiteral("versions/") + QString::number(versionId) + QStringLiteral("/restore");
    // A restore sends no body. The answer holds the recipe after the restore.
    const QJsonObject o = co_await client->call(kPost, route);
    co_return recipeOf(route, o);
}

QCoro::Task<CourseSorting> classifyCourses(std::shared_ptr<ApiClient> client)
{
    // Sends "all": false and passes classifyCoursesTimeout, 600000 ms, as the timeout. The empty
    // query and progress arguments only fill the slots before it.
    const QJsonObject body{{QStringLiteral("all"), false}};
    const QJsonObject o = co_await client->call(kPost, QStringLiteral("recipes/classify-courses"), body, {}, {},
                                                classifyCoursesTimeout);
    CourseSorting s;
    // Fields that are missing or not integers read as 0 instead of failing, and the same holds for
    // each value in "counts".
    s.classified = json::integer(o.value(QStringLiteral("classified"))).value_or(0);
    s.changed = json::integer(o.value(QStringLiteral("changed"))).value_or(0);
    const QJsonObject counts = o.value(QStringLiteral("counts")).toObject();
    // Each key of the "counts" object becomes one map entry, so the map is ordered by course key.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        s.counts.insert(it.key(), json::integer(it.value()).value_or(0));
    co_return s;
}

} // namespace api

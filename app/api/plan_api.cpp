/*
 * Wraps the household server's plan, plan/auto, plan/rules and cook/conduct endpoints. Each
 * function builds a query or JSON body, makes one call through the shared ApiClient and reads
 * entries, rules or counts back with the helpers in the anonymous namespaces; a few return the raw
 * answer object. The automatic planner takes two calls: planAuto sends an AutoPlanRequest and
 * reads an AutoPlanResult, then planAutoApply sends the chosen entries to plan/auto/apply and
 * reads what was added and how many were removed.
 */
#include "plan_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QJsonArray>

namespace api {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

// from and to go out as query items for the plan read routes.
QVariantMap range(const QString &from, const QString &to)
{
    return {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
}

// The plan, added and leftovers answers are all read through this one helper via
// planjson::objects.
QList<PlanEntry> entriesOf(const QJsonValue &v)
{
    QList<PlanEntry> out;
    for (const QJsonObject &e : planjson::objects(v))
        out.append(PlanEntry::fromJson(e));
    return out;
}

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray a;
    for (qint64 id : ids)
        a.append(id);
    return a;
}

// Route of one entry; e.g. id 42 gives plan/42, and leftovers appends to it.
QString entryRoute(qint64 id) { return QStringLiteral("plan/") + QString::number(id); }

PlanEntry entryOf(const QString &route, const QJsonObject &o)
{
    // The answer's entry object is taken through detail::requiredObject, with the route passed
    // along, before it is read.
    return PlanEntry::fromJson(detail::requiredObject(route, o, QStringLiteral("entry")));
}

} // namespace

QJsonObject AutoPlanRequest::body() const
{
    // dry_run is always true whatever the request holds; the chosen entries are sent separately
    // through planAutoApply.
    QJsonObject b{
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("slots"), QJsonArray::fromStringList(slotKeys)},
        {QStringLiteral("max_min"), maxMin},
        {QStringLiteral("weekend_max_min"), weekendMaxMin},
        {QStringLiteral("collection_ids"), idArray(collectionIds)},
        {QStringLiteral("pantry"), pantry},
        {QStringLiteral("favorites_only"), favoritesOnly},
        {QStringLiteral("avoid_days"), avoidDays},
        {QStringLiteral("replace"), replace},
        {QStringLiteral("sides"), sides},
        {QStringLiteral("dry_run"), true},
        {QStringLiteral("alternatives"), alternatives},
        {QStringLiteral("exclude_ids"), idArray(excludeIds)},
        {QStringLiteral("ignore_taken"), ignoreTaken},
        {QStringLiteral("overlap"), overlap},
        {QStringLiteral("batch"), batch},
        {QStringLiteral("seasonal"), seasonal},
        {QStringLiteral("sales"), sales},
    };
    // Optional fields are left out when unset: days when absent, max_fresh_promos when absent or
    // negative (e.g. -1 is omitted), and budget unless above 0.
    if (days)
        b.insert(QStringLiteral("days"), QJsonArray::fromStringList(*days));
    if (maxFreshPromos && *maxFreshPromos >= 0)
        b.insert(QStringLiteral("max_fresh_promos"), *maxFreshPromos);
    if (budget > 0)
        b.insert(QStringLiteral("budget"), budget);
    return b;
}

QCoro::Task<QList<PlanEntry>> planList(std::shared_ptr<ApiClient> client, QString from, QString to)
{
    const QString route = QStringLiteral("plan");
    // planList and planWeek make the same call; planList keeps only the entries.
    const QJsonObject o = co_await client->call(kGet, route, {}, range(from, to));
    co_return entriesOf(o.value(QStringLiteral("entries")));
}

QCoro::Task<PlanWeek> planWeek(std::shared_ptr<ApiClient> client, QString from, QString to)
{
    const QString route = QStringLiteral("plan");
    const QJsonObject o = co_await client->call(kGet, route, {}, range(from, to));
    PlanWeek w;
    w.entries = entriesOf(o.value(QStringLiteral("entries")));
    const QJsonValue nutrition = o.value(QStringLiteral("nutrition"));
    if (nutrition.isObject()) {
        const QJsonObject n = nutrition.toObject();
        // Nutrition keeps the answer's own keys, and non-object values are skipped.
        for (auto it = n.begin(); it != n.end(); ++it)
            if (it.value().isObject())
                w.meta.nutrition.insert(it.key(), DayNutrition::fromJson(it.value().toObject()));
    }
    w.meta.people = PlanPeople::fromJson(o.value(QStringLiteral("people")));
    co_return w;
}

QCoro::Task<PlanEntry> planAdd(std::shared_ptr<ApiClient> client, QString day, std::optional<qint64> recipeId,
                               QString slot, std::optional<QString> title, std::optional<double> servings)
{
    QJsonObject body{{QStringLiteral("day"), day}, {QStringLiteral("slot"), slot}};
    if (recipeId)
        body.insert(QStringLiteral("recipe_id"), *recipeId);
    if (title)
        body.insert(QStringLiteral("title"), *title);
    // servings goes out as an explicit null when absent, whereas recipe_id and title are simply
    // omitted.
    body.insert(QStringLiteral("servings"), servings ? QJsonValue(*servings) : QJsonValue(QJsonValue::Null));
    const QString route = QStringLiteral("plan");
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return entryOf(route, o);
}

QCoro::Task<PlanEntry> planUpdate(std::shared_ptr<ApiClient> client, qint64 id, QJsonObject changes)
{
    const QString route = entryRoute(id);
    const QString method = QStringLiteral("PATCH");
    // changes is forwarded as given, so the caller picks which fields the PATCH touches.
    const QJsonObject o = co_await client->call(method, route, changes);
    co_return entryOf(route, o);
}

QCoro::Task<void> planDelete(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = entryRoute(id);
    co_await client->call(QStringLiteral("DELETE"), route);
}

QCoro::Task<qint64> planClear(std::shared_ptr<ApiClient> client, QString from, QString to)
{
    const QJsonObject body{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    const QString route = QStringLiteral("plan/clear");
    const QJsonObject o = co_await client->call(kPost, route, body);
    // A missing or unreadable removed count reads as 0.
    co_return json::integerCut(o.value(QStringLiteral("removed"))).value_or(0);
}

QCoro::Task<QList<PlanEntry>> planLeftovers(std::shared_ptr<ApiClient> client, qint64 id, int days)
{
    const QJsonObject body{{QStringLiteral("days"), days}};
    // Posts to plan/<id>/leftovers, e.g. plan/42/leftovers, and reads back the entries listed in
    // the answer.
    const QString route = entryRoute(id) + QStringLiteral("/leftovers");
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return entriesOf(o.value(QStringLiteral("entries")));
}

QCoro::Task<void> planPeopleSet(std::shared_ptr<ApiClient> client, QString day, std::optional<int> people)
{
    // people is sent as null when absent, and apply is always true.
    const QJsonObject body{{QStringLiteral("day"), day},
                           {QStringLiteral("people"), people ? QJsonValue(*people) : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("apply"), true}};
    const QString route = QStringLiteral("plan/people");
    co_await client->call(kPost, route, body);
}

QCoro::Task<QJsonObject> planTonight(std::shared_ptr<ApiClient> client, int maxMin)
{
    // max_min is sent as text, and the answer comes back unread.
    const QVariantMap query{{QStringLiteral("max_min"), QString::number(maxMin)}};
    const QString route = QStringLiteral("plan/tonight");
    co_return co_await client->call(kGet, route, {}, query);
}

QCoro::Task<AutoPlanResult> planAuto(std::shared_ptr<ApiClient> client, AutoPlanRequest request)
{
    const QString route = QStringLiteral("plan/auto");
    // The auto planner passes planAutoTimeout as its own time limit.
    const QJsonObject o = co_await client->call(kPost, route, request.body(), {}, {}, planAutoTimeout);
    co_return detail::readAnswer(route, [&] { return AutoPlanResult::fromJson(o); });
}

QCoro::Task<AppliedPlan> planAutoApply(std::shared_ptr<ApiClient> client, QList<AppliedEntry> entries, bool replace,
                                       std::optional<QString> from, std::optional<QString> to)
{
    QJsonArray list;
    for (const AppliedEntry &e : entries) {
        // recipe_id and side_id are always sent; leftover is added only when set.
        QJsonObject item{{QStringLiteral("day"), e.day},
                         {QStringLiteral("slot"), e.slot},
                         {QStringLiteral("recipe_id"), e.recipeId},
                         {QStringLiteral("side_id"), e.sideId}};
        if (e.leftover)
            item.insert(QStringLiteral("leftover"), *e.leftover);
        list.append(item);
    }
    QJsonObject body{{QStringLiteral("entries"), list}, {QStringLiteral("replace"), replace}};
    // from and to are added only when given.
    if (from)
        body.insert(QStringLiteral("from"), *from);
    if (to)
        body.insert(QStringLiteral("to"), *to);
    const QString route = QStringLiteral("plan/auto/apply");
    const QJsonObject o = co_await client->call(kPost, route, body);
    AppliedPlan r;
    // added is read like the other entry lists; removed falls back to 0.
    r.added = entriesOf(o.value(QStringLiteral("added")));
    r.removed = json::integerCut(o.value(QStringLiteral("removed"))).value_or(0);
    co_return r;
}

namespace {
// Reading shared by the get and set routes, both of which answer with a rules list.
QList<PlanRule> rulesOf(const QJsonObject &o)
{
    QList<PlanRule> rules;
    for (const QJsonObject &e : planjson::objects(o.value(QStringLiteral("rules"))))
        rules.append(PlanRule::fromJson(e));
    return rules;
}
} // namespace

QCoro::Task<QList<PlanRule>> planRules(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("plan/rules");
    co_return rulesOf(co_await client->call(kGet, route));
}

QCoro::Task<QList<PlanRule>> planRulesSet(std::shared_ptr<ApiClient> client, QList<PlanRule> rules)
{
    QJsonArray list;
    for (const PlanRule &r : rules)
        list.append(r.toJson());
    const QJsonObject body{{QStringLiteral("rules"), list}};
    const QString route = QStringLiteral("plan/rules");
    // The rules returned are those in the answer, not the list that was sent.
    co_return rulesOf(co_await client->call(kPost, route, body));
}

QCoro::Task<QJsonObject> conduct(std::shared_ptr<ApiClient> client, QList<qint64> recipeIds)
{
    // recipe_ids goes out as a JSON array of numbers, and the answer is returned unread.
    const QJsonObject body{{QStringLiteral("recipe_ids"), idArray(recipeIds)}};
    const QString route = QStringLiteral("cook/conduct");
    co_return co_await client->call(kPost, route, body);
}

} // namespace api

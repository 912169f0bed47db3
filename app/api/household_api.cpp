/*
 * Calls the household endpoints through ApiClient and turns their JSON answers into Household
 * models. The two reads go straight through. Create, rename, new invite and remove all go through
 * one helper that sends the request and requires a household object in the answer. Join is handled
 * on its own because it passes a longer timeout and also reads the merged counts. Leave reads
 * nothing back.
 */
#include "household_api.h"

#include "answer_read.h"

namespace api {

// limit is always sent as text. since and others are added only when wanted, and others is sent as
// the string "1".
QCoro::Task<ActivityFeed> activity(std::shared_ptr<ApiClient> client, int limit, std::optional<QString> since,
                                   bool othersOnly)
{
    const QString route = QStringLiteral("activity");
    QVariantMap query{{QStringLiteral("limit"), QString::number(limit)}};
    if (since)
        query.insert(QStringLiteral("since"), *since);
    if (othersOnly)
        query.insert(QStringLiteral("others"), QStringLiteral("1"));
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), route, {}, query);
    co_return detail::readAnswer(route, [&] { return ActivityFeed::fromJson(o); });
}

QCoro::Task<std::optional<Household>> household(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("household");
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), route);
    const QJsonValue h = o.value(QStringLiteral("household"));
    // Anything other than an object, including null or a missing key, gives nullopt instead of an
    // error.
    if (!h.isObject())
        co_return std::nullopt;
    co_return Household::fromJson(h.toObject());
}

namespace {

// The answer's household, which a change must send.
Household requiredHousehold(const QString &route, const QJsonObject &answer)
{
    return Household::fromJson(detail::requiredObject(route, answer, QStringLiteral("household")));
}

// Shared by every change that answers with a household; the body is moved into the call.
QCoro::Task<Household> change(std::shared_ptr<ApiClient> client, QString method, QString route, ApiBody body)
{
    const QJsonObject o = co_await client->call(method, route, std::move(body));
    co_return requiredHousehold(route, o);
}

} // namespace

QCoro::Task<Household> householdCreate(std::shared_ptr<ApiClient> client, QString name)
{
    // Trimmed, so an all-space name becomes empty.
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()}};
    // Returns the helper's task directly instead of awaiting it, so the client is moved in and the
    // caller awaits the result.
    return change(std::move(client), QStringLiteral("POST"), QStringLiteral("household"), body);
}

QCoro::Task<Household> householdRename(std::shared_ptr<ApiClient> client, QString name)
{
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()}};
    return change(std::move(client), QStringLiteral("PATCH"), QStringLiteral("household"), body);
}

QCoro::Task<HouseholdJoinResult> householdJoin(std::shared_ptr<ApiClient> client, QString code)
{
    const QString route = QStringLiteral("household/join");
    const QJsonObject body{{QStringLiteral("code"), code.trimmed()}};
    // Passes joinTimeout as the last argument, with empty values for the query and progress slots.
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), route, body, {}, {}, joinTimeout);
    HouseholdJoinResult r;
    r.household = requiredHousehold(route, o);
    const QJsonObject merged = o.value(QStringLiteral("merged")).toObject();
    // Each merged count falls back to 0 when it is missing. For example, an answer with no merged
    // object gives 0, 0 and 0.
    r.recipes = json::integerCut(merged.value(QStringLiteral("recipes"))).value_or(0);
    r.plan = json::integerCut(merged.value(QStringLiteral("plan"))).value_or(0);
    r.grocery = json::integerCut(merged.value(QStringLiteral("grocery"))).value_or(0);
    co_return r;
}

QCoro::Task<Household> householdNewInvite(std::shared_ptr<ApiClient> client)
{
    return change(std::move(client), QStringLiteral("POST"), QStringLiteral("household/invite"), ApiBody());
}

QCoro::Task<Household> householdRemove(std::shared_ptr<ApiClient> client, qint64 userId)
{
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    return change(std::move(client), QStringLiteral("POST"), QStringLiteral("household/remove"), body);
}

QCoro::Task<void> householdLeave(std::shared_ptr<ApiClient> client)
{
    // The answer is awaited only to learn whether the call succeeded; nothing in it is read.
    co_await client->call(QStringLiteral("POST"), QStringLiteral("household/leave"));
}

} // namespace api

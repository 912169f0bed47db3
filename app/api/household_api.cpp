#include "household_api.h"

#include "answer_read.h"

namespace api {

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
    if (!h.isObject())
        co_return std::nullopt;
    co_return Household::fromJson(h.toObject());
}

} // namespace api

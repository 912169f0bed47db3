/*
 * Wraps the administrators' server calls around ApiClient::call. Each call builds a route and a
 * query or JSON body, awaits the shared client, and turns the answered object into model values.
 * List answers are read inside detail::readAnswer, so a wrongly shaped list fails like any other
 * call and reaches the failure hook. The two checks share one private helper that only picks the
 * receive time-out. The two account switches share another that posts a single-key change to one
 * user.
 */
#include "admin_api.h"

#include "answer_read.h"

namespace api {

QCoro::Task<LogPage> adminLogs(std::shared_ptr<ApiClient> client, QString level, std::optional<QString> source,
                               std::optional<QString> search, std::optional<qint64> before)
{
    const QString route = QStringLiteral("admin/logs");
    // The page size travels as text. With no optional filter set, the query holds only level and
    // limit=150.
    QVariantMap query{{QStringLiteral("level"), level}, {QStringLiteral("limit"), QString::number(logPageSize)}};
    if (source)
        query.insert(QStringLiteral("source"), *source);
    // Free-text search goes under the short name "q"; each optional part is added only when the
    // caller supplied it.
    if (search)
        query.insert(QStringLiteral("q"), *search);
    if (before)
        query.insert(QStringLiteral("before"), QString::number(*before));
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), route, {}, query);
    co_return detail::readAnswer(route, [&] {
        LogPage page;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("entries"))))
            page.entries.append(LogEntry::fromJson(e));
        page.stats = LogStats::fromJson(o.value(QStringLiteral("stats")));
        return page;
    });
}

QCoro::Task<int> adminLogsClear(std::shared_ptr<ApiClient> client)
{
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), QStringLiteral("admin/logs/clear"));
    // When integerCut yields nothing for "cleared", the count is 0; otherwise the value is
    // narrowed to int.
    co_return int(json::integerCut(o.value(QStringLiteral("cleared"))).value_or(0));
}

QCoro::Task<ServerSettings> adminSettings(std::shared_ptr<ApiClient> client)
{
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), QStringLiteral("admin/settings"));
    co_return ServerSettings::fromJson(o);
}

QCoro::Task<ServerSettings> adminSaveSettings(std::shared_ptr<ApiClient> client, ServerSettingsDraft draft)
{
    const ApiBody body(draft.toJson());
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), QStringLiteral("admin/settings"), body);
    co_return ServerSettings::fromJson(o);
}

namespace {

QCoro::Task<QString> check(std::shared_ptr<ApiClient> client, QString route)
{
    // Routes containing "llm" wait 90 s and the rest 60 s. So admin/llm-test gets 90000 ms, and
    // the other check gets 60000 ms in place of the client's 90 s default.
    const std::chrono::milliseconds timeout(route.contains(QLatin1String("llm")) ? 90000 : 60000);
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), route, {}, {}, {}, timeout);
    // The answer's "message" is what the caller shows, with "OK" handed to json::text as its
    // second argument.
    co_return json::text(o.value(QStringLiteral("message")), QStringLiteral("OK"));
}

QCoro::Task<void> updateUser(std::shared_ptr<ApiClient> client, qint64 userId, QJsonObject body)
{
    // Both account switches post to this one route, e.g. user 7 gives "admin/users/7".
    const QString route = QStringLiteral("admin/users/%1").arg(userId);
    co_await client->call(QStringLiteral("POST"), route, ApiBody(body));
}

} // namespace

QCoro::Task<QString> adminLlmTest(std::shared_ptr<ApiClient> client)
{
    return check(std::move(client), QStringLiteral("admin/llm-test"));
}

QCoro::Task<QString> adminKrogerTest(std::shared_ptr<ApiClient> client)
{
    return check(std::move(client), QStringLiteral("admin/kroger-test"));
}

QCoro::Task<QList<AdminUser>> adminUsers(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("admin/users");
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), route);
    co_return detail::readAnswer(route, [&] {
        QList<AdminUser> users;
        for (const QJsonObject &u : json::objects(o.value(QStringLiteral("users"))))
            users.append(AdminUser::fromJson(u));
        return users;
    });
}

QCoro::Task<void> adminSetAdmin(std::shared_ptr<ApiClient> client, qint64 userId, bool admin)
{
    // The body carries only is_admin, so the disabled flag is absent from this request and the
    // other switch's body likewise carries only its own key.
    return updateUser(std::move(client), userId, QJsonObject{{QStringLiteral("is_admin"), admin}});
}

QCoro::Task<void> adminSetDisabled(std::shared_ptr<ApiClient> client, qint64 userId, bool disabled)
{
    return updateUser(std::move(client), userId, QJsonObject{{QStringLiteral("disabled"), disabled}});
}

} // namespace api

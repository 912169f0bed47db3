/*
 * Calls the session and site-design endpoints and reads their answers. readSite parses both the
 * site answer and the answer to a design change, so site and setDesign return the same shape. me
 * and login read the user only when the answer holds an object under "user".
 */
#include "session_api.h"

#include "models/json_read.h"

namespace api {

namespace {
SiteInfo readSite(const QJsonObject &o)
{
    SiteInfo s;
    s.design = json::optText(o.value(QStringLiteral("design")));
    // A missing or null "app_design" means the site's own design.
    const auto appDesign = json::optText(o.value(QStringLiteral("app_design")));
    // With "design" set to "x" and no "app_design", appDesign is "x" as well. With neither key,
    // both stay empty.
    s.appDesign = appDesign ? appDesign : s.design;
    s.appSetting = json::optText(o.value(QStringLiteral("app_setting")));
    return s;
}
} // namespace

QCoro::Task<SiteInfo> site(std::shared_ptr<ApiClient> client)
{
    co_return readSite(co_await client->call(QStringLiteral("GET"), QStringLiteral("site")));
}

QCoro::Task<SiteInfo> setDesign(std::shared_ptr<ApiClient> client, std::optional<QString> app,
                                std::optional<QString> site)
{
    QJsonObject body;
    // Only the designs that are given are sent. With neither, the body is an empty object.
    if (site)
        body.insert(QStringLiteral("site"), *site);
    if (app)
        body.insert(QStringLiteral("app"), *app);
    co_return readSite(co_await client->call(QStringLiteral("POST"), QStringLiteral("admin/design"), body));
}

QCoro::Task<std::optional<AppUser>> me(std::shared_ptr<ApiClient> client)
{
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), QStringLiteral("me"));
    const QJsonValue u = o.value(QStringLiteral("user"));
    // An answer without an object under "user" gives no user rather than an error.
    if (!u.isObject())
        co_return std::nullopt;
    co_return AppUser::fromJson(u.toObject());
}

QCoro::Task<LoginResult> login(std::shared_ptr<ApiClient> client, QString email, QString password,
                               QString device, std::optional<QString> code)
{
    QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("device"), device},
    };
    // The "code" key is sent only when a code is given.
    if (code)
        body.insert(QStringLiteral("code"), *code);
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), QStringLiteral("auth/login"), body);
    LoginResult r;
    r.token = json::text(o.value(QStringLiteral("token")));
    const QJsonValue u = o.value(QStringLiteral("user"));
    // user stays empty when the answer has no object under "user". The token is read either way.
    if (u.isObject())
        r.user = AppUser::fromJson(u.toObject());
    co_return r;
}

QCoro::Task<void> logout(std::shared_ptr<ApiClient> client)
{
    co_await client->call(QStringLiteral("POST"), QStringLiteral("auth/logout"));
}

} // namespace api

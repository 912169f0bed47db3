#pragma once

#include "api_client.h"
#include "models/user.h"

#include <optional>

// The session endpoints: site, me, auth/login, auth/logout.
namespace api {

struct SiteInfo
{
    std::optional<QString> appDesign; // "app_design", falling back to "design"
    std::optional<QString> design;
    std::optional<QString> appSetting;
};

struct LoginResult
{
    QString token;
    std::optional<AppUser> user;
};

QCoro::Task<SiteInfo> site(std::shared_ptr<ApiClient> client);
// Administrators only: the public pages' design ("site") and the apps' default ("app": "site" or
// a design id); answers as "site" does.
QCoro::Task<SiteInfo> setDesign(std::shared_ptr<ApiClient> client, std::optional<QString> app,
                                std::optional<QString> site);
QCoro::Task<std::optional<AppUser>> me(std::shared_ptr<ApiClient> client);
QCoro::Task<LoginResult> login(std::shared_ptr<ApiClient> client, QString email, QString password,
                               QString device, std::optional<QString> code);
QCoro::Task<void> logout(std::shared_ptr<ApiClient> client);

} // namespace api

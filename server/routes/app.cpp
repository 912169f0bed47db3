// app/version: the newest desktop build the server offers, if any.
#include "core/api.h"
#include "core/json_util.h"
#include "routes/routes.h"

namespace kw {

namespace {

json appVersion(Request& req) {
    const auto& update = req.config.update;
    if (!update) return {{"available", false}};
    // An offer may name the platform it is for; other platforms get no update.
    auto platform = req.query("platform").value_or("");
    auto forPlatform = update->find("platform");
    if (forPlatform != update->end() && forPlatform->is_string() && !platform.empty() &&
        forPlatform->get<std::string>() != platform)
        return {{"available", false}};
    json answer = *update;
    answer["available"] = true;
    return answer;
}

}  // namespace

void addAppRoutes(Router& router) { router.add("GET", "app/version", Access::Public, appVersion); }

}  // namespace kw

// app/version: the newest desktop build the server offers, if any.
#include "core/api.h"
#include "core/json_util.h"
#include "routes/routes.h"
#include "store/settings.h"

namespace kw {

// What administrators published from the program comes first; --update-json is the fallback.
std::optional<json> updateOffer(db::Database& db, const ServerConfig& config) {
    if (auto stored = settings::get(db, "update_offer"))
        if (auto j = parseJson(*stored); j && j->is_object()) return j;
    return config.update;
}

namespace {

json appVersion(Request& req) {
    const auto update = updateOffer(req.db, req.config);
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

// site (public design defaults) and admin/design.
#include <set>

#include "core/api.h"
#include "core/json_util.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/settings.h"

namespace kw {

namespace {

json siteAnswer(db::Database& db) {
    auto design = settings::get(db, "design");
    auto appSetting = settings::get(db, "app_design");
    // "site", or no setting at all, means the apps follow the public pages' design.
    std::optional<std::string> appDesign = appSetting;
    if (!appSetting || *appSetting == "site") appDesign = design;
    return {{"app_design", orNull(appDesign)}, {"design", orNull(design)}, {"app_setting", orNull(appSetting)}};
}

// The program's five designs; the public pages and the apps share them.
bool isDesignId(const std::string& s) {
    static const std::set<std::string> designs = {"classic", "cookbook", "garden", "market", "copper"};
    return designs.count(s) > 0;
}

json site(Request& req) { return siteAnswer(req.db); }

json setDesign(Request& req) {
    const auto& body = req.body();
    auto site = readOptText(body, "site");
    auto app = readOptText(body, "app");
    if (!site && !app) badRequest("Say which design to set: \"site\" or \"app\".");
    if (site && !isDesignId(*site)) badRequest("Unknown design.");
    if (app && *app != "site" && !isDesignId(*app)) badRequest("Unknown design.");
    if (site) settings::set(req.db, "design", *site);
    if (app) settings::set(req.db, "app_design", *app);
    req.note("info", "admin", "Design changed.");
    return siteAnswer(req.db);
}

}  // namespace

void addSiteRoutes(Router& router) {
    router.add("GET", "site", Access::Public, site);
    router.add("POST", "admin/design", Access::Admin, setDesign);
}

}  // namespace kw

// tags: every tag of the household's recipes with how many recipes carry it.
#include "core/api.h"
#include "routes/routes.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

json listTags(Request& req) {
    json tags = json::array();
    for (const auto& t : recipes::tagCounts(req.db, req.me().householdId))
        tags.push_back({{"name", t.name}, {"count", t.count}});
    return {{"tags", tags}};
}

}  // namespace

void addTagRoutes(Router& router) { router.add("GET", "tags", Access::Member, listTags); }

}  // namespace kw

// tags: every tag of the household's recipes with how many recipes carry it.
#include "core/api.h"
#include "db/database.h"
#include "routes/routes.h"

namespace kw {

namespace {

json listTags(Request& req) {
    json tags = json::array();
    auto st = req.db.prepare(
        "SELECT MIN(t.tag), COUNT(*) FROM recipe_tags t JOIN recipes r ON r.id = t.recipe_id "
        "WHERE r.household_id = ? GROUP BY t.tag COLLATE NOCASE ORDER BY COUNT(*) DESC, MIN(t.tag) COLLATE NOCASE");
    st.bind(1, req.me().householdId);
    while (st.step()) tags.push_back({{"name", st.text(0)}, {"count", st.i64(1)}});
    return {{"tags", tags}};
}

}  // namespace

void addTagRoutes(Router& router) { router.add("GET", "tags", Access::Member, listTags); }

}  // namespace kw

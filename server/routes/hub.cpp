// hub/strip: the newest shares on the public recipe hub, for the library's strip.
#include "core/api.h"
#include "core/json_util.h"
#include "db/database.h"
#include "routes/routes.h"

namespace kw {

namespace {

json hubStrip(Request& req) {
    const auto me = req.me().id;
    json items = json::array();
    auto st = req.db.prepare(
        "SELECT h.id, h.title, h.course, h.handle, h.downloads, h.shared_at, h.user_id, h.image, h.rating, "
        "h.rating_count, h.cooks, "
        "EXISTS (SELECT 1 FROM hub_subscriptions s WHERE s.user_id = ? AND s.handle = h.handle) "
        "FROM hub_shares h ORDER BY h.shared_at DESC, h.id DESC LIMIT 10");
    st.bind(1, me);
    while (st.step()) {
        auto downloads = st.i64(4);
        items.push_back({{"id", st.i64(0)},
                         {"title", st.text(1)},
                         {"course", st.text(2)},
                         {"handle", st.text(3)},
                         {"downloads", downloads},
                         {"shared_at", st.text(5)},
                         {"mine", st.i64(6) == me},
                         {"subscribed", st.i64(11) != 0},
                         {"image", orNull(st.optText(7))},
                         {"rating", orNull(st.optReal(8))},
                         {"rating_count", st.i64(9)},
                         {"cooks", st.i64(10)},
                         // Saved into five or more libraries.
                         {"hot", downloads >= 5}});
    }
    // New shares from followed cooks since the user last opened the feed.
    auto seen = req.db.scalarText("SELECT feed_seen_at FROM hub_users WHERE user_id = ?", {me});
    auto feedNew = req.db.scalarInt(
        "SELECT COUNT(*) FROM hub_shares h JOIN hub_subscriptions s ON s.handle = h.handle AND s.user_id = ? "
        "WHERE h.user_id <> ? AND (? IS NULL OR h.shared_at > ?)",
        {me, me, db::opt(seen), db::opt(seen)});
    return {{"items", items}, {"feed_new", feedNew.value_or(0)}};
}

}  // namespace

void addHubRoutes(Router& router) { router.add("GET", "hub/strip", Access::Member, hubStrip); }

}  // namespace kw

#include "store/hub.h"

#include "db/database.h"

namespace kw::hub {

std::vector<Share> newest(db::Database& db, int64_t userId, int64_t limit) {
    std::vector<Share> shares;
    auto st = db.prepare(
        "SELECT h.id, h.title, h.course, h.handle, h.downloads, h.shared_at, h.user_id, h.image, h.rating, "
        "h.rating_count, h.cooks, "
        "EXISTS (SELECT 1 FROM hub_subscriptions s WHERE s.user_id = ? AND s.handle = h.handle) "
        "FROM hub_shares h ORDER BY h.shared_at DESC, h.id DESC LIMIT ?");
    st.bindAll({userId, limit});
    while (st.step()) {
        Share s;
        s.id = st.i64(0);
        s.title = st.text(1);
        s.course = st.text(2);
        s.handle = st.text(3);
        s.downloads = st.i64(4);
        s.sharedAt = st.text(5);
        s.userId = st.i64(6);
        s.image = st.optText(7);
        s.rating = st.optReal(8);
        s.ratingCount = st.i64(9);
        s.cooks = st.i64(10);
        s.subscribed = st.i64(11) != 0;
        shares.push_back(std::move(s));
    }
    return shares;
}

int64_t unseenFromFollowed(db::Database& db, int64_t userId) {
    auto seen = db.scalarText("SELECT feed_seen_at FROM hub_users WHERE user_id = ?", {userId});
    return db.scalarInt(
                 "SELECT COUNT(*) FROM hub_shares h JOIN hub_subscriptions s ON s.handle = h.handle AND s.user_id = ? "
                 "WHERE h.user_id <> ? AND (? IS NULL OR h.shared_at > ?)",
                 {userId, userId, db::opt(seen), db::opt(seen)})
        .value_or(0);
}

}  // namespace kw::hub

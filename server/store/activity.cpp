/*
 * Appends rows to the activity table and reads a household's feed back, newest first, ties broken
 * by id. The LEFT JOIN keeps events whose user row is gone; their name and e-mail come back empty.
 */
#include "store/activity.h"

#include "core/clock.h"
#include "db/database.h"

namespace kw::activity {

void record(db::Database& db, int64_t householdId, int64_t userId, const std::string& kind,
            std::optional<int64_t> refId, const std::string& title, const std::optional<std::string>& detail) {
    db.run("INSERT INTO activity (household_id, user_id, kind, ref_id, title, detail, created_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)",
           {householdId, userId, kind, db::opt(refId), title, db::opt(detail), nowStamp()});
}

std::vector<Event> feed(db::Database& db, const FeedQuery& q) {
    auto st = db.prepare(
        "SELECT a.id, a.kind, a.ref_id, a.title, a.detail, a.created_at, a.user_id, u.name, u.email "
        "FROM activity a LEFT JOIN users u ON u.id = a.user_id "
        "WHERE a.household_id = ? AND a.created_at <= ? AND (? IS NULL OR a.created_at > ?) "
        "AND (? = 0 OR a.user_id IS NULL OR a.user_id <> ?) "
        "ORDER BY a.created_at DESC, a.id DESC LIMIT ?");
    // since is bound twice, so a missing value makes "? IS NULL" true and turns the lower bound
    // off. With onlyOthers false, the "? = 0" test turns the user filter off. Events with no user
    // are kept even when onlyOthers is set.
    st.bindAll({q.householdId, q.until, db::opt(q.since), db::opt(q.since), int64_t(q.onlyOthers ? 1 : 0), q.userId,
                q.limit});
    std::vector<Event> events;
    while (st.step())
        events.push_back({st.i64(0), st.text(1), st.optI64(2), st.text(3), st.optText(4), st.text(5), st.optI64(6),
                          st.optText(7), st.optText(8)});
    return events;
}

}  // namespace kw::activity

// activity: what the household's members did, newest first.
#include <algorithm>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "routes/routes.h"

namespace kw {

namespace {

json listActivity(Request& req) {
    int64_t limit = 20;
    if (auto l = req.query("limit"); l && !trim(*l).empty()) {
        auto n = parseIntText(*l);
        if (!n) badRequest("\"limit\" must be a whole number.");
        limit = std::clamp<int64_t>(*n, 1, 200);
    }
    // Taken before reading, so an event written meanwhile is newer than "now" and shows next time.
    auto now = nowStamp();
    std::optional<std::string> since;
    if (auto text = req.query("since"); text && !trim(*text).empty()) {
        // Accept the ISO form too ("2024-05-01T10:00:00Z") by comparing in the stored form.
        auto s = trim(*text);
        std::replace(s.begin(), s.end(), 'T', ' ');
        if (!s.empty() && s.back() == 'Z') s.pop_back();
        since = s;
    }
    auto others = req.query("others");
    int64_t onlyOthers = others && (*others == "1" || *others == "true") ? 1 : 0;

    auto st = req.db.prepare(
        "SELECT a.id, a.kind, a.ref_id, a.title, a.detail, a.created_at, a.user_id, u.name, u.email "
        "FROM activity a LEFT JOIN users u ON u.id = a.user_id "
        "WHERE a.household_id = ? AND a.created_at <= ? AND (? IS NULL OR a.created_at > ?) "
        "AND (? = 0 OR a.user_id IS NULL OR a.user_id <> ?) "
        "ORDER BY a.created_at DESC, a.id DESC LIMIT ?");
    st.bindAll({req.me().householdId, now, db::opt(since), db::opt(since), onlyOthers, req.me().id, limit});

    json events = json::array();
    while (st.step()) {
        auto name = st.optText(7);
        if (!name || name->empty()) name = st.optText(8);
        json actor = {{"id", orNull(st.optI64(6))}, {"name", name.value_or("")}};
        json e = {{"id", st.i64(0)},           {"kind", st.text(1)},  {"ref_id", orNull(st.optI64(2))},
                  {"title", st.text(3)},       {"detail", orNull(st.optText(4))},
                  {"created_at", st.text(5)},  {"actor", actor}};
        events.push_back(std::move(e));
    }
    return {{"events", events}, {"now", now}};
}

}  // namespace

void addActivityRoutes(Router& router) { router.add("GET", "activity", Access::Member, listActivity); }

}  // namespace kw

// activity: what the household's members did, newest first.
#include <algorithm>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "routes/routes.h"
#include "store/activity.h"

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
    activity::FeedQuery q;
    q.householdId = req.me().householdId;
    q.userId = req.me().id;
    q.until = now;
    q.since = since;
    q.onlyOthers = others && (*others == "1" || *others == "true");
    q.limit = limit;

    json events = json::array();
    for (const auto& ev : activity::feed(req.db, q)) {
        auto name = ev.userName;
        if (!name || name->empty()) name = ev.userEmail;
        json actor = {{"id", orNull(ev.userId)}, {"name", name.value_or("")}};
        json e = {{"id", ev.id},                {"kind", ev.kind},  {"ref_id", orNull(ev.refId)},
                  {"title", ev.title},          {"detail", orNull(ev.detail)},
                  {"created_at", ev.createdAt}, {"actor", actor}};
        events.push_back(std::move(e));
    }
    return {{"events", events}, {"now", now}};
}

}  // namespace

void addActivityRoutes(Router& router) { router.add("GET", "activity", Access::Member, listActivity); }

}  // namespace kw

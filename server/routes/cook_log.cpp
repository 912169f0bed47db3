// The cook log: when a recipe was made, how it turned out, and the recipe's totals (kept by
// the database itself as entries come and go).
#include <cctype>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/cook_log.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// Rating and note become null when absent, and actor is an object holding only the name, or null.
json entryJson(const cooklog::Entry& e) {
    json j = {{"id", e.id},
              {"recipe_id", e.recipeId},
              {"cooked_at", e.cookedAt},
              {"rating", e.rating ? json(*e.rating) : json(nullptr)},
              {"note", e.note ? json(*e.note) : json(nullptr)},
              {"created_at", e.createdAt}};
    j["actor"] = e.actorName ? json{{"name", *e.actorName}} : json(nullptr);
    return j;
}

void addSummary(json& out, const cooklog::Summary& s) {
    out["cooked_count"] = s.cookedCount;
    // The rating is written through number(), or as null when the recipe has no rating yet.
    out["rating"] = s.rating ? number(*s.rating) : json(nullptr);
    out["last_cooked"] = s.lastCooked ? json(*s.lastCooked) : json(nullptr);
}

// A calendar day written YYYY-MM-DD, from 2000 on and not after tomorrow (a client a time zone
// ahead may already be there).
bool plausibleDay(const std::string& s) {
    // Checks the shape first: exactly ten characters with dashes at positions 4 and 7, and digits
    // everywhere else.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    const int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2)), day = std::stoi(s.substr(8, 2));
    // February is allowed 29 days here, and the leap-year test below removes the 29th in other
    // years. For example, 2100-02-29 is refused because 2100 is divisible by 100 but not by 400.
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 2000 || month < 1 || month > 12 || day < 1 || day > lengths[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    // Plain string comparison orders fixed-width YYYY-MM-DD days correctly, so "2024-03-09" <
    // "2024-03-10".
    return s <= todayDate(1);
}

json listLog(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    json entries = json::array();
    for (const auto& e : cooklog::entries(req.db, id)) entries.push_back(entryJson(e));
    json out = {{"entries", entries}};
    addSummary(out, cooklog::summary(req.db, id));
    return out;
}

json addLog(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    const auto& body = req.body();
    auto day = readText(body, "cooked_at");
    // The day is trimmed both for the check and when it is stored.
    if (!day || !plausibleDay(trim(*day))) badRequest("\"cooked_at\" must be a day written YYYY-MM-DD, not in the future.");
    std::optional<int64_t> rating;
    // A missing or null rating means no rating. Anything else must be an integer from 1 to 5.
    if (body.contains("rating") && !body["rating"].is_null()) {
        rating = readInt(body, "rating");
        if (!rating || *rating < 1 || *rating > 5) badRequest("\"rating\" must be 1 to 5, or null.");
    }
    auto note = readOptText(body, "note");
    // size() counts bytes, so multi-byte characters reach the 2000 limit sooner.
    if (note && note->size() > 2000) badRequest("The note is too long.");

    // The log entry and the "cooked" activity are committed together.
    db::Transaction tx(req.db);
    auto entryId = cooklog::add(req.db, id, req.me().id, trim(*day), rating, note);
    activity::record(req.db, req.me().householdId, req.me().id, "cooked", id, recipes::titleOf(req.db, id).value_or(""));
    tx.commit();
    // The entry is read back after the commit so the response carries the stored fields. The
    // summary is read afterwards so it includes the new entry.
    json out = {{"entry", entryJson(*cooklog::find(req.db, entryId))}};
    addSummary(out, cooklog::summary(req.db, id));
    return out;
}

json deleteLog(Request& req) {
    auto entryId = req.ids[0];
    // An unknown entry and one from another household give the same not-found answer.
    auto household = cooklog::householdOf(req.db, entryId);
    if (!household || *household != req.me().householdId) notFound("Cook log entry");
    cooklog::remove(req.db, entryId);
    return {{"ok", true}};
}

}  // namespace

void addCookLogRoutes(Router& router) {
    router.add("GET", "recipes/:id/log", Access::Member, listLog);
    router.add("POST", "recipes/:id/log", Access::Member, addLog);
    router.add("DELETE", "cooklog/:id", Access::Member, deleteLog);
}

}  // namespace kw

// The meal plan: entries, leftovers, people eating, weekly themes and tonight's suggestions.
#include <algorithm>
#include <cmath>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "heuristics/planner.h"
#include "routes/plan_io.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/collections.h"
#include "store/households.h"
#include "store/plan.h"
#include "store/recipe_store.h"

namespace kw {

namespace planio {

namespace {
// Marked noreturn, so callers can dereference their optional right after the check that calls
// this.
[[noreturn]] void badDay(const char* key) {
    badRequest(std::string("\"") + key + "\" must be a day written YYYY-MM-DD.");
}
}  // namespace

// The field is required. A missing value and an unparseable date give the same message, and the
// trimmed text is turned into a day number.
int64_t bodyDay(const json& body, const char* key) {
    auto text = readText(body, key);
    if (!text) badDay(key);
    auto n = heuristics::dayNumber(trim(*text));
    if (!n) badDay(key);
    return *n;
}

// This is the query-string twin of bodyDay, with the same trimming and errors.
int64_t queryDay(Request& req, const char* key) {
    auto text = req.query(key);
    if (!text) badDay(key);
    auto n = heuristics::dayNumber(trim(*text));
    if (!n) badDay(key);
    return *n;
}

// The span counts both ends: from day 10 to day 16 is 7 days, and with maxSpan 7, day 17 as the
// end would be rejected as 8.
void checkSpan(int64_t from, int64_t to, int64_t maxSpan) {
    if (to < from) badRequest("\"to\" must not be before \"from\".");
    if (to - from + 1 > maxSpan) badRequest("That range is too long: at most " + std::to_string(maxSpan) + " days.");
}

// An absent slot means dinner; a slot that is present must pass isSlotKey.
std::string bodySlot(const json& body, const char* key) {
    auto slot = readOptText(body, key);
    if (!slot) return "dinner";
    if (!plan::isSlotKey(*slot)) badRequest(std::string("\"") + key + "\" must be breakfast, lunch, dinner or snack.");
    return *slot;
}

// Servings are optional, but when present they must lie in (0, kMaxServings].
std::optional<double> bodyServings(const json& body, const char* key) {
    auto v = readReal(body, key);
    if (v && (*v <= 0 || *v > kMaxServings))
        badRequest(std::string("\"") + key + "\" must be a number of servings above 0.");
    return v;
}

// Gives the people count for the day as servings, or empty when plan::peopleFor has no number for
// it.
std::optional<double> defaultServings(db::Database& db, int64_t householdId, const std::string& day) {
    auto people = plan::peopleFor(db, householdId, day);
    if (!people) return std::nullopt;
    return static_cast<double>(*people);
}

// The entries appear in the order plan::entriesByIds returns them.
json entriesJson(db::Database& db, int64_t householdId, const std::vector<int64_t>& ids, const std::string& mediaBase) {
    json out = json::array();
    for (const auto& e : plan::entriesByIds(db, householdId, ids)) out.push_back(plan::entryJson(e, mediaBase));
    return out;
}

}  // namespace planio

namespace {

using heuristics::dayKey;

// The lookup is scoped to the household, so another household's entry is reported as not found.
plan::Entry requireEntry(Request& req, int64_t id) {
    auto e = plan::find(req.db, req.me().householdId, id);
    if (!e) notFound("Planned meal");
    return *e;
}

json entryAnswer(Request& req, int64_t id) {
    return {{"entry", plan::entryJson(requireEntry(req, id), req.mediaBase())}};
}

// Per person for each day: every meal is one serving of its recipe. Meals whose recipe has no
// calories on record (free text among them) are counted as unknown.
json dayNutrition(const std::vector<plan::Entry>& entries) {
    struct Sum {
        double calories = 0, protein = 0, carbs = 0, fat = 0;
        int known = 0, unknown = 0;
    };
    // The map is keyed by day text, so the output lists days in key order.
    std::map<std::string, Sum> days;
    for (const auto& e : entries) {
        // The day is created even when its meal turns out unknown, so a day made only of unknown
        // meals still appears, with zero totals.
        auto& sum = days[e.day];
        std::optional<json> n;
        // Free-text meals have no recipe, so they count as unknown even if nutrition text is
        // present.
        if (e.recipeId && e.nutrition) n = parseJson(*e.nutrition);
        // Without numeric calories the whole meal is unknown, whatever macros it has. A macro that
        // is missing from a known meal counts as 0.
        if (!n || !n->is_object() || !(*n)["calories"].is_number()) {
            ++sum.unknown;
            continue;
        }
        ++sum.known;
        auto grams = [&](const char* key) { return (*n)[key].is_number() ? (*n)[key].get<double>() : 0.0; };
        sum.calories += grams("calories");
        sum.protein += grams("protein_g");
        sum.carbs += grams("carbs_g");
        sum.fat += grams("fat_g");
    }
    json out = json::object();
    // Macros are rounded to one decimal (12.345 becomes 12.3), while calories are rounded to a
    // whole number (812.6 becomes 813).
    auto tenth = [](double v) { return number(std::round(v * 10) / 10); };
    for (const auto& [day, s] : days)
        out[day] = {{"calories", static_cast<int64_t>(std::llround(s.calories))},
                    {"protein_g", tenth(s.protein)},
                    {"carbs_g", tenth(s.carbs)},
                    {"fat_g", tenth(s.fat)},
                    {"known", s.known},
                    {"unknown", s.unknown},
                    {"meals", s.known + s.unknown}};
    return out;
}

json listPlan(Request& req) {
    const auto from = planio::queryDay(req, "from"), to = planio::queryDay(req, "to");
    planio::checkSpan(from, to, planio::kMaxSpanDays);
    const auto household = req.me().householdId;
    // The entries are read once and feed both the list and the nutrition totals.
    auto entries = plan::entries(req.db, household, dayKey(from), dayKey(to));
    json list = json::array();
    const auto base = req.mediaBase();
    for (const auto& e : entries) list.push_back(plan::entryJson(e, base));

    auto people = plan::people(req.db, household, dayKey(from), dayKey(to));
    json peopleJson = {{"days", json::object()}};
    // A "default" is sent only when the household has a fallback number.
    if (people.fallback) peopleJson["default"] = *people.fallback;
    for (const auto& [day, n] : people.days) peopleJson["days"][day] = n;
    return {{"entries", list}, {"nutrition", dayNutrition(entries)}, {"people", peopleJson}};
}

constexpr size_t kMaxNoteLength = 2000;

std::optional<std::string> noteFrom(const json& body, const char* key) {
    auto note = readOptText(body, key);
    if (note && note->size() > kMaxNoteLength) badRequest("The note is too long.");
    return note;
}

json addEntry(Request& req) {
    const auto& body = req.body();
    const auto household = req.me().householdId;
    plan::NewEntry n;
    n.day = dayKey(planio::bodyDay(body, "day"));
    n.slot = planio::bodySlot(body, "slot");
    auto recipeId = readInt(body, "recipe_id");
    auto title = readOptText(body, "title");
    // A title over the limit is rejected even when a recipe is given and the title would only
    // become the note.
    if (title && title->size() > recipes::kMaxTitleLength) badRequest("A title can be at most 300 characters long.");
    n.note = noteFrom(body, "note");
    auto servings = planio::bodyServings(body, "servings");
    if (recipeId) {
        // A non-positive id is reported as not found without a lookup.
        if (*recipeId <= 0) notFound("Recipe");
        recipes::requireInHousehold(req.db, household, *recipeId);
        n.recipeId = recipeId;
        // The recipe's title is copied when the meal is added; an empty title is stored if titleOf
        // finds none.
        n.title = recipes::titleOf(req.db, *recipeId).value_or("");
        // With a recipe, a text sent along is the note the plan-add sheet was given.
        if (!n.note) n.note = title;
        // New meals follow the people eating that day, so the grocery list scales to match.
        n.servings = servings ? servings : planio::defaultServings(req.db, household, n.day);
    } else {
        if (!title) badRequest("A planned meal needs a recipe or a title.");
        n.title = *title;
        // Free-text meals do not take the day's people count; they keep only the servings that
        // were sent.
        n.servings = servings;
    }

    db::Transaction tx(req.db);
    auto id = plan::add(req.db, household, req.me().id, n);
    activity::record(req.db, household, req.me().id, "plan_add", n.recipeId, n.title, n.slot + " on " + n.day);
    tx.commit();
    // The entry is read back after the commit, so the answer shows the stored row.
    return entryAnswer(req, id);
}

json updateEntry(Request& req) {
    const auto id = req.ids[0];
    const auto household = req.me().householdId;
    const auto entry = requireEntry(req, id);
    const auto& body = req.body();

    // Everything is read and checked before anything changes.
    auto day = body.contains("day") ? dayKey(planio::bodyDay(body, "day")) : entry.day;
    auto slot = body.contains("slot") ? planio::bodySlot(body, "slot") : entry.slot;
    // The nested optional tells an absent field (left unchanged) apart from a field sent as null
    // or as a value; the same holds for cook and note.
    std::optional<std::optional<double>> servings;
    if (body.contains("servings")) servings = planio::bodyServings(body, "servings");
    std::optional<std::optional<int64_t>> cook;
    if (body.contains("cook_id")) {
        auto userId = readInt(body, "cook_id");
        // A cook_id with no number is passed on as empty, while an id that is not a member of this
        // household is not found.
        if (userId && !households::isMember(req.db, household, *userId)) notFound("Household member");
        cook = userId;
    }
    std::optional<std::optional<std::string>> note;
    if (body.contains("note")) note = noteFrom(body, "note");

    db::Transaction tx(req.db);
    // The entry is moved only when the day or the slot actually changes.
    if (day != entry.day || slot != entry.slot) plan::move(req.db, id, day, slot);
    if (servings) plan::setServings(req.db, id, *servings);
    if (cook) plan::setCook(req.db, id, *cook);
    if (note) plan::setNote(req.db, id, *note);
    tx.commit();
    return entryAnswer(req, id);
}

json deleteEntry(Request& req) {
    const auto id = req.ids[0];
    requireEntry(req, id);
    // This single removal runs without a transaction, unlike the multi-step changes.
    plan::remove(req.db, id);
    return {{"ok", true}};
}

json clearPlan(Request& req) {
    const auto& body = req.body();
    const auto from = planio::bodyDay(body, "from"), to = planio::bodyDay(body, "to");
    planio::checkSpan(from, to, planio::kMaxSpanDays);
    // The answer reports the count that plan::removeRange returns.
    return {{"removed", plan::removeRange(req.db, req.me().householdId, dayKey(from), dayKey(to))}};
}

constexpr int64_t kMaxLeftoverDays = 7;

json addLeftovers(Request& req) {
    const auto id = req.ids[0];
    const auto household = req.me().householdId;
    const auto entry = requireEntry(req, id);
    auto days = readInt(req.body(), "days");
    if (!days || *days < 1 || *days > kMaxLeftoverDays) badRequest("\"days\" must be 1 to 7.");
    // Leftovers of leftovers are leftovers of the meal that was cooked.
    const auto root = entry.leftoverOf.value_or(entry.id);
    // Holds the day keys that already have leftovers of the root meal, so repeating the request
    // adds nothing new.
    const auto taken = plan::leftoverDays(req.db, root);
    const auto start = *heuristics::dayNumber(entry.day);

    std::vector<int64_t> added;
    db::Transaction tx(req.db);
    // For a meal on day N with days=3, the candidates are N+1 to N+3, counted from this entry's
    // day even when it is itself a leftover, and taken days are skipped.
    for (int64_t d = 1; d <= *days; ++d) {
        auto day = dayKey(start + d);
        if (taken.count(day)) continue;
        plan::NewEntry n;
        n.day = day;
        n.slot = entry.slot;
        n.recipeId = entry.recipeId;
        n.title = entry.title;
        n.servings = entry.servings;
        n.leftoverOf = root;
        // A leftover copies the slot, recipe, title and servings, but not the note or the cook.
        // Only the newly added ids are returned.
        added.push_back(plan::add(req.db, household, req.me().id, n));
    }
    tx.commit();
    return {{"entries", planio::entriesJson(req.db, household, added, req.mediaBase())}};
}

json setPeople(Request& req) {
    const auto& body = req.body();
    const auto household = req.me().householdId;
    auto dayText = trim(readText(body, "day").value_or(""));
    // The literal "default" sets the household's default; any other value must be a date.
    const bool isDefault = dayText == "default";
    std::string day = "default";
    if (!isDefault) day = dayKey(planio::bodyDay(body, "day"));
    // The field must be present; when readInt yields no number, setPeople receives an empty value,
    // which the message offers as null.
    if (!body.contains("people")) badRequest("\"people\" must be a number of people, or null.");
    auto people = readInt(body, "people");
    if (people && (*people < 1 || *people > planio::kMaxPeople)) badRequest("\"people\" must be 1 to 50.");
    const bool apply = readFlag(body, "apply");

    db::Transaction tx(req.db);
    plan::setPeople(req.db, household, day, people);
    int rescaled = 0;
    // A day's meals follow its number (or the default it returns to); a new default reaches
    // only meals planned from now on.
    if (apply && !isDefault)
        if (auto n = plan::peopleFor(req.db, household, day)) rescaled = plan::rescaleDay(req.db, household, day, *n);
    tx.commit();
    return {{"ok", true}, {"rescaled", rescaled}};
}

json rulesJson(const std::vector<plan::Rule>& rules) {
    json out = json::array();
    for (const auto& r : rules)
        out.push_back({{"weekday", r.weekday}, {"slot", r.slot}, {"kind", r.kind}, {"value", r.value},
                       {"label", r.label}});
    return out;
}

json listRules(Request& req) { return {{"rules", rulesJson(plan::rules(req.db, req.me().householdId))}}; }

constexpr size_t kMaxRules = 50;

json setRules(Request& req) {
    const auto& body = req.body();
    auto it = body.find("rules");
    if (it == body.end() || !it->is_array()) badRequest("\"rules\" must be a list of themes.");
    if (it->size() > kMaxRules) badRequest("At most 50 themes.");
    std::vector<plan::Rule> rules;
    for (const auto& el : *it) {
        if (!el.is_object()) badRequest("Every theme must be an object.");
        plan::Rule r;
        // A theme with no weekday falls on 1.
        r.weekday = readInt(el, "weekday").value_or(1);
        if (r.weekday < 1 || r.weekday > 7) badRequest("\"weekday\" must be 1 (Monday) to 7 (Sunday).");
        r.slot = planio::bodySlot(el, "slot");
        r.kind = readOptText(el, "kind").value_or("tag");
        if (r.kind != "tag" && r.kind != "collection") badRequest("\"kind\" must be tag or collection.");
        auto value = readOptText(el, "value").value_or("");
        if (r.kind == "tag")
            while (!value.empty() && value.front() == '#') value = trim(value.substr(1));
        if (value.empty() || value.size() > 100) badRequest("Every theme needs a tag or a cookbook.");
        // A cookbook since deleted may come back unchanged from the client; only its form is checked.
        if (r.kind == "collection" && (!parseIntText(value) || *parseIntText(value) <= 0))
            badRequest("A cookbook theme's value is the cookbook's id.");
        r.value = value;
        rules.push_back(std::move(r));
    }
    // The list sent replaces the household's themes as a whole, and the answer re-reads them.
    plan::setRules(req.db, req.me().householdId, rules);
    return listRules(req);
}

// Mains that fit tonight's time and were neither made nor planned in the last two weeks (nor
// are already planned for the coming week).
json tonight(Request& req) {
    int64_t maxMin = 0;
    if (auto v = req.query("max_min"); v && !trim(*v).empty()) {
        auto n = parseIntText(*v);
        if (!n) badRequest("\"max_min\" must be a whole number.");
        // An absent or blank value leaves 0, and negative numbers are raised to 0.
        maxMin = std::max<int64_t>(*n, 0);
    }
    const auto household = req.me().householdId;
    const auto today = *heuristics::dayNumber(todayDate());
    auto candidates = plan::candidates(req.db, household, false);
    std::set<int64_t> recent;
    for (const auto& c : candidates)
        if (c.lastCooked && *c.lastCooked >= today - 14) recent.insert(c.id);
    // The window is today-14 through today+6: for today as day 100, that is days 86 to 106.
    for (const auto& p : plan::planned(req.db, household, dayKey(today - 14), dayKey(today + 6)))
        if (p.recipeId) recent.insert(*p.recipeId);

    std::map<int64_t, const heuristics::planner::Candidate*> byId;
    // The pointers point into candidates, which is not changed afterwards, so they stay valid for
    // the loop below.
    for (const auto& c : candidates) byId[c.id] = &c;
    json options = json::array();
    const auto base = req.mediaBase();
    for (const auto& pick : heuristics::planner::tonight(candidates, today, maxMin, recent)) {
        const auto& c = *byId[pick.id];
        json o = {{"id", c.id}, {"title", c.title}, {"total_min", c.totalMin.value_or(0)}, {"why", pick.why}};
        // image_url is added only when media::absolute resolves the address against the media
        // base.
        if (auto url = media::absolute(c.imageUrl, base)) o["image_url"] = *url;
        options.push_back(std::move(o));
    }
    return {{"options", options}, {"max_min", maxMin}};
}

}  // namespace

void addPlanRoutes(Router& router) {
    // Literal paths use GET or POST, while ":id" routes use PATCH, DELETE or the longer
    // "leftovers" path, so no two routes overlap.
    router.add("GET", "plan", Access::Member, listPlan);
    router.add("POST", "plan", Access::Member, addEntry);
    router.add("POST", "plan/clear", Access::Member, clearPlan);
    router.add("POST", "plan/people", Access::Member, setPeople);
    router.add("GET", "plan/rules", Access::Member, listRules);
    router.add("POST", "plan/rules", Access::Member, setRules);
    router.add("GET", "plan/tonight", Access::Member, tonight);
    router.add("PATCH", "plan/:id", Access::Member, updateEntry);
    router.add("DELETE", "plan/:id", Access::Member, deleteEntry);
    router.add("POST", "plan/:id/leftovers", Access::Member, addLeftovers);
}

}  // namespace kw

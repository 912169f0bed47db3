// The auto-planner: a proposed week (stored unless it is a dry run), and storing the proposal
// that the client reviewed.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/api.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "heuristics/planner.h"
#include "routes/plan_io.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/plan.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

namespace planner = heuristics::planner;
using heuristics::dayKey;
using heuristics::dayNumber;

// Upper bound on the from/to span of one auto-plan request, checked by planio::checkSpan. The
// apply route uses planio::kMaxSpanDays instead.
constexpr int64_t kMaxAutoDays = 31;
// Cap on the length of id lists and of "days" read from the body. It keeps the parsing loops and
// the planner's input bounded by the request's own size.
constexpr size_t kMaxIds = 1000;

// Reads an optional list of integer ids. An absent or null key gives an empty vector, and a
// non-array or more than kMaxIds entries gives a 400. Each element is wrapped as {key: element} so
// that readInt's own parsing applies to it alone; any element readInt rejects also gives a 400.
// Order and duplicates are kept as sent.
std::vector<int64_t> idList(const json& body, const char* key) {
    std::vector<int64_t> ids;
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return ids;
    if (!it->is_array() || it->size() > kMaxIds) badRequest(std::string("\"") + key + "\" must be a list of ids.");
    for (const auto& el : *it) {
        auto v = readInt(json{{key, el}}, key);
        if (!v) badRequest(std::string("\"") + key + "\" must be a list of ids.");
        ids.push_back(*v);
    }
    return ids;
}

// Uses readFlag only when the key is present and not null, so the fallback covers absent and null
// alike. This is how "sides" and "dry_run" default to true.
bool flagOr(const json& body, const char* key, bool fallback) {
    return body.contains(key) && !body[key].is_null() ? readFlag(body, key) : fallback;
}

// The parsed request. from and to are day numbers, and days always lies between them. options goes
// to the planner, and the other fields are used by autoPlan itself. dryRun starts as true, so a
// body without "dry_run" stores nothing.
struct AutoRequest {
    int64_t from = 0, to = 0;
    std::vector<int64_t> days;        // the days to fill, in order
    std::vector<std::string> slots;   // in the canonical order
    // How many days before from a planned or cooked meal still counts as recent; 0 turns the check
    // off.
    int64_t avoidDays = 14;
    bool replace = false, ignoreTaken = false, dryRun = true;
    // Set only for a positive "budget"; it is only echoed back.
    std::optional<double> budget;
    planner::Options options;
};

AutoRequest readAutoRequest(const json& body) {
    AutoRequest r;
    r.from = planio::bodyDay(body, "from");
    r.to = planio::bodyDay(body, "to");
    planio::checkSpan(r.from, r.to, kMaxAutoDays);

    // Explicit days go through a set, so duplicates collapse and the result is ascending. Days
    // outside from..to are dropped without an error, so the list can end up empty. Example:
    // from=100, to=106, days [105, 99, 105] gives [105].
    if (auto it = body.find("days"); it != body.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > kMaxIds) badRequest("\"days\" must be a list of days.");
        std::set<int64_t> wanted;
        for (const auto& el : *it) wanted.insert(planio::bodyDay(json{{"days", el}}, "days"));
        // Only days of the week asked about.
        for (auto d : wanted)
            if (d >= r.from && d <= r.to) r.days.push_back(d);
    } else {
        // Without "days", every day from from to to is filled, both ends included.
        for (auto d = r.from; d <= r.to; ++d) r.days.push_back(d);
    }

    // Requested slots are first collected in a set. An absent, null or empty list falls back to
    // dinner alone.
    std::set<std::string> slots;
    if (auto it = body.find("slots"); it != body.end() && !it->is_null()) {
        // At most 16 entries, even though the set would collapse duplicates.
        if (!it->is_array() || it->size() > 16) badRequest("\"slots\" must be a list of meal slots.");
        for (const auto& el : *it) slots.insert(planio::bodySlot(json{{"slots", el}}, "slots"));
    }
    if (slots.empty()) slots.insert("dinner");
    // Puts the slots in the order of plan::slotKeys, not the order they were sent in, so a day's
    // targets always come out in that order.
    for (const auto& s : plan::slotKeys())
        if (slots.count(s)) r.slots.push_back(s);

    auto& o = r.options;
    // A negative or absent time limit becomes 0.
    o.maxMin = std::max<int64_t>(readInt(body, "max_min").value_or(0), 0);
    o.weekendMaxMin = std::max<int64_t>(readInt(body, "weekend_max_min").value_or(0), 0);
    o.collectionIds = idList(body, "collection_ids");
    o.pantry = readFlag(body, "pantry");
    o.favoritesOnly = readFlag(body, "favorites_only");
    // Defaults to 14 and is clamped to 0..365; for example 500 becomes 365 and -3 becomes 0.
    r.avoidDays = std::clamp<int64_t>(readInt(body, "avoid_days").value_or(14), 0, 365);
    r.replace = readFlag(body, "replace");
    o.sides = flagOr(body, "sides", true);
    r.dryRun = flagOr(body, "dry_run", true);
    // Defaults to 1 and is clamped to 1..10, so every proposal asks the planner for at least one
    // option.
    o.alternatives = static_cast<int>(std::clamp<int64_t>(readInt(body, "alternatives").value_or(1), 1, 10));
    for (auto id : idList(body, "exclude_ids")) o.excluded.insert(id);
    r.ignoreTaken = readFlag(body, "ignore_taken");
    // No sale prices are fetched here, so the allowance for fresh look-ups is only checked.
    (void)readInt(body, "max_fresh_promos");
    // Clamped to 0..1; an absent value is 0.
    o.overlap = std::clamp(readReal(body, "overlap").value_or(0.0), 0.0, 1.0);
    o.batch = readFlag(body, "batch");
    o.seasonal = readFlag(body, "seasonal");
    (void)readFlag(body, "sales");
    // A zero or negative budget is treated as no budget.
    if (auto budget = readReal(body, "budget"); budget && *budget > 0) r.budget = budget;
    return r;
}

// One candidate as the client sees it. in_season is judged for the month of the proposed day. The
// rating is rounded to two places: 4.666 × 100 = 466.6, rounded to 467, then divided by 100 gives
// 4.67. Optional fields appear only when the candidate has them.
json pickJson(const planner::Candidate& c, int64_t day, const std::string& mediaBase) {
    json j = {{"id", c.id},
              {"title", c.title},
              {"course", c.course},
              {"cooked_count", c.cookedCount},
              {"in_season", planner::inSeason(c, heuristics::monthOf(day))},
              // There is no price service behind this server, so nothing is known to be on sale.
              {"on_sale", false}};
    if (auto url = media::absolute(c.imageUrl, mediaBase)) j["image_url"] = *url;
    if (c.totalMin) j["total_min"] = *c.totalMin;
    if (c.servings) j["servings"] = number(*c.servings);
    if (c.rating) j["rating"] = number(std::round(*c.rating * 100) / 100);
    if (c.lastCooked) j["last_cooked"] = dayKey(*c.lastCooked);
    return j;
}

// One meal to store: a main, maybe a side, maybe the main's leftovers the next day.
struct Applied {
    // day is a day key, not a day number. store converts it back with dayNumber when it needs the
    // next day.
    std::string day, slot;
    int64_t recipeId = 0;
    std::optional<int64_t> sideId;
    // When set, a copy of the main is also planned for the same slot on the following day.
    bool leftover = false;
};

struct Stored {
    // Ids of the new entries in the order they were added: for each meal its main, then its side,
    // then its leftover.
    std::vector<int64_t> added;
    // Sum of what plan::removeSlot reported for each cleared slot.
    int removed = 0;
};

// With replace, what sat in those slots (and in the slots the leftovers take) goes first, so
// that two meals for the same slot do not remove each other.
Stored store(Request& req, const std::vector<Applied>& meals, bool replace) {
    const auto household = req.me().householdId;
    Stored out;
    // Removals, additions and the activity line share one transaction. It is committed only after
    // all of them, so nothing is committed if a step throws first.
    db::Transaction tx(req.db);
    if (replace) {
        // A set, so each slot is cleared once. Example: Monday dinner with leftovers and Tuesday
        // dinner both name Tuesday dinner, and it is removed once. All removals finish before any
        // meal is added, so a later removal cannot delete a meal this call just stored.
        std::set<std::pair<std::string, std::string>> slots;
        for (const auto& m : meals) {
            slots.insert({m.day, m.slot});
            if (m.leftover) slots.insert({dayKey(*dayNumber(m.day) + 1), m.slot});
        }
        for (const auto& [day, slot] : slots) out.removed += plan::removeSlot(req.db, household, day, slot);
    }
    for (const auto& m : meals) {
        // Servings come from the people eating on the meal's own day, not the leftover's day.
        auto servings = planio::defaultServings(req.db, household, m.day);
        plan::NewEntry main;
        main.day = m.day;
        main.slot = m.slot;
        main.recipeId = m.recipeId;
        main.title = recipes::titleOf(req.db, m.recipeId).value_or("");
        main.servings = servings;
        auto mainId = plan::add(req.db, household, req.me().id, main);
        out.added.push_back(mainId);
        if (m.sideId) {
            // The side copies the main's day, slot and servings; only the recipe and title change.
            plan::NewEntry side = main;
            side.recipeId = m.sideId;
            side.title = recipes::titleOf(req.db, *m.sideId).value_or("");
            out.added.push_back(plan::add(req.db, household, req.me().id, side));
        }
        if (m.leftover) {
            // The leftover copies the main, moves to the next day and points at the main's new id.
            // This is why the main must be added first.
            plan::NewEntry rest = main;
            rest.day = dayKey(*dayNumber(m.day) + 1);
            rest.leftoverOf = mainId;
            out.added.push_back(plan::add(req.db, household, req.me().id, rest));
        }
    }
    if (!meals.empty()) {
        // One line in the feed per planning, not one per meal.
        const auto& first = meals.front();
        // The latest day is found by comparing the day-key strings.
        std::string last = first.day;
        for (const auto& m : meals) last = std::max(last, m.day);
        // A single meal records its recipe and "slot on day". Several meals record only a count
        // and a range, for example "5 meals" and "first to last".
        if (meals.size() == 1)
            activity::record(req.db, household, req.me().id, "plan_add", first.recipeId,
                             recipes::titleOf(req.db, first.recipeId).value_or(""), first.slot + " on " + first.day);
        else
            activity::record(req.db, household, req.me().id, "plan_add", std::nullopt,
                             std::to_string(meals.size()) + " meals", first.day + " to " + last);
    }
    tx.commit();
    return out;
}

// Reads the request, marks which slots can be filled, runs the planner, then turns each proposal's
// options into JSON. The first option of each proposal becomes the meal stored when this is not a
// dry run.
json autoPlan(Request& req) {
    const auto household = req.me().householdId;
    auto r = readAutoRequest(req.body());
    auto& o = r.options;
    auto candidates = plan::candidates(req.db, household, o.pantry);
    // Pointers into candidates, which is not changed after this point, so the pointers stay valid
    // for the rest of the call.
    std::map<int64_t, const planner::Candidate*> byId;
    for (const auto& c : candidates) byId[c.id] = &c;

    const std::set<int64_t> targetDays(r.days.begin(), r.days.end());
    const std::set<std::string> targetSlots(r.slots.begin(), r.slots.end());
    // Meals in the slots being redone are about to go: they neither fill a slot nor count as repeats.
    auto replaced = [&](int64_t day, const std::string& slot) {
        return r.replace && targetDays.count(day) && targetSlots.count(slot);
    };

    // Example: from=100 with avoidDays=14 reads planned meals from day 86 through to.
    const auto windowStart = r.from - r.avoidDays;
    std::set<std::pair<int64_t, std::string>> taken;
    for (const auto& p : plan::planned(req.db, household, dayKey(windowStart), dayKey(r.to))) {
        const auto day = *dayNumber(p.day);
        // Only meals from from onward make a slot taken. Earlier meals matter only as recent
        // repeats.
        if (day >= r.from) taken.insert({day, p.slot});
        if (replaced(day, p.slot) || !p.recipeId) continue;
        // Every recipe planned in the window and not being replaced counts as recent, including
        // ones later in the same week.
        if (r.avoidDays > 0) o.recent.insert(*p.recipeId);
        // Ingredients of meals that stay in the week are passed to the planner as weekItems.
        if (day >= r.from)
            if (auto it = byId.find(*p.recipeId); it != byId.end())
                o.weekItems.insert(o.weekItems.end(), it->second->items.begin(), it->second->items.end());
    }
    // Candidates last cooked on or after windowStart are recent too, even when they were never
    // planned.
    if (r.avoidDays > 0)
        for (const auto& c : candidates)
            if (c.lastCooked && *c.lastCooked >= windowStart) o.recent.insert(c.id);

    for (const auto& rule : plan::rules(req.db, household))
        o.themes.push_back({static_cast<int>(rule.weekday), rule.slot, rule.kind, rule.value});

    std::vector<planner::Target> targets;
    for (auto day : r.days)
        for (const auto& slot : r.slots) {
            // A slot can be filled when it is empty, or when replace or ignore_taken is set.
            // Leftovers need the next day to fall within the week, and that day's slot to be free
            // or replaced; ignore_taken does not free it. Example: to=106 gives day 106 no
            // leftover.
            const bool isTaken = taken.count({day, slot}) > 0;
            const bool nextTaken = taken.count({day + 1, slot}) > 0;
            targets.push_back({day, slot, !isTaken || r.replace || r.ignoreTaken,
                               day + 1 <= r.to && (!nextTaken || r.replace)});
        }

    auto result = planner::plan(candidates, targets, o);

    const auto base = req.mediaBase();
    json proposals = json::array();
    std::vector<Applied> meals;
    for (const auto& p : result.proposals) {
        json options = json::array();
        for (const auto& opt : p.options) {
            // Each option is looked up by id in byId to get its full candidate.
            json j = {{"recipe", pickJson(*byId[opt.main], p.day, base)}, {"leftover_next", opt.leftoverNext}};
            if (opt.side) j["side"] = pickJson(*byId[*opt.side], p.day, base);
            options.push_back(std::move(j));
        }
        proposals.push_back({{"day", dayKey(p.day)}, {"slot", p.slot}, {"options", options}});
        // Only the first option of a proposal goes into meals, so alternatives are shown but never
        // stored here.
        const auto& first = p.options.front();
        meals.push_back({dayKey(p.day), p.slot, first.main, first.side, first.leftoverNext});
    }

    json added = json::array();
    int removed = 0;
    // A dry run stores nothing, so added stays empty and removed stays 0.
    if (!r.dryRun) {
        auto stored = store(req, meals, r.replace);
        added = planio::entriesJson(req.db, household, stored.added, base);
        removed = stored.removed;
    }

    // Besides the proposals, the answer passes on the planner's counts and its overlap, rounded to
    // two places the same way as ratings.
    json out = {{"added", added},
                {"proposals", proposals},
                {"skipped", result.skipped},
                {"pool", result.pool},
                {"mains", result.mains},
                {"sides", result.sides},
                {"dry_run", r.dryRun},
                {"overlap", number(std::round(result.overlap * 100) / 100)},
                {"distinct_items", result.distinctItems},
                {"removed", removed},
                {"from", dayKey(r.from)},
                {"to", dayKey(r.to)}};
    // Without prices for the household there is no cost to estimate; the budget is echoed.
    if (r.budget) out["budget"] = number(*r.budget);
    return out;
}

// Largest number of meals one apply request may store.
constexpr size_t kMaxApplied = 100;

// Stores the meals the client chose from a proposal. Every entry is parsed and checked before
// store runs. One bad entry ends the request with a 400 and nothing is stored.
json applyPlan(Request& req) {
    const auto household = req.me().householdId;
    const auto& body = req.body();
    auto it = body.find("entries");
    if (it == body.end() || !it->is_array()) badRequest("\"entries\" must be a list of meals.");
    if (it->size() > kMaxApplied) badRequest("At most 100 meals at once.");
    std::optional<int64_t> from, to;
    // from and to are optional, and each one bounds the meals only when given. When both are
    // given, their span is checked as well.
    if (body.contains("from") && !body["from"].is_null()) from = planio::bodyDay(body, "from");
    if (body.contains("to") && !body["to"].is_null()) to = planio::bodyDay(body, "to");
    if (from && to) planio::checkSpan(*from, *to, planio::kMaxSpanDays);

    std::vector<Applied> meals;
    for (const auto& el : *it) {
        if (!el.is_object()) badRequest("Every meal must be an object.");
        Applied m;
        const auto day = planio::bodyDay(el, "day");
        // Example: from=100, to=106 accepts a meal on day 103 and refuses one on day 107.
        if ((from && day < *from) || (to && day > *to)) badRequest("A meal lies outside the week it was planned for.");
        m.day = dayKey(day);
        m.slot = planio::bodySlot(el, "slot");
        auto recipe = readInt(el, "recipe_id");
        // A missing, zero or negative recipe_id gives a 400.
        if (!recipe || *recipe <= 0) badRequest("Every meal needs its \"recipe_id\".");
        // The recipe is checked against the caller's household before anything is stored.
        recipes::requireInHousehold(req.db, household, *recipe);
        m.recipeId = *recipe;
        // A side is taken only for a positive side_id; zero, negative or absent means no side.
        if (auto side = readInt(el, "side_id"); side && *side > 0) {
            recipes::requireInHousehold(req.db, household, *side);
            m.sideId = side;
        }
        m.leftover = readFlag(el, "leftover");
        meals.push_back(std::move(m));
    }
    // replace is read from the body as a plain flag, with no default of its own here.
    auto stored = store(req, meals, readFlag(body, "replace"));
    return {{"added", planio::entriesJson(req.db, household, stored.added, req.mediaBase())},
            {"removed", stored.removed}};
}

}  // namespace

// Registers both routes as POST with member access. The planning route stores meals too when
// dry_run is false.
void addPlanAutoRoutes(Router& router) {
    router.add("POST", "plan/auto", Access::Member, autoPlan);
    router.add("POST", "plan/auto/apply", Access::Member, applyPlan);
}

}  // namespace kw

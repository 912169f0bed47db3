// The grocery list: its lines, adding from text, a recipe or a week of the plan, ticking and
// editing, plain text, the change stamp and the household's aisle order.
#include <algorithm>
#include <set>

#include "core/api.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/aisles.h"
#include "heuristics/day_key.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/text_match.h"
#include "routes/plan_io.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/grocery.h"
#include "store/pantry.h"
#include "store/plan.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

namespace hg = heuristics::grocery;

// The whole-text limit is checked in bytes before any splitting; the line limits apply after blank
// lines are dropped.
constexpr size_t kMaxTextLength = 20000;
constexpr size_t kMaxTextLines = 300;
constexpr size_t kMaxLineLength = 300;
constexpr double kMaxFactor = 100;

// Looks the line up within the caller's household only, so a line of another household gives the
// same 404 as one that does not exist.
grocery::Item requireItem(Request& req, int64_t id) {
    auto item = grocery::find(req.db, req.me().householdId, id);
    if (!item) notFound("Grocery line");
    return *item;
}

ordered_json listGrocery(Request& req) { return grocery::listJson(req.db, req.me().householdId); }

// The lines of typed text, one thing a line; blank lines are nothing.
std::vector<std::string> typedLines(const std::string& text) {
    // Carriage returns and newlines are each treated as a break, so "\r\n" leaves an empty piece
    // between them, which the trimming then drops. For example, "milk\r\n\r\n2 eggs" gives
    // ["milk", "2 eggs"].
    if (text.size() > kMaxTextLength) badRequest("That is too much text to add at once.");
    std::vector<std::string> lines;
    size_t start = 0;
    // The condition start <= size lets the text after the last break be read. Text that ends in a
    // break leaves a final empty piece, which is not kept.
    while (start <= text.size()) {
        auto end = text.find_first_of("\r\n", start);
        auto line = trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty()) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (lines.empty()) badRequest("Type what to add to the list.");
    // Counting happens after blank lines are removed, so 300 filled lines pass no matter how many
    // blank lines come between them.
    if (lines.size() > kMaxTextLines) badRequest("At most 300 lines can be added at once.");
    for (const auto& l : lines)
        if (l.size() > kMaxLineLength) badRequest("A line can be at most 300 characters long.");
    return lines;
}

// skipped counts the lines dropped as unreadable or free, and recipes counts the recipes that
// added at least one line. The activity fields become the title and reference of the activity
// record.
struct Collected {
    std::vector<grocery::Incoming> incoming;
    int skipped = 0;
    int recipes = 0;
    std::string activityTitle;
    std::optional<int64_t> activityRef;
};

// The recipe's lines, scaled; water and the like are not bought.
void collectRecipe(Collected& out, const std::vector<recipes::IngredientRow>& rows, double factor, int64_t recipeId,
                   const std::string& title, const std::optional<std::string>& day) {
    // A recipe counts toward "recipes" only if it adds a line; a recipe whose only ingredient is
    // water adds to skipped and nothing else.
    bool contributed = false;
    for (const auto& row : rows) {
        // When the parsed item is empty, the raw ingredient text stands in for the name.
        const auto& item = row.item.empty() ? row.raw : row.item;
        if (trim(item).empty() || heuristics::isFreeIngredient(item)) {
            ++out.skipped;
            continue;
        }
        out.incoming.push_back(
            {hg::fromIngredient(item, row.qty, row.qtyHigh, row.unit, factor), {title, row.raw, recipeId, day}});
        contributed = true;
    }
    if (contributed) ++out.recipes;
}

Collected fromText(const std::string& text) {
    Collected out;
    for (const auto& line : typedLines(text)) {
        auto parsed = hg::parseLine(line);
        if (!parsed || heuristics::isFreeIngredient(parsed->name)) {
            ++out.skipped;
            continue;
        }
        // Typed lines have no recipe title, recipe id or day; only the original line is kept as
        // the source.
        out.incoming.push_back({*parsed, {"", line, std::nullopt, std::nullopt}});
    }
    // The activity title names the first line and counts the rest: three lines that start with
    // "milk" give "milk and 2 more".
    if (!out.incoming.empty()) {
        out.activityTitle = out.incoming.front().line.name;
        if (out.incoming.size() > 1)
            out.activityTitle += " and " + std::to_string(out.incoming.size() - 1) + " more";
    }
    return out;
}

Collected fromRecipe(Request& req, const json& body) {
    auto id = readInt(body, "recipe_id");
    // A missing id, or one of 0 or below, gives the same 404 as a recipe that is not found.
    if (!id || *id <= 0) notFound("Recipe");
    recipes::requireInHousehold(req.db, req.me().householdId, *id);
    const double factor = readReal(body, "factor").value_or(1);
    // Written as !(factor > 0) so that NaN is refused as well as zero and negative values. If
    // "factor" is absent, 1 is used.
    if (!(factor > 0) || factor > kMaxFactor) badRequest("\"factor\" must be above 0 and at most 100.");
    Collected out;
    const auto title = recipes::titleOf(req.db, *id).value_or("");
    collectRecipe(out, recipes::loadIngredients(req.db, *id), factor, *id, title, std::nullopt);
    out.activityTitle = title;
    out.activityRef = *id;
    return out;
}

// Every cooked meal of the days, each scaled from its recipe's servings to the meal's; leftovers
// and free-text meals bring nothing to buy.
Collected fromPlan(Request& req, const json& body) {
    const auto from = planio::bodyDay(body, "plan_from"), to = planio::bodyDay(body, "plan_to");
    if (to < from) badRequest("\"plan_to\" must not be before \"plan_from\".");
    // The span counts both end days, so the same day for plan_from and plan_to is a span of 1.
    if (to - from + 1 > planio::kMaxSpanDays) badRequest("That range is too long: at most 366 days.");
    Collected out;
    for (const auto& e : plan::entries(req.db, req.me().householdId, heuristics::dayKey(from), heuristics::dayKey(to))) {
        // Free-text meals have no recipe id and leftovers point to an earlier meal, so neither is
        // collected.
        if (!e.recipeId || e.leftoverOf) continue;
        double factor = 1;
        // The factor is the meal's servings divided by the recipe's servings. It stays 1 when
        // either count is missing or the recipe's count is not above 0.
        if (e.servings && e.recipeServings && *e.recipeServings > 0) factor = *e.servings / *e.recipeServings;
        collectRecipe(out, recipes::loadIngredients(req.db, *e.recipeId), factor, *e.recipeId, e.title, e.day);
    }
    out.activityTitle = "Meals from " + heuristics::dayKey(from) + " to " + heuristics::dayKey(to);
    return out;
}

ordered_json addToList(Request& req) {
    const auto& body = req.body();
    const auto household = req.me().householdId;
    const bool confirm = readFlag(body, "confirm");
    Collected c;
    // When several keys are sent, the plan wins over a recipe and a recipe wins over text.
    if (body.contains("plan_from") || body.contains("plan_to"))
        c = fromPlan(req, body);
    else if (body.contains("recipe_id"))
        c = fromRecipe(req, body);
    else if (body.contains("text"))
        c = fromText(readText(body, "text").value_or(""));
    else
        badRequest("Send plan_from and plan_to, a recipe_id, or text to add.");

    grocery::AddOutcome outcome;
    {
        db::Transaction tx(req.db);
        outcome = grocery::add(req.db, household, c.incoming, confirm);
        // Both new and merged lines count as changes; the activity detail then reads "1 item" or
        // "3 items", for example.
        const int changed = outcome.added + outcome.merged;
        // Asked to confirm, or nothing to add: the transaction rolls back with nothing written.
        if (!outcome.needsConfirm && changed > 0) {
            activity::record(req.db, household, req.me().id, "grocery_add", c.activityRef, c.activityTitle,
                             std::to_string(changed) + (changed == 1 ? " item" : " items"));
            tx.commit();
        }
    }

    ordered_json flagged = ordered_json::array();
    for (const auto& f : outcome.flagged) {
        ordered_json recipes = ordered_json::array();
        for (const auto& [id, title] : f.recipes) recipes.push_back({{"id", id}, {"title", title}});
        flagged.push_back({{"qty_text", f.qtyText}, {"name", f.name}, {"recipes", std::move(recipes)}});
    }
    ordered_json out = {{"added", outcome.added},
                        {"merged", outcome.merged},
                        {"skipped", c.skipped},
                        {"recipes", c.recipes},
                        {"needs_confirm", outcome.needsConfirm},
                        {"flagged", std::move(flagged)}};
    // The list is read after the transaction scope has closed, so it shows the committed lines, or
    // the unchanged list when nothing was written.
    out["list"] = grocery::listJson(req.db, household);
    return out;
}

// Refuses both a missing key and a key that is not a known aisle with the same 400.
std::string sectionKey(const json& body, const char* key) {
    auto text = readOptText(body, key);
    if (!text || !heuristics::aisles::isSection(*text)) badRequest("Unknown aisle.");
    return *text;
}

ordered_json updateLine(Request& req) {
    const auto id = req.ids[0];
    const auto household = req.me().householdId;
    // The 404 for an unknown line comes before any check of the body.
    requireItem(req, id);
    const auto& body = req.body();
    const bool hasChecked = body.contains("checked"), hasText = body.contains("text"),
               hasCategory = body.contains("category");
    if (!hasChecked && !hasText && !hasCategory) badRequest("Send checked, text or category.");

    // Everything is read and checked before anything changes.
    std::optional<std::string> category;
    if (hasCategory) category = sectionKey(body, "category");
    std::optional<hg::Line> line;
    if (hasText) {
        auto text = trim(readText(body, "text").value_or(""));
        if (text.empty()) badRequest("A line needs some text.");
        if (text.size() > kMaxLineLength) badRequest("A line can be at most 300 characters long.");
        line = hg::parseLine(text);
        if (!line) badRequest("That line names nothing to buy.");
    }
    db::Transaction tx(req.db);
    // When text is sent, setLine also receives the category, which may be empty; a category sent
    // alone goes through setCategory. The checked state is set on its own in either case.
    if (line) grocery::setLine(req.db, household, id, *line, category);
    else if (category) grocery::setCategory(req.db, household, id, *category);
    if (hasChecked) grocery::setChecked(req.db, household, id, readFlag(body, "checked"));
    tx.commit();

    // The line is read again after the commit; the answer also says whether the pantry covers the
    // item's name.
    auto item = requireItem(req, id);
    auto pantry = pantry::load(req.db, household);
    return {{"item", grocery::itemJson(item, pantry::covers(pantry, item.name).value_or(false))}};
}

json deleteLine(Request& req) {
    const auto id = req.ids[0];
    requireItem(req, id);
    db::Transaction tx(req.db);
    grocery::remove(req.db, req.me().householdId, id);
    tx.commit();
    return {{"ok", true}};
}

json clearList(Request& req) {
    // The "all" flag is passed to grocery::clear, and the answer reports how many lines it
    // removed.
    const bool all = readFlag(req.body(), "all");
    db::Transaction tx(req.db);
    auto removed = grocery::clear(req.db, req.me().householdId, all);
    tx.commit();
    return {{"removed", removed}};
}

json listText(Request& req) { return {{"text", grocery::plainText(req.db, req.me().householdId)}}; }

json listStamp(Request& req) { return {{"stamp", grocery::stamp(req.db, req.me().householdId)}}; }

ordered_json aislesAnswer(Request& req) {
    return {{"aisles", grocery::categoriesJson(grocery::aisleOrder(req.db, req.me().householdId))}};
}

ordered_json setAisles(Request& req) {
    const auto& body = req.body();
    auto it = body.find("order");
    // "order" must be present. Sending null passes no order to setAisleOrder, which is not the
    // same as sending an empty list.
    if (it == body.end()) badRequest("\"order\" must be a list of aisles, or null.");
    std::optional<std::vector<std::string>> order;
    if (!it->is_null()) {
        if (!it->is_array()) badRequest("\"order\" must be a list of aisles, or null.");
        std::vector<std::string> keys;
        std::set<std::string> seen;
        for (const auto& k : *it) {
            if (!k.is_string() || !heuristics::aisles::isSection(k.get<std::string>()))
                badRequest("Unknown aisle in \"order\".");
            // Repeats are dropped while the first order is kept: [a, b, a] gives [a, b]. Any value
            // that is not a string, or not a known aisle, refuses the whole request.
            if (seen.insert(k.get<std::string>()).second) keys.push_back(k.get<std::string>());
        }
        order = std::move(keys);
    }
    const auto household = req.me().householdId;
    db::Transaction tx(req.db);
    grocery::setAisleOrder(req.db, household, order);
    // Every device shows its sections in the new order at its next look.
    grocery::touch(req.db, household);
    tx.commit();
    return aislesAnswer(req);
}

}  // namespace

void addGroceryRoutes(Router& router) {
    // Handlers that return ordered_json are registered with addOrdered so that their key order is
    // kept; the others use add.
    router.addOrdered("GET", "grocery", Access::Member, listGrocery);
    router.addOrdered("POST", "grocery", Access::Member, addToList);
    router.add("POST", "grocery/clear", Access::Member, clearList);
    router.add("GET", "grocery/text", Access::Member, listText);
    router.add("GET", "grocery/stamp", Access::Member, listStamp);
    router.addOrdered("GET", "grocery/aisles", Access::Member, aislesAnswer);
    router.addOrdered("POST", "grocery/aisles", Access::Member, setAisles);
    router.addOrdered("PATCH", "grocery/:id", Access::Member, updateLine);
    router.add("DELETE", "grocery/:id", Access::Member, deleteLine);
}

}  // namespace kw

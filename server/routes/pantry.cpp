// The pantry: what is at home, fed by typed text, chosen items and the ticked grocery lines; and
// the recipes it nearly covers.
#include <algorithm>

#include "core/api.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/course_classifier.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/ingredient_parser.h"
#include "heuristics/text_match.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/grocery.h"
#include "store/pantry.h"
#include "store/recipe_list.h"

namespace kw {

namespace {

namespace hg = heuristics::grocery;

// Counts bytes of the raw text, and is checked before splitting, so an oversized body is turned
// away without being scanned.
constexpr size_t kMaxTextLength = 20000;
// One limit serves both typed text and "items" lists; the error messages spell out 300, so they
// must change along with it.
constexpr size_t kMaxItems = 300;
constexpr size_t kMaxNameLength = 200;

// The list is scoped to the caller's household, like every handler here, so an id from another
// household is never reached.
ordered_json listPantry(Request& req) { return pantry::listJson(req.db, req.me().householdId); }

// Commas and line breaks separate things; a comma inside parentheses does not.
std::vector<std::string> typedThings(const std::string& text) {
    std::vector<std::string> parts;
    std::string cur;
    // The depth counts open parentheses, so "flour (plain, 500g), eggs" splits into "flour (plain,
    // 500g)" and "eggs". A stray ')' is ignored rather than going below zero, and an unclosed '('
    // stops commas from splitting for the rest of the text while line breaks still split.
    int depth = 0;
    // Trimming and dropping empty pieces means ",,", blank lines and the empty piece between "\r"
    // and "\n" add nothing.
    auto flush = [&] {
        auto t = trim(cur);
        if (!t.empty()) parts.push_back(t);
        cur.clear();
    };
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == '\n' || c == '\r' || (c == ',' && depth == 0))
            flush();
        else
            cur += c;
    }
    // Picks up whatever follows the last separator, such as "eggs" in "flour, eggs".
    flush();
    return parts;
}

// An absent key stays empty, but a present value over the byte limit rejects the whole request
// rather than being cut short.
std::optional<std::string> cappedText(const json& obj, const char* key, size_t max) {
    auto v = readOptText(obj, key);
    if (v && v->size() > max) badRequest(std::string("\"") + key + "\" is too long.");
    return v;
}

std::vector<pantry::NewItem> itemsFromText(const std::string& text) {
    if (text.size() > kMaxTextLength) badRequest("That is too much text to add at once.");
    auto things = typedThings(text);
    if (things.empty()) badRequest("Type what you have, for example: flour, eggs, olive oil.");
    // The count is taken on the split pieces, before unparseable and free ones are skipped.
    if (things.size() > kMaxItems) badRequest("At most 300 things can be added at once.");
    std::vector<pantry::NewItem> out;
    for (const auto& thing : things) {
        // A single over-long piece rejects the whole text, and nothing is added.
        if (thing.size() > kMaxNameLength) badRequest("A thing's name can be at most 200 characters long.");
        auto line = hg::parseLine(thing);
        // Pieces that parseLine cannot read, and those isFreeIngredient accepts, are skipped
        // silently. The result can therefore be empty even when the text was not, and addToPantry
        // then writes nothing.
        if (!line || heuristics::isFreeIngredient(line->name)) continue;
        out.push_back({line->name, line->qty, line->unit, std::nullopt, std::nullopt});
    }
    return out;
}

std::vector<pantry::NewItem> itemsFromList(const json& list) {
    if (!list.is_array()) badRequest("\"items\" must be a list.");
    if (list.empty()) badRequest("\"items\" is empty: nothing to add.");
    // As with text, every check runs before any item is built, so one bad entry rejects the whole
    // list.
    if (list.size() > kMaxItems) badRequest("At most 300 things can be added at once.");
    std::vector<pantry::NewItem> out;
    for (const auto& el : list) {
        if (!el.is_object()) badRequest("Every item must be an object.");
        pantry::NewItem n;
        auto name = cappedText(el, "name", kMaxNameLength);
        if (!name) badRequest("Every item needs a name.");
        n.name = *name;
        n.qty = readReal(el, "qty");
        // A quantity is optional, but when sent it must lie in (0, 100000].
        if (n.qty && (*n.qty <= 0 || *n.qty > 100000)) badRequest("\"qty\" must be above 0.");
        // A recognised unit is stored in its normalised form; any other unit is kept as sent, only
        // lower-cased.
        if (auto unit = cappedText(el, "unit", 30)) n.unit = heuristics::normaliseUnit(*unit).value_or(lower(*unit));
        // A unit means nothing without a quantity, so it is dropped when "qty" is absent.
        if (!n.qty) n.unit.reset();
        n.size = cappedText(el, "size", 60);
        n.product = cappedText(el, "product", kMaxNameLength);
        out.push_back(std::move(n));
    }
    return out;
}

ordered_json addToPantry(Request& req) {
    const auto& body = req.body();
    const auto household = req.me().householdId;
    std::vector<pantry::NewItem> items;
    // When both keys are sent, "items" wins and "text" is ignored.
    if (body.contains("items"))
        items = itemsFromList(body["items"]);
    else if (body.contains("text"))
        items = itemsFromText(readText(body, "text").value_or(""));
    else
        badRequest("Send text or items to add.");

    // The add, the grocery touch and the activity entry are committed together or not at all.
    db::Transaction tx(req.db);
    if (!items.empty()) {
        pantry::add(req.db, household, items);
        grocery::touch(req.db, household);
        std::string title = items.front().name;
        // Three items starting with "flour" give the title "flour and 2 more".
        if (items.size() > 1) title += " and " + std::to_string(items.size() - 1) + " more";
        activity::record(req.db, household, req.me().id, "pantry_add", std::nullopt, title);
    }
    tx.commit();
    return pantry::listJson(req.db, household);
}

void requirePantryItem(Request& req, int64_t id) {
    if (!pantry::exists(req.db, req.me().householdId, id)) notFound("Pantry item");
}

ordered_json setQty(Request& req) {
    const auto id = req.ids[0];
    const auto household = req.me().householdId;
    requirePantryItem(req, id);
    auto qty = readReal(req.body(), "qty");
    if (!qty) badRequest("\"qty\" must be a number.");
    // Only an upper bound is enforced here.
    if (*qty > 100000) badRequest("\"qty\" is too large.");
    db::Transaction tx(req.db);
    pantry::setQty(req.db, household, id, *qty);
    grocery::touch(req.db, household);
    tx.commit();
    return pantry::listJson(req.db, household);
}

json deleteItem(Request& req) {
    const auto id = req.ids[0];
    const auto household = req.me().householdId;
    requirePantryItem(req, id);
    db::Transaction tx(req.db);
    pantry::remove(req.db, household, id);
    grocery::touch(req.db, household);
    tx.commit();
    return {{"ok", true}};
}

json clearPantry(Request& req) {
    const auto household = req.me().householdId;
    db::Transaction tx(req.db);
    auto removed = pantry::clear(req.db, household);
    // The grocery list is touched only when something was actually removed.
    if (removed > 0) grocery::touch(req.db, household);
    tx.commit();
    return {{"removed", removed}};
}

// Bought it: every ticked line goes into the pantry and off the list, in one step.
ordered_json fromGrocery(Request& req) {
    const auto household = req.me().householdId;
    // The ticked lines are read inside the same transaction that clears them, so the lines added
    // to the pantry are the ones taken off the list.
    db::Transaction tx(req.db);
    std::vector<pantry::NewItem> bought;
    for (const auto& line : grocery::items(req.db, household))
        if (line.checked) bought.push_back({line.name, line.qty, line.unit, std::nullopt, std::nullopt});
    int moved = 0;
    if (!bought.empty()) {
        pantry::add(req.db, household, bought);
        // The reported count is the number grocery::clear returns, not the size of bought.
        moved = grocery::clear(req.db, household, false);
    }
    tx.commit();
    ordered_json out = {{"moved", moved}};
    // The list is read after the commit, so the answer shows the list without the moved lines.
    out["list"] = grocery::listJson(req.db, household);
    return out;
}

int64_t wholeParam(Request& req, const char* name, int64_t fallback) {
    auto v = req.query(name);
    // An absent or blank parameter takes the fallback; any other text must parse as a whole
    // number.
    if (!v || trim(*v).empty()) return fallback;
    auto n = parseIntText(*v);
    if (!n) badRequest(std::string("\"") + name + "\" must be a whole number.");
    return *n;
}

json useItUp(Request& req) {
    const auto household = req.me().householdId;
    std::optional<std::string> course;
    if (auto c = req.query("course"); c && !trim(*c).empty()) {
        if (!heuristics::isCourseKey(trim(*c))) badRequest("Unknown course.");
        // The course is stored trimmed, in the same form that isCourseKey accepted.
        course = trim(*c);
    }
    const auto maxMissing = wholeParam(req, "max_missing", 2);
    if (maxMissing < 0) badRequest("\"max_missing\" must be 0 or more.");
    auto limit = wholeParam(req, "limit", 30);
    if (limit < 1) badRequest("\"limit\" must be at least 1.");
    // Values above 50 are lowered rather than rejected: limit=80 becomes 50, while limit=0 is an
    // error.
    limit = std::min<int64_t>(limit, 50);

    return {{"items", recipes::useItUp(req.db, household, course, maxMissing, limit, req.mediaBase())}};
}

}  // namespace

void addPantryRoutes(Router& router) {
    // The literal paths use GET or POST, while "pantry/:id" takes only PATCH and DELETE, so no two
    // routes share both a method and a shape.
    router.addOrdered("GET", "pantry", Access::Member, listPantry);
    router.addOrdered("POST", "pantry", Access::Member, addToPantry);
    router.add("POST", "pantry/clear", Access::Member, clearPantry);
    router.addOrdered("POST", "pantry/from-grocery", Access::Member, fromGrocery);
    router.addOrdered("PATCH", "pantry/:id", Access::Member, setQty);
    router.add("DELETE", "pantry/:id", Access::Member, deleteItem);
    router.add("GET", "recipes/use-it-up", Access::Member, useItUp);
}

}  // namespace kw

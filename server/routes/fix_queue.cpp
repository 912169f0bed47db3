// Smart fix: recipes that look broken, clean-up proposals waiting for review, applying them.
// Proposals come from fixed rules; what only a language model could mend answers
// "not_configured" until a model is set up.
#include <algorithm>
#include <set>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/recipe_tidy.h"
#include "routes/routes.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// Upper bound for one runQueue call; a "max" in the body can lower it but never raise it.
constexpr int64_t kMaxBatch = 5;
const char* const kVersionLabel = "Before Smart fix";
// Message for the 503 answers that runQueue and tidyOne send when the fixed rules change nothing;
// both add a "not_configured" flag to it.
const char* const kNeedsModel = "Smart fix needs the smart clean-up key for this (Settings \xE2\x86\x92 Server settings).";

// Both conversions use positional aggregate initialisation, so the member order of IngredientRow
// and TidyIngredient must match field for field; reordering either struct would swap values
// without a compile error.
heuristics::TidyIngredient toTidy(const recipes::IngredientRow& r) {
    return {r.raw, r.item, r.qty, r.qtyHigh, r.unit, r.note, r.section};
}

recipes::IngredientRow fromTidy(const heuristics::TidyIngredient& r) {
    return {r.raw, r.item, r.qty, r.qtyHigh, r.unit, r.note, r.section};
}

// Reads one recipe into the form the tidy heuristics take. A missing id ends in notFound, so
// callers get a 404 rather than an empty recipe. source_host is coalesced so a NULL column reads
// as an empty string.
heuristics::TidyRecipe loadTidy(db::Database& db, int64_t recipeId) {
    heuristics::TidyRecipe t;
    auto st = db.prepare("SELECT title, prep_min, cook_min, total_min, COALESCE(source_host, '') FROM recipes WHERE id = ?");
    st.bind(1, recipeId);
    if (!st.step()) notFound("Recipe");
    t.title = st.text(0);
    t.prepMin = st.optI64(1);
    t.cookMin = st.optI64(2);
    t.totalMin = st.optI64(3);
    t.sourceHost = st.text(4);
    for (const auto& row : recipes::loadIngredients(db, recipeId)) t.ingredients.push_back(toTidy(row));
    for (const auto& s : recipes::loadSteps(db, recipeId)) t.steps.push_back({s.text, s.section});
    return t;
}

// The parts a proposal may change, in the record's form: what a proposal keeps and what it is
// checked against before it is applied.
json tidyFields(const heuristics::TidyRecipe& t) {
    // Absent times become JSON null, so a recipe with no prep time always gives the same object.
    // applyQueued compares this object with the stored base for equality, so any change to its
    // shape makes stored proposals stop matching.
    json j = {{"title", t.title},
              {"prep_min", orNull(t.prepMin)},
              {"cook_min", orNull(t.cookMin)},
              {"total_min", orNull(t.totalMin)},
              {"ingredients", json::array()},
              {"steps", json::array()}};
    for (const auto& i : t.ingredients) j["ingredients"].push_back(recipes::ingredientJson(fromTidy(i)));
    for (const auto& s : t.steps) j["steps"].push_back(recipes::stepJson({s.text, s.section}));
    return j;
}

// Each count is a [before, after] pair, and "title" is true only when the titles differ. For
// example, 12 ingredients tidied into 10 with the steps unchanged at 6 gives "ingredients": [12,
// 10] and "steps": [6, 6].
json summaryOf(const json& before, const json& after) {
    return {{"ingredients", {before["ingredients"].size(), after["ingredients"].size()}},
            {"steps", {before["steps"].size(), after["steps"].size()}},
            {"title", before["title"] != after["title"]}};
}

// The recipe as it is, with a proposal's fields laid over it.
json proposedRecipe(json current, const json& fields) {
    // Each key in the proposal replaces the same key of the full recipe; keys the proposal lacks
    // keep their current values. ingredient_count is set from the proposed list so that it matches
    // the ingredients that were laid over.
    for (auto it = fields.begin(); it != fields.end(); ++it) current[it.key()] = it.value();
    current["ingredient_count"] = fields["ingredients"].size();
    return current;
}

struct Proposal {
    json fields;  // tidyFields of the proposal
    json base;    // tidyFields of the recipe it was made from
    // The rules' own descriptions of what they altered, as tidyRecipe returned them; they are
    // stored and shown unchanged.
    std::vector<std::string> changes;
};

// Nothing when the rules change nothing: the rest would need a model.
std::optional<Proposal> propose(db::Database& db, int64_t recipeId) {
    // The proposal and its base come from this single read, so the base is exactly the recipe the
    // rules worked on.
    auto before = loadTidy(db, recipeId);
    auto outcome = heuristics::tidyRecipe(before);
    if (outcome.changes.empty()) return std::nullopt;
    return Proposal{tidyFields(outcome.recipe), tidyFields(before), std::move(outcome.changes)};
}

json fullRecipe(Request& req, int64_t id) { return recipes::recipeJson(req.db, id, std::nullopt, true, req.mediaBase()); }

// fix_queue rows carry no household of their own, so the join through recipes scopes the count.
// The answer is 0 when the query yields no value.
int64_t pendingCount(db::Database& db, int64_t household) {
    return db.scalarInt("SELECT COUNT(*) FROM fix_queue f JOIN recipes r ON r.id = f.recipe_id WHERE r.household_id = ?",
                        {household})
        .value_or(0);
}

// Loads every recipe of the household and runs the tidy heuristics on each, so the cost grows with
// the size of the library. Only recipes with at least one reason are listed, whether or not they
// are already queued.
json needsFixing(Request& req) {
    const auto household = req.me().householdId;
    // The queued recipe ids are gathered once up front, so each listed recipe is marked with a set
    // lookup rather than with a query of its own.
    std::set<int64_t> queued;
    {
        auto st = req.db.prepare(
            "SELECT f.recipe_id FROM fix_queue f JOIN recipes r ON r.id = f.recipe_id WHERE r.household_id = ?");
        st.bind(1, household);
        while (st.step()) queued.insert(st.i64(0));
    }
    std::vector<int64_t> ids;
    {
        // Using id as the tie-break gives recipes with equal titles a fixed order, and the stable
        // sort below keeps that order among rows of equal weight.
        auto st = req.db.prepare("SELECT id FROM recipes WHERE household_id = ? ORDER BY title COLLATE NOCASE, id");
        st.bind(1, household);
        while (st.step()) ids.push_back(st.i64(0));
    }
    struct Row {
        json item;
        // The number of reasons found; rows with more reasons sort first.
        size_t weight;
    };
    std::vector<Row> rows;
    for (auto id : ids) {
        auto t = loadTidy(req.db, id);
        auto reasons = heuristics::tidyReasons(t);
        if (reasons.empty()) continue;
        rows.push_back({{{"id", id},
                         {"title", t.title},
                         {"reasons", reasons},
                         {"queued", queued.count(id) > 0},
                         {"ingredient_count", t.ingredients.size()},
                         {"step_count", t.steps.size()}},
                        reasons.size()});
    }
    // The messiest first; otherwise by title.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.weight > b.weight; });
    json items = json::array();
    for (auto& r : rows) items.push_back(std::move(r.item));
    return {{"items", items}, {"pending", pendingCount(req.db, household)}};
}

// A queued proposal of the household, or a 404.
struct Queued {
    // fields and base come from the proposal and base columns and hold tidyFields objects; changes
    // comes from its own column.
    int64_t id = 0, recipeId = 0;
    json fields, base, changes;
    std::string createdAt;
};

Queued loadQueued(db::Database& db, int64_t household, int64_t id) {
    auto st = db.prepare(
        "SELECT f.id, f.recipe_id, f.proposal, f.base, f.changes, f.created_at FROM fix_queue f "
        "JOIN recipes r ON r.id = f.recipe_id WHERE f.id = ? AND r.household_id = ?");
    st.bindAll({id, household});
    if (!st.step()) throw ApiError(404, "That proposal is no longer available.");
    // json::parse with exceptions turned off returns a discarded value when the text is not valid
    // JSON. A damaged column therefore loads as an empty object or array instead of failing the
    // whole request.
    auto parse = [](const std::string& s, json fallback) {
        auto j = json::parse(s, nullptr, false);
        return j.is_discarded() ? fallback : j;
    };
    return {st.i64(0), st.i64(1), parse(st.text(2), json::object()), parse(st.text(3), json::object()),
            parse(st.text(4), json::array()), st.text(5)};
}

json queuedJson(Request& req, const Queued& q) {
    auto before = fullRecipe(req, q.recipeId);
    // The summary compares the proposal with the recipe as it is now, not with the stored base, so
    // its counts take account of edits made after the proposal.
    auto current = tidyFields(loadTidy(req.db, q.recipeId));
    return {{"id", q.id},
            {"recipe_id", q.recipeId},
            {"title", before.value("title", "")},
            {"changes", q.changes},
            {"summary", summaryOf(current, q.fields)},
            {"before", before},
            {"recipe", proposedRecipe(before, q.fields)},
            {"created_at", q.createdAt}};
}

// Lists the household's proposals oldest first, with id breaking ties. Each entry reloads its
// proposal and its recipe, so the list costs several queries per entry.
json listQueue(Request& req) {
    std::vector<int64_t> ids;
    {
        auto st = req.db.prepare(
            "SELECT f.id FROM fix_queue f JOIN recipes r ON r.id = f.recipe_id WHERE r.household_id = ? "
            "ORDER BY f.created_at, f.id");
        st.bind(1, req.me().householdId);
        while (st.step()) ids.push_back(st.i64(0));
    }
    json items = json::array();
    for (auto id : ids) items.push_back(queuedJson(req, loadQueued(req.db, req.me().householdId, id)));
    return {{"items", items}};
}

// Each element is wrapped as {"id": el} so that readInt's checks apply to it. Repeats are dropped
// while the first order is kept: [3, 5, 3] gives [3, 5]. An empty list is accepted and gives no
// ids.
std::vector<int64_t> readIds(const json& body) {
    auto it = body.find("ids");
    if (it == body.end() || !it->is_array()) badRequest("\"ids\" must be a list of recipe ids.");
    std::vector<int64_t> ids;
    std::set<int64_t> seen;
    for (const auto& el : *it) {
        auto id = readInt(json{{"id", el}}, "id");
        if (!id) badRequest("\"ids\" must be a list of recipe ids.");
        if (seen.insert(*id).second) ids.push_back(*id);
    }
    return ids;
}

json runQueue(Request& req) {
    const auto household = req.me().householdId;
    const auto& body = req.body();
    auto ids = readIds(body);
    // If "max" is absent the limit is 5. A value of 0 or below becomes 1, and 12 becomes 5. With
    // "max": 2, a list of three ids is refused with a 400.
    auto max = std::clamp<int64_t>(readInt(body, "max").value_or(kMaxBatch), 1, kMaxBatch);
    if (ids.size() > size_t(max)) badRequest("At most " + std::to_string(max) + " recipes at a time.");

    json done = json::array(), skipped = json::array(), failed = json::array();
    size_t needModel = 0;
    // The whole batch runs in one transaction; nothing is written unless the commit below is
    // reached.
    db::Transaction tx(req.db);
    for (auto id : ids) {
        // A recipe outside the household is reported in "failed" instead of ending the request, so
        // the other ids are still processed.
        if (!req.db.scalarInt("SELECT 1 FROM recipes WHERE id = ? AND household_id = ?", {id, household})) {
            failed.push_back({{"id", id}, {"error", "Recipe not found."}});
            continue;
        }
        // A recipe that already has a queued proposal, whoever made it, is skipped; this route
        // never queues a second proposal for the same recipe.
        if (req.db.scalarInt("SELECT 1 FROM fix_queue WHERE recipe_id = ?", {id})) {
            skipped.push_back(id);
            continue;
        }
        auto p = propose(req.db, id);
        if (!p) {
            ++needModel;
            failed.push_back({{"id", id}, {"error", "Nothing the fixed rules can mend; the rest needs the smart clean-up key."}});
            continue;
        }
        req.db.insert(
            "INSERT INTO fix_queue (recipe_id, proposal, changes, base, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?)",
            {id, p->fields.dump(), json(p->changes).dump(), p->base.dump(), req.me().id, nowStamp()});
        done.push_back(id);
    }
    // The call becomes a 503 only when every id failed because the rules changed nothing. The
    // throw comes before the commit, so nothing from this batch is committed. If two of three ids
    // need a model, the call answers normally with those two in "failed".
    if (!ids.empty() && needModel == ids.size()) throw ApiError(503, kNeedsModel, {{"not_configured", true}});
    tx.commit();
    return {{"done", done}, {"skipped", skipped}, {"failed", failed}, {"pending", pendingCount(req.db, household)}};
}

// req.ids[0] is the :id of the route, which is the id of a fix_queue row, not a recipe id.
json getQueued(Request& req) { return {{"item", queuedJson(req, loadQueued(req.db, req.me().householdId, req.ids[0]))}}; }

json applyQueued(Request& req) {
    auto q = loadQueued(req.db, req.me().householdId, req.ids[0]);
    // Any change to the recipe since the proposal was made gives a 409, even a change the proposal
    // would not touch. The queued row is kept, and the user can discard it or apply it again.
    if (tidyFields(loadTidy(req.db, q.recipeId)) != q.base)
        throw ApiError(409, "The recipe changed after this proposal was made. Keep it as is and tidy it again.");
    recipes::RecipeChanges c;
    // Every value comes from the stored proposal; a proposal without a title sets an empty one.
    c.title = q.fields.value("title", "");
    c.prepMin = readInt(q.fields, "prep_min");
    c.cookMin = readInt(q.fields, "cook_min");
    c.totalMin = readInt(q.fields, "total_min");
    c.ingredients = recipes::readIngredients(q.fields.value("ingredients", json::array()));
    c.steps = recipes::readSteps(q.fields.value("steps", json::array()));
    recipes::applyChanges(req.db, q.recipeId, c, [] { return std::string(kVersionLabel); });
    // The queue row is deleted only after applyChanges returns, so if applying throws, the
    // proposal stays queued.
    req.db.run("DELETE FROM fix_queue WHERE id = ?", {q.id});
    return {{"recipe", fullRecipe(req, q.recipeId)}};
}

json discardQueued(Request& req) {
    auto q = loadQueued(req.db, req.me().householdId, req.ids[0]);
    // loadQueued runs first so that a missing id, or an id of another household, gives a 404
    // instead of silently deleting nothing.
    req.db.run("DELETE FROM fix_queue WHERE id = ?", {q.id});
    return json::object();
}

// Previews a proposal for one recipe without writing anything. The summary compares the proposal
// with its own base, and the recipe shown is the full recipe with the proposal laid over it.
json tidyOne(Request& req) {
    auto id = req.ids[0];
    // The household check comes before propose, so a recipe of another household never reaches
    // loadTidy.
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    auto p = propose(req.db, id);
    if (!p) throw ApiError(503, kNeedsModel, {{"not_configured", true}});
    auto current = fullRecipe(req, id);
    return {{"recipe", proposedRecipe(current, p->fields)},
            {"changes", p->changes},
            {"summary", summaryOf(p->base, p->fields)}};
}

}  // namespace

// The fixqueue/:id routes take the id of a queue row, while recipes/:id/tidy takes the id of a
// recipe.
void addFixQueueRoutes(Router& router) {
    router.add("GET", "recipes/needs-fixing", Access::Member, needsFixing);
    router.add("GET", "recipes/fix-queue", Access::Member, listQueue);
    router.add("POST", "recipes/fix-queue", Access::Member, runQueue);
    router.add("GET", "fixqueue/:id", Access::Member, getQueued);
    router.add("POST", "fixqueue/:id/apply", Access::Member, applyQueued);
    router.add("POST", "fixqueue/:id/discard", Access::Member, discardQueued);
    router.add("POST", "recipes/:id/tidy", Access::Member, tidyOne);
}

}  // namespace kw

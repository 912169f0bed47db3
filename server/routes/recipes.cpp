// The recipe family: list, fetch, save, change, delete, versions, cookbooks of a recipe, courses.
#include <algorithm>
#include <map>
#include <set>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/course_classifier.h"
#include "heuristics/text_match.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/collections.h"
#include "store/pantry.h"
#include "store/recipe_list.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

using recipes::IngredientRow;
using recipes::StepRow;

int64_t intParam(Request& req, const char* name, int64_t fallback) {
    auto v = req.query(name);
    if (!v || trim(*v).empty()) return fallback;
    auto n = parseIntText(*v);
    if (!n) badRequest(std::string("\"") + name + "\" must be a whole number.");
    return *n;
}

std::optional<double> realParam(Request& req, const char* name) {
    auto v = req.query(name);
    if (!v || trim(*v).empty()) return std::nullopt;
    auto n = parseRealText(*v);
    if (!n) badRequest(std::string("\"") + name + "\" must be a number.");
    return n;
}

// Reads and checks the library's query; the store runs it.
recipes::ListQuery listQuery(Request& req) {
    recipes::ListQuery q;
    q.householdId = req.me().householdId;
    q.search = req.query("q").value_or("");
    if (auto tag = req.query("tag"); tag && !trim(*tag).empty()) {
        auto t = trim(*tag);
        while (!t.empty() && t.front() == '#') t = t.substr(1);
        q.tag = t;
    }
    if (auto fav = req.query("favorite"); fav && (*fav == "1" || *fav == "true")) q.favoritesOnly = true;
    q.collection = std::max<int64_t>(intParam(req, "collection", 0), 0);
    if (auto ingredients = req.query("ingredients")) {
        // Comma-separated; every part must appear in one of the recipe's lines.
        const std::string& text = *ingredients;
        size_t start = 0;
        while (start <= text.size() && q.ingredientParts.size() < 10) {
            auto comma = text.find(',', start);
            auto words = recipes::searchWords(
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 6);
            if (!words.empty()) q.ingredientParts.push_back(std::move(words));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    q.maxMinutes = std::max<int64_t>(intParam(req, "max_min", 0), 0);
    q.minRating = realParam(req, "min_rating");
    if (auto course = req.query("course"); course && !trim(*course).empty()) {
        if (!heuristics::isCourseKey(trim(*course))) badRequest("Unknown course.");
        q.course = trim(*course);
    }
    q.sort = req.query("sort").value_or("updated");
    if (q.sort.empty()) q.sort = "updated";
    if (!recipes::isSortKey(q.sort)) badRequest("Unknown sort order.");
    q.page = intParam(req, "page", 1);
    q.perPage = intParam(req, "per_page", 100);
    if (q.page < 1) badRequest("\"page\" starts at 1.");
    if (q.perPage < 1) badRequest("\"per_page\" must be at least 1.");
    q.perPage = std::min<int64_t>(q.perPage, 500);
    // Beyond any list a household can have: an empty page, not an overflow back to page 1.
    q.page = std::min<int64_t>(q.page, int64_t(1) << 40);
    q.pantryMin = realParam(req, "pantry_min");
    return q;
}

json listRecipes(Request& req) {
    auto q = listQuery(req);
    auto page = recipes::list(req.db, q);
    return {{"items", page.items}, {"total", page.total}, {"page", q.page}, {"per_page", q.perPage}};
}

json fullRecipe(Request& req, int64_t id) { return recipes::recipeJson(req.db, id, std::nullopt, true); }

json getRecipe(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    return {{"recipe", fullRecipe(req, id)}};
}

std::optional<int64_t> minutes(const json& obj, const char* key) {
    auto v = readInt(obj, key);
    if (v && *v < 0) return std::nullopt;
    return v;
}

std::optional<double> positiveReal(const json& obj, const char* key) {
    auto v = readReal(obj, key);
    if (v && *v <= 0) return std::nullopt;
    return v;
}

std::string jsonObjectText(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return "{}";
    if (!it->is_object()) badRequest(std::string("\"") + key + "\" must be an object.");
    return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::string> nutritionText(const json& obj) {
    auto it = obj.find("nutrition");
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_object()) badRequest("\"nutrition\" must be an object.");
    json n = json::object();
    for (const char* key : {"calories", "protein_g", "carbs_g", "fat_g"})
        if (auto v = readReal(*it, key)) n[key] = number(*v);
    for (const char* key : {"source", "confidence"})
        if (auto v = readOptText(*it, key)) n[key] = *v;
    return n.dump();
}

std::optional<int64_t> totalOf(std::optional<int64_t> total, std::optional<int64_t> prep, std::optional<int64_t> cook) {
    if (total) return total;
    if (prep && cook) return *prep + *cook;
    return std::nullopt;
}

// The texts of a recipe within their caps (title and notes; everything else is clipped where
// it is stored), or a 400 that says which.
void checkTextCaps(const json& r) {
    if (readText(r, "title").value_or("").size() > recipes::kMaxTitleLength)
        badRequest("A title can be at most 300 characters long.");
    if (readText(r, "notes").value_or("").size() > recipes::kMaxNotesLength)
        badRequest("Notes can be at most 20000 characters long.");
}

json saveRecipe(Request& req) {
    const auto& body = req.body();
    auto it = body.find("recipe");
    if (it == body.end() || !it->is_object()) badRequest("\"recipe\" must be a recipe object.");
    const json& r = *it;
    checkTextCaps(r);

    auto title = trim(readText(r, "title").value_or(""));
    if (title.empty()) badRequest("A recipe needs a title.");
    auto url = readOptText(r, "source_url");
    if (!url) url = readOptText(body, "url");
    auto host = readOptText(r, "source_host");
    if (!host && url) {
        auto h = recipes::hostOf(*url);
        if (!h.empty()) host = h;
    }
    auto ingredients = r.contains("ingredients") && !r["ingredients"].is_null()
                           ? recipes::readIngredients(r["ingredients"])
                           : std::vector<IngredientRow>{};
    auto steps = r.contains("steps") && !r["steps"].is_null() ? recipes::readSteps(r["steps"]) : std::vector<StepRow>{};
    auto tags = body.contains("tags") && !body["tags"].is_null() ? recipes::readTags(body["tags"])
                                                                  : std::vector<std::string>{};
    auto prep = minutes(r, "prep_min");
    auto cook = minutes(r, "cook_min");
    auto total = totalOf(minutes(r, "total_min"), prep, cook);
    auto extra = jsonObjectText(r, "extra");
    auto nutrition = nutritionText(r);

    if (!readFlag(body, "allow_duplicate")) {
        if (auto existing = recipes::findDuplicate(req.db, req.me().householdId, url, title, ingredients))
            return {{"recipe", fullRecipe(req, *existing)}, {"duplicate", true}};
    }

    db::Transaction tx(req.db);
    auto now = nowStamp();
    auto id = req.db.insert(
        "INSERT INTO recipes (household_id, title, source_url, source_host, image_url, description, yield_text, "
        "servings, prep_min, cook_min, total_min, extra, notes, is_favorite, nutrition, created_by, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {req.me().householdId, title, db::opt(url), db::opt(host), db::opt(readOptText(r, "image_url")),
         db::opt(readOptText(r, "description")), db::opt(readOptText(r, "yield_text")),
         db::opt(positiveReal(r, "servings")), db::opt(prep), db::opt(cook), db::opt(total), extra,
         db::opt(readOptText(r, "notes")), int64_t(readFlag(r, "is_favorite") ? 1 : 0), db::opt(nutrition),
         req.me().id, now, now});
    recipes::writeIngredients(req.db, id, ingredients);
    recipes::writeSteps(req.db, id, steps);
    recipes::writeTags(req.db, id, tags);
    recipes::refreshAutoCourse(req.db, id);
    recipes::refreshKeys(req.db, id);
    activity::record(req.db, req.me().householdId, req.me().id, "recipe_add", id, title);
    tx.commit();
    return {{"recipe", fullRecipe(req, id)}, {"duplicate", false}};
}

json updateRecipe(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    const auto& body = req.body();

    db::Transaction tx(req.db);
    auto before = recipes::snapshot(req.db, id);
    bool versioned = false;  // title, servings, ingredients or steps change
    bool contentChanged = false;
    bool courseInputsChanged = false;

    std::vector<std::pair<std::string, db::Value>> sets;
    auto setText = [&](const char* key) {
        if (body.contains(key)) {
            sets.emplace_back(key, db::opt(readOptText(body, key)));
            contentChanged = true;
        }
    };

    checkTextCaps(body);
    if (body.contains("title")) {
        auto title = trim(readText(body, "title").value_or(""));
        if (title.empty()) badRequest("A recipe needs a title.");
        if (title != before["title"].get<std::string>()) versioned = courseInputsChanged = true;
        sets.emplace_back("title", title);
        contentChanged = true;
    }
    if (body.contains("source_url")) {
        auto url = readOptText(body, "source_url");
        sets.emplace_back("source_url", db::opt(url));
        if (!body.contains("source_host")) {
            std::optional<std::string> host;
            if (url && !recipes::hostOf(*url).empty()) host = recipes::hostOf(*url);
            sets.emplace_back("source_host", db::opt(host));
        }
        contentChanged = true;
    }
    for (const char* key : {"source_host", "image_url", "description", "yield_text", "notes"}) setText(key);
    if (body.contains("servings")) {
        auto servings = positiveReal(body, "servings");
        auto old = before["servings"].is_number() ? std::optional<double>(before["servings"].get<double>())
                                                  : std::nullopt;
        if (servings != old) versioned = true;
        sets.emplace_back("servings", db::opt(servings));
        contentChanged = true;
    }
    for (const char* key : {"prep_min", "cook_min", "total_min"}) {
        if (body.contains(key)) {
            sets.emplace_back(key, db::opt(minutes(body, key)));
            contentChanged = true;
        }
    }
    if (body.contains("extra")) {
        sets.emplace_back("extra", jsonObjectText(body, "extra"));
        contentChanged = true;
    }
    if (body.contains("nutrition")) {
        sets.emplace_back("nutrition", db::opt(nutritionText(body)));
        contentChanged = true;
    }
    if (body.contains("is_favorite")) sets.emplace_back("is_favorite", int64_t(readFlag(body, "is_favorite") ? 1 : 0));

    std::optional<std::vector<IngredientRow>> ingredients;
    if (body.contains("ingredients")) {
        ingredients = recipes::readIngredients(body["ingredients"]);
        if (*ingredients != recipes::loadIngredients(req.db, id)) versioned = courseInputsChanged = true;
        contentChanged = true;
    }
    std::optional<std::vector<StepRow>> steps;
    if (body.contains("steps")) {
        steps = recipes::readSteps(body["steps"]);
        if (*steps != recipes::loadSteps(req.db, id)) versioned = true;
        contentChanged = true;
    }
    std::optional<std::vector<std::string>> tags;
    if (body.contains("tags")) {
        tags = recipes::readTags(body["tags"].is_null() ? json::array() : body["tags"]);
        courseInputsChanged = true;
    }
    std::optional<std::string> course;
    if (body.contains("course")) {
        course = trim(readText(body, "course").value_or(""));
        if (!course->empty() && !heuristics::isCourseKey(*course)) badRequest("Unknown course.");
    }

    if (versioned) {
        auto label = readOptText(body, "version_label").value_or("Before edit");
        recipes::keepVersion(req.db, id, label);
    }
    for (const auto& [column, value] : sets)  // column names come from the fixed keys above
        req.db.run("UPDATE recipes SET " + column + " = ? WHERE id = ?", {value, id});
    if (body.contains("title") || body.contains("source_url")) recipes::refreshKeys(req.db, id);
    if (ingredients) recipes::writeIngredients(req.db, id, *ingredients);
    if (steps) recipes::writeSteps(req.db, id, *steps);
    if (tags) recipes::writeTags(req.db, id, *tags);
    if (contentChanged || tags || course)
        req.db.run("UPDATE recipes SET updated_at = ? WHERE id = ?", {nowStamp(), id});
    if (course) {
        if (course->empty()) {
            req.db.run("UPDATE recipes SET course_set = 0 WHERE id = ?", {id});
            recipes::refreshAutoCourse(req.db, id);
        } else {
            req.db.run("UPDATE recipes SET course = ?, course_set = 1 WHERE id = ?", {*course, id});
        }
    } else if (courseInputsChanged) {
        recipes::refreshAutoCourse(req.db, id);
    }
    tx.commit();
    return {{"recipe", fullRecipe(req, id)}};
}

json deleteRecipe(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    db::Transaction tx(req.db);
    auto title = req.db.scalarText("SELECT title FROM recipes WHERE id = ?", {id}).value_or("");
    req.db.run("DELETE FROM recipes WHERE id = ?", {id});
    activity::record(req.db, req.me().householdId, req.me().id, "recipe_delete", id, title);
    tx.commit();
    return {{"ok", true}};
}

json listVersions(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    json versions = json::array();
    auto st = req.db.prepare(
        "SELECT id, label, created_at, title, ingredient_count, step_count FROM recipe_versions WHERE recipe_id = ? "
        "ORDER BY id DESC");
    st.bind(1, id);
    while (st.step())
        versions.push_back({{"id", st.i64(0)}, {"label", st.text(1)}, {"created_at", st.text(2)},
                            {"title", st.text(3)}, {"ingredient_count", st.i64(4)}, {"step_count", st.i64(5)}});
    return {{"versions", versions}};
}

json restoreVersion(Request& req) {
    db::Transaction tx(req.db);
    auto st = req.db.prepare(
        "SELECT v.recipe_id, v.snapshot FROM recipe_versions v JOIN recipes r ON r.id = v.recipe_id "
        "WHERE v.id = ? AND r.household_id = ?");
    st.bindAll({req.ids[0], req.me().householdId});
    if (!st.step()) notFound("Version");
    auto recipeId = st.i64(0);
    auto snap = parseJson(st.text(1));
    st.reset();
    if (!snap || !snap->is_object()) throw std::runtime_error("unreadable version snapshot");
    // The state being replaced is kept too, so a restore can be undone.
    if (recipes::snapshot(req.db, recipeId) != *snap) recipes::keepVersion(req.db, recipeId, "Before restore");
    recipes::restoreSnapshot(req.db, recipeId, *snap);
    tx.commit();
    return {{"recipe", fullRecipe(req, recipeId)}};
}

json setRecipeCollections(Request& req) {
    auto id = req.ids[0];
    const auto household = req.me().householdId;
    recipes::requireInHousehold(req.db, household, id);
    const auto& body = req.body();
    auto it = body.find("collection_ids");
    if (it == body.end() || !it->is_array()) badRequest("\"collection_ids\" must be a list of cookbook ids.");
    if (it->size() > 1000) badRequest("A recipe can be in at most 1000 cookbooks.");
    std::set<int64_t> wanted;
    for (const auto& el : *it) {
        auto v = readInt(json{{"collection_ids", el}}, "collection_ids");
        if (!v) badRequest("\"collection_ids\" must be a list of cookbook ids.");
        if (!collections::inHousehold(req.db, household, *v)) notFound("Cookbook");
        wanted.insert(*v);
    }
    collections::setForRecipe(req.db, id, wanted);
    return {{"collections", fullRecipe(req, id)["collections"]}};
}

json classifyCourses(Request& req) {
    const auto household = req.me().householdId;
    // Courses are guessed on every save already; this sorts again every recipe whose course no
    // person chose. "all" is accepted but changes nothing: a chosen course is never overwritten.
    (void)readFlag(req.body(), "all");
    db::Transaction tx(req.db);
    std::vector<std::pair<int64_t, std::optional<std::string>>> targets;
    auto st = req.db.prepare("SELECT id, course FROM recipes WHERE household_id = ? AND course_set = 0");
    st.bind(1, household);
    while (st.step()) targets.emplace_back(st.i64(0), st.optText(1));
    int changed = 0;
    for (const auto& [id, old] : targets) {
        recipes::refreshAutoCourse(req.db, id);
        auto now = req.db.scalarText("SELECT course FROM recipes WHERE id = ?", {id});
        if (now != old) ++changed;
    }
    tx.commit();
    json counts = json::object();
    for (const auto& key : heuristics::courseKeys()) counts[key] = 0;
    auto cs = req.db.prepare(
        "SELECT COALESCE(course, 'main'), COUNT(*) FROM recipes WHERE household_id = ? GROUP BY 1");
    cs.bind(1, household);
    while (cs.step()) counts[cs.text(0)] = cs.i64(1);
    return {{"classified", targets.size()}, {"changed", changed}, {"counts", counts}};
}

}  // namespace

void addRecipeRoutes(Router& router) {
    router.add("GET", "recipes", Access::Member, listRecipes);
    router.add("POST", "recipes", Access::Member, saveRecipe);
    router.add("GET", "recipes/:id", Access::Member, getRecipe);
    router.add("PATCH", "recipes/:id", Access::Member, updateRecipe);
    router.add("DELETE", "recipes/:id", Access::Member, deleteRecipe);
    router.add("GET", "recipes/:id/versions", Access::Member, listVersions);
    router.add("POST", "versions/:id/restore", Access::Member, restoreVersion);
    router.add("POST", "recipes/:id/collections", Access::Member, setRecipeCollections);
    router.add("POST", "recipes/classify-courses", Access::Member, classifyCourses);
}

}  // namespace kw

// The recipe family: list, fetch, save, change, delete, versions, cookbooks of a recipe, courses.
#include <algorithm>
#include <cctype>
#include <set>

#include "core/api.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "heuristics/course_classifier.h"
#include "routes/recipe_input.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/collections.h"
#include "store/recipe_list.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// An absent or blank parameter gives the fallback; anything else that is not a whole number is a
// 400.
int64_t intParam(Request& req, const char* name, int64_t fallback) {
    auto v = req.query(name);
    if (!v || trim(*v).empty()) return fallback;
    auto n = parseIntText(*v);
    if (!n) badRequest(std::string("\"") + name + "\" must be a whole number.");
    return *n;
}

// Like intParam, but an absent or blank value gives none rather than a default.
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
        // Every leading '#' is stripped, so "##soup" filters on "soup"; a tag of only '#' leaves
        // an empty tag.
        auto t = trim(*tag);
        while (!t.empty() && t.front() == '#') t = t.substr(1);
        q.tag = t;
    }
    if (auto fav = req.query("favorite"); fav && (*fav == "1" || *fav == "true")) q.favoritesOnly = true;
    // A negative cookbook id is clamped to 0, the same as not filtering.
    q.collection = std::max<int64_t>(intParam(req, "collection", 0), 0);
    if (auto ingredients = req.query("ingredients")) {
        // Comma-separated; every part must appear in one of the recipe's lines.
        const std::string& text = *ingredients;
        size_t start = 0;
        // At most 10 parts are kept, and each is reduced to search words with a limit of 6.
        // "egg,,flour" gives two parts, because a part with no words is dropped.
        while (start <= text.size() && q.ingredientParts.size() < 10) {
            auto comma = text.find(',', start);
            auto words = recipes::searchWords(
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 6);
            if (!words.empty()) q.ingredientParts.push_back(std::move(words));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // Negative values clamp to 0, the same as the default.
    q.maxMinutes = std::max<int64_t>(intParam(req, "max_min", 0), 0);
    q.minRating = realParam(req, "min_rating");
    if (auto course = req.query("course"); course && !trim(*course).empty()) {
        if (!heuristics::isCourseKey(trim(*course))) badRequest("Unknown course.");
        q.course = trim(*course);
    }
    // An empty sort parameter falls back to "updated" like a missing one, and only then is the key
    // checked.
    q.sort = req.query("sort").value_or("updated");
    if (q.sort.empty()) q.sort = "updated";
    if (!recipes::isSortKey(q.sort)) badRequest("Unknown sort order.");
    q.page = intParam(req, "page", 1);
    q.perPage = intParam(req, "per_page", 100);
    if (q.page < 1) badRequest("\"page\" starts at 1.");
    if (q.perPage < 1) badRequest("\"per_page\" must be at least 1.");
    // Larger pages are cut to 500 rows rather than refused.
    q.perPage = std::min<int64_t>(q.perPage, 500);
    // Beyond any list a household can have: an empty page, not an overflow back to page 1.
    q.page = std::min<int64_t>(q.page, int64_t(1) << 40);
    q.pantryMin = realParam(req, "pantry_min");
    return q;
}

json listRecipes(Request& req) {
    auto q = listQuery(req);
    auto page = recipes::list(req.db, q, req.mediaBase());
    // page and per_page echo the clamped values, so a client can see that a request for 900 rows
    // got 500.
    return {{"items", page.items}, {"total", page.total}, {"page", q.page}, {"per_page", q.perPage}};
}

json fullRecipe(Request& req, int64_t id) {
    return recipes::recipeJson(req.db, id, std::nullopt, true, req.mediaBase());
}

json getRecipe(Request& req) {
    auto id = req.ids[0];
    // Membership is checked before anything else, so a recipe of another household is refused the
    // same way whatever the request holds.
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    return {{"recipe", fullRecipe(req, id)}};
}

json saveRecipe(Request& req) {
    const auto& body = req.body();
    auto it = body.find("recipe");
    if (it == body.end() || !it->is_object()) badRequest("\"recipe\" must be a recipe object.");
    const json& r = *it;
    // tags and url are read from the body beside "recipe", not from inside it.
    auto rec = readRecipeCore(r, body.value("tags", json()), readOptText(body, "url"));

    // Unless allow_duplicate is set, a match returns the stored recipe with duplicate true and
    // nothing is written.
    if (!readFlag(body, "allow_duplicate")) {
        if (auto existing =
                recipes::findDuplicate(req.db, req.me().householdId, rec.sourceUrl, rec.title, rec.ingredients))
            return {{"recipe", fullRecipe(req, *existing)}, {"duplicate", true}};
    }
    // Read only after the duplicate check: a duplicate is answered whatever these fields hold.
    completeRecipe(rec, r, req.mediaBase());

    // The new recipe and its activity entry share one transaction, committed only after both are
    // written.
    db::Transaction tx(req.db);
    auto id = recipes::create(req.db, req.me().householdId, req.me().id, rec);
    activity::record(req.db, req.me().householdId, req.me().id, "recipe_add", id, rec.title);
    tx.commit();
    return {{"recipe", fullRecipe(req, id)}, {"duplicate", false}};
}

// Reads and checks an edit; the store applies it. Fields are read in this order, so the first
// fault in it is the one a 400 names.
recipes::RecipeChanges recipeChanges(const json& body, const std::string& mediaBase) {
    // Each field is wrapped twice: the outer optional says the key was sent, and the inner one
    // holds its value or none, so a key sent as null clears the field while an omitted key leaves
    // it alone.
    recipes::RecipeChanges c;
    checkTextCaps(body);
    if (body.contains("title")) {
        c.title = trim(readText(body, "title").value_or(""));
        if (c.title->empty()) badRequest("A recipe needs a title.");
    }
    if (body.contains("source_url")) {
        auto url = readOptText(body, "source_url");
        // A null source_url clears the link and, by the branch below, the host too.
        c.sourceUrl.emplace(url);
        // A new link brings its host unless the edit names one.
        if (!body.contains("source_host")) {
            std::optional<std::string> host;
            // A link without a host clears the stored host instead of keeping the old one.
            if (url && !recipes::hostOf(*url).empty()) host = recipes::hostOf(*url);
            c.sourceHost.emplace(host);
        }
    }
    auto text = [&](const char* key, std::optional<std::optional<std::string>>& field) {
        if (body.contains(key)) field.emplace(readOptText(body, key));
    };
    // Runs after the source_url branch, so an explicit source_host, null included, is what gets
    // stored.
    text("source_host", c.sourceHost);
    text("image_url", c.imageUrl);
    // A picture of ours comes back as the address it was given; it is kept as its path.
    if (c.imageUrl) *c.imageUrl = media::storable(*c.imageUrl, mediaBase);
    text("description", c.description);
    text("yield_text", c.yieldText);
    text("notes", c.notes);
    if (body.contains("servings")) c.servings.emplace(positiveReal(body, "servings"));
    if (body.contains("prep_min")) c.prepMin.emplace(minutes(body, "prep_min"));
    if (body.contains("cook_min")) c.cookMin.emplace(minutes(body, "cook_min"));
    if (body.contains("total_min")) c.totalMin.emplace(minutes(body, "total_min"));
    if (body.contains("extra")) c.extra = jsonObjectText(body, "extra");
    if (body.contains("nutrition")) c.nutrition.emplace(nutritionText(body));
    if (body.contains("is_favorite")) c.favorite = readFlag(body, "is_favorite");
    if (body.contains("ingredients")) c.ingredients = recipes::readIngredients(body["ingredients"]);
    if (body.contains("steps")) c.steps = recipes::readSteps(body["steps"]);
    // Null tags become an empty list, which clears the tags.
    if (body.contains("tags")) c.tags = recipes::readTags(body["tags"].is_null() ? json::array() : body["tags"]);
    if (body.contains("course")) {
        c.course = trim(readText(body, "course").value_or(""));
        // An empty course passes the check, so it can be sent as a course.
        if (!c.course->empty() && !heuristics::isCourseKey(*c.course)) badRequest("Unknown course.");
    }
    return c;
}

json updateRecipe(Request& req) {
    auto id = req.ids[0];
    // Checked before the body is read, so a recipe outside the household is refused before any
    // fault in the body is reported.
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    const auto& body = req.body();
    auto changes = recipeChanges(body, req.mediaBase());
    // The label is read only when a version is kept: an edit that keeps none never looked at it.
    recipes::applyChanges(req.db, id, changes,
                          [&] { return readOptText(body, "version_label").value_or("Before edit"); });
    return {{"recipe", fullRecipe(req, id)}};
}

json deleteRecipe(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    db::Transaction tx(req.db);
    // The title is read before removal so the activity entry can still name the recipe; it is
    // empty if no title is found.
    auto title = recipes::titleOf(req.db, id).value_or("");
    recipes::remove(req.db, id);
    activity::record(req.db, req.me().householdId, req.me().id, "recipe_delete", id, title);
    tx.commit();
    return {{"ok", true}};
}

json listVersions(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    json versions = json::array();
    for (const auto& v : recipes::versions(req.db, id))
        versions.push_back({{"id", v.id}, {"label", v.label}, {"created_at", v.createdAt},
                            {"title", v.title}, {"ingredient_count", v.ingredientCount}, {"step_count", v.stepCount}});
    return {{"versions", versions}};
}

json restoreVersion(Request& req) {
    // Here the id in the path is a version's id; the store returns none when the version is not
    // found or not in this household, and that answers 404.
    auto recipeId = recipes::restoreVersion(req.db, req.ids[0], req.me().householdId);
    if (!recipeId) notFound("Version");
    return {{"recipe", fullRecipe(req, *recipeId)}};
}

json setRecipeCollections(Request& req) {
    auto id = req.ids[0];
    const auto household = req.me().householdId;
    recipes::requireInHousehold(req.db, household, id);
    const auto& body = req.body();
    auto it = body.find("collection_ids");
    if (it == body.end() || !it->is_array()) badRequest("\"collection_ids\" must be a list of cookbook ids.");
    // The cap counts entries as sent, before repeats are merged.
    if (it->size() > 1000) badRequest("A recipe can be in at most 1000 cookbooks.");
    std::set<int64_t> wanted;
    for (const auto& el : *it) {
        // Each element is wrapped in a one-key object so readInt applies the same integer rules it
        // uses for body fields.
        auto v = readInt(json{{"collection_ids", el}}, "collection_ids");
        if (!v) badRequest("\"collection_ids\" must be a list of cookbook ids.");
        // Every id is checked before any change, so one unknown cookbook leaves the recipe's
        // cookbooks untouched.
        if (!collections::inHousehold(req.db, household, *v)) notFound("Cookbook");
        wanted.insert(*v);
    }
    collections::setForRecipe(req.db, id, wanted);
    // The answer is the cookbook list of the reloaded recipe, not the ids that were sent.
    return {{"collections", fullRecipe(req, id)["collections"]}};
}

json classifyCourses(Request& req) {
    const auto household = req.me().householdId;
    // Courses are guessed on every save already; this sorts again every recipe whose course no
    // person chose. "all" is accepted but changes nothing: a chosen course is never overwritten.
    (void)readFlag(req.body(), "all");
    auto done = recipes::reclassify(req.db, household);
    json counts = json::object();
    // Every course starts at 0 so courses with no recipes still appear; the store's counts then
    // overwrite them.
    for (const auto& key : heuristics::courseKeys()) counts[key] = 0;
    for (const auto& [course, count] : recipes::courseCounts(req.db, household)) counts[course] = count;
    return {{"classified", done.classified}, {"changed", done.changed}, {"counts", counts}};
}

// The first number in a schema.org nutrition value ("540 kcal", "32 g", "12.5"), if any.
std::optional<double> leadingNumber(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    // Signs are skipped, so "-5 g" reads as 5. The run of digits and dots is handed to stod, which
    // parses "1.2.3" as 1.2. A run too large to fit throws, and that gives none.
    size_t i = s.find_first_of("0123456789");
    if (i == std::string::npos) return std::nullopt;
    size_t end = i;
    while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.')) ++end;
    try {
        return std::stod(s.substr(i, end - i));
    } catch (...) {
        return std::nullopt;
    }
}

// Nutrition per serving. Without a language model the server can only take the facts the
// recipe's own page gave (kept under "nutrition" in its extra map); anything else is an
// estimate it cannot make.
json estimateNutrition(Request& req) {
    auto id = req.ids[0];
    recipes::requireInHousehold(req.db, req.me().householdId, id);
    (void)readFlag(req.body(), "force");  // the page's facts are the same every time
    const json recipe = fullRecipe(req, id);
    // A recipe without an extra map, or one that is not an object, leaves page null, and so it
    // falls through to the 503 below.
    const json extra = recipe.value("extra", json::object());
    const json page = extra.is_object() ? extra.value("nutrition", json()) : json();
    std::optional<double> calories;
    if (page.is_object() && page.contains("calories")) calories = leadingNumber(page["calories"]);
    // No page calories, or negative ones, means no estimate can be made, and the client gets the
    // not-configured error.
    if (!calories || *calories < 0)
        throw ApiError(503, "Estimating nutrition needs the smart clean-up key (Settings → Server settings).",
                       {{"not_configured", true}});
    // Rounded half up: 539.6 kcal is stored as 540.
    json n = {{"calories", static_cast<int64_t>(*calories + 0.5)}, {"source", "site"}};
    // Maps the page's schema.org names to the stored keys. A missing or negative amount is left
    // out rather than stored as zero.
    const std::pair<const char*, const char*> grams[] = {
        {"proteinContent", "protein_g"}, {"carbohydrateContent", "carbs_g"}, {"fatContent", "fat_g"}};
    for (const auto& [from, to] : grams)
        if (page.contains(from))
            if (auto g = leadingNumber(page[from]); g && *g >= 0) n[to] = number(*g);
    // The stored nutrition is replaced by this result.
    recipes::setNutrition(req.db, id, n.dump());
    return {{"nutrition", n}};
}

}  // namespace

// Every recipe route is open to any household member. Paths with :id pass that id to the handler
// as ids[0].
void addRecipeRoutes(Router& router) {
    router.add("GET", "recipes", Access::Member, listRecipes);
    router.add("POST", "recipes", Access::Member, saveRecipe);
    router.add("GET", "recipes/:id", Access::Member, getRecipe);
    router.add("PATCH", "recipes/:id", Access::Member, updateRecipe);
    router.add("DELETE", "recipes/:id", Access::Member, deleteRecipe);
    router.add("GET", "recipes/:id/versions", Access::Member, listVersions);
    router.add("POST", "versions/:id/restore", Access::Member, restoreVersion);
    router.add("POST", "recipes/:id/collections", Access::Member, setRecipeCollections);
    router.add("POST", "recipes/:id/nutrition", Access::Member, estimateNutrition);
    router.add("POST", "recipes/classify-courses", Access::Member, classifyCourses);
}

}  // namespace kw

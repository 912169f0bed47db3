/*
 * Turns a client's recipe JSON into the store's new-recipe and edit records and builds a
 * household's fetch policy. readRecipeCore reads the title, link, lines, tags, times, extra map
 * and nutrition and rejects bad input with badRequest; completeRecipe then fills the remaining
 * fields on the same record. The small readers here are shared with the edit path, so create and
 * edit check fields the same way. fetchPolicyFor reads one settings column and splits it into host
 * names.
 */
#include "routes/recipe_input.h"

#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"

namespace kw {

// A negative count reads as absent, so -5 is treated like a missing key, while 0 is kept.
std::optional<int64_t> minutes(const json& obj, const char* key) {
    auto v = readInt(obj, key);
    if (v && *v < 0) return std::nullopt;
    return v;
}

// Zero also reads as absent: 0 and -2 both give nullopt, 1.5 is kept.
std::optional<double> positiveReal(const json& obj, const char* key) {
    auto v = readReal(obj, key);
    if (v && *v <= 0) return std::nullopt;
    return v;
}

// An absent or null key stores "{}". Invalid UTF-8 in strings is replaced rather than throwing.
std::string jsonObjectText(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return "{}";
    if (!it->is_object()) badRequest(std::string("\"") + key + "\" must be an object.");
    return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

// Only the four numeric facts and the two text fields are copied; any other key is dropped. An
// object with none of them stores "{}", while absent or null gives none.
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

// A given total wins; otherwise prep 10 and cook 20 give 30, and prep alone gives none.
std::optional<int64_t> totalOf(std::optional<int64_t> total, std::optional<int64_t> prep, std::optional<int64_t> cook) {
    if (total) return total;
    if (prep && cook) return *prep + *cook;
    return std::nullopt;
}

// Checked on the untrimmed text, before any trimming.
void checkTextCaps(const json& r) {
    if (readText(r, "title").value_or("").size() > recipes::kMaxTitleLength)
        badRequest("A title can be at most 300 characters long.");
    if (readText(r, "notes").value_or("").size() > recipes::kMaxNotesLength)
        badRequest("Notes can be at most 20000 characters long.");
}

// The body's top-level url is only a fallback for a recipe without its own source_url.
recipes::NewRecipe readRecipeCore(const json& r, const json& tags, const std::optional<std::string>& url) {
    checkTextCaps(r);

    recipes::NewRecipe rec;
    rec.title = trim(readText(r, "title").value_or(""));
    if (rec.title.empty()) badRequest("A recipe needs a title.");
    rec.sourceUrl = readOptText(r, "source_url");
    if (!rec.sourceUrl) rec.sourceUrl = url;
    rec.sourceHost = readOptText(r, "source_host");
    // A host is derived only when none is given; a link with no host leaves it unset.
    if (!rec.sourceHost && rec.sourceUrl) {
        auto h = recipes::hostOf(*rec.sourceUrl);
        if (!h.empty()) rec.sourceHost = h;
    }
    if (r.contains("ingredients") && !r["ingredients"].is_null())
        rec.ingredients = recipes::readIngredients(r["ingredients"]);
    if (r.contains("steps") && !r["steps"].is_null()) rec.steps = recipes::readSteps(r["steps"]);
    if (!tags.is_null()) rec.tags = recipes::readTags(tags);
    rec.prepMin = minutes(r, "prep_min");
    rec.cookMin = minutes(r, "cook_min");
    rec.totalMin = totalOf(minutes(r, "total_min"), rec.prepMin, rec.cookMin);
    rec.extra = jsonObjectText(r, "extra");
    rec.nutrition = nutritionText(r);
    return rec;
}

void completeRecipe(recipes::NewRecipe& rec, const json& r, const std::string& mediaBase) {
    rec.imageUrl = media::storable(readOptText(r, "image_url"), mediaBase);
    rec.description = readOptText(r, "description");
    rec.yieldText = readOptText(r, "yield_text");
    rec.servings = positiveReal(r, "servings");
    rec.notes = readOptText(r, "notes");
    rec.favorite = readFlag(r, "is_favorite");
}

fetch::Policy fetchPolicyFor(db::Database& db, int64_t householdId) {
    fetch::Policy policy;
    const auto hosts =
        db.scalarText("SELECT fetch_private_hosts FROM households WHERE id = ?", {householdId}).value_or("");
    size_t start = 0;
    // Commas, spaces and newlines all separate names, and runs of them give empty pieces that are
    // skipped. "A.local, b.lan" yields "a.local" and "b.lan"; an empty setting yields no hosts.
    while (start <= hosts.size()) {
        size_t end = hosts.find_first_of(", \n", start);
        if (end == std::string::npos) end = hosts.size();
        auto host = lower(trim(hosts.substr(start, end - start)));
        if (!host.empty()) policy.privateHostsAllowed.push_back(host);
        start = end + 1;
    }
    return policy;
}

}  // namespace kw

/*
 * Turns the lists a client sends into ingredient, step and tag rows, stores recipes with those
 * child rows, and keeps versions, course guesses and duplicate keys in step with every edit. The
 * write helpers delete and rewrite all of a recipe's child rows. refreshAutoCourse and refreshKeys
 * read what is already stored, so they must run after the writes they depend on. reclassify,
 * applyChanges, restoreVersion and fillMissingKeys open their own transaction, while create and
 * the write helpers run inside whatever transaction the caller holds. recipeJson, snapshot and the
 * versions table share the JSON shape of ingredientJson and stepJson, which fromObject and
 * restoreSnapshot read back.
 */
#include "store/recipe_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"

#include "heuristics/course_classifier.h"
#include "heuristics/ingredient_parser.h"
#include "heuristics/text_match.h"

namespace kw::recipes {

namespace {

// Only values above zero are kept, so a quantity of 0 or below is stored as no quantity.
std::optional<double> positive(std::optional<double> v) {
    if (v && *v > 0) return v;
    return std::nullopt;
}

// "For the dough:" on a line of its own heads the lines below it.
bool isHeading(const std::string& raw) {
    // Examples: "For the dough:" counts as a heading, "2 cups:" starts with a digit and does not,
    // and a line of 61 or more characters never does.
    if (raw.size() < 2 || raw.size() > 60 || raw.back() != ':') return false;
    return !std::isdigit(static_cast<unsigned char>(raw.front()));
}

std::string qtyText(double v) {
    // Quantities go through the same JSON number text, so a given value always gives the same text
    // in rebuilt lines and in lineKeys.
    json n = number(v);
    return n.dump();
}

IngredientRow fromObject(const json& o) {
    IngredientRow row;
    row.raw = trim(readText(o, "raw").value_or(""));
    row.item = trim(readText(o, "item").value_or(""));
    row.section = readOptText(o, "section");
    // A row whose item is empty or equals its raw text has not been split yet, so its raw line is
    // parsed below instead.
    bool structured = !row.item.empty() && row.item != row.raw;
    if (structured) {
        // Already split by whoever sent it (an earlier parse, an extractor, a tidy-up).
        row.qty = positive(readReal(o, "qty"));
        // A high end is kept only when there is a low end and it is larger than it: qty 2 with
        // qty_high 1 keeps 2 and drops the 1.
        row.qtyHigh = row.qty ? positive(readReal(o, "qty_high")) : std::nullopt;
        if (row.qtyHigh && *row.qtyHigh <= *row.qty) row.qtyHigh.reset();
        // A unit the normaliser does not recognise is kept as it was sent.
        if (auto unit = readOptText(o, "unit")) row.unit = heuristics::normaliseUnit(*unit).value_or(*unit);
        row.note = readOptText(o, "note");
        // Rebuilds a missing raw line in the form "<qty>-<high> <unit> <item>, <note>", leaving
        // out whichever parts are absent.
        if (row.raw.empty()) {
            std::string raw;
            if (row.qty) raw += qtyText(*row.qty) + (row.qtyHigh ? "-" + qtyText(*row.qtyHigh) : "") + " ";
            if (row.unit) raw += *row.unit + " ";
            raw += row.item;
            if (row.note) raw += ", " + *row.note;
            row.raw = raw;
        }
        return row;
    }
    auto parsed = heuristics::parseIngredientLine(row.raw);
    row.item = parsed.item;
    row.qty = positive(parsed.qty);
    row.qtyHigh = parsed.qtyHigh;
    row.unit = parsed.unit;
    row.note = parsed.note;
    return row;
}

}  // namespace

std::vector<IngredientRow> readIngredients(const json& list) {
    if (!list.is_array()) badRequest("\"ingredients\" must be a list.");
    // The message repeats the value of kMaxListItems, so the two must change together.
    if (list.size() > kMaxListItems) badRequest("A recipe can have at most 1000 ingredient lines.");
    std::vector<IngredientRow> rows;
    std::optional<std::string> heading;
    for (const auto& el : list) {
        IngredientRow row;
        if (el.is_string()) {
            // A plain string is treated as an object holding only its raw text, so it is always
            // parsed.
            row = fromObject(json{{"raw", el}});
        } else if (el.is_object()) {
            row = fromObject(el);
        } else {
            // Values that are neither strings nor objects are skipped rather than refused.
            continue;
        }
        if (row.raw.empty() && row.item.empty()) continue;
        // A heading line sets the section for the lines after it and is itself dropped. "For the
        // dough:" followed by "200 g flour" stores only the flour line, with section "For the
        // dough". A section sent explicitly always wins over the current heading.
        if (!row.section && !row.qty && isHeading(row.raw) && (row.item == row.raw || row.item + ":" == row.raw)) {
            heading = trim(row.raw.substr(0, row.raw.size() - 1));
            continue;
        }
        if (!row.section) row.section = heading;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StepRow> readSteps(const json& list) {
    if (!list.is_array()) badRequest("\"steps\" must be a list.");
    if (list.size() > kMaxListItems) badRequest("A recipe can have at most 1000 steps.");
    std::vector<StepRow> rows;
    for (const auto& el : list) {
        StepRow row;
        if (el.is_string()) {
            row.text = trim(el.get<std::string>());
        } else if (el.is_object()) {
            row.text = trim(readText(el, "text").value_or(""));
            row.section = readOptText(el, "section");
        } else {
            continue;
        }
        // Steps whose text is empty after trimming are dropped.
        if (!row.text.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> readTags(const json& list) {
    if (!list.is_array()) badRequest("\"tags\" must be a list of texts.");
    if (list.size() > kMaxTags) badRequest("A recipe can have at most 100 tags.");
    std::vector<std::string> tags;
    std::set<std::string> seen;  // lower-cased: one look-up per tag, not a scan of the ones before
    for (const auto& el : list) {
        // Unlike ingredients and steps, a tag that is not a string fails the whole request.
        if (!el.is_string()) badRequest("\"tags\" must be a list of texts.");
        auto t = trim(el.get<std::string>());
        while (!t.empty() && t.front() == '#') t = trim(t.substr(1));
        if (t.empty()) continue;
        // The length limit applies after trimming and '#' removal.
        if (t.size() > kMaxTagLength) badRequest("A tag can be at most 60 characters long.");
        // Duplicates are judged case-insensitively and the first spelling wins: ["Pasta", "pasta"]
        // keeps only "Pasta".
        if (seen.insert(lower(t)).second) tags.push_back(t);
    }
    return tags;
}

std::vector<IngredientRow> loadIngredients(db::Database& db, int64_t recipeId) {
    std::vector<IngredientRow> rows;
    auto st = db.prepare(
        "SELECT raw, item, qty, qty_high, unit, note, section FROM ingredients WHERE recipe_id = ? ORDER BY position");
    st.bind(1, recipeId);
    while (st.step())
        rows.push_back({st.text(0), st.text(1), st.optReal(2), st.optReal(3), st.optText(4), st.optText(5),
                        st.optText(6)});
    return rows;
}

std::vector<StepRow> loadSteps(db::Database& db, int64_t recipeId) {
    std::vector<StepRow> rows;
    auto st = db.prepare("SELECT text, section FROM steps WHERE recipe_id = ? ORDER BY position");
    st.bind(1, recipeId);
    while (st.step()) rows.push_back({st.text(0), st.optText(1)});
    return rows;
}

std::vector<std::string> loadTags(db::Database& db, int64_t recipeId) {
    std::vector<std::string> tags;
    auto st = db.prepare("SELECT tag FROM recipe_tags WHERE recipe_id = ? ORDER BY tag COLLATE NOCASE");
    st.bind(1, recipeId);
    while (st.step()) tags.push_back(st.text(0));
    return tags;
}

std::vector<TagCount> tagCounts(db::Database& db, int64_t householdId) {
    std::vector<TagCount> tags;
    auto st = db.prepare(
        "SELECT MIN(t.tag), COUNT(*) FROM recipe_tags t JOIN recipes r ON r.id = t.recipe_id "
        "WHERE r.household_id = ? GROUP BY t.tag COLLATE NOCASE ORDER BY COUNT(*) DESC, MIN(t.tag) COLLATE NOCASE");
    st.bind(1, householdId);
    while (st.step()) tags.push_back({st.text(0), st.i64(1)});
    return tags;
}

void writeIngredients(db::Database& db, int64_t recipeId, const std::vector<IngredientRow>& rows) {
    // The old lines are deleted first and positions restart at 0, so the stored order is exactly
    // the vector's order.
    db.run("DELETE FROM ingredients WHERE recipe_id = ?", {recipeId});
    auto st = db.prepare(
        "INSERT INTO ingredients (recipe_id, position, raw, item, qty, qty_high, unit, note, section) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int64_t pos = 0;
    for (const auto& r : rows) {
        // The prepared statement is reused, so it is reset before each new set of values is bound.
        st.reset();
        st.bindAll({recipeId, pos++, r.raw, r.item, db::opt(r.qty), db::opt(r.qtyHigh), db::opt(r.unit),
                    db::opt(r.note), db::opt(r.section)});
        // Steps the insert through to completion; an INSERT produces no rows.
        while (st.step()) {
        }
    }
}

void writeSteps(db::Database& db, int64_t recipeId, const std::vector<StepRow>& rows) {
    db.run("DELETE FROM steps WHERE recipe_id = ?", {recipeId});
    auto st = db.prepare("INSERT INTO steps (recipe_id, position, text, section) VALUES (?, ?, ?, ?)");
    int64_t pos = 0;
    for (const auto& r : rows) {
        st.reset();
        st.bindAll({recipeId, pos++, r.text, db::opt(r.section)});
        while (st.step()) {
        }
    }
}

void writeTags(db::Database& db, int64_t recipeId, const std::vector<std::string>& tags) {
    db.run("DELETE FROM recipe_tags WHERE recipe_id = ?", {recipeId});
    // OR IGNORE skips any row that breaks a table constraint instead of failing the whole write.
    for (const auto& t : tags) db.run("INSERT OR IGNORE INTO recipe_tags (recipe_id, tag) VALUES (?, ?)", {recipeId, t});
}

void requireInHousehold(db::Database& db, int64_t householdId, int64_t recipeId) {
    if (!db.scalarInt("SELECT 1 FROM recipes WHERE id = ? AND household_id = ?", {recipeId, householdId}))
        notFound("Recipe");
}

void setNutrition(db::Database& db, int64_t recipeId, const std::string& nutritionJson) {
    db.run("UPDATE recipes SET nutrition = ? WHERE id = ?", {nutritionJson, recipeId});
}

std::optional<std::string> titleOf(db::Database& db, int64_t recipeId) {
    return db.scalarText("SELECT title FROM recipes WHERE id = ?", {recipeId});
}

void refreshAutoCourse(db::Database& db, int64_t recipeId) {
    // A course a person chose (course_set not 0) is never overwritten by a guess.
    if (db.scalarInt("SELECT course_set FROM recipes WHERE id = ?", {recipeId}).value_or(0) != 0) return;
    heuristics::CourseInput in;
    in.title = titleOf(db, recipeId).value_or("");
    // The guess uses the title, each line's item and the tags, all read from the database, so
    // callers must write these before calling this.
    for (const auto& i : loadIngredients(db, recipeId)) in.ingredients.push_back(i.item);
    in.tags = loadTags(db, recipeId);
    db.run("UPDATE recipes SET course = ? WHERE id = ?", {heuristics::classifyCourse(in), recipeId});
}

int64_t create(db::Database& db, int64_t householdId, int64_t createdBy, const NewRecipe& r) {
    auto now = nowStamp();
    // The recipe row is inserted first because its new id keys the child rows.
    auto id = db.insert(
        "INSERT INTO recipes (household_id, title, source_url, source_host, image_url, description, yield_text, "
        "servings, prep_min, cook_min, total_min, extra, notes, is_favorite, nutrition, created_by, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {householdId, r.title, db::opt(r.sourceUrl), db::opt(r.sourceHost), db::opt(r.imageUrl),
         db::opt(r.description), db::opt(r.yieldText), db::opt(r.servings), db::opt(r.prepMin), db::opt(r.cookMin),
         db::opt(r.totalMin), r.extra, db::opt(r.notes), int64_t(r.favorite ? 1 : 0), db::opt(r.nutrition),
         createdBy, now, now});
    writeIngredients(db, id, r.ingredients);
    writeSteps(db, id, r.steps);
    writeTags(db, id, r.tags);
    // Guessing the course and computing the keys read the rows written above, so they come last.
    refreshAutoCourse(db, id);
    refreshKeys(db, id);
    return id;
}

void pinCourse(db::Database& db, int64_t recipeId, const std::string& course) {
    // Setting course_set makes refreshAutoCourse and reclassify leave this course alone from now
    // on.
    db.run("UPDATE recipes SET course = ?, course_set = 1 WHERE id = ?", {course, recipeId});
}

// Matches on id alone, with no household condition.
void remove(db::Database& db, int64_t recipeId) { db.run("DELETE FROM recipes WHERE id = ?", {recipeId}); }

Reclassified reclassify(db::Database& db, int64_t householdId) {
    db::Transaction tx(db);
    std::vector<std::pair<int64_t, std::optional<std::string>>> targets;
    {
        // The ids are collected and the statement finished inside this block before any row is
        // updated.
        auto st = db.prepare("SELECT id, course FROM recipes WHERE household_id = ? AND course_set = 0");
        st.bind(1, householdId);
        while (st.step()) targets.emplace_back(st.i64(0), st.optText(1));
    }
    Reclassified out;
    out.classified = targets.size();
    for (const auto& [id, old] : targets) {
        refreshAutoCourse(db, id);
        // A recipe counts as changed when its course after the guess differs from before,
        // including going from none to a course.
        if (db.scalarText("SELECT course FROM recipes WHERE id = ?", {id}) != old) ++out.changed;
    }
    tx.commit();
    return out;
}

std::vector<std::pair<std::string, int64_t>> courseCounts(db::Database& db, int64_t householdId) {
    std::vector<std::pair<std::string, int64_t>> counts;
    // A NULL course is counted as 'main' before grouping, so it shares a count with recipes whose
    // course is 'main'.
    auto st = db.prepare("SELECT COALESCE(course, 'main'), COUNT(*) FROM recipes WHERE household_id = ? GROUP BY 1");
    st.bind(1, householdId);
    while (st.step()) counts.emplace_back(st.text(0), st.i64(1));
    return counts;
}

namespace {


// A missing or unparsable stored text gives the fallback rather than an error.
json parseStored(const std::optional<std::string>& text, json fallback) {
    if (!text) return fallback;
    auto j = parseJson(*text);
    return j ? *j : fallback;
}

}  // namespace

json recipeJson(db::Database& db, int64_t recipeId, std::optional<double> pantryCoverage, bool full,
                const std::string& mediaBase) {
    auto st = db.prepare(
        "SELECT r.id, r.title, r.source_url, r.source_host, r.image_url, r.description, r.yield_text, r.servings, "
        "r.prep_min, r.cook_min, r.total_min, r.extra, r.notes, r.is_favorite, r.course, r.course_set, "
        "r.nutrition, r.created_at, r.updated_at, COALESCE(s.cooked_count, 0), s.rating, s.last_cooked, "
        "EXISTS (SELECT 1 FROM hub_shares h WHERE h.recipe_id = r.id) "
        "FROM recipes r LEFT JOIN recipe_stats s ON s.recipe_id = r.id WHERE r.id = ?");
    st.bind(1, recipeId);
    // notFound is reached only when no recipe has this id, and nothing after it is built for a
    // missing recipe.
    if (!st.step()) notFound("Recipe");
    auto ingredients = loadIngredients(db, recipeId);
    std::optional<double> rating = st.optReal(20);
    // The rating is rounded to two decimals: 4.3333 becomes 4.33.
    if (rating) rating = std::round(*rating * 100) / 100;

    json j = {
        {"id", st.i64(0)},
        {"title", st.text(1)},
        {"source_host", orNull(st.optText(3))},
        {"image_url", orNull(media::absolute(st.optText(4), mediaBase))},
        {"total_min", orNull(st.optI64(10))},
        {"ingredient_count", ingredients.size()},
        {"is_favorite", st.i64(13) != 0},
        {"tags", loadTags(db, recipeId)},
        {"course", orNull(st.optText(14))},
        {"course_set", st.i64(15) != 0},
        {"cooked_count", st.i64(19)},
        {"rating", orNull(rating)},
        {"last_cooked", orNull(st.optText(21))},
        {"hub_shared", st.i64(22) != 0},
        {"created_at", st.text(17)},
        {"updated_at", st.text(18)},
    };
    // Coverage is rounded to three decimals: 0.66666 becomes 0.667.
    if (pantryCoverage) j["pantry_coverage"] = number(std::round(*pantryCoverage * 1000) / 1000);
    if (!full) return j;

    j["source_url"] = orNull(st.optText(2));
    j["description"] = orNull(st.optText(5));
    j["yield_text"] = orNull(st.optText(6));
    j["servings"] = orNull(st.optReal(7));
    j["prep_min"] = orNull(st.optI64(8));
    j["cook_min"] = orNull(st.optI64(9));
    // extra is always an object, {} when the stored text is missing or unreadable. nutrition is
    // written only when it parses as an object.
    j["extra"] = parseStored(st.optText(11), json::object());
    j["notes"] = orNull(st.optText(12));
    json nutrition = parseStored(st.optText(16), nullptr);
    if (nutrition.is_object()) j["nutrition"] = nutrition;
    j["ingredients"] = json::array();
    for (const auto& i : ingredients) j["ingredients"].push_back(ingredientJson(i));
    j["steps"] = json::array();
    for (const auto& s : loadSteps(db, recipeId)) j["steps"].push_back(stepJson(s));
    j["collections"] = json::array();
    auto cs = db.prepare(
        "SELECT c.id, c.name FROM collections c JOIN collection_recipes cr ON cr.collection_id = c.id "
        "WHERE cr.recipe_id = ? ORDER BY c.name COLLATE NOCASE");
    cs.bind(1, recipeId);
    while (cs.step()) j["collections"].push_back({{"id", cs.i64(0)}, {"name", cs.text(1)}});
    return j;
}

json snapshot(db::Database& db, int64_t recipeId) {
    auto st = db.prepare(
        "SELECT title, description, yield_text, servings, prep_min, cook_min, total_min FROM recipes WHERE id = ?");
    st.bind(1, recipeId);
    if (!st.step()) notFound("Recipe");
    // This is the state a version keeps and restoreSnapshot reads back. Tags, notes, course and
    // source fields are not part of it.
    json snap = {{"title", st.text(0)},         {"description", orNull(st.optText(1))},
                 {"yield_text", orNull(st.optText(2))}, {"servings", orNull(st.optReal(3))},
                 {"prep_min", orNull(st.optI64(4))},    {"cook_min", orNull(st.optI64(5))},
                 {"total_min", orNull(st.optI64(6))}};
    snap["ingredients"] = json::array();
    for (const auto& i : loadIngredients(db, recipeId)) snap["ingredients"].push_back(ingredientJson(i));
    snap["steps"] = json::array();
    for (const auto& s : loadSteps(db, recipeId)) snap["steps"].push_back(stepJson(s));
    return snap;
}

void keepVersion(db::Database& db, int64_t recipeId, const std::string& label) {
    auto snap = snapshot(db, recipeId);
    // Title and counts are stored beside the snapshot so that versions can list entries without
    // parsing any JSON.
    db.run("INSERT INTO recipe_versions (recipe_id, label, created_at, title, ingredient_count, step_count, snapshot) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)",
           {recipeId, label, nowStamp(), snap["title"].get<std::string>(), int64_t(snap["ingredients"].size()),
            int64_t(snap["steps"].size()), snap.dump()});
}

void restoreSnapshot(db::Database& db, int64_t recipeId, const json& snap) {
    db.run("UPDATE recipes SET title = ?, description = ?, yield_text = ?, servings = ?, prep_min = ?, cook_min = ?, "
           "total_min = ?, updated_at = ? WHERE id = ?",
           {readText(snap, "title").value_or("Untitled recipe"), db::opt(readOptText(snap, "description")),
            db::opt(readOptText(snap, "yield_text")), db::opt(readReal(snap, "servings")),
            db::opt(readInt(snap, "prep_min")), db::opt(readInt(snap, "cook_min")),
            db::opt(readInt(snap, "total_min")), nowStamp(), recipeId});
    // Stored lines are written back as they were, without parsing them again.
    std::vector<IngredientRow> ingredients;
    // Entries that are not objects are skipped. The others keep their stored split, unlike
    // readIngredients, which would parse them again.
    for (const auto& i : snap.value("ingredients", json::array()))
        if (i.is_object())
            ingredients.push_back({readText(i, "raw").value_or(""), readText(i, "item").value_or(""),
                                   readReal(i, "qty"), readReal(i, "qty_high"), readOptText(i, "unit"),
                                   readOptText(i, "note"), readOptText(i, "section")});
    writeIngredients(db, recipeId, ingredients);
    // Steps pass through readSteps, so empty steps are dropped.
    writeSteps(db, recipeId, readSteps(snap.value("steps", json::array())));
    // The title and lines have changed, so the course guess and duplicate keys are computed again.
    refreshAutoCourse(db, recipeId);
    refreshKeys(db, recipeId);
}

void applyChanges(db::Database& db, int64_t recipeId, const RecipeChanges& c,
                  const std::function<std::string()>& versionLabel) {
    db::Transaction tx(db);
    // The state is read before any write so that a kept version holds what the edit replaces.
    auto before = snapshot(db, recipeId);
    bool versioned = false;
    // Any tags sent count as a course input change, even when they are unchanged.
    bool courseInputsChanged = c.tags.has_value();
    if (c.title && *c.title != before["title"].get<std::string>()) versioned = courseInputsChanged = true;
    if (c.servings) {
        auto old = before["servings"].is_number() ? std::optional<double>(before["servings"].get<double>())
                                                  : std::nullopt;
        // Compared as optionals, so going from no servings to 4 counts as a change.
        if (*c.servings != old) versioned = true;
    }
    if (c.ingredients && *c.ingredients != loadIngredients(db, recipeId)) versioned = courseInputsChanged = true;
    if (c.steps && *c.steps != loadSteps(db, recipeId)) versioned = true;
    // A field counts as sent even when its value is unchanged, so sending the same title still
    // moves updated_at.
    const bool contentChanged = c.title || c.sourceUrl || c.sourceHost || c.imageUrl || c.description ||
                                c.yieldText || c.notes || c.servings || c.prepMin || c.cookMin || c.totalMin ||
                                c.extra || c.nutrition || c.ingredients || c.steps;

    // The label is asked for only here, after the checks show a real change.
    if (versioned) keepVersion(db, recipeId, versionLabel());

    // Column names come only from this list, never from the request.
    std::vector<std::pair<const char*, db::Value>> sets;
    if (c.title) sets.emplace_back("title", *c.title);
    if (c.sourceUrl) sets.emplace_back("source_url", db::opt(*c.sourceUrl));
    if (c.sourceHost) sets.emplace_back("source_host", db::opt(*c.sourceHost));
    if (c.imageUrl) sets.emplace_back("image_url", db::opt(*c.imageUrl));
    if (c.description) sets.emplace_back("description", db::opt(*c.description));
    if (c.yieldText) sets.emplace_back("yield_text", db::opt(*c.yieldText));
    if (c.notes) sets.emplace_back("notes", db::opt(*c.notes));
    if (c.servings) sets.emplace_back("servings", db::opt(*c.servings));
    if (c.prepMin) sets.emplace_back("prep_min", db::opt(*c.prepMin));
    if (c.cookMin) sets.emplace_back("cook_min", db::opt(*c.cookMin));
    if (c.totalMin) sets.emplace_back("total_min", db::opt(*c.totalMin));
    if (c.extra) sets.emplace_back("extra", *c.extra);
    if (c.nutrition) sets.emplace_back("nutrition", db::opt(*c.nutrition));
    if (c.favorite) sets.emplace_back("is_favorite", int64_t(*c.favorite ? 1 : 0));
    for (const auto& [column, value] : sets)
        db.run(std::string("UPDATE recipes SET ") + column + " = ? WHERE id = ?", {value, recipeId});

    // refreshKeys reads the row, so it must follow the title and source_url updates above.
    if (c.title || c.sourceUrl) refreshKeys(db, recipeId);
    if (c.ingredients) writeIngredients(db, recipeId, *c.ingredients);
    if (c.steps) writeSteps(db, recipeId, *c.steps);
    if (c.tags) writeTags(db, recipeId, *c.tags);
    // A change to the favourite flag alone leaves updated_at as it was.
    if (contentChanged || c.tags || c.course)
        db.run("UPDATE recipes SET updated_at = ? WHERE id = ?", {nowStamp(), recipeId});
    if (c.course) {
        // An empty course removes the person's choice and guesses again at once. A non-empty one
        // pins it.
        if (c.course->empty()) {
            db.run("UPDATE recipes SET course_set = 0 WHERE id = ?", {recipeId});
            refreshAutoCourse(db, recipeId);
        } else {
            pinCourse(db, recipeId, *c.course);
        }
    } else if (courseInputsChanged) {
        // This comes after the lines and tags are written, because the guess reads them from the
        // database.
        refreshAutoCourse(db, recipeId);
    }
    tx.commit();
}

std::vector<VersionInfo> versions(db::Database& db, int64_t recipeId) {
    std::vector<VersionInfo> out;
    auto st = db.prepare(
        "SELECT id, label, created_at, title, ingredient_count, step_count FROM recipe_versions WHERE recipe_id = ? "
        "ORDER BY id DESC");
    st.bind(1, recipeId);
    while (st.step()) out.push_back({st.i64(0), st.text(1), st.text(2), st.text(3), st.i64(4), st.i64(5)});
    return out;
}

std::optional<int64_t> restoreVersion(db::Database& db, int64_t versionId, int64_t householdId) {
    db::Transaction tx(db);
    int64_t recipeId = 0;
    std::string stored;
    {
        auto st = db.prepare(
            "SELECT v.recipe_id, v.snapshot FROM recipe_versions v JOIN recipes r ON r.id = v.recipe_id "
            "WHERE v.id = ? AND r.household_id = ?");
        st.bindAll({versionId, householdId});
        if (!st.step()) return std::nullopt;
        recipeId = st.i64(0);
        stored = st.text(1);
    }
    auto snap = parseJson(stored);
    if (!snap || !snap->is_object()) throw std::runtime_error("unreadable version snapshot");
    // The state being replaced is kept too, so a restore can be undone.
    if (snapshot(db, recipeId) != *snap) keepVersion(db, recipeId, "Before restore");
    restoreSnapshot(db, recipeId, *snap);
    tx.commit();
    return recipeId;
}

namespace {

// What a line says, whatever its spelling: the item's words, the amounts and the unit.
std::vector<std::string> lineKeys(const std::vector<IngredientRow>& rows) {
    std::vector<std::string> keys;
    for (const auto& r : rows) {
        // The key is "<title words>|<qty>|<high>|<lower-cased unit>". Notes and sections are
        // ignored, and a line without an item uses its raw text.
        std::string key = canonicalTitle(r.item.empty() ? r.raw : r.item);
        key += '|' + (r.qty ? qtyText(*r.qty) : "") + '|' + (r.qtyHigh ? qtyText(*r.qtyHigh) : "") + '|' +
               lower(r.unit.value_or(""));
        keys.push_back(std::move(key));
    }
    // Sorting makes the comparison ignore line order.
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

std::optional<int64_t> findDuplicate(db::Database& db, int64_t householdId, const std::optional<std::string>& url,
                                     const std::string& title, const std::vector<IngredientRow>& ingredients) {
    auto wantUrl = url ? canonicalUrl(*url) : std::string();
    // When the URL gives a key, the title and lines are never consulted. The oldest matching
    // recipe is returned.
    if (!wantUrl.empty()) {
        // Same-titled recipes from different pages are different recipes.
        return db.scalarInt("SELECT id FROM recipes WHERE household_id = ? AND canonical_url = ? ORDER BY id LIMIT 1",
                            {householdId, wantUrl});
    }
    auto wantTitle = canonicalTitle(title);
    // A title with no key words never matches anything.
    if (wantTitle.empty()) return std::nullopt;
    std::vector<int64_t> sameTitle;
    {
        auto st = db.prepare("SELECT id FROM recipes WHERE household_id = ? AND canonical_title = ? ORDER BY id");
        st.bindAll({householdId, wantTitle});
        while (st.step()) sameTitle.push_back(st.i64(0));
    }
    auto wantLines = lineKeys(ingredients);
    for (auto id : sameTitle)
        if (lineKeys(loadIngredients(db, id)) == wantLines) return id;
    return std::nullopt;
}

void refreshKeys(db::Database& db, int64_t recipeId) {
    std::string title;
    std::optional<std::string> url;
    {
        auto st = db.prepare("SELECT title, source_url FROM recipes WHERE id = ?");
        st.bind(1, recipeId);
        // A missing recipe is left alone without error.
        if (!st.step()) return;
        title = st.text(0);
        url = st.optText(1);
    }
    auto key = url ? canonicalUrl(*url) : std::string();
    db.run("UPDATE recipes SET canonical_title = ?, canonical_url = ? WHERE id = ?",
           {canonicalTitle(title), key.empty() ? db::Value(nullptr) : db::Value(key), recipeId});
}

void fillMissingKeys(db::Database& db) {
    std::vector<int64_t> ids;
    {
        auto st = db.prepare("SELECT id FROM recipes WHERE canonical_title IS NULL");
        while (st.step()) ids.push_back(st.i64(0));
    }
    // The transaction is opened only when there are rows to fill.
    if (ids.empty()) return;
    db::Transaction tx(db);
    for (auto id : ids) refreshKeys(db, id);
    tx.commit();
}

std::string hostOf(const std::string& url) {
    auto s = trim(url);
    auto scheme = s.find("://");
    if (scheme == std::string::npos) return {};
    auto rest = s.substr(scheme + 3);
    auto end = rest.find_first_of("/?#");
    auto host = lower(rest.substr(0, end));
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (auto colon = host.find(':'); colon != std::string::npos) host = host.substr(0, colon);
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    return host;
}

std::string canonicalUrl(const std::string& url) {
    auto s = trim(url);
    auto scheme = s.find("://");
    // Text with no scheme is only lower-cased.
    if (scheme == std::string::npos) return lower(s);
    auto rest = s.substr(scheme + 3);
    if (auto hash = rest.find('#'); hash != std::string::npos) rest = rest.substr(0, hash);
    std::string query;
    if (auto q = rest.find('?'); q != std::string::npos) {
        std::string kept;
        std::string params = rest.substr(q + 1);
        rest = rest.substr(0, q);
        size_t start = 0;
        // The "<=" lets the loop see a final empty parameter after a trailing '&', and an empty
        // parameter is dropped. Kept parameters keep their order.
        while (start <= params.size()) {
            auto amp = params.find('&', start);
            auto p = params.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            if (!p.empty() && p.rfind("utm_", 0) != 0 && p.rfind("fbclid", 0) != 0 && p.rfind("gclid", 0) != 0)
                kept += (kept.empty() ? "" : "&") + p;
            if (amp == std::string::npos) break;
            start = amp + 1;
        }
        if (!kept.empty()) query = "?" + kept;
    }
    auto slash = rest.find('/');
    std::string host = lower(rest.substr(0, slash));
    std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    while (!path.empty() && path.back() == '/') path.pop_back();
    return host + path + query;
}

std::string canonicalTitle(const std::string& title) {
    std::string out;
    // The words from nameWords are joined with single spaces; no words gives "".
    for (const auto& w : heuristics::nameWords(title)) out += (out.empty() ? "" : " ") + w;
    return out;
}

json ingredientJson(const IngredientRow& r) {
    // Same keys that fromObject and restoreSnapshot read, so a stored line can be sent back or
    // restored unchanged.
    return {{"raw", r.raw},         {"item", r.item},         {"qty", orNull(r.qty)},
            {"qty_high", orNull(r.qtyHigh)}, {"unit", orNull(r.unit)}, {"note", orNull(r.note)},
            {"section", orNull(r.section)}};
}

json stepJson(const StepRow& s) { return {{"text", s.text}, {"section", orNull(s.section)}}; }

}  // namespace kw::recipes

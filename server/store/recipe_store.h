#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

namespace kw::recipes {

using json = nlohmann::json;

struct IngredientRow {
    std::string raw;
    std::string item;
    std::optional<double> qty;
    std::optional<double> qtyHigh;
    std::optional<std::string> unit;
    std::optional<std::string> note;
    std::optional<std::string> section;
    bool operator==(const IngredientRow&) const = default;
};

struct StepRow {
    std::string text;
    std::optional<std::string> section;
    bool operator==(const StepRow&) const = default;
};

// Reading what a client sends. Lines are parsed here; wrong shapes are a 400.
// Caps on what one request may bring, answered with a clear 400.
constexpr size_t kMaxListItems = 1000;
constexpr size_t kMaxTags = 100;
constexpr size_t kMaxTagLength = 60;
constexpr size_t kMaxTitleLength = 300;
constexpr size_t kMaxNotesLength = 20000;

std::vector<IngredientRow> readIngredients(const json& list);
std::vector<StepRow> readSteps(const json& list);
std::vector<std::string> readTags(const json& list);

std::vector<IngredientRow> loadIngredients(db::Database& db, int64_t recipeId);
std::vector<StepRow> loadSteps(db::Database& db, int64_t recipeId);
std::vector<std::string> loadTags(db::Database& db, int64_t recipeId);

// Every tag of the household's recipes (in one of its spellings) with how many recipes carry it,
// most used first.
struct TagCount {
    std::string name;
    int64_t count = 0;
};
std::vector<TagCount> tagCounts(db::Database& db, int64_t householdId);

void writeIngredients(db::Database& db, int64_t recipeId, const std::vector<IngredientRow>& rows);
void writeSteps(db::Database& db, int64_t recipeId, const std::vector<StepRow>& rows);
void writeTags(db::Database& db, int64_t recipeId, const std::vector<std::string>& tags);

// A recipe to save, read and checked from the request by the route.
struct NewRecipe {
    std::string title;
    std::optional<std::string> sourceUrl, sourceHost, imageUrl, description, yieldText, notes;
    std::optional<double> servings;
    std::optional<int64_t> prepMin, cookMin, totalMin;
    std::string extra = "{}";               // a JSON object's text
    std::optional<std::string> nutrition;   // a JSON object's text
    bool favorite = false;
    std::vector<IngredientRow> ingredients;
    std::vector<StepRow> steps;
    std::vector<std::string> tags;
};

// Writes the recipe with its lines, steps and tags, its guessed course and its duplicate keys.
// The caller holds the transaction (a save is recorded in the activity feed with it).
int64_t create(db::Database& db, int64_t householdId, int64_t createdBy, const NewRecipe& recipe);

// An edit, read and checked from the request by the route. A field left out stays as it is; for
// a column that may be empty, a field sent without a value (an empty inner optional) clears it.
struct RecipeChanges {
    std::optional<std::string> title;
    std::optional<std::optional<std::string>> sourceUrl, sourceHost, imageUrl, description, yieldText, notes;
    std::optional<std::optional<double>> servings;
    std::optional<std::optional<int64_t>> prepMin, cookMin, totalMin;
    std::optional<std::string> extra;
    std::optional<std::optional<std::string>> nutrition;
    std::optional<bool> favorite;
    std::optional<std::vector<IngredientRow>> ingredients;
    std::optional<std::vector<StepRow>> steps;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> course;  // empty: guessed again from now on
};

// Applies an edit in one transaction. When the title, servings, lines or steps really change, the
// state before is kept as a version named by versionLabel, which is asked for only then. Anything
// but the favourite flag moves updated_at; the course is guessed again when what it is guessed
// from changed, unless a person chose it.
void applyChanges(db::Database& db, int64_t recipeId, const RecipeChanges& changes,
                  const std::function<std::string()>& versionLabel);

std::optional<std::string> titleOf(db::Database& db, int64_t recipeId);
// Sets the nutrition facts alone: no version is kept and the recipe's edit time stays.
void setNutrition(db::Database& db, int64_t recipeId, const std::string& nutritionJson);
// What belongs to the recipe goes with it: the schema cascades.
void remove(db::Database& db, int64_t recipeId);

// A course a person chose; guessing leaves it alone from then on.
void pinCourse(db::Database& db, int64_t recipeId, const std::string& course);

// Guesses the course again for every household recipe whose course no person chose, in one
// transaction.
struct Reclassified {
    size_t classified = 0;
    int changed = 0;
};
Reclassified reclassify(db::Database& db, int64_t householdId);
// How many recipes each course has; a recipe without one counts as "main".
std::vector<std::pair<std::string, int64_t>> courseCounts(db::Database& db, int64_t householdId);

struct VersionInfo {
    int64_t id = 0;
    std::string label, createdAt, title;
    int64_t ingredientCount = 0, stepCount = 0;
};
// Newest first.
std::vector<VersionInfo> versions(db::Database& db, int64_t recipeId);
// Puts a version back in one transaction, keeping the state it replaces as a version of its own
// unless the two are the same. Returns the recipe, or nothing when the household has no such version.
std::optional<int64_t> restoreVersion(db::Database& db, int64_t versionId, int64_t householdId);

// Throws a 404 unless the recipe exists in that household.
void requireInHousehold(db::Database& db, int64_t householdId, int64_t recipeId);

// Guesses the course again unless a person chose it.
void refreshAutoCourse(db::Database& db, int64_t recipeId);

// The recipe as the client reads it. A list item leaves out the long parts. "pantry_coverage" is
// written only when given: the client shows it instead of the rating wherever it is present.
// Pictures the server keeps get addresses under mediaBase (see core/media.h).
json recipeJson(db::Database& db, int64_t recipeId, std::optional<double> pantryCoverage, bool full,
                const std::string& mediaBase);

// One line and one step in the record's form.
json ingredientJson(const IngredientRow& row);
json stepJson(const StepRow& step);

// The state a version keeps, and putting it back.
json snapshot(db::Database& db, int64_t recipeId);
void keepVersion(db::Database& db, int64_t recipeId, const std::string& label);
void restoreSnapshot(db::Database& db, int64_t recipeId, const json& snap);

// The household's recipe that a new one would repeat: with a link, only one saved from the same
// link; without one, one with the same title and the same ingredient lines (in any order).
// The duplicate check's keys (canonical title and link), kept on the row so that the check is a
// look-up; written after every change of a title or link.
void refreshKeys(db::Database& db, int64_t recipeId);
// For rows written before the keys existed (run at start-up).
void fillMissingKeys(db::Database& db);

std::optional<int64_t> findDuplicate(db::Database& db, int64_t householdId, const std::optional<std::string>& url,
                                     const std::string& title, const std::vector<IngredientRow>& ingredients);

std::string hostOf(const std::string& url);
// For duplicate checks: no scheme, no "www.", no fragment, no tracking parameters, no trailing "/".
std::string canonicalUrl(const std::string& url);
std::string canonicalTitle(const std::string& title);

}  // namespace kw::recipes

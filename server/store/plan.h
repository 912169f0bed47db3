#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "heuristics/planner.h"

namespace kw::db {
class Database;
}

// The household's meal plan: entries, people eating, weekly themes, and what the planner reads.
// Every function takes the household and touches that household's rows only.
namespace kw::plan {

using json = nlohmann::json;

// The slot keys in the order a day shows them.
const std::vector<std::string>& slotKeys();
bool isSlotKey(const std::string& key);

struct Entry {
    int64_t id = 0;
    std::string day, slot;
    std::optional<int64_t> recipeId;
    std::string title;  // the recipe's current title, or the free text
    std::optional<std::string> imageUrl;
    std::optional<double> servings, recipeServings;
    std::optional<int64_t> totalMin;
    std::optional<std::string> note;
    int64_t position = 0;
    std::optional<int64_t> leftoverOf;
    std::optional<int64_t> cookId;
    std::optional<std::string> cookName;  // the name, or the e-mail when the name is empty
    std::optional<std::string> nutrition;  // the recipe's stored nutrition record
};

// Entries from day to day (inclusive), by day, slot order and position.
std::vector<Entry> entries(db::Database& db, int64_t householdId, const std::string& from, const std::string& to);
// These entries, in the same order; ids of other households are left out.
std::vector<Entry> entriesByIds(db::Database& db, int64_t householdId, const std::vector<int64_t>& ids);
std::optional<Entry> find(db::Database& db, int64_t householdId, int64_t entryId);

// The entry as the client reads it: keys without a value are left out. Pictures the server
// keeps get addresses under mediaBase.
json entryJson(const Entry& e, const std::string& mediaBase);

struct NewEntry {
    std::string day, slot = "dinner";
    std::optional<int64_t> recipeId;  // checked by the caller to be the household's
    std::string title;                // kept for free text, and for a recipe that is later deleted
    std::optional<double> servings;
    std::optional<std::string> note;
    std::optional<int64_t> leftoverOf;
};
// Appends the entry at the end of its day.
int64_t add(db::Database& db, int64_t householdId, int64_t createdBy, const NewEntry& entry);

// Moves the entry to the end of another day and slot.
void move(db::Database& db, int64_t entryId, const std::string& day, const std::string& slot);
void setServings(db::Database& db, int64_t entryId, std::optional<double> servings);
void setCook(db::Database& db, int64_t entryId, std::optional<int64_t> userId);
void setNote(db::Database& db, int64_t entryId, const std::optional<std::string>& note);
// Its leftovers entries go with it.
void remove(db::Database& db, int64_t entryId);
int removeRange(db::Database& db, int64_t householdId, const std::string& from, const std::string& to);
int removeSlot(db::Database& db, int64_t householdId, const std::string& day, const std::string& slot);
// Days that already hold a leftovers entry of this meal.
std::set<std::string> leftoverDays(db::Database& db, int64_t entryId);

// People eating. The default is kept under the day "default".
struct People {
    std::optional<int64_t> fallback;
    std::map<std::string, int64_t> days;
};
People people(db::Database& db, int64_t householdId, const std::string& from, const std::string& to);
// The day's override, else the default; none when neither is set.
std::optional<int64_t> peopleFor(db::Database& db, int64_t householdId, const std::string& day);
void setPeople(db::Database& db, int64_t householdId, const std::string& day, std::optional<int64_t> people);
// Recipe meals of the day are planned for this many servings; returns how many changed.
int rescaleDay(db::Database& db, int64_t householdId, const std::string& day, int64_t people);

struct Rule {
    int64_t weekday = 1;
    std::string slot = "dinner", kind = "tag", value;
    std::string label;  // "#tag" or "📖 cookbook name"
};
std::vector<Rule> rules(db::Database& db, int64_t householdId);
void setRules(db::Database& db, int64_t householdId, const std::vector<Rule>& rules);

// Every recipe of the household as the planner weighs it, in a handful of queries whatever the
// library's size. Pantry coverage is worked out only when asked for.
std::vector<heuristics::planner::Candidate> candidates(db::Database& db, int64_t householdId, bool withPantry);

// (day, slot, recipe) of every entry between two days, for what is taken and what was planned.
struct Planned {
    std::string day, slot;
    std::optional<int64_t> recipeId;
};
std::vector<Planned> planned(db::Database& db, int64_t householdId, const std::string& from, const std::string& to);

}  // namespace kw::plan

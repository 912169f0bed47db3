#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "heuristics/grocery_lines.h"
#include "store/grocery_stamp.h"

namespace kw::db {
class Database;
}

// The household's shared grocery list: its lines, where they came from, and its aisle order.
// Every function takes the household and touches that household's rows only. Changes call
// grocery::touch; the caller holds the transaction around them.
namespace kw::grocery {

using ordered_json = nlohmann::ordered_json;

struct Source {
    std::string title;  // the recipe's title; "" for typed text
    std::string raw;    // the line as written
    std::optional<int64_t> recipeId;
    std::optional<std::string> day;  // the planned day it came from
};

struct Item {
    int64_t id = 0;
    std::string name;
    std::optional<double> qty;
    std::optional<std::string> unit;
    std::string qtyText, buy, flag;
    std::string category = "other";
    bool checked = false, staple = false;
    int64_t position = 0;
    std::vector<Source> sources;
};

// In list order.
std::vector<Item> items(db::Database& db, int64_t householdId);
std::optional<Item> find(db::Database& db, int64_t householdId, int64_t id);

// The section keys in the household's walking order (every section, each once).
std::vector<std::string> aisleOrder(db::Database& db, int64_t householdId);
// None goes back to the default order. Keys are checked by the caller.
void setAisleOrder(db::Database& db, int64_t householdId, const std::optional<std::vector<std::string>>& order);
// Section key -> label in walking order, as answers carry it.
ordered_json categoriesJson(const std::vector<std::string>& order);

// The whole list as the client reads it: items with in_pantry worked out now, and the sections.
ordered_json listJson(db::Database& db, int64_t householdId);
ordered_json itemJson(const Item& item, bool inPantry);

// One thing to put on the list and where it came from.
struct Incoming {
    heuristics::grocery::Line line;
    Source source;
};

struct Flagged {
    std::string qtyText, name;
    std::vector<std::pair<int64_t, std::string>> recipes;  // id, title
};

struct AddOutcome {
    int added = 0;   // new lines
    int merged = 0;  // amounts added to a line already there (or made earlier in this add)
    bool needsConfirm = false;
    std::vector<Flagged> flagged;
};

// Puts the lines on the list, merging each into an unticked line with the same item and unit.
// When a resulting amount looks implausible and confirm is false, nothing is written and the
// outcome asks for confirmation; with confirm the lines go in with their warning.
AddOutcome add(db::Database& db, int64_t householdId, const std::vector<Incoming>& incoming, bool confirm);

void setChecked(db::Database& db, int64_t householdId, int64_t id, bool checked);
// The line typed again: name, amount and section follow the new text; its sources stay.
void setLine(db::Database& db, int64_t householdId, int64_t id, const heuristics::grocery::Line& line,
             const std::optional<std::string>& category);
void setCategory(db::Database& db, int64_t householdId, int64_t id, const std::string& category);
void remove(db::Database& db, int64_t householdId, int64_t id);
// Every line, or only the ticked ones; returns how many went.
int clear(db::Database& db, int64_t householdId, bool all);

// The unticked lines as plain text: a section label, then "- 2 lb chicken thighs" lines, in
// walking order, sections apart by an empty line. "" for nothing to buy.
std::string plainText(db::Database& db, int64_t householdId);

// What a line reads as: "2 lb chicken thighs", or with a pack suggestion
// "3 lb pack chicken thighs (2 lb)".
std::string label(const Item& item);

}  // namespace kw::grocery

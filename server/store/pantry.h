#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// What the household has at home: its items, and how far they cover a recipe. Every function
// takes the household and touches that household's rows only; the caller holds the transaction
// around changes and touches the grocery stamp (the list's "in_pantry" follows the pantry).
namespace kw::pantry {

struct Pantry {
    std::vector<std::string> names;
    bool empty() const { return names.empty(); }
};

Pantry load(db::Database& db, int64_t householdId);

// Share of a recipe's ingredient lines that the pantry covers, 0 to 1. Water and the like
// are left out of the count; a recipe with nothing left to count has coverage 0.
double coverage(const Pantry& pantry, const std::vector<std::string>& ingredientItems);
// Whether the pantry has one line's item; none for an item that is not counted (empty, water).
std::optional<bool> covers(const Pantry& pantry, const std::string& ingredientItem);

struct Item {
    int64_t id = 0;
    std::string name;
    std::string category = "other";
    std::optional<double> qty;  // none: "some", shown as 1
    std::optional<std::string> unit, size, product;
    std::optional<std::string> storeProduct;  // the matched store product, as JSON text
};

// Sorted by name.
std::vector<Item> items(db::Database& db, int64_t householdId);
bool exists(db::Database& db, int64_t householdId, int64_t id);

struct NewItem {
    std::string name;
    std::optional<double> qty;
    std::optional<std::string> unit, size, product;
};

// Adds each item, or adds it to the item of the same name already there: amounts in the same
// unit add up, another unit replaces the amount; size and product given replace the old ones.
void add(db::Database& db, int64_t householdId, const std::vector<NewItem>& items);
// An amount of 0 or less means used up: the item goes.
void setQty(db::Database& db, int64_t householdId, int64_t id, double qty);
void remove(db::Database& db, int64_t householdId, int64_t id);
int clear(db::Database& db, int64_t householdId);

// "2 cans", "500 g", "3"; "" for a bare count of one or no amount.
std::string qtyLabel(const Item& item);
nlohmann::ordered_json itemJson(const Item& item);
// The pantry as the client reads it: items and the sections in the household's walking order.
nlohmann::ordered_json listJson(db::Database& db, int64_t householdId);

}  // namespace kw::pantry

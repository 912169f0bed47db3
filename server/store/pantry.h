#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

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

}  // namespace kw::pantry

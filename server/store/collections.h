#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// Cookbooks ("collections" on the wire) and which recipes they hold.
namespace kw::collections {

struct Cookbook {
    int64_t id = 0;
    std::string name;
    std::optional<std::string> description;
    int64_t count = 0;                    // recipes in it
    std::optional<std::string> coverUrl;  // the picture of the most recently added recipe that has one
};

std::optional<Cookbook> find(db::Database& db, int64_t id);
bool inHousehold(db::Database& db, int64_t householdId, int64_t id);
// By name, without case.
std::vector<int64_t> idsOf(db::Database& db, int64_t householdId);

int64_t create(db::Database& db, int64_t householdId, const std::string& name,
               const std::optional<std::string>& description);
// Changes what was given (a description may be cleared), in one transaction.
void update(db::Database& db, int64_t id, const std::optional<std::string>& name,
            const std::optional<std::optional<std::string>>& description);
// The cookbook goes; its recipes stay.
void remove(db::Database& db, int64_t id);

// The recipe ends up in exactly these cookbooks, in one transaction.
void setForRecipe(db::Database& db, int64_t recipeId, const std::set<int64_t>& wanted);

}  // namespace kw::collections

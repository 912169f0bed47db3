/*
 * Types and calls for the record of when a household's recipes were cooked, rated and noted.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

namespace kw::cooklog {

struct Entry {
    int64_t id = 0;
    int64_t recipeId = 0;
    std::string cookedAt;  // YYYY-MM-DD
    // Written as NULL when not given.
    std::optional<int64_t> rating;
    std::optional<std::string> note;
    // The name of the user who logged the entry; absent when no user row matches.
    std::optional<std::string> actorName;
    std::string createdAt;
};

// Read from recipe_stats; a recipe without a row there gets this type's defaults.
struct Summary {
    int64_t cookedCount = 0;
    std::optional<double> rating;
    std::optional<std::string> lastCooked;
};

// Newest cooking first.
std::vector<Entry> entries(db::Database& db, int64_t recipeId);
std::optional<Entry> find(db::Database& db, int64_t entryId);
Summary summary(db::Database& db, int64_t recipeId);
int64_t add(db::Database& db, int64_t recipeId, int64_t userId, const std::string& cookedAt,
            std::optional<int64_t> rating, const std::optional<std::string>& note);
// The household of the recipe an entry belongs to, if the entry exists.
std::optional<int64_t> householdOf(db::Database& db, int64_t entryId);
void remove(db::Database& db, int64_t entryId);

}  // namespace kw::cooklog

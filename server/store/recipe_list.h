#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

namespace kw::recipes {

using json = nlohmann::json;

// What the library asks for, read and checked from the request by the route.
struct ListQuery {
    int64_t householdId = 0;
    std::string search;                                  // as typed; empty: no search
    std::optional<std::string> tag;                      // without a leading '#'
    bool favoritesOnly = false;
    int64_t collection = 0;                              // 0: any
    std::vector<std::vector<std::string>> ingredientParts;  // each part's words must share a line
    int64_t maxMinutes = 0;                              // 0: any
    std::optional<double> minRating;
    std::optional<std::string> course;
    std::string sort = "updated";                        // one of sortKeys()
    int64_t page = 1, perPage = 100;
    std::optional<double> pantryMin;
};

bool isSortKey(const std::string& key);

// Lower-case words of a search text, as many as max.
std::vector<std::string> searchWords(const std::string& text, size_t max);

struct ListPage {
    json items = json::array();
    int64_t total = 0;
};

// One page of cards. Filters, order and paging run in SQL, so the cost follows the page, not the
// household's size; only a pantry ranking needs every candidate (with their lines in one query).
// Pictures the server keeps get addresses under mediaBase (see core/media.h).
ListPage list(db::Database& db, const ListQuery& q, const std::string& mediaBase);

// Recipes the pantry nearly covers: at most maxMissing of their counted lines not at home (water
// and the like are not counted), fewest missing first, then the best covered; at most limit of
// them. Each is a library card with "pantry_coverage" and "missing" (the items not at home).
json useItUp(db::Database& db, int64_t householdId, const std::optional<std::string>& course, int64_t maxMissing,
             int64_t limit, const std::string& mediaBase);

// Library cards for these recipes, in this order, in two queries.
json cards(db::Database& db, const std::vector<int64_t>& ids, const std::map<int64_t, double>* coverage,
           const std::string& mediaBase);

}  // namespace kw::recipes

#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// What things cost: the household's own prices (typed in, or taught by receipts) and the sale
// prices every household shares.
namespace kw::shopping {

struct Price {
    std::string itemKey;  // heuristics::grocery::itemKey of the name
    double price = 0;
    std::optional<std::string> product, size;
    std::string source;  // "entered" or "receipt"
    std::string updatedAt;
};

// By item.
std::vector<Price> prices(db::Database& db, int64_t householdId);
// One price per item: a newer one replaces it.
void setPrice(db::Database& db, int64_t householdId, const Price& price);

struct Sale {
    std::string term;
    double promo = 0;
    std::optional<double> regular;
    std::string starts, ends;  // "YYYY-MM-DD", inclusive
};
// Sales running on the day.
std::vector<Sale> salesOn(db::Database& db, const std::string& day);
void addSale(db::Database& db, const Sale& sale);

// The items the household is cooking and buying lately, as item keys: its grocery list, the
// meals planned from two weeks back to two weeks ahead, and its most recently saved recipes.
std::set<std::string> recentItems(db::Database& db, int64_t householdId, const std::string& from,
                                  const std::string& to);

}  // namespace kw::shopping

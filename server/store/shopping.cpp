/*
 * Stores each household's item prices and the store sales that all households share, and gathers
 * the item keys a household has used lately. Prices are one row per household and item key, and
 * each save overwrites that row. Sales have no household and are chosen by date. recentItems takes
 * names from three queries and turns them into keys with the grocery heuristics, so its results
 * use the same keys that prices are stored under.
 */
#include "store/shopping.h"

#include <unordered_map>

#include "core/clock.h"
#include "db/database.h"
#include "heuristics/grocery_lines.h"

namespace kw::shopping {

std::vector<Price> prices(db::Database& db, int64_t householdId) {
    std::vector<Price> out;
    auto st = db.prepare(
        "SELECT item_key, price, product, size, source, updated_at FROM grocery_prices WHERE household_id = ? "
        "ORDER BY item_key");
    st.bind(1, householdId);
    // Columns are read in the SELECT's order into Price's fields; a NULL product or size becomes
    // an empty optional.
    while (st.step())
        out.push_back({st.text(0), st.real(1), st.optText(2), st.optText(3), st.text(4), st.text(5)});
    return out;
}

void setPrice(db::Database& db, int64_t householdId, const Price& p) {
    // Upsert on (household_id, item_key): the newer write replaces every other column. A blank
    // source is stored as "entered", and updated_at is stamped here rather than taken from p.
    db.run("INSERT INTO grocery_prices (household_id, item_key, price, product, size, source, updated_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(household_id, item_key) DO UPDATE SET price = excluded.price, "
           "product = excluded.product, size = excluded.size, source = excluded.source, "
           "updated_at = excluded.updated_at",
           {householdId, p.itemKey, p.price, db::opt(p.product), db::opt(p.size),
            p.source.empty() ? std::string("entered") : p.source, nowStamp()});
}

std::vector<Sale> salesOn(db::Database& db, const std::string& day) {
    std::vector<Sale> out;
    // Both bounds are inclusive, so a sale matches on its first and last days. The text comparison
    // only orders dates correctly in the zero-padded YYYY-MM-DD form.
    auto st = db.prepare(
        "SELECT term, promo, regular, starts, ends FROM store_sales WHERE ends >= ? AND starts <= ? ORDER BY id");
    st.bindAll({day, day});
    while (st.step()) out.push_back({st.text(0), st.real(1), st.optReal(2), st.text(3), st.text(4)});
    return out;
}

void addSale(db::Database& db, const Sale& s) {
    db.run("INSERT INTO store_sales (term, promo, regular, starts, ends, created_at) VALUES (?, ?, ?, ?, ?, ?)",
           {s.term, s.promo, db::opt(s.regular), s.starts, s.ends, nowStamp()});
}

std::set<std::string> recentItems(db::Database& db, int64_t householdId, const std::string& from,
                                  const std::string& to) {
    std::vector<std::string> names;
    {
        auto st = db.prepare("SELECT name FROM grocery_items WHERE household_id = ?");
        st.bind(1, householdId);
        while (st.step()) names.push_back(st.text(0));
    }
    {
        // Ingredients of meals planned from from to to, inclusive. Joining recipes keeps only
        // recipes owned by the same household as the plan entry.
        auto st = db.prepare(
            "SELECT i.item FROM plan_entries e JOIN ingredients i ON i.recipe_id = e.recipe_id "
            "JOIN recipes r ON r.id = e.recipe_id AND r.household_id = e.household_id "
            "WHERE e.household_id = ? AND e.day BETWEEN ? AND ?");
        st.bindAll({householdId, from, to});
        while (st.step()) names.push_back(st.text(0));
    }
    {
        // Ingredients of the household's 30 most recently updated recipes, newest first, with a
        // higher id breaking ties.
        auto st = db.prepare(
            "SELECT i.item FROM ingredients i WHERE i.recipe_id IN (SELECT id FROM recipes WHERE household_id = ? "
            "ORDER BY updated_at DESC, id DESC LIMIT 30)");
        st.bind(1, householdId);
        while (st.step()) names.push_back(st.text(0));
    }
    std::unordered_map<std::string, std::string> keys;
    std::set<std::string> out;
    for (const auto& n : names) {
        auto it = keys.find(n);
        // itemKey runs once per distinct name, however many sources repeat it. Names whose key is
        // empty are dropped, and the set removes duplicate keys and keeps them sorted.
        if (it == keys.end()) it = keys.emplace(n, heuristics::grocery::itemKey(n)).first;
        if (!it->second.empty()) out.insert(it->second);
    }
    return out;
}

}  // namespace kw::shopping

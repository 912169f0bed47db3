/*
 * Reads and changes one household's pantry_items rows and answers how far the pantry covers
 * ingredient items. Coverage tests an item against every stored name with heuristics::namesMatch,
 * while add merges rows by a key made from heuristics::nameWords so two spellings of one thing
 * land on a single row. Amounts are optional numbers with optional units: add sums them when the
 * units agree, and setQty at zero or below deletes the row. itemJson and listJson shape rows for
 * the client alongside the household's grocery sections.
 */
#include "store/pantry.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/aisles.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/text_match.h"
#include "store/grocery.h"

namespace kw::pantry {

namespace {

// The same thing typed twice ("Eggs", "egg") is one item.
std::string sameName(const std::string& name) {
    // Joins the words from nameWords with single spaces; add merges two names only when these keys
    // are equal.
    std::string key;
    for (const auto& w : heuristics::nameWords(name)) key += (key.empty() ? "" : " ") + w;
    return key;
}

}  // namespace

Pantry load(db::Database& db, int64_t householdId) {
    Pantry p;
    auto st = db.prepare("SELECT name FROM pantry_items WHERE household_id = ?");
    st.bind(1, householdId);
    while (st.step()) p.names.push_back(st.text(0));
    return p;
}

// None for an empty or free ingredient; otherwise true when any pantry name matches, so an empty
// pantry gives false, not none.
std::optional<bool> covers(const Pantry& pantry, const std::string& item) {
    if (item.empty() || heuristics::isFreeIngredient(item)) return std::nullopt;
    return std::any_of(pantry.names.begin(), pantry.names.end(),
                       [&](const std::string& name) { return heuristics::namesMatch(item, name); });
}

// Example: water, eggs, flour, milk against a pantry of eggs and flour: water is skipped, 3 are
// counted, 2 covered, giving about 0.67.
double coverage(const Pantry& pantry, const std::vector<std::string>& items) {
    int counted = 0, covered = 0;
    for (const auto& item : items) {
        auto has = covers(pantry, item);
        if (!has) continue;
        ++counted;
        if (*has) ++covered;
    }
    return counted == 0 ? 0.0 : double(covered) / counted;
}

// The id breaks ties between names equal without case; the brace list follows the field order of
// Item.
std::vector<Item> items(db::Database& db, int64_t householdId) {
    std::vector<Item> out;
    auto st = db.prepare(
        "SELECT id, name, category, qty, unit, size, product, store_product FROM pantry_items "
        "WHERE household_id = ? ORDER BY name COLLATE NOCASE, id");
    st.bind(1, householdId);
    while (st.step())
        out.push_back({st.i64(0), st.text(1), st.text(2), st.optReal(3), st.optText(4), st.optText(5), st.optText(6),
                       st.optText(7)});
    return out;
}

// Checks the household as well, so another household's id gives false.
bool exists(db::Database& db, int64_t householdId, int64_t id) {
    return db.scalarInt("SELECT 1 FROM pantry_items WHERE id = ? AND household_id = ?", {id, householdId})
        .has_value();
}

void add(db::Database& db, int64_t householdId, const std::vector<NewItem>& adds) {
    struct Known {
        int64_t id;
        std::optional<double> qty;
        std::optional<std::string> unit;
    };
    std::map<std::string, Known> known;
    {
        // Built before any write; emplace keeps the first row for a key, so with ORDER BY id the
        // oldest of two same-key rows takes the merges.
        auto st = db.prepare("SELECT id, name, qty, unit FROM pantry_items WHERE household_id = ? ORDER BY id");
        st.bind(1, householdId);
        while (st.step()) known.emplace(sameName(st.text(1)), Known{st.i64(0), st.optReal(2), st.optText(3)});
    }
    const auto now = nowStamp();
    for (const auto& n : adds) {
        const auto key = sameName(n.name);
        auto it = known.find(key);
        if (it == known.end()) {
            // A new row's category comes from aisles::categorize on its name.
            auto id = db.insert(
                "INSERT INTO pantry_items (household_id, name, qty, unit, size, product, category, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {householdId, n.name, db::opt(n.qty), db::opt(n.unit), db::opt(n.size), db::opt(n.product),
                 heuristics::aisles::categorize(n.name), now, now});
            // Recording the new row lets a repeat later in the same call merge into it instead of
            // inserting again.
            known.emplace(key, Known{id, n.qty, n.unit});
            continue;
        }
        auto& k = it->second;
        std::optional<double> qty = n.qty;
        std::optional<std::string> unit = n.unit;
        // Units equal includes both none. Example: eggs 6 with no unit plus eggs with no amount
        // give 6 + 1 = 7; flour 500 g plus flour in g with no amount gives 500 + 0; two missing
        // amounts stay none.
        if (k.unit == n.unit) {
            // A thing counted without an amount is one of it.
            if (k.qty && n.qty)
                qty = *k.qty + *n.qty;
            else if (k.qty || n.qty)
                qty = k.qty.value_or(unit ? 0 : 1) + n.qty.value_or(unit ? 0 : 1);
        } else if (!n.qty) {
            // When units differ and an amount is given, the new amount and unit replace the old
            // ones through their initial values above.
            qty = k.qty;  // "flour" again says nothing about the 500 g at home
            unit = k.unit;
        }
        // COALESCE keeps the stored size and product when the new item gives none.
        db.run("UPDATE pantry_items SET qty = ?, unit = ?, size = COALESCE(?, size), product = COALESCE(?, product), "
               "updated_at = ? WHERE id = ?",
               {db::opt(qty), db::opt(unit), db::opt(n.size), db::opt(n.product), now, k.id});
        // Keeps the cache in step so later items in the same call add onto the merged amount.
        k.qty = qty;
        k.unit = unit;
    }
}

// Zero or below deletes through remove; the update is limited to the household's row.
void setQty(db::Database& db, int64_t householdId, int64_t id, double qty) {
    if (qty <= 0) {
        remove(db, householdId, id);
        return;
    }
    db.run("UPDATE pantry_items SET qty = ?, updated_at = ? WHERE id = ? AND household_id = ?",
           {qty, nowStamp(), id, householdId});
}

void remove(db::Database& db, int64_t householdId, int64_t id) {
    db.run("DELETE FROM pantry_items WHERE id = ? AND household_id = ?", {id, householdId});
}

// Returns the count db.run reports for the delete.
int clear(db::Database& db, int64_t householdId) {
    return db.run("DELETE FROM pantry_items WHERE household_id = ?", {householdId});
}

// Example: 1 with no unit gives ""; 3 with no unit and 500 g are spelled by qtyText; the 1e-9
// tolerance absorbs rounding.
std::string qtyLabel(const Item& item) {
    if (!item.qty) return {};
    if (!item.unit && std::fabs(*item.qty - 1) < 1e-9) return {};
    return heuristics::grocery::qtyText(item.qty, item.unit);
}

// ordered_json keeps the keys in insertion order; qty_label is always present, and store_product
// is added only when its text parses to a JSON object.
nlohmann::ordered_json itemJson(const Item& item) {
    nlohmann::ordered_json j = {{"id", item.id},
                                {"name", item.name},
                                {"category", item.category},
                                {"category_label", heuristics::aisles::label(item.category)}};
    if (item.qty) j["qty"] = number(*item.qty);
    if (item.unit) j["unit"] = *item.unit;
    if (item.size) j["size"] = *item.size;
    j["qty_label"] = qtyLabel(item);
    if (item.product) j["product"] = *item.product;
    if (item.storeProduct)
        if (auto parsed = parseJson(*item.storeProduct); parsed && parsed->is_object()) j["store_product"] = *parsed;
    return j;
}

nlohmann::ordered_json listJson(db::Database& db, int64_t householdId) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const auto& item : items(db, householdId)) arr.push_back(itemJson(item));
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["items"] = std::move(arr);
    // The sections come from the household's aisle order, as grocery builds them.
    out["categories"] = grocery::categoriesJson(grocery::aisleOrder(db, householdId));
    return out;
}

}  // namespace kw::pantry

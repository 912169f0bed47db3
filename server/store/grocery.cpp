/*
 * Keeps a household's shopping list: its lines in grocery_items, each with the sources that
 * contributed to it, plus the saved aisle order in grocery_state. add merges incoming lines into
 * open lines that share a merge key and sums their amounts; it can stop before writing anything
 * when an amount looks unlikely. The other edits change one line or clear several. Edits to lines
 * call touch for the household, except that add skips it when it writes nothing and clear skips it
 * when it removes nothing. Reads return the lines by position, either as JSON with pantry and
 * aisle labels or as plain text grouped by aisle.
 */
#include "store/grocery.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/aisles.h"
#include "store/pantry.h"

namespace kw::grocery {

namespace hg = heuristics::grocery;

namespace {

const char* const kItemSelect =
    "SELECT id, name, qty, unit, qty_text, buy, flag, category, checked, staple, position FROM grocery_items ";

// Column indexes follow the order of kItemSelect, so the two must change together.
Item readItem(const db::Statement& st) {
    Item it;
    it.id = st.i64(0);
    it.name = st.text(1);
    it.qty = st.optReal(2);
    it.unit = st.optText(3);
    it.qtyText = st.text(4);
    it.buy = st.text(5);
    it.flag = st.text(6);
    it.category = st.text(7);
    it.checked = st.i64(8) != 0;
    it.staple = st.i64(9) != 0;
    it.position = st.i64(10);
    return it;
}

// Sources of the household's lines in one query, attached to the items they belong to.
void attachSources(db::Database& db, int64_t householdId, std::vector<Item>& items) {
    if (items.empty()) return;
    std::unordered_map<int64_t, size_t> byId;
    // Indexing by id lets each source row find its item without a search; sources of items not in
    // the vector are skipped.
    for (size_t i = 0; i < items.size(); ++i) byId[items[i].id] = i;
    auto st = db.prepare(
        "SELECT s.item_id, s.title, s.raw, s.recipe_id, s.day FROM grocery_sources s "
        "JOIN grocery_items g ON g.id = s.item_id WHERE g.household_id = ? ORDER BY s.id");
    st.bind(1, householdId);
    while (st.step())
        if (auto it = byId.find(st.i64(0)); it != byId.end())
            items[it->second].sources.push_back({st.text(1), st.text(2), st.optI64(3), st.optText(4)});
}

void addSource(db::Database& db, int64_t itemId, const Source& s) {
    db.run("INSERT INTO grocery_sources (item_id, recipe_id, title, raw, day) VALUES (?, ?, ?, ?, ?)",
           {itemId, db::opt(s.recipeId), s.title, s.raw, db::opt(s.day)});
}

int64_t nextPosition(db::Database& db, int64_t householdId) {
    // One past the highest position, or 0 for an empty list: positions 0, 3 and 4 give 5.
    return db.scalarInt("SELECT COALESCE(MAX(position) + 1, 0) FROM grocery_items WHERE household_id = ?",
                        {householdId})
        .value_or(0);
}

// An absent amount counts as nothing: absent plus 2 is 2, and only absent plus absent stays
// absent. A line without a count merged into a counted one therefore keeps the count.
std::optional<double> sum(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a) return b;
    if (!b) return a;
    return *a + *b;
}

}  // namespace

std::vector<Item> items(db::Database& db, int64_t householdId) {
    std::vector<Item> out;
    {
        auto st = db.prepare(std::string(kItemSelect) + "WHERE household_id = ? ORDER BY position, id");
        st.bind(1, householdId);
        while (st.step()) out.push_back(readItem(st));
    }
    attachSources(db, householdId, out);
    return out;
}

std::optional<Item> find(db::Database& db, int64_t householdId, int64_t id) {
    std::optional<Item> found;
    {
        auto st = db.prepare(std::string(kItemSelect) + "WHERE household_id = ? AND id = ?");
        st.bindAll({householdId, id});
        if (st.step()) found = readItem(st);
        st.reset();
    }
    // Sources are read only once the item is found in this household, so an id from another
    // household returns nothing.
    if (!found) return std::nullopt;
    auto st = db.prepare("SELECT title, raw, recipe_id, day FROM grocery_sources WHERE item_id = ? ORDER BY id");
    st.bind(1, id);
    while (st.step()) found->sources.push_back({st.text(0), st.text(1), st.optI64(2), st.optText(3)});
    return found;
}

std::vector<std::string> aisleOrder(db::Database& db, int64_t householdId) {
    std::vector<std::string> saved;
    auto text = db.scalarText("SELECT aisle_order FROM grocery_state WHERE household_id = ?", {householdId});
    // A missing row, unparsable text or a non-array gives an empty saved list, and non-string
    // entries are skipped. walkingOrder then decides the final order.
    if (text)
        if (auto j = parseJson(*text); j && j->is_array())
            for (const auto& k : *j)
                if (k.is_string()) saved.push_back(k.get<std::string>());
    return heuristics::aisles::walkingOrder(saved);
}

void setAisleOrder(db::Database& db, int64_t householdId, const std::optional<std::vector<std::string>>& order) {
    db::Value value = nullptr;
    // An absent order stores NULL; the dumped JSON array is the form aisleOrder reads back.
    if (order) value = json(*order).dump();
    db.run("INSERT INTO grocery_state (household_id, stamp, aisle_order) VALUES (?, 0, ?) "
           "ON CONFLICT(household_id) DO UPDATE SET aisle_order = excluded.aisle_order",
           {householdId, value});
}

ordered_json categoriesJson(const std::vector<std::string>& order) {
    ordered_json out = ordered_json::object();
    for (const auto& key : order) out[key] = heuristics::aisles::label(key);
    return out;
}

ordered_json itemJson(const Item& it, bool inPantry) {
    ordered_json j = {{"id", it.id}, {"name", it.name}};
    // The qty and unit keys are left out when absent, while each source always carries recipe_id
    // and day, as null when unset.
    if (it.qty) j["qty"] = number(*it.qty);
    if (it.unit) j["unit"] = *it.unit;
    j["qty_text"] = it.qtyText;
    j["buy"] = it.buy;
    j["flag"] = it.flag;
    j["category"] = it.category;
    j["category_label"] = heuristics::aisles::label(it.category);
    j["checked"] = it.checked;
    j["staple"] = it.staple;
    j["in_pantry"] = inPantry;
    ordered_json sources = ordered_json::array();
    for (const auto& s : it.sources)
        sources.push_back({{"title", s.title},
                           {"raw", s.raw},
                           {"recipe_id", s.recipeId ? ordered_json(*s.recipeId) : ordered_json(nullptr)},
                           {"day", s.day ? ordered_json(*s.day) : ordered_json(nullptr)}});
    j["sources"] = std::move(sources);
    j["position"] = it.position;
    return j;
}

ordered_json listJson(db::Database& db, int64_t householdId) {
    auto list = items(db, householdId);
    auto pantry = pantry::load(db, householdId);
    ordered_json out = ordered_json::object();
    ordered_json arr = ordered_json::array();
    // An item counts as in the pantry only when covers gives a definite yes.
    for (const auto& it : list) arr.push_back(itemJson(it, pantry::covers(pantry, it.name).value_or(false)));
    out["items"] = std::move(arr);
    out["categories"] = categoriesJson(aisleOrder(db, householdId));
    return out;
}

AddOutcome add(db::Database& db, int64_t householdId, const std::vector<Incoming>& incoming, bool confirm) {
    // One candidate line, either an open line already stored or a new one built from incoming,
    // together with the sources it will gain.
    struct Target {
        int64_t id = 0;  // 0: a new line
        std::string name, unitKey, buy, category, oldFlag, mergeKey;
        std::optional<double> qty;
        std::optional<std::string> unit;
        bool touched = false;
        std::vector<const Source*> sources;
    };
    AddOutcome out;
    std::vector<Target> targets;
    std::map<std::string, size_t> byKey;
    {
        // Checked lines are not loaded, so new amounts never merge into something already bought.
        // An incoming line that matches only a checked line becomes a new line.
        auto st = db.prepare(
            "SELECT id, name, qty, unit, buy, category, flag, merge_key FROM grocery_items "
            "WHERE household_id = ? AND checked = 0 ORDER BY position, id");
        st.bind(1, householdId);
        while (st.step()) {
            Target t;
            t.id = st.i64(0);
            t.name = st.text(1);
            t.qty = st.optReal(2);
            t.unit = st.optText(3);
            t.buy = st.text(4);
            t.category = st.text(5);
            t.oldFlag = st.text(6);
            t.mergeKey = st.text(7);
            // The first line of a key takes the merges, as the list shows it first.
            byKey.emplace(t.mergeKey, targets.size());
            targets.push_back(std::move(t));
        }
    }
    for (const auto& in : incoming) {
        const auto key = hg::mergeKey(in.line.name, in.line.unit);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            Target t;
            t.name = in.line.name;
            t.qty = in.line.qty;
            t.unit = in.line.unit;
            t.buy = in.line.buy;
            t.category = hg::lineCategory(in.line.name, in.line.unit);
            t.mergeKey = key;
            t.touched = true;
            t.sources.push_back(&in.source);
            // Registering the new key lets later incoming lines with the same key merge into it.
            // Two incoming lines of 2 and 3 with one key give one new line of 5, counted as one
            // added and one merged.
            byKey.emplace(key, targets.size());
            targets.push_back(std::move(t));
            ++out.added;
            continue;
        }
        auto& t = targets[found->second];
        // Example: an open line of 1 l and an incoming 0.5 l with the same key become 1.5 l. An
        // existing buy text is kept; an empty one takes the incoming text.
        t.qty = sum(t.qty, in.line.qty);
        if (t.buy.empty()) t.buy = in.line.buy;
        t.touched = true;
        t.sources.push_back(&in.source);
        ++out.merged;
    }

    // Only an amount that grew past belief asks; a line already confirmed large does not ask again.
    for (const auto& t : targets) {
        if (!t.touched || !t.oldFlag.empty()) continue;
        if (!hg::amountFlag(t.qty, t.unit, t.category)) continue;
        Flagged f{hg::qtyText(t.qty, t.unit), t.name, {}};
        std::set<int64_t> seen;
        for (const auto* s : t.sources)
            if (s->recipeId && seen.insert(*s->recipeId).second) f.recipes.emplace_back(*s->recipeId, s->title);
        out.flagged.push_back(std::move(f));
    }
    if (!out.flagged.empty() && !confirm) {
        out.needsConfirm = true;
        out.added = out.merged = 0;
        return out;  // nothing written: the caller's transaction is left to roll back
    }

    if (out.added + out.merged == 0) return out;
    const auto now = nowStamp();
    // New lines take positions after the current highest, in incoming order: with a highest of 4,
    // two new lines get 5 and 6.
    int64_t position = nextPosition(db, householdId);
    for (const auto& t : targets) {
        if (!t.touched) continue;
        // A line that already had a flag keeps it. Otherwise the flag is worked out from the
        // summed amount and is empty when the amount passes.
        const auto flag = t.oldFlag.empty() ? hg::amountFlag(t.qty, t.unit, t.category).value_or("") : t.oldFlag;
        int64_t id = t.id;
        if (id == 0) {
            id = db.insert(
                "INSERT INTO grocery_items (household_id, name, qty, unit, qty_text, buy, flag, category, checked, "
                "staple, merge_key, position, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)",
                {householdId, t.name, db::opt(t.qty), db::opt(t.unit), hg::qtyText(t.qty, t.unit), t.buy, flag,
                 t.category, int64_t(hg::isStaple(t.name) ? 1 : 0), t.mergeKey, position++, now, now});
        } else {
            // An existing line keeps its name, unit, category and merge key; only the amount, its
            // text, buy and flag change.
            db.run("UPDATE grocery_items SET qty = ?, qty_text = ?, buy = ?, flag = ?, updated_at = ? WHERE id = ?",
                   {db::opt(t.qty), hg::qtyText(t.qty, t.unit), t.buy, flag, now, id});
        }
        for (const auto* s : t.sources) addSource(db, id, *s);
    }
    touch(db, householdId);
    return out;
}

void setChecked(db::Database& db, int64_t householdId, int64_t id, bool checked) {
    // The household_id condition means an id from another household changes nothing, but touch
    // runs either way.
    db.run("UPDATE grocery_items SET checked = ?, updated_at = ? WHERE id = ? AND household_id = ?",
           {int64_t(checked ? 1 : 0), nowStamp(), id, householdId});
    touch(db, householdId);
}

void setLine(db::Database& db, int64_t householdId, int64_t id, const hg::Line& line,
             const std::optional<std::string>& category) {
    // A given category overrides the guessed one, and the flag is checked against the category
    // actually stored.
    const auto section = category ? *category : hg::lineCategory(line.name, line.unit);
    db.run("UPDATE grocery_items SET name = ?, qty = ?, unit = ?, qty_text = ?, buy = ?, flag = ?, category = ?, "
           "staple = ?, merge_key = ?, updated_at = ? WHERE id = ? AND household_id = ?",
           {line.name, db::opt(line.qty), db::opt(line.unit), hg::qtyText(line.qty, line.unit), line.buy,
            hg::amountFlag(line.qty, line.unit, section).value_or(""), section,
            int64_t(hg::isStaple(line.name) ? 1 : 0), hg::mergeKey(line.name, line.unit), nowStamp(), id,
            householdId});
    touch(db, householdId);
}

void setCategory(db::Database& db, int64_t householdId, int64_t id, const std::string& category) {
    db.run("UPDATE grocery_items SET category = ?, updated_at = ? WHERE id = ? AND household_id = ?",
           {category, nowStamp(), id, householdId});
    touch(db, householdId);
}

void remove(db::Database& db, int64_t householdId, int64_t id) {
    db.run("DELETE FROM grocery_items WHERE id = ? AND household_id = ?", {id, householdId});
    touch(db, householdId);
}

int clear(db::Database& db, int64_t householdId, bool all) {
    // With all set, every line goes; otherwise only checked lines go. The return is the number of
    // deleted rows.
    int removed = db.run(all ? "DELETE FROM grocery_items WHERE household_id = ?"
                             : "DELETE FROM grocery_items WHERE household_id = ? AND checked = 1",
                         {householdId});
    if (removed > 0) touch(db, householdId);
    return removed;
}

std::string label(const Item& it) {
    // Examples with the name flour: no buy and a qty text of 2 kg gives "2 kg flour". A buy of "1
    // bag" gives "1 bag flour (2 kg)". With neither, the result is just "flour".
    if (it.buy.empty()) return it.qtyText.empty() ? it.name : it.qtyText + " " + it.name;
    return it.qtyText.empty() ? it.buy + " " + it.name : it.buy + " " + it.name + " (" + it.qtyText + ")";
}

std::string plainText(db::Database& db, int64_t householdId) {
    auto list = items(db, householdId);
    std::string text;
    // Sections follow the aisle order and list only unchecked lines; a line whose category is not
    // among the order's keys is not printed.
    for (const auto& key : aisleOrder(db, householdId)) {
        std::string section;
        for (const auto& it : list)
            if (!it.checked && it.category == key) section += "- " + label(it) + "\n";
        if (section.empty()) continue;
        // A blank line separates sections, and empty sections are skipped, so a list whose lines
        // are all checked gives empty text.
        if (!text.empty()) text += "\n";
        text += heuristics::aisles::label(key) + "\n" + section;
    }
    return text;
}

}  // namespace kw::grocery

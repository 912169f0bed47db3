/*
 * Reads and writes a household's meal plan: plan_entries rows per day and slot with a position, an
 * optional recipe, servings, cook, note and leftover link; plan_people head counts with a
 * 'default' fallback; and ordered plan_rules. Every entry read shares kEntrySelect, whose joins
 * pick up a recipe or cook only from the entry's own household, and lists entries by day, slot
 * order, position and id. New and moved entries take the next free position of their day.
 * candidates gathers each recipe of the household with cooking stats, grocery keys, tags,
 * cookbooks and optional pantry coverage for heuristics::planner.
 */
#include "store/plan.h"

#include <algorithm>
#include <unordered_map>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "store/pantry.h"

namespace kw::plan {

namespace {

// Breakfast sorts 0, lunch 1, dinner 2, and every other slot, snack included, 3.
const char* const kSlotOrder =
    "CASE e.slot WHEN 'breakfast' THEN 0 WHEN 'lunch' THEN 1 WHEN 'dinner' THEN 2 ELSE 3 END";

// A recipe of another household is never shown through an entry, whatever the row says.
const char* const kEntrySelect =
    "SELECT e.id, e.day, e.slot, r.id, COALESCE(r.title, e.title), r.image_url, e.servings, r.servings, "
    "r.total_min, e.note, e.position, e.leftover_of, u.id, COALESCE(NULLIF(u.name, ''), u.email), r.nutrition "
    "FROM plan_entries e "
    "LEFT JOIN recipes r ON r.id = e.recipe_id AND r.household_id = e.household_id "
    "LEFT JOIN users u ON u.id = e.cook_id AND u.household_id = e.household_id ";

// Indexes follow kEntrySelect's column order; the title is the recipe's when one joins, else the
// entry's own, and the cook name falls back to the email when the name is empty.
Entry readEntry(const db::Statement& st) {
    Entry e;
    e.id = st.i64(0);
    e.day = st.text(1);
    e.slot = st.text(2);
    e.recipeId = st.optI64(3);
    e.title = st.text(4);
    e.imageUrl = st.optText(5);
    e.servings = st.optReal(6);
    e.recipeServings = st.optReal(7);
    e.totalMin = st.optI64(8);
    e.note = st.optText(9);
    e.position = st.i64(10);
    e.leftoverOf = st.optI64(11);
    e.cookId = st.optI64(12);
    e.cookName = st.optText(13);
    e.nutrition = st.optText(14);
    return e;
}

// Example: 3 gives "?,?,?" and 0 gives "".
std::string placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

// Needs the household and day bound in that order; gives one past the day's highest position, or 0
// for an empty day, e.g. positions 0, 1 and 4 give 5.
const char* const kNextPosition =
    "(SELECT COALESCE(MAX(position) + 1, 0) FROM plan_entries WHERE household_id = ? AND day = ?)";

}  // namespace

// Built once on first call and shared afterwards.
const std::vector<std::string>& slotKeys() {
    static const std::vector<std::string> keys = {"breakfast", "lunch", "dinner", "snack"};
    return keys;
}

bool isSlotKey(const std::string& key) {
    const auto& k = slotKeys();
    return std::find(k.begin(), k.end(), key) != k.end();
}

// Both ends of the day range are inclusive.
std::vector<Entry> entries(db::Database& db, int64_t householdId, const std::string& from, const std::string& to) {
    auto st = db.prepare(std::string(kEntrySelect) + "WHERE e.household_id = ? AND e.day BETWEEN ? AND ? ORDER BY e.day, " +
                         kSlotOrder + ", e.position, e.id");
    st.bindAll({householdId, from, to});
    std::vector<Entry> out;
    while (st.step()) out.push_back(readEntry(st));
    return out;
}

// An empty list returns before building "IN ()"; ids of other households are filtered out, and a
// repeated id yields one row.
std::vector<Entry> entriesByIds(db::Database& db, int64_t householdId, const std::vector<int64_t>& ids) {
    if (ids.empty()) return {};
    std::vector<db::Value> params = {householdId};
    params.insert(params.end(), ids.begin(), ids.end());
    auto st = db.prepare(std::string(kEntrySelect) + "WHERE e.household_id = ? AND e.id IN (" +
                         placeholders(ids.size()) + ") ORDER BY e.day, " + kSlotOrder + ", e.position, e.id");
    st.bindAll(params);
    std::vector<Entry> out;
    while (st.step()) out.push_back(readEntry(st));
    return out;
}

std::optional<Entry> find(db::Database& db, int64_t householdId, int64_t entryId) {
    auto found = entriesByIds(db, householdId, {entryId});
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Absent optional fields are left out; the image URL is made absolute against mediaBase, nutrition
// is added only when it parses to an object, and a cook without a name gets "".
json entryJson(const Entry& e, const std::string& mediaBase) {
    json j = {{"id", e.id}, {"day", e.day}, {"slot", e.slot}, {"title", e.title}, {"position", e.position}};
    if (e.recipeId) j["recipe_id"] = *e.recipeId;
    if (auto url = media::absolute(e.imageUrl, mediaBase)) j["image_url"] = *url;
    if (e.servings) j["servings"] = number(*e.servings);
    if (e.recipeServings) j["recipe_servings"] = number(*e.recipeServings);
    if (e.totalMin) j["total_min"] = *e.totalMin;
    if (e.note) j["note"] = *e.note;
    if (e.leftoverOf) j["leftover_of"] = *e.leftoverOf;
    if (e.cookId) j["cook"] = {{"id", *e.cookId}, {"name", e.cookName.value_or("")}};
    if (e.nutrition) {
        auto n = parseJson(*e.nutrition);
        if (n && n->is_object()) j["nutrition"] = *n;
    }
    return j;
}

// householdId and day are bound twice: the second pair feeds the kNextPosition subquery.
int64_t add(db::Database& db, int64_t householdId, int64_t createdBy, const NewEntry& n) {
    return db.insert(std::string("INSERT INTO plan_entries (household_id, day, slot, recipe_id, title, servings, note, "
                                 "position, leftover_of, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ") +
                         kNextPosition + ", ?, ?, ?)",
                     {householdId, n.day, n.slot, db::opt(n.recipeId), n.title, db::opt(n.servings), db::opt(n.note),
                      householdId, n.day, db::opt(n.leftoverOf), createdBy, nowStamp()});
}

// The household is looked up first because kNextPosition needs it; an unknown id changes nothing,
// and even a move within the same day places the entry last.
void move(db::Database& db, int64_t entryId, const std::string& day, const std::string& slot) {
    auto household = db.scalarInt("SELECT household_id FROM plan_entries WHERE id = ?", {entryId});
    if (!household) return;
    db.run(std::string("UPDATE plan_entries SET day = ?, slot = ?, position = ") + kNextPosition + " WHERE id = ?",
           {day, slot, *household, day, entryId});
}

// This setter and the two below act on the entry id alone; a none value writes NULL.
void setServings(db::Database& db, int64_t entryId, std::optional<double> servings) {
    db.run("UPDATE plan_entries SET servings = ? WHERE id = ?", {db::opt(servings), entryId});
}

void setCook(db::Database& db, int64_t entryId, std::optional<int64_t> userId) {
    db.run("UPDATE plan_entries SET cook_id = ? WHERE id = ?", {db::opt(userId), entryId});
}

void setNote(db::Database& db, int64_t entryId, const std::optional<std::string>& note) {
    db.run("UPDATE plan_entries SET note = ? WHERE id = ?", {db::opt(note), entryId});
}

void remove(db::Database& db, int64_t entryId) { db.run("DELETE FROM plan_entries WHERE id = ?", {entryId}); }

// Deletes every entry from the first day through the last and returns how many went.
int removeRange(db::Database& db, int64_t householdId, const std::string& from, const std::string& to) {
    return db.run("DELETE FROM plan_entries WHERE household_id = ? AND day BETWEEN ? AND ?", {householdId, from, to});
}

int removeSlot(db::Database& db, int64_t householdId, const std::string& day, const std::string& slot) {
    return db.run("DELETE FROM plan_entries WHERE household_id = ? AND day = ? AND slot = ?", {householdId, day, slot});
}

// Days of the entries whose leftover_of points at this one; the set drops repeats and keeps them
// sorted.
std::set<std::string> leftoverDays(db::Database& db, int64_t entryId) {
    std::set<std::string> days;
    auto st = db.prepare("SELECT day FROM plan_entries WHERE leftover_of = ?");
    st.bind(1, entryId);
    while (st.step()) days.insert(st.text(0));
    return days;
}

// The 'default' row fills fallback; each dated row in range goes into days under its own key.
People people(db::Database& db, int64_t householdId, const std::string& from, const std::string& to) {
    People p;
    auto st = db.prepare(
        "SELECT day, people FROM plan_people WHERE household_id = ? AND (day = 'default' OR day BETWEEN ? AND ?)");
    st.bindAll({householdId, from, to});
    while (st.step()) {
        if (st.text(0) == "default")
            p.fallback = st.i64(1);
        else
            p.days[st.text(0)] = st.i64(1);
    }
    return p;
}

// ORDER BY day = 'default' puts the day's own row (false, 0) first, so it wins over the default;
// none when neither exists.
std::optional<int64_t> peopleFor(db::Database& db, int64_t householdId, const std::string& day) {
    return db.scalarInt(
        "SELECT people FROM plan_people WHERE household_id = ? AND day IN (?, 'default') "
        "ORDER BY day = 'default' LIMIT 1",
        {householdId, day});
}

// A none count deletes the day's row so the day falls back to the default; otherwise INSERT OR
// REPLACE overwrites a conflicting row.
void setPeople(db::Database& db, int64_t householdId, const std::string& day, std::optional<int64_t> people) {
    if (people)
        db.run("INSERT OR REPLACE INTO plan_people (household_id, day, people) VALUES (?, ?, ?)",
               {householdId, day, *people});
    else
        db.run("DELETE FROM plan_people WHERE household_id = ? AND day = ?", {householdId, day});
}

// Only recipe entries change, and those already at the count are skipped, so the result counts
// real changes. Example: people 4 with servings 2, none and 4 updates 2 rows.
int rescaleDay(db::Database& db, int64_t householdId, const std::string& day, int64_t people) {
    return db.run(
        "UPDATE plan_entries SET servings = ? WHERE household_id = ? AND day = ? AND recipe_id IS NOT NULL "
        "AND (servings IS NULL OR servings <> ?)",
        {double(people), householdId, day, double(people)});
}

// The cookbook join applies only to 'collection' rules, matching the id as text within the same
// household; a vanished cookbook gets a placeholder label and other rules show their value after
// "#".
std::vector<Rule> rules(db::Database& db, int64_t householdId) {
    std::vector<Rule> out;
    auto st = db.prepare(
        "SELECT p.weekday, p.slot, p.kind, p.value, c.name FROM plan_rules p "
        "LEFT JOIN collections c ON p.kind = 'collection' AND c.household_id = p.household_id "
        "AND CAST(c.id AS TEXT) = p.value WHERE p.household_id = ? ORDER BY p.position");
    st.bind(1, householdId);
    while (st.step()) {
        Rule r{st.i64(0), st.text(1), st.text(2), st.text(3), {}};
        if (r.kind == "collection")
            r.label = "📖 " + st.optText(4).value_or("(deleted cookbook)");
        else
            r.label = "#" + r.value;
        out.push_back(std::move(r));
    }
    return out;
}

// Replaces the whole list inside one transaction; positions are renumbered from 0 in the given
// order, which rules() reads back.
void setRules(db::Database& db, int64_t householdId, const std::vector<Rule>& rules) {
    db::Transaction tx(db);
    db.run("DELETE FROM plan_rules WHERE household_id = ?", {householdId});
    int64_t position = 0;
    for (const auto& r : rules)
        db.run("INSERT INTO plan_rules (household_id, weekday, slot, kind, value, position) VALUES (?, ?, ?, ?, ?, ?)",
               {householdId, r.weekday, r.slot, r.kind, r.value, position++});
    tx.commit();
}

std::vector<heuristics::planner::Candidate> candidates(db::Database& db, int64_t householdId, bool withPantry) {
    std::vector<heuristics::planner::Candidate> out;
    std::unordered_map<int64_t, size_t> index;
    {
        // One candidate per recipe of the household; index maps a recipe id to its place in out
        // for the queries below.
        auto st = db.prepare(
            "SELECT r.id, r.title, COALESCE(r.course, 'main'), r.total_min, r.servings, s.rating, "
            "COALESCE(s.cooked_count, 0), s.last_cooked, r.is_favorite, r.image_url "
            "FROM recipes r LEFT JOIN recipe_stats s ON s.recipe_id = r.id WHERE r.household_id = ? ORDER BY r.id");
        st.bind(1, householdId);
        while (st.step()) {
            heuristics::planner::Candidate c;
            c.id = st.i64(0);
            c.title = st.text(1);
            c.course = st.text(2);
            c.totalMin = st.optI64(3);
            c.servings = st.optReal(4);
            c.rating = st.optReal(5);
            c.cookedCount = st.i64(6);
            // Only the first 10 characters of last_cooked are turned into a day number.
            if (auto last = st.optText(7)) c.lastCooked = heuristics::dayNumber(last->substr(0, 10));
            c.favorite = st.i64(8) != 0;
            c.imageUrl = st.optText(9);
            index[c.id] = out.size();
            out.push_back(std::move(c));
        }
    }
    std::unordered_map<int64_t, std::vector<std::string>> lines;  // item names, for pantry coverage
    // The same few hundred items come back in line after line: each is normalised once.
    std::unordered_map<std::string, std::string> keys;
    {
        auto st = db.prepare(
            "SELECT recipe_id, item, unit FROM ingredients "
            "WHERE recipe_id IN (SELECT id FROM recipes WHERE household_id = ?)");
        st.bind(1, householdId);
        while (st.step()) {
            // Rows for a recipe not in the index are skipped.
            auto it = index.find(st.i64(0));
            if (it == index.end()) continue;
            auto item = st.text(1);
            // A can of tomatoes is another thing to buy than fresh ones, and never in season.
            auto unit = st.optText(2).value_or("");
            // Example: "tomatoes" measured in "can" is keyed as "canned tomatoes"; the pantry
            // check below still uses the plain item.
            auto name = unit == "can" || unit == "jar" ? "canned " + item : item;
            auto known = keys.find(name);
            // keys caches groceryKey per name so each distinct name is computed once.
            if (known == keys.end()) known = keys.emplace(name, heuristics::planner::groceryKey(name)).first;
            auto key = known->second;
            auto& c = out[it->second];
            // Empty keys are dropped and each key is kept once per recipe.
            if (!key.empty() && std::find(c.items.begin(), c.items.end(), key) == c.items.end())
                c.items.push_back(std::move(key));
            if (withPantry) lines[c.id].push_back(std::move(item));
        }
    }
    {
        auto st = db.prepare(
            "SELECT t.recipe_id, lower(t.tag) FROM recipe_tags t JOIN recipes r ON r.id = t.recipe_id "
            "WHERE r.household_id = ?");
        st.bind(1, householdId);
        // Tags are lowercased by the query.
        while (st.step())
            if (auto it = index.find(st.i64(0)); it != index.end()) out[it->second].tags.push_back(st.text(1));
    }
    {
        auto st = db.prepare(
            "SELECT cr.recipe_id, cr.collection_id FROM collection_recipes cr "
            "JOIN collections c ON c.id = cr.collection_id WHERE c.household_id = ?");
        st.bind(1, householdId);
        while (st.step())
            if (auto it = index.find(st.i64(0)); it != index.end()) out[it->second].collections.push_back(st.i64(1));
    }
    // Same rule as pantry::coverage, items not counted left out, with each item's covers result
    // cached across recipes; with an empty pantry pantryCoverage keeps its default.
    if (withPantry) {
        auto pantry = pantry::load(db, householdId);
        // Matching an item against every pantry name is the slow part; each item is matched once.
        std::unordered_map<std::string, std::optional<bool>> known;
        if (!pantry.empty())
            for (auto& c : out) {
                int counted = 0, covered = 0;
                for (const auto& item : lines[c.id]) {
                    auto it = known.find(item);
                    if (it == known.end()) it = known.emplace(item, pantry::covers(pantry, item)).first;
                    if (!it->second) continue;
                    ++counted;
                    covered += *it->second ? 1 : 0;
                }
                // Example: 5 counted lines with 4 covered give 0.8; no counted lines give 0.
                c.pantryCoverage = counted == 0 ? 0.0 : double(covered) / counted;
            }
    }
    return out;
}

// Rows come in no set order; the recipe id is none for an entry without a recipe.
std::vector<Planned> planned(db::Database& db, int64_t householdId, const std::string& from, const std::string& to) {
    std::vector<Planned> out;
    auto st = db.prepare("SELECT day, slot, recipe_id FROM plan_entries WHERE household_id = ? AND day BETWEEN ? AND ?");
    st.bindAll({householdId, from, to});
    while (st.step()) out.push_back({st.text(0), st.text(1), st.optI64(2)});
    return out;
}

}  // namespace kw::plan

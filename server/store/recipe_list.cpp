/*
 * Builds the recipe library's listing, the "use it up" suggestions and the cards both return.
 * whereFor turns a ListQuery into one parameterised WHERE clause: words of three or more
 * characters go through the trigram indexes, shorter ones through LIKE scans. list then orders and
 * pages in SQL, unless pantry coverage is wanted (a minimum or the "pantry" sort), in which case
 * it reads every matching id, scores it against the pantry and pages in memory. useItUp reads all
 * of the household's lines in one query and ranks recipes by missing items. Both end in cards,
 * which reads rows and tags in two queries and keeps the caller's id order.
 */
#include "store/recipe_list.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "db/like.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/text_match.h"
#include "store/pantry.h"

namespace kw::recipes {

namespace {

// Sort orders by key; the SQL comes only from this table, never from the request.
const std::map<std::string, std::string>& sortOrders() {
    // Each order ends on r.id, so rows that tie elsewhere still have a fixed order and
    // LIMIT/OFFSET pages never overlap. An "x IS NULL" term sorts rows without a value last, since
    // false sorts before true.
    static const std::map<std::string, std::string> orders = {
        {"updated", "r.updated_at DESC, r.id DESC"},
        {"created", "r.created_at DESC, r.id DESC"},
        {"title", "r.title COLLATE NOCASE ASC, r.id ASC"},
        {"time", "r.total_min IS NULL, r.total_min ASC, r.title COLLATE NOCASE, r.id"},
        {"rating", "s.rating IS NULL, s.rating DESC, COALESCE(s.cooked_count, 0) DESC, r.title COLLATE NOCASE, r.id"},
        {"cooked", "COALESCE(s.cooked_count, 0) DESC, s.last_cooked DESC, r.title COLLATE NOCASE, r.id"},
        // Made before but not lately, longest ago first; never-made recipes come after them.
        {"stale", "s.last_cooked IS NULL, s.last_cooked ASC, r.title COLLATE NOCASE, r.id"},
        // Ranked by coverage after the query; this is only the order among equals.
        {"pantry", "r.updated_at DESC, r.id DESC"},
    };
    return orders;
}

size_t characters(const std::string& s) {
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "café" is five bytes but
    // four characters.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// The word and its singular ("tomatoes" also finds "tomato").
std::vector<std::string> variants(const std::string& word) {
    std::vector<std::string> v = {word};
    auto single = heuristics::singular(word);
    // The singular is added only when it differs, so the OR query never repeats a form.
    if (single != word) v.push_back(single);
    return v;
}

// The trigram index finds substrings of three characters or more; shorter words are scanned.
bool indexable(const std::vector<std::string>& words) {
    // One short form sends the whole word down the LIKE path, because the FTS query and the LIKE
    // clause are each built for all forms together.
    return std::all_of(words.begin(), words.end(), [](const std::string& w) { return characters(w) >= 3; });
}

// An FTS5 query that matches any of the words as a substring: "tomatoes" OR "tomato".
std::string anyOf(const std::vector<std::string>& words) {
    std::string q;
    for (const auto& w : words) {
        if (!q.empty()) q += " OR ";
        q += '"';
        // FTS5 escapes a quote inside a string by doubling it, so a"b becomes "a""b" and stays
        // literal text.
        for (char c : w) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        q += '"';
    }
    return "(" + q + ")";
}

// "(col LIKE ? OR ...)" over the columns, for each variant of the word.
std::string anyLike(const std::vector<std::string>& columns, const std::vector<std::string>& words,
                    std::vector<db::Value>& params) {
    std::string sql = "(";
    for (const auto& col : columns)
        for (const auto& v : words) {
            // Anything past the opening "(" means a term is already written and needs an OR before
            // the next.
            if (sql.size() > 1) sql += " OR ";
            sql += col + " LIKE ?" + db::kLikeEscape;
            // Each placeholder's pattern is pushed as it is written, so params stay in the SQL's
            // placeholder order.
            params.push_back(db::containsPattern(v));
        }
    return sql + ")";
}

// line_search rowids are ingredient ids, so a match yields the recipes owning a matching line.
const char* const kLineRecipes =
    "SELECT i.recipe_id FROM line_search JOIN ingredients i ON i.id = line_search.rowid WHERE line_search MATCH ?";

struct Where {
    std::string sql;
    std::vector<db::Value> params;
};

Where whereFor(const ListQuery& q) {
    // The household is always the first placeholder, and every other filter narrows within it.
    Where w{" WHERE r.household_id = ?", {q.householdId}};
    if (!trim(q.search).empty()) {
        auto words = searchWords(q.search, 12);
        // Only punctuation typed: look for it as it stands, in titles.
        if (words.empty()) {
            w.sql += std::string(" AND r.title LIKE ?") + db::kLikeEscape;
            w.params.push_back(db::containsPattern(trim(q.search)));
        }
        for (const auto& word : words) {
            auto forms = variants(word);
            // Each word adds its own AND, so every word must appear, either in the title or in
            // some line.
            if (indexable(forms)) {
                w.sql += " AND (r.id IN (SELECT rowid FROM title_search WHERE title_search MATCH ?) OR r.id IN (" +
                         std::string(kLineRecipes) + "))";
                // The same FTS query is bound twice, once for title_search and once for
                // line_search.
                w.params.push_back(anyOf(forms));
                w.params.push_back(anyOf(forms));
            } else {
                w.sql += " AND (" + anyLike({"r.title"}, forms, w.params) +
                         " OR EXISTS (SELECT 1 FROM ingredients i WHERE i.recipe_id = r.id AND " +
                         anyLike({"i.item", "i.raw"}, forms, w.params) + "))";
            }
        }
    }
    if (q.tag) {
        w.sql += " AND r.id IN (SELECT t.recipe_id FROM recipe_tags t WHERE t.tag = ? COLLATE NOCASE)";
        w.params.push_back(*q.tag);
    }
    if (q.favoritesOnly) w.sql += " AND r.is_favorite = 1";
    if (q.collection > 0) {
        // The collection must also belong to the household, so another household's collection id
        // matches nothing.
        w.sql += " AND r.id IN (SELECT cr.recipe_id FROM collection_recipes cr JOIN collections c ON "
                 "c.id = cr.collection_id WHERE c.id = ? AND c.household_id = ?)";
        w.params.push_back(q.collection);
        w.params.push_back(q.householdId);
    }
    for (const auto& part : q.ingredientParts) {
        // Every word of the part in one line (item or raw text).
        bool allIndexable = std::all_of(part.begin(), part.end(), [](const auto& word) { return indexable(variants(word)); });
        if (allIndexable) {
            std::string match;
            // One MATCH runs against a single line_search row, so ANDed terms must share a line:
            // the part {"green", "tomatoes"} gives the words' forms ANDed, with "tomatoes" OR
            // "tomato" for the second.
            for (const auto& word : part) match += (match.empty() ? "" : " AND ") + anyOf(variants(word));
            w.sql += " AND r.id IN (" + std::string(kLineRecipes) + ")";
            w.params.push_back(match);
        } else {
            // One EXISTS over a single row i keeps every word in the same line, as the FTS path
            // does.
            w.sql += " AND EXISTS (SELECT 1 FROM ingredients i WHERE i.recipe_id = r.id";
            for (const auto& word : part) w.sql += " AND " + anyLike({"i.item", "i.raw"}, variants(word), w.params);
            w.sql += ")";
        }
    }
    if (q.maxMinutes > 0) {
        // With a time limit set, recipes without a time are left out.
        w.sql += " AND r.total_min IS NOT NULL AND r.total_min <= ?";
        w.params.push_back(q.maxMinutes);
    }
    if (q.minRating && *q.minRating > 0) {
        // s.rating is NULL for a recipe without stats, so the comparison fails and unrated recipes
        // are left out.
        w.sql += " AND s.rating >= ?";
        w.params.push_back(*q.minRating);
    }
    if (q.course) {
        w.sql += " AND r.course = ?";
        w.params.push_back(*q.course);
    }
    return w;
}

// The LEFT JOIN keeps recipes without a stats row; their s columns read as NULL.
const char* const kFrom = " FROM recipes r LEFT JOIN recipe_stats s ON s.recipe_id = r.id";

std::string placeholders(size_t n) {
    std::string s;
    // placeholders(3) gives "?,?,?".
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

}  // namespace

bool isSortKey(const std::string& key) { return sortOrders().count(key) > 0; }

std::vector<std::string> searchWords(const std::string& text, size_t max) {
    std::vector<std::string> words;
    std::string cur;
    auto flush = [&] {
        // Separator runs yield no empty words, and words past max are dropped.
        if (!cur.empty() && words.size() < max) words.push_back(cur);
        cur.clear();
    };
    for (unsigned char c : text) {
        // Bytes of 0x80 and above are kept, so UTF-8 letters stay whole within a word.
        if (std::isalnum(c) || c >= 0x80)
            cur += static_cast<char>(std::tolower(c));
        else
            flush();
    }
    flush();
    return words;
}

ListPage list(db::Database& db, const ListQuery& q, const std::string& mediaBase) {
    auto where = whereFor(q);
    // at() throws for a key not in the table, so q.sort must already pass isSortKey.
    const auto order = " ORDER BY " + sortOrders().at(q.sort);
    const bool withCoverage = q.pantryMin || q.sort == "pantry";
    // Page 1 starts at row 0; page 3 with 100 per page starts at row 200.
    const auto first = (q.page - 1) * q.perPage;  // the route keeps page small enough not to overflow
    ListPage out;

    if (!withCoverage) {
        // The count uses the same FROM, because filters may refer to s.rating.
        out.total = db.scalarInt("SELECT COUNT(*)" + std::string(kFrom) + where.sql, where.params).value_or(0);
        std::vector<int64_t> ids;
        auto params = where.params;
        // LIMIT and OFFSET come after the filter placeholders, in that order.
        params.push_back(q.perPage);
        params.push_back(first);
        auto st = db.prepare("SELECT r.id" + std::string(kFrom) + where.sql + order + " LIMIT ? OFFSET ?");
        st.bindAll(params);
        while (st.step()) ids.push_back(st.i64(0));
        // No coverage map is passed, so these cards carry no "pantry_coverage".
        out.items = cards(db, ids, nullptr, mediaBase);
        return out;
    }

    // Coverage ranks every candidate, so they are all read: ids in SQL order, then their lines
    // in one query (none at all when the pantry is empty).
    std::vector<int64_t> ids;
    {
        auto st = db.prepare("SELECT r.id" + std::string(kFrom) + where.sql + order);
        st.bindAll(where.params);
        while (st.step()) ids.push_back(st.i64(0));
    }
    std::map<int64_t, double> cover;
    auto pantry = pantry::load(db, q.householdId);
    if (!pantry.empty()) {
        std::map<int64_t, std::vector<std::string>> items;
        std::set<int64_t> wanted(ids.begin(), ids.end());
        // One query reads every line of the household; only lines of matched recipes are kept.
        auto st = db.prepare(
            "SELECT i.recipe_id, i.item FROM ingredients i JOIN recipes r ON r.id = i.recipe_id "
            "WHERE r.household_id = ? ORDER BY i.recipe_id, i.position");
        st.bind(1, q.householdId);
        while (st.step())
            if (auto id = st.i64(0); wanted.count(id)) items[id].push_back(st.text(1));
        for (auto id : ids) cover[id] = pantry::coverage(pantry, items[id]);
    } else {
        // With an empty pantry every coverage is 0, so any positive pantryMin removes all recipes.
        for (auto id : ids) cover[id] = 0.0;
    }
    // The tolerance lets a coverage that equals the minimum, but sits a rounding hair below it,
    // still pass.
    if (q.pantryMin) std::erase_if(ids, [&](int64_t id) { return cover[id] + 1e-9 < *q.pantryMin; });
    if (q.sort == "pantry")
        std::stable_sort(ids.begin(), ids.end(), [&](int64_t a, int64_t b) { return cover[a] > cover[b]; });
    out.total = static_cast<int64_t>(ids.size());
    // Offsets past the end clamp to an empty slice: total 150, 100 per page, page 3 gives from =
    // to = 150 and no items, while total stays 150.
    auto from = static_cast<size_t>(std::min<int64_t>(first, out.total));
    auto to = std::min(ids.size(), from + static_cast<size_t>(q.perPage));
    out.items = cards(db, std::vector<int64_t>(ids.begin() + from, ids.begin() + to), &cover, mediaBase);
    return out;
}

json useItUp(db::Database& db, int64_t householdId, const std::optional<std::string>& course, int64_t maxMissing,
             int64_t limit, const std::string& mediaBase) {
    std::vector<int64_t> ids;
    std::map<int64_t, std::vector<std::string>> lines;
    {
        // A recipe without a guessed course counts as a main, as the planner counts it.
        auto st = db.prepare(
            "SELECT r.id, i.item FROM recipes r JOIN ingredients i ON i.recipe_id = r.id "
            "WHERE r.household_id = ? AND (? IS NULL OR COALESCE(r.course, 'main') = ?) ORDER BY r.id, i.position");
        // A course of nullopt makes "? IS NULL" true and turns the filter off. The inner join
        // leaves out recipes without lines.
        st.bindAll({householdId, db::opt(course), db::opt(course)});
        while (st.step()) {
            auto id = st.i64(0);
            // Rows come ordered by r.id, so checking the last id is enough to list each recipe
            // once.
            if (ids.empty() || ids.back() != id) ids.push_back(id);
            lines[id].push_back(st.text(1));
        }
    }
    const auto pantry = pantry::load(db, householdId);
    struct Ranked {
        int64_t id;
        std::vector<std::string> missing;
        double coverage;
    };
    std::vector<Ranked> ranked;
    // An empty optional marks an item that is not counted at all; true or false tells whether the
    // pantry covers it.
    std::map<std::string, std::optional<bool>> known;  // each item is matched against the pantry once
    for (auto id : ids) {
        Ranked r{id, {}, 0};
        int counted = 0, covered = 0;
        std::set<std::string> seen;
        for (const auto& item : lines[id]) {
            auto it = known.find(item);
            if (it == known.end()) it = known.emplace(item, pantry::covers(pantry, item)).first;
            if (!it->second) continue;
            ++counted;
            if (*it->second)
                ++covered;
            else if (seen.insert(heuristics::grocery::itemKey(item)).second)
                r.missing.push_back(item);
        }
        // Dropping recipes without counted lines also keeps the division below from dividing by
        // zero.
        if (counted == 0 || static_cast<int64_t>(r.missing.size()) > maxMissing) continue;
        // For example, 3 covered out of 4 counted gives 0.75.
        r.coverage = double(covered) / counted;
        ranked.push_back(std::move(r));
    }
    // Fewest missing come first, then the highest coverage; the stable sort leaves equal recipes
    // in id order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.missing.size() != b.missing.size()) return a.missing.size() < b.missing.size();
        return a.coverage > b.coverage;
    });
    if (ranked.size() > static_cast<size_t>(limit)) ranked.resize(static_cast<size_t>(limit));

    std::vector<int64_t> order;
    std::map<int64_t, double> coverage;
    std::map<int64_t, const std::vector<std::string>*> missing;
    for (const auto& r : ranked) {
        order.push_back(r.id);
        coverage[r.id] = r.coverage;
        // These pointers point into ranked, which is not changed again before the function
        // returns.
        missing[r.id] = &r.missing;
    }
    auto items = cards(db, order, &coverage, mediaBase);
    // cards returns only ids it was given, so each card's id is found in missing.
    for (auto& card : items) card["missing"] = *missing.at(card["id"].get<int64_t>());
    return items;
}

json cards(db::Database& db, const std::vector<int64_t>& ids, const std::map<int64_t, double>* coverage,
           const std::string& mediaBase) {
    json items = json::array();
    // Returning early also keeps an empty "IN ()" out of the SQL.
    if (ids.empty()) return items;
    std::vector<db::Value> params(ids.begin(), ids.end());
    std::map<int64_t, json> byId;
    {
        auto st = db.prepare(
            "SELECT r.id, r.title, r.source_host, r.image_url, r.total_min, r.is_favorite, r.course, r.course_set, "
            "COALESCE(s.cooked_count, 0), s.rating, s.last_cooked, "
            "EXISTS (SELECT 1 FROM hub_shares h WHERE h.recipe_id = r.id), r.created_at, r.updated_at, "
            "(SELECT COUNT(*) FROM ingredients i WHERE i.recipe_id = r.id)" +
            std::string(kFrom) + " WHERE r.id IN (" + placeholders(ids.size()) + ")");
        st.bindAll(params);
        while (st.step()) {
            std::optional<double> rating = st.optReal(9);
            // The rating is rounded to two places: 4.3333 becomes 4.33.
            if (rating) rating = std::round(*rating * 100) / 100;
            json j = {
                {"id", st.i64(0)},
                {"title", st.text(1)},
                {"source_host", orNull(st.optText(2))},
                {"image_url", orNull(media::absolute(st.optText(3), mediaBase))},
                {"total_min", orNull(st.optI64(4))},
                {"ingredient_count", st.i64(14)},
                {"is_favorite", st.i64(5) != 0},
                {"tags", json::array()},
                {"course", orNull(st.optText(6))},
                {"course_set", st.i64(7) != 0},
                {"cooked_count", st.i64(8)},
                {"rating", orNull(rating)},
                {"last_cooked", orNull(st.optText(10))},
                {"hub_shared", st.i64(11) != 0},
                {"created_at", st.text(12)},
                {"updated_at", st.text(13)},
            };
            byId[st.i64(0)] = std::move(j);
        }
    }
    {
        auto st = db.prepare("SELECT recipe_id, tag FROM recipe_tags WHERE recipe_id IN (" + placeholders(ids.size()) +
                             ") ORDER BY recipe_id, tag COLLATE NOCASE");
        st.bindAll(params);
        while (st.step())
            if (auto it = byId.find(st.i64(0)); it != byId.end()) it->second["tags"].push_back(st.text(1));
    }
    // Output follows the caller's order, not the SQL row order; ids without a row are skipped.
    for (auto id : ids) {
        auto it = byId.find(id);
        if (it == byId.end()) continue;
        if (coverage)
            if (auto c = coverage->find(id); c != coverage->end())
                it->second["pantry_coverage"] = number(std::round(c->second * 1000) / 1000);
        items.push_back(std::move(it->second));
    }
    return items;
}

}  // namespace kw::recipes

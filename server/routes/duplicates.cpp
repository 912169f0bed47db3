// Look-alike recipes: finding the household's copies of one dish, and folding copies into one.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "heuristics/text_match.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/grocery_stamp.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// Titles look alike at a token-set (Dice) similarity of 4/5; ingredients at a Jaccard overlap of
// 7/10. Kept as fractions so that the comparisons are exact.
constexpr int64_t kTitleNum = 4, kTitleDen = 5;
constexpr int64_t kLinesNum = 7, kLinesDen = 10;
constexpr size_t kMaxMerge = 50;
// Keeps each IN (...) list well under SQLite's parameter limit.
constexpr size_t kChunk = 500;

// Words that praise or frame a dish but do not tell two dishes apart.
const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> out;
        for (const char* w : {"a", "an", "the", "and", "with", "of", "in", "on", "for", "my", "our", "best", "easy",
                              "easiest", "simple", "quick", "recipe", "homemade", "home", "made", "perfect",
                              "classic", "ultimate", "favorite", "favourite", "delicious", "authentic", "really",
                              "super", "ever", "world"})
            out.insert(heuristics::singular(w));
        return out;
    }();
    return words;
}

// Words on an ingredient line that say how it is cut or sized, not what it is.
const std::unordered_set<std::string>& lineFiller() {
    static const std::unordered_set<std::string> words = {"fresh", "large", "small", "medium", "chopped",
                                                          "minced", "diced", "sliced", "finely", "roughly",
                                                          "optional", "of", "and"};
    return words;
}

std::string placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

// Runs sql (with one "%s" for the id list) for the ids a chunk at a time.
void forChunks(db::Database& db, const std::vector<int64_t>& ids, const std::string& sql,
               const std::function<void(const db::Statement&)>& row) {
    for (size_t from = 0; from < ids.size(); from += kChunk) {
        auto to = std::min(ids.size(), from + kChunk);
        auto at = sql.find("%s");
        auto st = db.prepare(sql.substr(0, at) + placeholders(to - from) + sql.substr(at + 2));
        st.bindAll(std::vector<db::Value>(ids.begin() + from, ids.begin() + to));
        while (st.step()) row(st);
    }
}

struct Candidate {
    int64_t id = 0;
    std::string title, createdAt, canonicalTitle, canonicalUrl;
};

struct Group {
    int rank = 0;  // 0 same link, 1 same title, 2 similar
    std::string reason, key;
    std::vector<size_t> members;  // indexes into the oldest-first list
};

// A sorted set of interned words.
using TokenSet = std::vector<int>;

size_t overlap(const TokenSet& a, const TokenSet& b) {
    size_t n = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) ++i;
        else if (b[j] < a[i]) ++j;
        else ++n, ++i, ++j;
    }
    return n;
}

bool titlesAlike(const TokenSet& a, const TokenSet& b) {
    auto o = static_cast<int64_t>(overlap(a, b));
    return 2 * o * kTitleDen >= kTitleNum * static_cast<int64_t>(a.size() + b.size());
}

bool linesAlike(const TokenSet& a, const TokenSet& b) {
    if (a.empty() || b.empty()) return false;
    auto o = static_cast<int64_t>(overlap(a, b));
    auto all = static_cast<int64_t>(a.size() + b.size()) - o;
    return o * kLinesDen >= kLinesNum * all;
}

// The fewest shared words any partner of a title of n words needs to reach the threshold.
size_t minShared(size_t n) {
    const auto d = 2 * kTitleDen - kTitleNum;
    return static_cast<size_t>((kTitleNum * static_cast<int64_t>(n) + d - 1) / d);
}

class Interner {
public:
    int operator()(const std::string& w) {
        auto [it, added] = ids_.emplace(w, static_cast<int>(ids_.size()));
        return it->second;
    }

private:
    std::unordered_map<std::string, int> ids_;
};

std::string lineKey(const std::string& item) {
    std::string key;
    for (const auto& w : heuristics::nameWords(item))
        if (!lineFiller().count(w)) key += (key.empty() ? "" : " ") + w;
    return key;
}

// Pairs of titles that look alike, found without comparing every pair: each title's words are
// ordered rarest first, and two titles that reach the threshold must share one of the first few
// (prefix filtering), so only titles sharing one of those are compared.
std::vector<std::pair<size_t, size_t>> alikeTitles(const std::vector<size_t>& pool,
                                                   const std::vector<TokenSet>& words) {
    std::unordered_map<int, size_t> frequency;
    for (auto i : pool)
        for (int w : words[i]) ++frequency[w];
    std::unordered_map<int, std::vector<size_t>> index;  // word -> titles with it in their first words
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<size_t> lastProbe(words.size(), SIZE_MAX);
    for (auto i : pool) {
        auto rare = words[i];
        std::sort(rare.begin(), rare.end(), [&](int a, int b) {
            auto fa = frequency[a], fb = frequency[b];
            return fa != fb ? fa < fb : a < b;
        });
        const size_t prefix = rare.size() - minShared(rare.size()) + 1;
        for (size_t p = 0; p < prefix; ++p) {
            auto found = index.find(rare[p]);
            if (found == index.end()) continue;
            for (auto j : found->second) {
                if (lastProbe[j] == i) continue;
                lastProbe[j] = i;
                if (titlesAlike(words[i], words[j])) pairs.emplace_back(j, i);
            }
        }
        for (size_t p = 0; p < prefix; ++p) index[rare[p]].push_back(i);
    }
    return pairs;
}

std::vector<Group> findGroups(db::Database& db, int64_t householdId, std::vector<Candidate>& rows) {
    {
        auto st = db.prepare(
            "SELECT id, title, created_at, COALESCE(canonical_title, ''), COALESCE(canonical_url, '') "
            "FROM recipes WHERE household_id = ? ORDER BY created_at, id");
        st.bind(1, householdId);
        while (st.step()) rows.push_back({st.i64(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    }
    std::vector<Group> groups;
    std::vector<bool> grouped(rows.size(), false);

    // Exact keys first: a shared link, then a shared title among what is left.
    auto byKey = [&](int rank, const char* reason, auto keyOf, auto label) {
        std::unordered_map<std::string, size_t> slot;
        std::vector<Group> found;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string& key = keyOf(rows[i]);
            if (grouped[i] || key.empty()) continue;
            auto [it, added] = slot.emplace(key, found.size());
            if (added) found.push_back({rank, reason, label(rows[i]), {}});
            found[it->second].members.push_back(i);
        }
        for (auto& g : found) {
            if (g.members.size() < 2) continue;
            for (auto i : g.members) grouped[i] = true;
            groups.push_back(std::move(g));
        }
    };
    byKey(0, "Same source link", [](const Candidate& c) -> const std::string& { return c.canonicalUrl; },
          [](const Candidate& c) { return c.canonicalUrl; });
    byKey(1, "Same title", [](const Candidate& c) -> const std::string& { return c.canonicalTitle; },
          [](const Candidate& c) { return c.title; });

    // Then near-equal titles whose ingredients mostly agree.
    Interner intern;
    std::vector<TokenSet> words(rows.size());
    std::vector<size_t> pool;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (grouped[i]) continue;
        for (const auto& w : heuristics::nameWords(rows[i].title))
            if (!stopWords().count(w)) words[i].push_back(intern(w));
        std::sort(words[i].begin(), words[i].end());
        words[i].erase(std::unique(words[i].begin(), words[i].end()), words[i].end());
        if (!words[i].empty()) pool.push_back(i);
    }
    auto pairs = alikeTitles(pool, words);
    if (pairs.empty()) return groups;

    std::unordered_map<int64_t, size_t> indexOf;
    std::vector<int64_t> wanted;
    for (const auto& [a, b] : pairs)
        for (auto i : {a, b})
            if (indexOf.emplace(rows[i].id, i).second) wanted.push_back(rows[i].id);
    Interner internLine;
    std::vector<TokenSet> lines(rows.size());
    forChunks(db, wanted, "SELECT recipe_id, item, raw FROM ingredients WHERE recipe_id IN (%s)",
              [&](const db::Statement& st) {
                  auto item = st.text(1);
                  if (item.empty()) item = st.text(2);
                  if (heuristics::isFreeIngredient(item)) return;
                  auto key = lineKey(item);
                  if (!key.empty()) lines[indexOf.at(st.i64(0))].push_back(internLine(key));
              });
    for (auto& l : lines) {
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
    }

    // Each group gathers around its oldest recipe: a copy joins when it looks like that one, so a
    // chain of small differences never drags unlike recipes together.
    std::vector<std::vector<size_t>> alike(rows.size());
    for (const auto& [a, b] : pairs)
        if (linesAlike(lines[a], lines[b])) {
            alike[a].push_back(b);
            alike[b].push_back(a);
        }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (grouped[i] || alike[i].empty()) continue;
        Group g{2, "Similar recipes", rows[i].title, {i}};
        auto others = alike[i];
        std::sort(others.begin(), others.end());
        for (auto j : others)
            if (!grouped[j]) g.members.push_back(j);
        if (g.members.size() < 2) continue;
        for (auto j : g.members) grouped[j] = true;
        groups.push_back(std::move(g));
    }
    return groups;
}

// The group's recipes as the duplicates screen compares them, for all groups in a few queries.
std::unordered_map<int64_t, json> recipeCards(db::Database& db, const std::vector<int64_t>& ids,
                                              const std::string& mediaBase) {
    std::unordered_map<int64_t, json> cards;
    forChunks(db, ids,
              "SELECT r.id, r.title, r.source_url, r.source_host, r.image_url, r.created_at, "
              "(SELECT COUNT(*) FROM ingredients i WHERE i.recipe_id = r.id), "
              "(SELECT COUNT(*) FROM steps p WHERE p.recipe_id = r.id), "
              "COALESCE(length(trim(r.notes, ' ' || char(9, 10, 13))), 0) > 0, r.is_favorite, "
              "COALESCE(s.cooked_count, 0), s.rating "
              "FROM recipes r LEFT JOIN recipe_stats s ON s.recipe_id = r.id WHERE r.id IN (%s)",
              [&](const db::Statement& st) {
                  std::optional<double> rating = st.optReal(11);
                  if (rating) rating = std::round(*rating * 100) / 100;
                  cards[st.i64(0)] = {
                      {"id", st.i64(0)},
                      {"title", st.text(1)},
                      {"source_url", orNull(st.optText(2))},
                      {"source_host", orNull(st.optText(3))},
                      {"image_url", orNull(media::absolute(st.optText(4), mediaBase))},
                      {"created_at", st.text(5)},
                      {"ingredient_count", st.i64(6)},
                      {"step_count", st.i64(7)},
                      {"has_notes", st.i64(8) != 0},
                      {"is_favorite", st.i64(9) != 0},
                      {"cooked_count", st.i64(10)},
                      {"rating", orNull(rating)},
                      {"tags", json::array()},
                      {"collections", json::array()},
                  };
              });
    forChunks(db, ids,
              "SELECT recipe_id, tag FROM recipe_tags WHERE recipe_id IN (%s) ORDER BY recipe_id, tag COLLATE NOCASE",
              [&](const db::Statement& st) {
                  if (auto it = cards.find(st.i64(0)); it != cards.end()) it->second["tags"].push_back(st.text(1));
              });
    forChunks(db, ids,
              "SELECT cr.recipe_id, c.id, c.name FROM collection_recipes cr JOIN collections c "
              "ON c.id = cr.collection_id WHERE cr.recipe_id IN (%s) ORDER BY c.name COLLATE NOCASE, c.id",
              [&](const db::Statement& st) {
                  if (auto it = cards.find(st.i64(0)); it != cards.end())
                      it->second["collections"].push_back({{"id", st.i64(1)}, {"name", st.text(2)}});
              });
    return cards;
}

json listDuplicates(Request& req) {
    std::vector<Candidate> rows;
    auto groups = findGroups(req.db, req.me().householdId, rows);
    // Surest reason first, then the biggest, then the one with the oldest recipe.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.members.size() != b.members.size()) return a.members.size() > b.members.size();
        return a.members.front() < b.members.front();
    });
    std::vector<int64_t> ids;
    for (auto& g : groups) {
        std::sort(g.members.begin(), g.members.end());
        for (auto i : g.members) ids.push_back(rows[i].id);
    }
    auto cards = recipeCards(req.db, ids, req.mediaBase());
    json out = json::array();
    for (const auto& g : groups) {
        json recipes = json::array();
        for (auto i : g.members)
            if (auto it = cards.find(rows[i].id); it != cards.end()) recipes.push_back(std::move(it->second));
        if (recipes.size() < 2) continue;  // a copy deleted while this was read
        out.push_back({{"reason", g.reason}, {"key", g.key}, {"recipes", std::move(recipes)}});
    }
    return {{"groups", out}};
}

// Whether the kept notes already say this: as a whole, or as a block an earlier merge appended.
bool alreadyNoted(const std::string& kept, const std::string& note) {
    if (trim(kept) == note) return true;
    const std::string block = "\xE2\x80\x9D:\n" + note;  // after a "From “…”:" line
    for (auto at = kept.find(block); at != std::string::npos; at = kept.find(block, at + 1)) {
        auto end = at + block.size();
        if (end == kept.size() || kept.compare(end, 2, "\n\n") == 0) return true;
    }
    return false;
}

json mergeRecipes(Request& req) {
    const auto& body = req.body();
    const auto household = req.me().householdId;
    auto keep = readInt(body, "keep_id");
    if (!keep) badRequest("\"keep_id\" must be the id of the recipe to keep.");
    auto it = body.find("remove_ids");
    if (it == body.end() || !it->is_array()) badRequest("\"remove_ids\" must be a list of recipe ids.");
    std::vector<int64_t> removeIds;
    std::set<int64_t> seen;
    for (const auto& el : *it) {
        auto id = readInt(json{{"remove_ids", el}}, "remove_ids");
        if (!id) badRequest("\"remove_ids\" must be a list of recipe ids.");
        if (seen.insert(*id).second) removeIds.push_back(*id);
    }
    if (removeIds.empty()) badRequest("Pick at least one copy to merge.");
    if (removeIds.size() > kMaxMerge) badRequest("At most 50 copies can be merged at once.");
    if (seen.count(*keep)) badRequest("The recipe to keep cannot also be one to remove.");

    db::Transaction tx(req.db);
    // Checked inside the transaction, so a copy deleted meanwhile is a 404, not half a merge.
    recipes::requireInHousehold(req.db, household, *keep);
    for (auto id : removeIds) recipes::requireInHousehold(req.db, household, id);

    std::string keptTitle, notes;
    bool favorite = false;
    {
        auto st = req.db.prepare("SELECT title, COALESCE(notes, ''), is_favorite FROM recipes WHERE id = ?");
        st.bind(1, *keep);
        if (!st.step()) notFound("Recipe");
        keptTitle = st.text(0);
        notes = st.text(1);
        favorite = st.i64(2) != 0;
    }
    const auto keptNotes = notes;
    std::set<std::string> added;  // notes appended by this merge, so two copies' same note goes in once
    std::set<std::string> tags;  // lower-cased: "Dinner" and "dinner" are one tag
    for (const auto& t : recipes::loadTags(req.db, *keep)) tags.insert(lower(t));
    bool tagsAdded = false, groceryMoved = false;
    std::string merged;

    for (auto id : removeIds) {
        std::string title, theirNotes;
        bool theirFavorite = false;
        {
            auto st = req.db.prepare("SELECT title, COALESCE(notes, ''), is_favorite FROM recipes WHERE id = ?");
            st.bind(1, id);
            if (!st.step()) notFound("Recipe");
            title = st.text(0);
            theirNotes = trim(st.text(1));
            theirFavorite = st.i64(2) != 0;
        }
        merged += (merged.empty() ? "" : ", ") + ("\xE2\x80\x9C" + title + "\xE2\x80\x9D");
        if (!theirNotes.empty() && !alreadyNoted(keptNotes, theirNotes) && added.insert(theirNotes).second) {
            auto from = "From \xE2\x80\x9C" + title + "\xE2\x80\x9D:\n" + theirNotes;
            notes = trim(notes).empty() ? from : notes + "\n\n" + from;
        }
        favorite = favorite || theirFavorite;
        for (const auto& t : recipes::loadTags(req.db, id))
            if (tags.insert(lower(t)).second) {
                req.db.run("INSERT OR IGNORE INTO recipe_tags (recipe_id, tag) VALUES (?, ?)", {*keep, t});
                tagsAdded = true;
            }
        req.db.run(
            "INSERT OR IGNORE INTO collection_recipes (collection_id, recipe_id, added_at) "
            "SELECT collection_id, ?, added_at FROM collection_recipes WHERE recipe_id = ?",
            {*keep, id});
        // Before the delete, whose trigger would turn these meals into plain text.
        req.db.run("UPDATE plan_entries SET recipe_id = ?, title = ? WHERE recipe_id = ? AND household_id = ?",
                   {*keep, keptTitle, id, household});
        // The cook log's triggers sum both recipes' statistics again as rows move.
        req.db.run("UPDATE cook_log SET recipe_id = ? WHERE recipe_id = ?", {*keep, id});
        // A public share stays published and now leads to the recipe that holds the dish.
        req.db.run("UPDATE hub_shares SET recipe_id = ? WHERE recipe_id = ?", {*keep, id});
        groceryMoved |= req.db.run(
                            "UPDATE grocery_sources SET recipe_id = ? WHERE recipe_id = ? AND item_id IN "
                            "(SELECT id FROM grocery_items WHERE household_id = ?)",
                            {*keep, id, household}) > 0;
        req.db.run(
            "UPDATE import_items SET recipe_id = ? WHERE recipe_id = ? AND job_id IN "
            "(SELECT id FROM import_jobs WHERE household_id = ?)",
            {*keep, id, household});
        recipes::remove(req.db, id);
    }

    // Untouched notes keep their stored form (an empty note stays NULL).
    if (notes != keptNotes) req.db.run("UPDATE recipes SET notes = ? WHERE id = ?", {notes, *keep});
    req.db.run("UPDATE recipes SET is_favorite = ?, updated_at = ? WHERE id = ?",
               {int64_t(favorite ? 1 : 0), nowStamp(), *keep});
    if (tagsAdded) recipes::refreshAutoCourse(req.db, *keep);
    if (groceryMoved) grocery::touch(req.db, household);
    activity::record(req.db, household, req.me().id, "recipe_merge", *keep, keptTitle, "Merged " + merged);
    tx.commit();
    return {{"kept", *keep}, {"removed", removeIds.size()}};
}

}  // namespace

void addDuplicateRoutes(Router& router) {
    router.add("GET", "recipes/duplicates", Access::Member, listDuplicates);
    router.add("POST", "recipes/merge", Access::Member, mergeRecipes);
}

}  // namespace kw

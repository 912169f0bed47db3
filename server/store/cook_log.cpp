/*
 * Stores and reads the per-recipe cooking log. Every read shares one column list and one row
 * mapper, so kSelect and read must change together. Summary figures are read from recipe_stats,
 * not counted here.
 */
#include "store/cook_log.h"

#include "core/clock.h"
#include "db/database.h"

namespace kw::cooklog {

namespace {
// The trailing space lets a WHERE clause be appended directly. The LEFT JOIN keeps entries whose
// user row no longer matches, which then have no actor name.
constexpr const char* kSelect =
    "SELECT l.id, l.recipe_id, l.cooked_at, l.rating, l.note, u.name, l.created_at "
    "FROM cook_log l LEFT JOIN users u ON u.id = l.user_id ";

Entry read(const db::Statement& st) {
    return Entry{st.i64(0), st.i64(1), st.text(2), st.optI64(3), st.optText(4), st.optText(5), st.text(6)};
}
}  // namespace

std::vector<Entry> entries(db::Database& db, int64_t recipeId) {
    std::vector<Entry> out;
    // Entries cooked on the same day come newest-inserted first, by id.
    auto st = db.prepare(std::string(kSelect) + "WHERE l.recipe_id = ? ORDER BY l.cooked_at DESC, l.id DESC");
    st.bind(1, recipeId);
    while (st.step()) out.push_back(read(st));
    return out;
}

std::optional<Entry> find(db::Database& db, int64_t entryId) {
    auto st = db.prepare(std::string(kSelect) + "WHERE l.id = ?");
    st.bind(1, entryId);
    if (!st.step()) return std::nullopt;
    return read(st);
}

Summary summary(db::Database& db, int64_t recipeId) {
    auto st = db.prepare("SELECT cooked_count, rating, last_cooked FROM recipe_stats WHERE recipe_id = ?");
    st.bind(1, recipeId);
    // A recipe with no stats row reads as never cooked: count 0, no rating, no date.
    if (!st.step()) return {};
    return Summary{st.i64(0), st.optReal(1), st.optText(2)};
}

int64_t add(db::Database& db, int64_t recipeId, int64_t userId, const std::string& cookedAt,
            std::optional<int64_t> rating, const std::optional<std::string>& note) {
    return db.insert(
        "INSERT INTO cook_log (recipe_id, user_id, cooked_at, rating, note, created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {recipeId, userId, cookedAt, rating ? db::Value(*rating) : db::Value(nullptr),
         note ? db::Value(*note) : db::Value(nullptr), nowStamp()});
}

std::optional<int64_t> householdOf(db::Database& db, int64_t entryId) {
    return db.scalarInt("SELECT r.household_id FROM cook_log l JOIN recipes r ON r.id = l.recipe_id WHERE l.id = ?",
                        {entryId});
}

void remove(db::Database& db, int64_t entryId) { db.run("DELETE FROM cook_log WHERE id = ?", {entryId}); }

}  // namespace kw::cooklog

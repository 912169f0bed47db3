#include "store/hub.h"

#include <sodium.h>

#include "db/database.h"

namespace kw::hub {

namespace {

// Columns of a share as `read` takes them; the one parameter is the asking user.
const char* const kColumns =
    "h.id, h.title, h.course, h.handle, h.downloads, h.shared_at, h.user_id, h.image, h.rating, h.rating_count, "
    "h.cooks, EXISTS (SELECT 1 FROM hub_subscriptions s WHERE s.user_id = ? AND s.handle = h.handle), h.recipe_id, "
    "h.adapted_from, h.content";

Share read(const db::Statement& st) {
    Share s;
    s.id = st.i64(0);
    s.title = st.text(1);
    s.course = st.text(2);
    s.handle = st.text(3);
    s.downloads = st.i64(4);
    s.sharedAt = st.text(5);
    s.userId = st.i64(6);
    s.image = st.optText(7);
    s.rating = st.optReal(8);
    s.ratingCount = st.i64(9);
    s.cooks = st.i64(10);
    s.subscribed = st.i64(11) != 0;
    s.recipeId = st.optI64(12);
    s.adaptedFrom = st.optI64(13);
    s.content = st.text(14);
    return s;
}

// "%" and "_" typed into a search are letters, not wildcards.
std::string likePattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

}  // namespace

std::vector<Share> list(db::Database& db, int64_t userId, const Filter& f) {
    std::string sql = std::string("SELECT ") + kColumns +
                      " FROM hub_shares h WHERE (h.user_id = ? OR NOT EXISTS (SELECT 1 FROM hub_mutes m "
                      "WHERE m.user_id = ? AND m.handle = h.handle))";
    std::vector<db::Value> params = {userId, userId, userId};
    if (f.text && !f.text->empty()) {
        sql += " AND (h.title LIKE ? ESCAPE '\\' OR h.search_text LIKE ? ESCAPE '\\')";
        params.push_back(likePattern(*f.text));
        params.push_back(likePattern(*f.text));
    }
    if (f.course && !f.course->empty()) {
        sql += " AND h.course = ?";
        params.push_back(*f.course);
    }
    if (f.handle) {
        sql += " AND h.handle = ? COLLATE NOCASE";
        params.push_back(*f.handle);
    }
    if (f.followed) {
        sql += " AND h.user_id <> ? AND EXISTS (SELECT 1 FROM hub_subscriptions s WHERE s.user_id = ? AND s.handle = h.handle)";
        params.push_back(userId);
        params.push_back(userId);
    }
    sql += f.popular ? " ORDER BY h.downloads DESC, h.cooks DESC, h.shared_at DESC, h.id DESC"
                     : " ORDER BY h.shared_at DESC, h.id DESC";
    sql += " LIMIT ? OFFSET ?";
    params.push_back(f.limit);
    params.push_back(f.offset);
    auto st = db.prepare(sql);
    st.bindAll(params);
    std::vector<Share> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

std::vector<Share> newest(db::Database& db, int64_t userId, int64_t limit) {
    Filter f;
    f.limit = limit;
    return list(db, userId, f);
}

std::optional<Share> find(db::Database& db, int64_t userId, int64_t shareId) {
    auto st = db.prepare(std::string("SELECT ") + kColumns + " FROM hub_shares h WHERE h.id = ?");
    st.bindAll({userId, shareId});
    if (!st.step()) return std::nullopt;
    return read(st);
}

int64_t unseenFromFollowed(db::Database& db, int64_t userId) {
    auto seen = db.scalarText("SELECT feed_seen_at FROM hub_users WHERE user_id = ?", {userId});
    return db.scalarInt(
                 "SELECT COUNT(*) FROM hub_shares h JOIN hub_subscriptions s ON s.handle = h.handle AND s.user_id = ? "
                 "WHERE h.user_id <> ? AND (? IS NULL OR h.shared_at > ?)",
                 {userId, userId, db::opt(seen), db::opt(seen)})
        .value_or(0);
}

std::string handleOf(db::Database& db, int64_t userId) {
    if (auto h = db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {userId})) return *h;
    for (;;) {
        auto handle = "user" + std::to_string(10000 + randombytes_uniform(90000));
        if (db.scalarInt("SELECT 1 FROM hub_users WHERE handle = ?", {handle})) continue;
        db.run("INSERT INTO hub_users (user_id, handle) VALUES (?, ?)", {userId, handle});
        return handle;
    }
}

std::optional<int64_t> userOf(db::Database& db, const std::string& handle) {
    return db.scalarInt("SELECT user_id FROM hub_users WHERE handle = ?", {handle});
}

}  // namespace kw::hub

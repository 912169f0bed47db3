/*
 * Writes client batches and single server records into the app_logs table, reads them back
 * filtered and paged newest first, and counts them. Both write paths insert inside a transaction
 * and then trim the table through prune before committing. A batch prunes after every non-empty
 * store, but a single record prunes only on every hundredth call, so the table can briefly hold
 * more than kKeep rows. The read builds its SQL from fixed fragments and binds every filter value.
 */
#include "store/app_log.h"

#include <atomic>

#include "core/clock.h"
#include "db/database.h"
#include "db/like.h"

namespace kw::app_log {

namespace {

// Drops the oldest records beyond the bound; one indexed delete.
void prune(db::Database& db) {
    // The subquery picks the id of the row just past the newest kKeep, and that row and every
    // older one go. With ids 1 to 20005 it yields 5, leaving 20000 rows. With kKeep rows or fewer
    // it yields NULL, the comparison is never true, and nothing is deleted.
    db.run("DELETE FROM app_logs WHERE id <= (SELECT id FROM app_logs ORDER BY id DESC LIMIT 1 OFFSET ?)", {kKeep});
}

}  // namespace

void store(db::Database& db, const Sender& from, const std::vector<Entry>& entries) {
    db::Transaction tx(db);
    auto st = db.prepare(
        "INSERT INTO app_logs (ts, client_ts, level, source, tag, message, details, user_id, version, platform, "
        "device, ip, request) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& e : entries) {
        st.reset();
        // Each record gets the server's time and the sender fields the batch shares, and its
        // request column is left empty.
        st.bindAll({nowStamp(), db::opt(e.clientTs), e.level, from.source, e.tag, e.message, db::opt(e.details),
                    from.userId, from.version, from.platform, from.device, from.ip, std::string()});
        while (st.step()) {
        }
    }
    if (!entries.empty()) prune(db);
    tx.commit();
}

void record(db::Database& db, const Record& r) {
    // Single records come one per request: the bound is checked every hundredth.
    static std::atomic<uint64_t> written{0};
    db::Transaction tx(db);
    db.run("INSERT INTO app_logs (ts, level, source, tag, message, details, user_id, ip, request) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {nowStamp(), r.level, r.source, r.tag, r.message, db::opt(r.details), db::opt(r.userId), r.ip, r.request});
    // The counter lives for the whole process and counts calls for any database. The prune runs
    // inside the same transaction as the hundredth insert.
    if (++written % 100 == 0) prune(db);
    tx.commit();
}

std::vector<Row> list(db::Database& db, const Query& q) {
    // Only fixed fragments go into the text; every value is bound.
    std::string sql =
        "SELECT l.id, substr(l.ts, 1, 19), l.client_ts, l.level, l.source, l.tag, l.message, l.details, l.user_id, "
        "u.email, l.version, l.platform, l.device, l.ip, l.request FROM app_logs l LEFT JOIN users u ON u.id = l.user_id "
        "WHERE 1";
    std::vector<db::Value> params;
    if (!q.levels.empty()) {
        sql += " AND l.level IN (";
        for (size_t i = 0; i < q.levels.size(); ++i) {
            sql += i ? ", ?" : "?";
            params.emplace_back(q.levels[i]);
        }
        sql += ")";
    }
    if (q.source) {
        sql += " AND l.source = ?";
        params.emplace_back(*q.source);
    }
    if (q.text) {
        // LIKE ignores case for ASCII letters.
        sql += std::string(" AND (l.message LIKE ?") + db::kLikeEscape + " OR l.tag LIKE ?" + db::kLikeEscape +
               " OR l.details LIKE ?" + db::kLikeEscape + ")";
        auto pattern = db::containsPattern(*q.text);
        for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
    }
    // For paging, pass the smallest id of the previous page; rows run by id descending, so the
    // next page continues just below it.
    if (q.before) {
        sql += " AND l.id < ?";
        params.emplace_back(*q.before);
    }
    sql += " ORDER BY l.id DESC LIMIT ?";
    params.emplace_back(q.limit);

    std::vector<Row> rows;
    auto st = db.prepare(sql);
    st.bindAll(params);
    while (st.step()) {
        Row r;
        r.id = st.i64(0);
        r.ts = st.text(1);
        r.clientTs = st.optText(2);
        r.level = st.text(3);
        r.source = st.text(4);
        r.tag = st.text(5);
        r.message = st.text(6);
        r.details = st.optText(7);
        r.userId = st.optI64(8);
        r.userEmail = st.optText(9);
        r.version = st.text(10);
        r.platform = st.text(11);
        r.device = st.text(12);
        r.ip = st.text(13);
        r.request = st.text(14);
        rows.push_back(std::move(r));
    }
    return rows;
}

Stats stats(db::Database& db) {
    Stats s;
    // Seeding the four known levels makes each one appear, with 0 when it has no records. Rows of
    // any other level are skipped here but still count in total.
    for (const char* level : {"error", "warn", "info", "debug"}) s.lastDay[level] = 0;
    auto since = stampAt((unixSeconds() - 24 * 3600) * 1000);
    auto st = db.prepare("SELECT level, COUNT(*) FROM app_logs WHERE ts >= ? GROUP BY level");
    st.bind(1, since);
    while (st.step())
        if (auto it = s.lastDay.find(st.text(0)); it != s.lastDay.end()) it->second = st.i64(1);
    s.total = db.scalarInt("SELECT COUNT(*) FROM app_logs").value_or(0);
    return s;
}

int64_t clear(db::Database& db) { return db.run("DELETE FROM app_logs"); }

void forgetUser(db::Database& db, int64_t userId) { db.run("DELETE FROM app_logs WHERE user_id = ?", {userId}); }

}  // namespace kw::app_log

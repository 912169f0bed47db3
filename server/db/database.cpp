/*
 * Wraps SQLite with RAII. Database owns one connection opened in WAL mode with foreign keys on.
 * Statement owns a prepared statement, binds the Value variant and resets itself when stepping
 * ends or fails. Transaction holds a process-wide writer mutex from BEGIN IMMEDIATE until it
 * commits or rolls back, and Database::run takes the same mutex for a lone write. With strict
 * reads on, a write that would start while a read on the same connection is mid-step throws
 * instead.
 */
#include "db/database.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace kw::db {

namespace {
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    if (!db) throw DbError(std::string(what) + ": no database");
    throw DbError(std::string(what) + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

std::atomic<bool> strictReads{false};

// Writers in this process queue here, in turn, rather than in SQLite's busy handler, which
// polls with growing sleeps and let some saves wait seconds under load.
std::mutex& writerGate() {
    static std::mutex gate;
    return gate;
}

// A write that starts while another statement still reads would have to upgrade that read's
// snapshot, which fails with "database is locked" when another connection wrote meanwhile.
void checkNoOpenRead(sqlite3* db, sqlite3_stmt* write) {
    // Only a write that would start its own implicit transaction (autocommit on) is checked, and
    // only while strict reads are on.
    if (!strictReads || sqlite3_stmt_readonly(write) || !sqlite3_get_autocommit(db)) return;
    // sqlite3_next_stmt walks every prepared statement of this connection; a busy read-only one
    // other than this write means a read is still mid-iteration.
    for (auto* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (s != write && sqlite3_stmt_busy(s) && sqlite3_stmt_readonly(s))
            throw DbError(std::string("write while a read is open: ") + sqlite3_sql(write));
}
}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// The moved-from object keeps no handle, so only one destructor finalizes the statement.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::bind(int index, const Value& v) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(v)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (auto i = std::get_if<int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (auto d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt_, index, *d);
    } else {
        const auto& s = std::get<std::string>(v);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away once bind
        // returns.
        rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bindAll(const std::vector<Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
    return *this;
}

bool Statement::step() {
    // The check runs only on the first step of an execution; later steps continue a statement that
    // has already begun.
    if (!sqlite3_stmt_busy(stmt_)) checkNoOpenRead(db_, stmt_);
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        // Resetting on completion releases the statement's read snapshot and lets it run again
        // with the same bindings.
        sqlite3_reset(stmt_);
        return false;
    }
    // The error is read before the reset, which would otherwise report it a second time.
    try {
        fail(db_, "step");
    } catch (...) {
        sqlite3_reset(stmt_);
        throw;
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // Unlike the reset in step(), this also sets every bound parameter back to NULL.
    sqlite3_clear_bindings(stmt_);
}

bool Statement::readOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int64_t Statement::i64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::text(int col) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    // A NULL column gives an empty string; optText tells NULL apart from "".
    if (!p) return {};
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<int64_t> Statement::optI64(int col) const {
    if (isNull(col)) return std::nullopt;
    return i64(col);
}
std::optional<double> Statement::optReal(int col) const {
    if (isNull(col)) return std::nullopt;
    return real(col);
}
std::optional<std::string> Statement::optText(int col) const {
    if (isNull(col)) return std::nullopt;
    return text(col);
}

void Database::setStrictReads(bool on) { strictReads = on; }

Database::Database(const std::string& path) {
    // Each connection belongs to one thread at a time, so SQLite's own per-connection mutex is not needed.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + msg);
    }
    // A step waits up to 5 s for a lock held by another connection before it fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = WAL");
}

Database::~Database() {
    if (db_) sqlite3_close_v2(db_);
}

void Database::exec(std::string_view sql) {
    char* err = nullptr;
    std::string s(sql);
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError("exec: " + msg, sqlite3_extended_errcode(db_), sqlite3_system_errno(db_));
    }
}

Statement Database::prepare(std::string_view sql) { return Statement(db_, sql); }

int Database::run(std::string_view sql, const std::vector<Value>& params) {
    auto st = prepare(sql);
    st.bindAll(params);
    std::unique_lock<std::mutex> turn;
    // The gate is taken only for a write in autocommit mode. Inside a Transaction this thread
    // already holds it, and locking the non-recursive std::mutex again would deadlock.
    if (sqlite3_get_autocommit(db_) && !st.readOnly()) turn = std::unique_lock(writerGate());
    while (st.step()) {
    }
    return sqlite3_changes(db_);
}

int64_t Database::insert(std::string_view sql, const std::vector<Value>& params) {
    run(sql, params);
    return lastInsertId();
}

std::optional<int64_t> Database::scalarInt(std::string_view sql, const std::vector<Value>& params) {
    auto st = prepare(sql);
    st.bindAll(params);
    // Both no row and a NULL first column give nullopt.
    if (!st.step()) return std::nullopt;
    return st.optI64(0);
}

std::optional<std::string> Database::scalarText(std::string_view sql, const std::vector<Value>& params) {
    auto st = prepare(sql);
    st.bindAll(params);
    if (!st.step()) return std::nullopt;
    return st.optText(0);
}

int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

// The gate is locked in the member initializers, before BEGIN IMMEDIATE claims SQLite's write
// lock, and it is held until the Transaction is destroyed.
Transaction::Transaction(Database& db) : db_(db), turn_(writerGate()) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) {
        try {
            // A failed rollback is swallowed, because this destructor may run during unwinding,
            // where throwing would terminate the program.
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // done_ is set only after COMMIT succeeds; if COMMIT throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace kw::db

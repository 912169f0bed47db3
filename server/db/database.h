#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kw::db {

struct DbError : std::runtime_error {
    explicit DbError(const std::string& what, int code = 0, int systemErrno = 0)
        : std::runtime_error(what), code(code), systemErrno(systemErrno) {}
    int code;         // SQLite's extended result code, 0 when not from SQLite
    int systemErrno;  // the operating system's errno behind an I/O fault, 0 when none
};

// A value bound to a statement parameter. Outside input only ever reaches SQL this way.
using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

inline Value opt(const std::optional<std::string>& v) { return v ? Value(*v) : Value(nullptr); }
inline Value opt(const std::optional<int64_t>& v) { return v ? Value(*v) : Value(nullptr); }
inline Value opt(const std::optional<double>& v) { return v ? Value(*v) : Value(nullptr); }

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    Statement& bind(int index, const Value& v);   // 1-based
    Statement& bindAll(const std::vector<Value>& values);

    // True while a row is available. A finished statement is reset at once, so that it stops
    // holding the read snapshot that would keep a later write on this connection from starting.
    bool step();
    void reset();

    bool readOnly() const;
    bool isNull(int col) const;
    int64_t i64(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    std::optional<int64_t> optI64(int col) const;
    std::optional<double> optReal(int col) const;
    std::optional<std::string> optText(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    explicit Database(const std::string& path);

    // Refuse a write while a read statement on this connection is still open: with several
    // connections that write can fail at random under load, so development builds and the tests
    // make it fail every time.
    static void setStrictReads(bool on);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // For fixed SQL without parameters (schema, pragmas, transactions).
    void exec(std::string_view sql);

    Statement prepare(std::string_view sql);

    // Runs a statement with parameters and returns the number of changed rows.
    int run(std::string_view sql, const std::vector<Value>& params = {});
    int64_t insert(std::string_view sql, const std::vector<Value>& params = {});

    std::optional<int64_t> scalarInt(std::string_view sql, const std::vector<Value>& params = {});
    std::optional<std::string> scalarText(std::string_view sql, const std::vector<Value>& params = {});

    int64_t lastInsertId() const;

private:
    sqlite3* db_ = nullptr;
};

// Commits on commit(), rolls back when left early (an exception or an error answer).
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& db_;
    std::unique_lock<std::mutex> turn_;  // this process's writers take turns
    bool done_ = false;
};

}  // namespace kw::db

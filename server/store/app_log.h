#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// The log administrators read: the program's own diagnostic records ("app") beside the server's
// records of refused and failed requests and notable events ("server") and of the browser
// pages' forms ("web"). It keeps the newest records only.
namespace kw::app_log {

// Records beyond this many are dropped, oldest first.
constexpr int64_t kKeep = 20000;

// What one batch's records share.
struct Sender {
    std::string source, version, platform, device, ip;
    int64_t userId = 0;
};

struct Entry {
    std::optional<std::string> clientTs;
    std::string level, tag, message;
    std::optional<std::string> details;  // a JSON object's text
};

// Stores the batch in one transaction, each record stamped as it is written.
void store(db::Database& db, const Sender& from, const std::vector<Entry>& entries);

// One record of the server's own. Never holds a password, token, code or request body.
struct Record {
    std::string source = "server";  // "server" or "web"
    std::string level, tag, message;
    std::optional<std::string> details;  // a JSON object's text
    std::optional<int64_t> userId;
    std::string ip, request;  // request: "METHOD route" (the API) or "METHOD /path" (a page)
};
void record(db::Database& db, const Record& r);

struct Query {
    std::vector<std::string> levels;      // any of these; empty for all
    std::optional<std::string> source;
    std::optional<std::string> text;      // in the message, tag or details, without case
    std::optional<int64_t> before;        // ids below this one
    int64_t limit = 150;
};

struct Row {
    int64_t id = 0;
    std::string ts, level, source, tag, message, version, platform, device, ip, request;
    std::optional<std::string> clientTs, details, userEmail;
    std::optional<int64_t> userId;
};
// Newest first.
std::vector<Row> list(db::Database& db, const Query& q);

struct Stats {
    std::map<std::string, int64_t> lastDay;  // by level, since this time yesterday
    int64_t total = 0;
};
Stats stats(db::Database& db);

// Deletes every record; returns how many there were.
int64_t clear(db::Database& db);

// Deletes the records of one user (their account is going). The caller holds the transaction.
void forgetUser(db::Database& db, int64_t userId);

}  // namespace kw::app_log

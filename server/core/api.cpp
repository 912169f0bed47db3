/*
 * Routes each API call, carried as the "r" query parameter, to a handler registered on the Router,
 * and turns every outcome into a status and JSON text. dispatch splits the route into segments and
 * finds the first registered route with the same shape and method, capturing numeric ids on the
 * way. For non-public routes it resolves the bearer token to a user, then runs the handler. An
 * ApiError keeps its own status and gets an "error" field; other exceptions get a storage status
 * from storageFault or a 500. Every call ends in recordOutcome, which is rate-limited by one
 * shared RecordGate, and in a timed line in the request log.
 */
#include "core/api.h"

#include <httplib.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>

#include "core/clock.h"
#include "core/crypto.h"
#include "core/media.h"
#include "core/request_log.h"
#include "db/database.h"
#include "store/accounts.h"
#include "store/app_log.h"

namespace kw {

// "name" goes out as JSON null when unset, so the key is present in every answer built here.
json userJson(const User& u) {
    return {{"id", u.id}, {"email", u.email}, {"name", u.name ? json(*u.name) : json(nullptr)},
            {"is_admin", u.isAdmin}};
}

namespace {

// Empty segments are kept: "" gives one empty segment and "a//b" gives "a", "", "b", so a doubled
// or trailing slash changes the count and the route no longer matches the plain shape.
std::vector<std::string> splitRoute(const std::string& route) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : route) {
        if (c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// At most 18 digits keeps every accepted value below the int64 limit. from_chars must consume the
// whole text, so "12a" and "+5" fail, zero is refused, and leading zeros pass: "007" gives 7.
std::optional<int64_t> parseId(const std::string& s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v <= 0) return std::nullopt;
    return v;
}

// Keeps log lines single and short whatever the caller put in the route.
std::string printable(const std::string& s) {
    std::string out;
    // Truncates to 120 bytes first, then replaces control bytes and DEL with '?', so a route
    // containing a newline cannot start a second log line.
    for (char c : s.substr(0, 120)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

// Only the token's digest is looked up. An empty, unknown or idle-expired token gives nullopt,
// which dispatch turns into a 401; an ended session throws its own 401 with the stored reason.
std::optional<User> userForToken(db::Database& db, const std::string& token, int idleDays) {
    if (token.empty()) return std::nullopt;
    auto session = accounts::findSession(db, crypto::tokenDigest(token), idleDays);
    if (!session) return std::nullopt;
    // Every call on an ended session says why, whichever of the program's calls comes first.
    if (session->endedReason) throw ApiError(401, *session->endedReason);
    const auto& last = session->lastUsedAt;
    // Both writes below are bookkeeping: a busy or read-only database must not fail the request.
    if (session->idleLimit && last && *last < *session->idleLimit) {
        try {
            accounts::deleteToken(db, session->user.tokenId);
        } catch (const db::DbError&) {
        }
        return std::nullopt;
    }
    // A read must not cost a write (and its fsync) each time: the stamp moves at most once a minute.
    auto now = nowStamp();
    // The first 16 characters of a stamp run to the minute, so two uses within the same minute
    // compare equal and write nothing.
    if (!last || last->substr(0, 16) != now.substr(0, 16)) {
        try {
            accounts::stampToken(db, session->user.tokenId, now);
        } catch (const db::DbError& e) {
            requestlog::line(std::string("token use not stamped: ") + e.what());
        }
    }
    return session->user;
}

// The scheme and its one following space are compared case-insensitively, and spaces around the
// token are trimmed: "bearer   abc " gives "abc". A header without the scheme, or with only spaces
// after it, gives "", which userForToken refuses.
std::string bearerToken(const httplib::Request& http) {
    auto h = http.get_header_value("Authorization");
    if (h.size() < 7) return {};
    std::string scheme = h.substr(0, 7);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "bearer ") return {};
    auto token = h.substr(7);
    auto b = token.find_first_not_of(' ');
    auto e = token.find_last_not_of(' ');
    if (b == std::string::npos) return {};
    return token.substr(b, e - b + 1);
}

}  // namespace

namespace {

// The deepest nesting of arrays and objects in a JSON text, in one pass (strings skipped). A parse
// callback that checks the depth costs time for every value and made big bodies quadratic.
int nestingDepth(const std::string& text) {
    // Brackets inside strings, including after an escaped quote, do not count: for [{"a":"[["}]
    // the depth is 2.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

}  // namespace

std::optional<json> parseJson(const std::string& text) {
    constexpr int kMaxDepth = 64;
    // The depth is checked before parsing, so a deeply nested body is refused without being built.
    // Parsing runs with exceptions off, and a discarded value marks the failure.
    if (nestingDepth(text) > kMaxDepth) return std::nullopt;
    auto j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// The parsed body is cached in body_, so later calls return the same object. A failed parse leaves
// body_ empty, so the next call parses again and throws again. Only space, tab, CR and LF count as
// blank.
const json& Request::body() {
    if (!body_) {
        bool blank = http.body.find_first_not_of(" \t\r\n") == std::string::npos;
        if (blank) {
            body_ = json::object();
        } else {
            auto parsed = parseJson(http.body);
            if (!parsed) throw ApiError(400, "The request body is not valid JSON.");
            if (!parsed->is_object()) throw ApiError(400, "The request body must be a JSON object.");
            body_ = std::move(*parsed);
        }
    }
    return *body_;
}

std::optional<std::string> Request::query(const std::string& name) const {
    if (!http.has_param(name.c_str())) return std::nullopt;
    return http.get_param_value(name.c_str());
}

std::string Request::ip() const { return http.remote_addr; }

std::string Request::mediaBase() const { return media::base(http.get_header_value("Host"), config.ownAddress); }

namespace {
// Anything that is not an object answers "{}". Invalid UTF-8 inside strings is replaced rather
// than making dump throw.
template <typename J>
std::string answerText(const J& j) {
    if (!j.is_object()) return "{}";
    return j.dump(-1, ' ', false, J::error_handler_t::replace);
}
}  // namespace

// Both kinds of handler are wrapped into a text handler so routes_ holds one type. Routes are
// tried in the order they were added.
void Router::add(std::string method, std::string pattern, Access access, Handler handler) {
    routes_.push_back({std::move(method), splitRoute(pattern), access,
                       [h = std::move(handler)](Request& req) { return answerText(h(req)); }});
}

void Router::addOrdered(std::string method, std::string pattern, Access access, OrderedHandler handler) {
    routes_.push_back({std::move(method), splitRoute(pattern), access,
                       [h = std::move(handler)](Request& req) { return answerText(h(req)); }});
}

// Extended SQLite codes carry the primary code in their low byte, so SQLITE_IOERR_WRITE reduces to
// SQLITE_IOERR. A code of 0, or an exception that is not a DbError, gives nullopt.
std::optional<std::pair<int, std::string>> storageFault(const std::exception& e) {
    auto* d = dynamic_cast<const db::DbError*>(&e);
    if (!d || d->code == 0) return std::nullopt;
    const int primary = d->code & 0xff;
    const bool noSpace = d->systemErrno == ENOSPC || d->systemErrno == EDQUOT || d->systemErrno == EFBIG;
    // This is checked before the generic I/O case, so an I/O error whose errno shows no space
    // (ENOSPC, EDQUOT, EFBIG) answers 507 rather than 500.
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && noSpace))
        return std::pair{507, std::string("The server could not save: its disk is full.")};
    if (primary == SQLITE_READONLY)
        return std::pair{503, std::string("The server could not save: its database is read-only.")};
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return std::pair{503, std::string("The server is busy — try again in a moment.")};
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return std::pair{500, std::string("The server's database is damaged.")};
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return std::pair{500, std::string("The server could not read or write its database.")};
    return std::nullopt;
}

namespace {

// A flood of refused requests must not become a flood of writes: past this many records in a
// second the rest are counted, and the count goes with the next record written.
class RecordGate {
public:
    // Counts per whole Unix second under the mutex. Example: 130 records in one second admit 100
    // and skip 30. The first record admitted in a later second gets skippedBefore 30, and the
    // count goes back to 0.
    bool admit(int64_t& skippedBefore) {
        std::lock_guard lock(mutex_);
        const auto now = unixSeconds();
        if (now != second_) {
            second_ = now;
            used_ = 0;
        }
        if (used_ >= kPerSecond) {
            ++skipped_;
            return false;
        }
        ++used_;
        skippedBefore = skipped_;
        skipped_ = 0;
        return true;
    }

private:
    static constexpr int kPerSecond = 100;
    std::mutex mutex_;
    int64_t second_ = 0, skipped_ = 0;
    int used_ = 0;
};

// Refused and failed requests, and the events handlers noted, for the administrators' log. The
// record holds the route, the status and the error text: never the body or the query.
void recordOutcome(const Request& req, const std::string& route, int status, const std::string& errorText,
                   const std::string& cause) {
    // Without a note, successes are not recorded; a 401 is logged as info, other 4xx as warn and
    // 5xx as error.
    std::optional<LogNote> note = req.logNote;
    if (!note) {
        if (status < 400) return;
        note = LogNote{status >= 500 ? "error" : status == 401 ? "info" : "warn", "api", errorText, std::nullopt};
    }
    // One gate is shared by every request in the process.
    static RecordGate gate;
    int64_t skipped = 0;
    if (!gate.admit(skipped)) return;
    json details = {{"status", status}};
    if (!cause.empty()) details["cause"] = cause;
    if (skipped > 0) details["skipped_before"] = skipped;
    app_log::Record r;
    r.level = note->level;
    r.tag = note->tag;
    r.message = note->message.substr(0, 2000);
    r.details = details.dump(-1, ' ', false, json::error_handler_t::replace);
    // A note's own userId wins even when it is 0. Values of 0 or below are then cleared, so a note
    // can name nobody instead of the signed-in user.
    r.userId = note->userId ? note->userId : req.user ? std::optional<int64_t>(req.user->id) : std::nullopt;
    if (r.userId && *r.userId <= 0) r.userId.reset();
    r.ip = req.ip();
    r.request = req.http.method + ' ' + printable(route);
    // Bookkeeping again: a full or read-only database must not change the answer.
    try {
        app_log::record(req.db, r);
    } catch (const std::exception& e) {
        requestlog::line(std::string("log record not written: ") + e.what());
    }
}

}  // namespace

Router::Answer Router::dispatch(const httplib::Request& http, db::Database& db, const ServerConfig& config) {
    auto started = std::chrono::steady_clock::now();
    // Without the parameter the route is "", which matches only a route registered as "".
    std::string route = http.has_param("r") ? http.get_param_value("r") : std::string();
    // HEAD is GET without the body, which httplib leaves out of the answer.
    const std::string method = http.method == "HEAD" ? std::string("GET") : http.method;
    Answer answer{200, "{}"};
    Request req(http, db, config);
    std::string errorText, cause;
    try {
        auto parts = splitRoute(route);
        const Route* found = nullptr;
        bool otherMethod = false;
        std::vector<int64_t> ids;
        for (const auto& r : routes_) {
            // Pattern "items/:id" against "items/12" captures 12, and against "items/x" it fails.
            // A route that matches in shape but not in method sets otherMethod, so the answer is
            // 405 rather than 404.
            if (r.segments.size() != parts.size()) continue;
            std::vector<int64_t> captured;
            bool match = true;
            for (size_t i = 0; i < parts.size() && match; ++i) {
                if (r.segments[i] == ":id") {
                    auto id = parseId(parts[i]);
                    if (id)
                        captured.push_back(*id);
                    else
                        match = false;
                } else {
                    match = r.segments[i] == parts[i];
                }
            }
            if (!match) continue;
            if (r.method != method) {
                otherMethod = true;
                continue;
            }
            found = &r;
            ids = std::move(captured);
            break;
        }
        if (!found) {
            if (otherMethod) throw ApiError(405, "That action is not supported here.");
            throw ApiError(404, "Unknown route.");
        }
        req.ids = std::move(ids);
        // Public routes never read the token, so req.user stays empty for them.
        if (found->access != Access::Public) {
            req.user = userForToken(db, bearerToken(http), config.tokenIdleDays);
            if (!req.user) throw ApiError(401, "Not logged in.");
            if (found->access == Access::Admin && !req.user->isAdmin)
                throw ApiError(403, "Only an administrator can do that.");
        }
        answer.body = found->handler(req);
    } catch (const ApiError& e) {
        answer.status = e.status;
        // Flags form the body and "error" is written last, so a flag named "error" is replaced by
        // the message.
        json body = e.flags.is_object() ? e.flags : json::object();
        body["error"] = e.what();
        errorText = e.what();
        answer.body = answerText(body);
    } catch (const std::exception& e) {
        requestlog::line("error in " + printable(route) + ": " + e.what());
        auto fault = storageFault(e);
        answer.status = fault ? fault->first : 500;
        errorText = fault ? fault->second : std::string("Something went wrong on the server.");
        // What broke helps the administrator; on the sign-in routes it stays in the request log.
        if (route.rfind("auth/", 0) != 0) cause = printable(std::string(e.what()).substr(0, 300));
        answer.body = answerText(json{{"error", errorText}});
    }
    // Runs for every outcome once the answer is settled; recordOutcome swallows its own write
    // failures.
    recordOutcome(req, route, answer.status, errorText, cause);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // Logs the method as received, so HEAD stays HEAD here.
    requestlog::line(http.method + ' ' + printable(route) + " -> " + std::to_string(answer.status) + " (" +
                     std::to_string(ms.count()) + " ms)");
    return answer;
}

}  // namespace kw

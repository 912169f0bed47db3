#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace kw {

using json = nlohmann::json;
// For answers whose object keys must go out in the order they were made (sections in walking order).
using ordered_json = nlohmann::ordered_json;

namespace db {
class Database;
}

// An answer with an HTTP status outside 2xx: {"error": message, ...flags}.
struct ApiError : std::runtime_error {
    ApiError(int status, std::string message, json flags = json::object())
        : std::runtime_error(message), status(status), flags(std::move(flags)) {}
    int status;
    json flags;
};

[[noreturn]] inline void notFound(const std::string& what) { throw ApiError(404, what + " not found."); }
[[noreturn]] inline void badRequest(const std::string& why) { throw ApiError(400, why); }

struct User {
    int64_t id = 0;
    int64_t householdId = 0;
    std::string email;
    std::optional<std::string> name;
    bool isAdmin = false;
    int64_t tokenId = 0;
};

json userJson(const User& u);

struct ServerConfig {
    std::optional<json> update;  // what "app/version" offers, from --update-json
    int tokenIdleDays = 90;      // a sign-in unused this long ends; 0 keeps it for ever
    std::string secretKey;       // seals the TOTP secrets; kept in a file outside the database
    std::string ownAddress;      // "127.0.0.1:<port>" once listening; pictures fall back to it
};

// An event for the administrators' log, written as the request ends with its status. Holds no
// password, token, code or request body.
struct LogNote {
    std::string level;  // "debug", "info", "warn" or "error"
    std::string tag;    // "auth", "admin", ...
    std::string message;
    std::optional<int64_t> userId;  // when not the signed-in user; 0 for nobody
};

class Request {
public:
    Request(const httplib::Request& http, db::Database& db, const ServerConfig& config)
        : http(http), db(db), config(config) {}

    const httplib::Request& http;
    db::Database& db;
    const ServerConfig& config;
    std::vector<int64_t> ids;  // the numeric parts of the route, in order
    std::optional<User> user;

    // The JSON body as an object; an empty body reads as {}. Anything else is a 400.
    const json& body();
    std::optional<std::string> query(const std::string& name) const;
    std::string ip() const;
    // "http://host:port" for picture addresses in this request's answers (see core/media.h).
    std::string mediaBase() const;
    const User& me() const { return *user; }
    // Replaces the record a refused request would get by default (or adds one to a success).
    void note(std::string level, std::string tag, std::string message, std::optional<int64_t> userId = {}) {
        logNote = LogNote{std::move(level), std::move(tag), std::move(message), userId};
    }
    std::optional<LogNote> logNote;

private:
    std::optional<json> body_;
};

enum class Access { Public, Member, Admin };

using Handler = std::function<json(Request&)>;
using OrderedHandler = std::function<ordered_json(Request&)>;

class Router {
public:
    void add(std::string method, std::string pattern, Access access, Handler handler);
    // For handlers whose answer keeps its keys in insertion order.
    void addOrdered(std::string method, std::string pattern, Access access, OrderedHandler handler);

    struct Answer {
        int status;
        std::string body;  // the JSON text sent
    };
    // Runs on the calling thread's own connection; requests do not wait for one another except
    // where SQLite makes writers queue.
    Answer dispatch(const httplib::Request& http, db::Database& db, const ServerConfig& config);

private:
    // Every handler ends in JSON text, so both kinds of answer share one table.
    using TextHandler = std::function<std::string(Request&)>;
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Access access;
        TextHandler handler;
    };
    std::vector<Route> routes_;
};

// The answer for a storage fault (a full disk, a read-only or damaged database, a writer that
// held the database too long), or nullopt when the error is not one of those.
std::optional<std::pair<int, std::string>> storageFault(const std::exception& e);

// Parses text as JSON, refusing documents nested deeper than a sane limit.
std::optional<json> parseJson(const std::string& text);

}  // namespace kw

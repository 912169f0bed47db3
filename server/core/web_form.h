#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kw::db {
class Database;
}

// What the pages opened in the browser share: forms that must come back with the token they
// were given (against forged posts), size-limited bodies, and a log line per request.
namespace kw::webform {

// A fresh token's cookie for pages under `path`, or one that clears it.
std::string tokenCookie(std::string_view name, std::string_view path, const std::string& token, bool clear = false);

// True when the form's token is the one its cookie holds.
bool tokenMatches(const httplib::Request& req, std::string_view cookieName, const httplib::Params& form);

// Reads an urlencoded form of at most maxBytes; false when it was larger.
bool readForm(const httplib::ContentReader& reader, size_t maxBytes, httplib::Params& out);

// A field's value ("" when absent).
std::string field(const httplib::Params& params, const char* name);

// Has a control character (a line break counts unless allowed).
bool hasControl(std::string_view text, bool allowLineBreaks = false);

// An address shaped like name@example.com.
bool plausibleEmail(const std::string& email);

// Runs the page; an exception answers with errorPage (status 500). Logs the method, the path
// alone (never the query or a field) and the status.
void logged(const httplib::Request& req, httplib::Response& res, const std::string& errorPage,
            const std::function<void()>& handle);

// A form's outcome for the administrators' log (source "web"): the path alone, the status and
// what the page told the visitor; never a field's value.
void record(db::Database& db, const httplib::Request& req, int status, const std::string& tag,
            const std::string& message, std::optional<int64_t> userId = std::nullopt);

}  // namespace kw::webform

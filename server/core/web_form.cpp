/*
 * Helpers shared by the browser form handlers. The anti-forgery token travels both in a cookie and
 * in the form's csrf field, and tokenMatches() compares the two. readForm() buffers a body up to a
 * cap before parsing it. logged() wraps a handler with timing and a catch-all 500. record() writes
 * an outcome to the application log, and a failure there does not change the response.
 */
#include "core/web_form.h"

#include <sodium.h>

#include <chrono>

#include "core/html.h"
#include "core/request_log.h"
#include "store/app_log.h"

namespace kw::webform {

std::string tokenCookie(std::string_view name, std::string_view path, const std::string& token, bool clear) {
    return std::string(name) + "=" + (clear ? "" : token) + "; Path=" + std::string(path) +
           "; HttpOnly; SameSite=Strict; " + (clear ? "Max-Age=0" : "Max-Age=3600");
}

bool tokenMatches(const httplib::Request& req, std::string_view cookieName, const httplib::Params& form) {
    const auto a = html::cookie(req.get_header_value("Cookie"), cookieName);
    const auto b = field(form, "csrf");
    // The token must be exactly 64 characters, so an absent cookie never matches an absent field;
    // sodium_memcmp takes the same time wherever the bytes differ.
    return a.size() == 64 && b.size() == a.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool readForm(const httplib::ContentReader& reader, size_t maxBytes, httplib::Params& out) {
    std::string body;
    bool complete = reader([&](const char* data, size_t length) {
        // Returning false aborts the read, so a body over maxBytes makes readForm fail rather than
        // being cut short.
        if (body.size() + length > maxBytes) return false;
        body.append(data, length);
        return true;
    });
    if (!complete) return false;
    httplib::detail::parse_query_text(body, out);
    return true;
}

std::string field(const httplib::Params& params, const char* name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

bool hasControl(std::string_view text, bool allowLineBreaks) {
    for (unsigned char c : text) {
        if (allowLineBreaks && (c == '\n' || c == '\r' || c == '\t')) continue;
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

bool plausibleEmail(const std::string& email) {
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    constexpr std::string_view forbidden = "<>()[]\\,;:\"";
    for (unsigned char c : email)
        if (c <= 0x20 || c == 0x7f || forbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
    auto domain = email.substr(at + 1);
    auto dot = domain.find('.');
    return dot != std::string::npos && dot > 0 && domain.back() != '.' && domain.find("..") == std::string::npos;
}

void logged(const httplib::Request& req, httplib::Response& res, const std::string& errorPage,
            const std::function<void()>& handle) {
    auto started = std::chrono::steady_clock::now();
    try {
        handle();
    } catch (const std::exception& e) {
        requestlog::line("error in " + req.path + ": " + e.what());
        html::answer(res, 500, errorPage);
    }
    // The time is taken after the catch, so a request that threw a std::exception is logged with
    // its 500 status too.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    requestlog::line(req.method + ' ' + req.path + " -> " + std::to_string(res.status) + " (" +
                     std::to_string(ms.count()) + " ms)");
}

void record(db::Database& db, const httplib::Request& req, int status, const std::string& tag,
            const std::string& message, std::optional<int64_t> userId) {
    app_log::Record r;
    r.source = "web";
    // A 5xx status is recorded as error, a 4xx as warn, and anything else as info.
    r.level = status >= 500 ? "error" : status >= 400 ? "warn" : "info";
    r.tag = tag;
    r.message = message.substr(0, 2000);
    r.details = "{\"status\":" + std::to_string(status) + "}";
    r.userId = userId;
    r.ip = req.remote_addr;
    r.request = req.method + ' ' + req.path;
    // The page's answer stands whether or not the record could be written.
    try {
        app_log::record(db, r);
    } catch (const std::exception& e) {
        requestlog::line(std::string("log record not written: ") + e.what());
    }
}

}  // namespace kw::webform

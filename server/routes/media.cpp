// "/media/<name>": the pictures the server drew for the demo recipes.
#include "core/media.h"

#include <httplib.h>

#include <chrono>

#include "core/api.h"
#include "core/request_log.h"
#include "db/connections.h"
#include "routes/pages.h"
#include "store/pictures.h"

namespace kw {

namespace {

// A name's content never changes (the name carries a hash of it), so caches may keep it for ever.
constexpr const char* kCacheControl = "public, max-age=31536000, immutable";
// The SVGs are the server's own, but a browser opening one directly still gets no scripts or loads.
constexpr const char* kPolicy = "default-src 'none'; style-src 'unsafe-inline'; sandbox";

void notFoundAnswer(httplib::Response& res) {
    res.status = 404;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(json({{"error", "Picture not found."}}).dump(), "application/json");
}

// True when If-None-Match names this tag (or any, "*"); weak tags compare equal too.
bool matches(const std::string& ifNoneMatch, const std::string& tag) {
    size_t pos = 0;
    while (pos < ifNoneMatch.size()) {
        auto comma = ifNoneMatch.find(',', pos);
        auto part = ifNoneMatch.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        auto first = part.find_first_not_of(" \t");
        auto last = part.find_last_not_of(" \t");
        if (first != std::string::npos) {
            part = part.substr(first, last - first + 1);
            if (part.rfind("W/", 0) == 0) part = part.substr(2);
            if (part == "*" || part == tag) return true;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return false;
}

void servePicture(const httplib::Request& req, httplib::Response& res, db::Database& db) {
    const auto name = req.matches[1].str();
    // Only names the server could have made reach the database; nothing here touches a file.
    if (!media::validName(name)) return notFoundAnswer(res);
    auto picture = pictures::find(db, name);
    if (!picture) return notFoundAnswer(res);

    const std::string tag = '"' + name.substr(0, name.size() - 4) + '"';
    res.set_header("Cache-Control", kCacheControl);
    res.set_header("ETag", tag);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", kPolicy);
    if (matches(req.get_header_value("If-None-Match"), tag)) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.set_content(picture->bytes, picture->contentType.c_str());
}

}  // namespace

void addMediaRoute(httplib::Server& server, db::Connections& connections) {
    server.Get(R"(/media/(.*))", [&connections](const httplib::Request& req, httplib::Response& res) {
        auto started = std::chrono::steady_clock::now();
        try {
            servePicture(req, res, connections.get());
        } catch (const std::exception& e) {
            requestlog::line("error in /media/: " + std::string(e.what()));
            res.status = 500;
            res.set_content(R"({"error":"Something went wrong on the server."})", "application/json");
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // The name is left out: it came from outside and may be anything.
        requestlog::line(req.method + " /media/ -> " + std::to_string(res.status) + " (" + std::to_string(ms.count()) +
                         " ms)");
    });
}

}  // namespace kw

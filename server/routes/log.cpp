// log: the program's own diagnostic records, kept for administrators.
#include "core/api.h"
#include "core/json_util.h"
#include "routes/routes.h"
#include "store/app_log.h"

namespace kw {

namespace {

// Cuts to at most n bytes; shorter strings come back unchanged.
std::string clip(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Any missing or unknown level, such as "fatal", is stored as "info".
std::string levelOf(const json& entry) {
    auto level = readText(entry, "level").value_or("info");
    if (level == "debug" || level == "info" || level == "warn" || level == "error") return level;
    return "info";
}

// Builds one sender from the body and request, then one record per object entry.
json logSend(Request& req) {
    const auto& body = req.body();
    auto entries = body.find("entries");
    if (entries == body.end() || !entries->is_array()) badRequest("\"entries\" must be a list.");
    // The program sends at most 300 records at a time; a bigger batch is not one of its.
    if (entries->size() > 1000) badRequest("At most 1000 log entries can be sent at once.");
    // Source is trimmed, then clipped to 20, and falls back to "app" when empty, so "   " becomes
    // "app".
    auto source = clip(trim(readText(body, "source").value_or("app")), 20);
    if (source.empty()) source = "app";
    auto version = clip(readText(body, "version").value_or(""), 80);
    auto platform = clip(readText(body, "platform").value_or(""), 200);
    auto device = clip(readText(body, "device").value_or(""), 200);

    app_log::Sender from{source, version, platform, device, req.ip(), req.me().id};
    std::vector<app_log::Entry> batch;
    for (const auto& e : *entries) {
        // Non-object entries are skipped silently, so the stored count can be lower than the
        // list's size.
        if (!e.is_object()) continue;
        std::optional<std::string> details;
        if (auto d = e.find("details"); d != e.end() && d->is_object()) {
            // Compact dump that replaces invalid UTF-8 instead of throwing; one oversized details
            // object rejects the whole batch before anything is stored.
            details = d->dump(-1, ' ', false, json::error_handler_t::replace);
            if (details->size() > 20000) badRequest("A log entry's details can be at most 20000 characters long.");
        }
        batch.push_back({readOptText(e, "ts"), levelOf(e), clip(readText(e, "tag").value_or(""), 40),
                         clip(readText(e, "message").value_or(""), 2000), std::move(details)});
    }
    // All records are stored in one call, only after every entry has passed its checks.
    app_log::store(req.db, from, batch);
    return {{"stored", static_cast<int>(batch.size())}};
}

}  // namespace

void addLogRoutes(Router& router) { router.add("POST", "log", Access::Member, logSend); }

}  // namespace kw

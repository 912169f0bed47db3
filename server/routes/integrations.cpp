// "integrations/keys": the signed-in user's keys for home-automation tools — listing, making one
// (the key is shown that once) and revoking.
#include <set>

#include "core/api.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/web_form.h"
#include "routes/routes.h"
#include "store/api_keys.h"

namespace kw {

namespace {

// Stored stamps carry milliseconds; answers show whole seconds.
std::string seconds(const std::string& stamp) { return stamp.substr(0, 19); }

// Shows a key without its secret. "can" lists each scope's label in the key's order, "scopes"
// gives the raw names, and stamps are cut to the second.
json infoJson(const api_keys::Info& k) {
    json can = json::array();
    for (const auto& s : k.scopes) can.push_back(api_keys::scopeLabel(s));
    return {{"id", k.id},
            {"name", k.name},
            {"hint", k.hint},
            {"can", can},
            {"scopes", k.scopes},
            {"timezone", k.timezone},
            {"created_at", seconds(k.createdAt)},
            {"last_used_at", k.lastUsedAt ? json(seconds(*k.lastUsedAt)) : json(nullptr)}};
}

json listKeys(Request& req) {
    json keys = json::array();
    for (const auto& k : api_keys::list(req.db, req.me().id)) keys.push_back(infoJson(k));
    return {{"keys", keys}};
}

// The key's name is trimmed. Invalid UTF-8 or control characters are a 400, an empty name gives
// the default, and the length limit counts UTF-8 characters, not bytes.
std::string keyName(const json& body) {
    auto name = trim(readText(body, "name").value_or(""));
    size_t length = 0;
    if (!html::utf8Length(name, length) || webform::hasControl(name))
        badRequest("The name holds characters that cannot be used.");
    if (name.empty()) return api_keys::kDefaultName;
    if (length > api_keys::kMaxNameLength)
        badRequest("A key's name can be at most " + std::to_string(api_keys::kMaxNameLength) + " characters.");
    return name;
}

// In display order whatever order they came in; none is a key that only reads.
std::vector<std::string> keyScopes(const json& body) {
    auto it = body.find("scopes");
    // Without "scopes", or with null, the key gets no scopes.
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_array()) badRequest("\"scopes\" must be a list such as [\"grocery\", \"plan\"].");
    std::set<std::string> asked;
    for (const auto& s : *it) {
        if (!s.is_string()) badRequest("\"scopes\" must be a list such as [\"grocery\", \"plan\"].");
        auto scope = s.get<std::string>();
        // A scope with no label is unknown. It is echoed in the message only when it is at most 40
        // bytes, valid UTF-8 and free of control characters.
        if (api_keys::scopeLabel(scope).empty()) {
            size_t length = 0;
            const bool printable = scope.size() <= 40 && html::utf8Length(scope, length) && !webform::hasControl(scope);
            badRequest("Unknown scope" + (printable ? " \"" + scope + "\"" : std::string()) +
                       ": use grocery, pantry, plan or reviews.");
        }
        // The set drops repeats, so ["plan", "plan"] gives one scope.
        asked.insert(scope);
    }
    std::vector<std::string> out;
    // The output order follows api_keys::scopeKeys, not the request.
    for (const auto& s : api_keys::scopeKeys())
        if (asked.count(s)) out.push_back(s);
    return out;
}

std::string keyZone(const json& body) {
    auto zone = trim(readText(body, "timezone").value_or(""));
    // No time zone means UTC.
    if (zone.empty()) return "UTC";
    if (!api_keys::validZone(zone))
        badRequest("\"timezone\" must be a time zone name such as Europe/London or America/New_York.");
    return zone;
}

json createKey(Request& req) {
    const auto& body = req.body();
    const auto name = keyName(body);
    const auto scopes = keyScopes(body);
    const auto zone = keyZone(body);
    auto created = api_keys::create(req.db, req.me().id, name, scopes, zone);
    // create gives nothing when the user already holds the maximum number of keys.
    if (!created)
        throw ApiError(409, "You have " + std::to_string(api_keys::kMaxPerUser) +
                                " keys already — revoke one first.");
    // Who made which key stays on record; the key itself never does.
    req.note("info", "integrations", "API key \"" + name + "\" (" + created->info.hint + ") created.");
    // This is the only answer that carries the key itself.
    return {{"key", created->key}, {"info", infoJson(created->info)}};
}

json revokeKey(Request& req) {
    // revoke fails for a key that is missing or not the caller's; either way the answer is 404.
    if (!api_keys::revoke(req.db, req.me().id, req.ids[0])) notFound("API key");
    req.note("info", "integrations", "API key " + std::to_string(req.ids[0]) + " revoked.");
    return {{"ok", true}};
}

}  // namespace

void addIntegrationRoutes(Router& router) {
    router.add("GET", "integrations/keys", Access::Member, listKeys);
    router.add("POST", "integrations/keys", Access::Member, createKey);
    router.add("DELETE", "integrations/keys/:id", Access::Member, revokeKey);
}

}  // namespace kw

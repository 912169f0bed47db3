// For the server's administrators: the log, the server's settings and outside keys, and accounts.
#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "core/api.h"
#include "core/url_encode.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/web_form.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/accounts.h"
#include "store/app_log.h"
#include "store/kroger.h"
#include "store/settings.h"

namespace kw {

namespace {

// ---- The log ----

const std::vector<std::string> kLevels = {"debug", "info", "warn", "error"};

// The details column holds JSON text. Only a JSON object is passed through. Text that does not
// parse, and any array or scalar, is sent as null.
json entryJson(const app_log::Row& r) {
    json details = nullptr;
    if (r.details)
        if (auto d = parseJson(*r.details); d && d->is_object()) details = std::move(*d);
    return {{"id", r.id},
            {"ts", r.ts},
            {"client_ts", orNull(r.clientTs)},
            {"level", r.level},
            {"source", r.source},
            {"tag", r.tag},
            {"message", r.message},
            {"details", details},
            {"user_email", orNull(r.userEmail)},
            {"user_id", orNull(r.userId)},
            {"version", r.version},
            {"platform", r.platform},
            {"device", r.device},
            {"ip", r.ip},
            {"request", r.request}};
}

json logs(Request& req) {
    app_log::Query q;
    // "level" is the lowest level to show, and the match ignores case. For example, "warn" gives
    // q.levels = {"warn", "error"}, and a missing or blank level means "info", which gives info,
    // warn and error.
    const auto level = lower(trim(req.query("level").value_or("info")));
    auto from = std::find(kLevels.begin(), kLevels.end(), level.empty() ? "info" : level);
    if (from == kLevels.end()) badRequest("\"level\" must be debug, info, warn or error.");
    q.levels.assign(from, kLevels.end());
    // A blank source means every source. Any other value must be app, web or server, in any case.
    if (auto source = lower(trim(req.query("source").value_or(""))); !source.empty()) {
        if (source != "app" && source != "web" && source != "server")
            badRequest("\"source\" must be app, web or server.");
        q.source = source;
    }
    // The search text is cut to its first 200 bytes.
    if (auto text = trim(req.query("q").value_or("")); !text.empty()) q.text = text.substr(0, 200);
    // "before" is an id to page backwards from, and it must be positive. A blank value is ignored
    // like a missing one.
    if (auto before = req.query("before"); before && !trim(*before).empty()) {
        auto id = parseIntText(*before);
        if (!id || *id <= 0) badRequest("\"before\" must be the id of a record.");
        q.before = *id;
    }
    // "limit" is clamped, so 0 becomes 1 and 9999 becomes 500. Without "limit", the Query's own
    // default applies.
    if (auto limit = req.query("limit"); limit && !trim(*limit).empty()) {
        auto n = parseIntText(*limit);
        if (!n) badRequest("\"limit\" must be a whole number.");
        q.limit = std::clamp<int64_t>(*n, 1, 500);
    }
    json entries = json::array();
    for (const auto& r : app_log::list(req.db, q)) entries.push_back(entryJson(r));
    // The stats cover the whole log and ignore the filters above.
    const auto s = app_log::stats(req.db);
    json lastDay = json::object();
    for (const auto& [lvl, n] : s.lastDay) lastDay[lvl] = n;
    return {{"entries", entries}, {"stats", {{"last_24h", lastDay}, {"total", s.total}}}};
}

json clearLogs(Request& req) { return {{"cleared", app_log::clear(req.db)}}; }

// ---- Settings ----

struct LlmDefaults {
    const char* base;
    const char* model;
    const char* name;
};

LlmDefaults llmDefaults(const std::string& provider) {
    // Any provider other than "anthropic", including an unknown one, gets the OpenAI defaults.
    if (provider == "anthropic") return {"https://api.anthropic.com", "claude-3-5-haiku-latest", "Anthropic"};
    return {"https://api.openai.com", "gpt-4o-mini", "OpenAI"};
}

std::string llmProvider(db::Database& db) {
    // This normalises the stored value: anything other than exactly "anthropic", including no
    // value at all, reads as "openai".
    return settings::get(db, "llm_provider").value_or("openai") == "anthropic" ? "anthropic" : "openai";
}

// The offer the administrators stored, else the one the server was started with.
json updateJson(Request& req) {
    // A stored offer that does not parse as a JSON object is skipped, and the offer from the
    // start-up configuration is used instead. The "stored" mark tells the client which of the two
    // it got.
    if (auto stored = settings::get(req.db, "update_offer"))
        if (auto offer = parseJson(*stored); offer && offer->is_object()) {
            (*offer)["stored"] = true;
            return *offer;
        }
    if (req.config.update) {
        // The offer is copied first, so adding "stored" leaves req.config unchanged.
        json offer = *req.config.update;
        offer["stored"] = false;
        return offer;
    }
    return nullptr;
}

json settingsJson(Request& req) {
    auto& db = req.db;
    const auto& key = req.config.secretKey;
    const auto provider = llmProvider(db);
    const auto defaults = llmDefaults(provider);
    // Saved secrets are never sent back; only has_secret and has_key say whether one exists. An
    // empty "model" means default_model applies.
    return {
        {"allow_registration", settings::registrationOpen(db)},
        {"enabled", kroger::configured(db, key)},
        {"connected_shoppers", kroger::connectedHouseholds(db)},
        {"default_redirect_uri", "http://" + req.config.ownAddress + kroger::kCallbackPath},
        {"kroger",
         {{"client_id", settings::get(db, "kroger_client_id").value_or("")},
          {"has_secret", settings::secret(db, "kroger_client_secret", key).has_value()},
          {"redirect_uri", settings::get(db, "kroger_redirect_url").value_or("")},
          {"chain", settings::get(db, "kroger_chain").value_or(kroger::kDefaultChain)},
          {"cart_url", settings::get(db, "kroger_cart_url").value_or(kroger::kDefaultCartUrl)},
          {"modality", settings::get(db, "kroger_modality").value_or("PICKUP")}}},
        {"llm",
         {{"provider", provider},
          {"model", settings::get(db, "llm_model").value_or("")},
          {"base_url", settings::get(db, "llm_base_url").value_or(defaults.base)},
          {"default_model", defaults.model},
          {"has_key", settings::secret(db, "llm_api_key", key).has_value()}}},
        {"instacart", {{"has_key", settings::secret(db, "instacart_api_key", key).has_value()}}},
        {"update", updateJson(req)},
    };
}

json getSettings(Request& req) { return settingsJson(req); }

// A group of the body: absent (or null) is no change; anything but an object is refused.
const json* group(const json& body, const char* name) {
    // An explicit null is treated the same as a missing key, so it leaves the group unchanged.
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return nullptr;
    if (!it->is_object()) badRequest(std::string("\"") + name + "\" must be an object.");
    return &*it;
}

std::optional<std::string> text(const json& obj, const char* key) {
    // Missing gives nullopt, meaning no change. Present but blank after trimming gives "", which
    // the readers below take as "remove the setting".
    auto v = readText(obj, key);
    if (!v) return std::nullopt;
    return trim(*v);
}

bool flag(const json& obj, const char* key) {
    auto it = obj.find(key);
    // A missing flag, or one set to null, reads as false.
    if (it == obj.end() || it->is_null()) return false;
    if (!it->is_boolean()) badRequest(std::string("\"") + key + "\" must be true or false.");
    return it->get<bool>();
}

void checkLine(const std::string& value, const char* key, size_t maxChars, bool lineBreaks = false) {
    size_t n = 0;
    // Invalid UTF-8, control characters and too many characters all get the same message.
    // lineBreaks lets hasControl accept line breaks, as notes need.
    if (!html::utf8Length(value, n) || webform::hasControl(value, lineBreaks) || n > maxChars)
        badRequest(std::string("\"") + key + "\" can be at most " + std::to_string(maxChars) + " characters" +
                   (lineBreaks ? "." : ", on one line."));
}

void checkAddress(const std::string& value, const char* key) {
    const bool web = value.rfind("https://", 0) == 0 || value.rfind("http://", 0) == 0;
    if (!web || value.size() > 2000 || value.find_first_of(" <>\"") != std::string::npos ||
        webform::hasControl(value))
        badRequest(std::string("\"") + key + "\" must be an http:// or https:// address.");
}

// The settings a request changes, checked in full before any is stored.
struct Change {
    std::string key;
    // A secret is written with setSecret only when it has a value. A Change with no value always
    // goes to settings::set, which removes the setting.
    std::optional<std::string> value;  // none removes the setting (its default applies)
    bool secret = false;
};

void readKey(const json& g, const char* group, const char* settingKey, std::vector<Change>& changes) {
    // A blank key with clear_key false adds no Change, so the saved key stays as it is.
    auto key = text(g, "api_key").value_or("");
    const bool clear = flag(g, "clear_key");
    if (clear && !key.empty())
        badRequest(std::string("Give \"") + group + "\" a new key or clear it, not both.");
    if (!key.empty()) {
        checkLine(key, "api_key", 1000);
        changes.push_back({settingKey, key, true});
    } else if (clear) {
        // A removal is not marked secret, because postSettings sends valueless changes to
        // settings::set anyway.
        changes.push_back({settingKey, std::nullopt});
    }
}

void readKroger(const json& g, std::vector<Change>& changes) {
    if (auto v = text(g, "client_id")) {
        checkLine(*v, "client_id", 200);
        // In readKroger, a field sent blank removes its setting so the default applies. A field
        // left out adds no Change.
        changes.push_back({"kroger_client_id", v->empty() ? std::nullopt : v});
    }
    // A blank secret counts as not sent. If a non-blank secret is given, clear_secret is never
    // read, unlike in readKey, which refuses both together.
    if (auto v = text(g, "client_secret"); v && !v->empty()) {
        checkLine(*v, "client_secret", 1000);
        changes.push_back({"kroger_client_secret", v, true});
    } else if (flag(g, "clear_secret")) {
        changes.push_back({"kroger_client_secret", std::nullopt});
    }
    static const std::pair<const char*, const char*> addresses[] = {{"redirect_uri", "kroger_redirect_url"},
                                                                     {"cart_url", "kroger_cart_url"}};
    // Both addresses follow the same rules: blank removes the setting, anything else must pass
    // checkAddress.
    for (const auto& [field, key] : addresses)
        if (auto v = text(g, field)) {
            if (!v->empty()) checkAddress(*v, field);
            changes.push_back({key, v->empty() ? std::nullopt : v});
        }
    if (auto v = text(g, "chain")) {
        checkLine(*v, "chain", 100);
        changes.push_back({"kroger_chain", v->empty() ? std::nullopt : v});
    }
    if (auto v = text(g, "modality")) {
        std::string m;
        // The value is upper-cased byte by byte, so "pickup" is stored as "PICKUP".
        for (char c : *v) m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!m.empty() && m != "PICKUP" && m != "DELIVERY") badRequest("\"modality\" must be PICKUP or DELIVERY.");
        changes.push_back({"kroger_modality", m.empty() ? std::nullopt : std::optional(m)});
    }
}

void readLlm(const json& g, std::vector<Change>& changes) {
    if (auto v = text(g, "provider")) {
        auto p = lower(*v);
        if (!p.empty() && p != "openai" && p != "anthropic") badRequest("\"provider\" must be openai or anthropic.");
        // Clearing the provider makes llmProvider read "openai".
        changes.push_back({"llm_provider", p.empty() ? std::nullopt : std::optional(p)});
    }
    if (auto v = text(g, "model")) {
        checkLine(*v, "model", 200);
        changes.push_back({"llm_model", v->empty() ? std::nullopt : v});
    }
    if (auto v = text(g, "base_url")) {
        std::optional<std::string> base;
        if (!v->empty()) {
            // The value stored is the address as asServiceAddress returns it, not the text as
            // typed. nullopt means the address is refused.
            base = settings::asServiceAddress(*v);
            if (!base || webform::hasControl(*base))
                badRequest("\"base_url\" must be an address such as https://api.example.com, without a path.");
        }
        // A blank base_url stores nullopt, which removes the setting so the provider's default
        // base address applies again.
        changes.push_back({"llm_base_url", base});
    }
    readKey(g, "llm", "llm_api_key", changes);
}

bool isHex(const std::string& s) {
    // An empty string passes this test. readUpdate checks the length is 64 first.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void readUpdate(const json& body, std::vector<Change>& changes) {
    auto it = body.find("update");
    // The body is read directly rather than through group(), because null here means "withdraw the
    // offer" rather than "no change".
    if (it == body.end()) return;
    if (it->is_null()) {
        changes.push_back({"update_offer", std::nullopt});
        return;
    }
    if (!it->is_object()) badRequest("\"update\" must be an object.");
    const auto& g = *it;
    auto name = text(g, "version_name").value_or("");
    auto url = text(g, "url").value_or("");
    // A form sent back empty withdraws the offer.
    if (name.empty() && url.empty()) {
        changes.push_back({"update_offer", std::nullopt});
        return;
    }
    if (name.empty()) badRequest("Give the update's version name.");
    checkLine(name, "version_name", 40);
    // version_code must be at least 1. A missing value or one that readInt cannot read is refused
    // the same way.
    auto code = readInt(g, "version_code");
    if (!code || *code < 1) badRequest("\"version_code\" must be a whole number above 0.");
    if (url.empty()) badRequest("Give the address the update is downloaded from.");
    checkAddress(url, "url");
    // The program checks the download against it before installing anything.
    auto sha = lower(text(g, "sha256").value_or(""));
    if (sha.size() != 64 || !isHex(sha)) badRequest("\"sha256\" must be the download's SHA-256: 64 hexadecimal digits.");
    json offer = {{"version_name", name}, {"version_code", *code}, {"url", url}, {"sha256", sha}};
    // size is optional, and 0 is accepted.
    if (auto size = readInt(g, "size")) {
        if (*size < 0) badRequest("\"size\" must be the download's size in bytes.");
        offer["size"] = *size;
    }
    if (auto notes = text(g, "notes"); notes && !notes->empty()) {
        checkLine(*notes, "notes", 4000, true);
        offer["notes"] = *notes;
    }
    if (auto platform = text(g, "platform"); platform && !platform->empty()) {
        checkLine(*platform, "platform", 40);
        offer["platform"] = *platform;
    }
    // The offer is stored as JSON text, which updateJson parses back.
    changes.push_back({"update_offer", offer.dump()});
}

// Every group is fully checked into `changes` before the transaction opens. Any badRequest is
// thrown first, so one bad field leaves every setting unchanged.
json postSettings(Request& req) {
    const auto& body = req.body();
    std::vector<Change> changes;
    std::vector<std::string> groups;
    if (auto it = body.find("allow_registration"); it != body.end() && !it->is_null()) {
        if (!it->is_boolean()) badRequest("\"allow_registration\" must be true or false.");
        changes.push_back({"allow_registration", it->get<bool>() ? "1" : "0"});
        groups.push_back("allow_registration");
    }
    if (auto g = group(body, "kroger")) {
        readKroger(*g, changes);
        groups.push_back("kroger");
    }
    if (auto g = group(body, "llm")) {
        readLlm(*g, changes);
        groups.push_back("llm");
    }
    if (auto g = group(body, "instacart")) {
        readKey(*g, "instacart", "instacart_api_key", changes);
        groups.push_back("instacart");
    }
    // contains() is used rather than group(), so "update": null still reaches readUpdate and
    // removes the offer.
    if (body.contains("update")) {
        readUpdate(body, changes);
        groups.push_back("update");
    }
    db::Transaction tx(req.db);
    for (const auto& c : changes) {
        // A secret with a value is stored through setSecret under the server's secretKey.
        // Everything else, including the removal of a secret, goes through settings::set.
        if (c.secret && c.value)
            settings::setSecret(req.db, c.key, *c.value, req.config.secretKey);
        else
            settings::set(req.db, c.key, c.value);
    }
    tx.commit();
    // The note names only the groups that were sent, never their values, so no key reaches the
    // log. A body that names no group writes no note.
    if (!groups.empty()) {
        std::string list;
        for (const auto& g : groups) list += (list.empty() ? "" : ", ") + g;
        req.note("info", "admin", "Settings changed: " + list + ".");
    }
    // The answer is rebuilt from the database after the commit, the same way getSettings builds
    // it.
    return settingsJson(req);
}

// ---- Checking the language model's key ----

std::string pathSegment(const std::string& text) { return percentEncode(text, ":"); }

// Asks the service about the chosen model: a request that proves the key without costing any use.
json llmTest(Request& req) {
    // The test uses the saved settings, not a form that has not been sent, so a new key must be
    // saved before it can be tested.
    auto key = settings::secret(req.db, "llm_api_key", req.config.secretKey);
    if (!key) throw ApiError(400, "No language-model key is saved yet.", {{"not_configured", true}});
    const auto provider = llmProvider(req.db);
    const auto defaults = llmDefaults(provider);
    // A stored base address that serviceAddress cannot use is answered 400. The provider is never
    // contacted in that case.
    auto base = settings::serviceAddress(req.db, "llm_base_url", defaults.base);
    if (!base) throw ApiError(400, "The language model's address is not usable; save it again.");
    const auto model = settings::get(req.db, "llm_model").value_or(defaults.model);
    httplib::Headers headers = {{"Accept", "application/json"}};
    // Anthropic takes the key in x-api-key together with a fixed API version header. Any other
    // provider gets an OpenAI-style bearer token.
    if (provider == "anthropic") {
        headers.emplace("x-api-key", *key);
        headers.emplace("anthropic-version", "2023-06-01");
    } else {
        headers.emplace("Authorization", "Bearer " + *key);
    }
    httplib::Client cli(*base);
    cli.set_connection_timeout(10, 0);
    cli.set_read_timeout(20, 0);
    auto res = cli.Get("/v1/models/" + pathSegment(model), headers);
    // The service's own text is left out: it can quote part of the key.
    const std::string name = defaults.name;
    // No response covers both a failed connection and a timeout, meaning more than 10 s to connect
    // or 20 s to read.
    if (!res) throw ApiError(502, name + " did not answer \xE2\x80\x94 check the address and try again.");
    // Each failure is answered 502 and names only the status. 401 and 403 mean the key was
    // refused, and 404 means the model is not offered.
    if (res->status == 200)
        return {{"message", name + " accepted the key; the model \xE2\x80\x9C" + model + "\xE2\x80\x9D is available."}};
    if (res->status == 401 || res->status == 403)
        throw ApiError(502, name + " refused the key (HTTP " + std::to_string(res->status) + ").");
    if (res->status == 404)
        throw ApiError(502, name + " accepted the key but does not offer the model \xE2\x80\x9C" + model + "\xE2\x80\x9D.");
    throw ApiError(502, name + " answered HTTP " + std::to_string(res->status) + ".");
}

// ---- Accounts ----

json listedJson(const accounts::Listed& l) {
    return {{"id", l.user.id},
            {"name", l.user.name ? json(*l.user.name) : json(nullptr)},
            {"email", l.user.email},
            {"is_admin", l.user.isAdmin},
            {"disabled", l.disabled},
            {"recipes", l.recipes}};
}

json users(Request& req) {
    json out = json::array();
    for (const auto& l : accounts::list(req.db)) out.push_back(listedJson(l));
    return {{"users", out}};
}

json changeUser(Request& req) {
    const auto& body = req.body();
    // `present` refuses any value that is not a boolean. It returns false for a key that is
    // missing or set to null.
    auto present = [&](const char* key) {
        auto it = body.find(key);
        if (it == body.end() || it->is_null()) return false;
        if (!it->is_boolean()) badRequest(std::string("\"") + key + "\" must be true or false.");
        return true;
    };
    const bool admin = present("is_admin"), disabled = present("disabled");
    // Sending both flags is refused, and so is sending neither. For example, {"is_admin": true,
    // "disabled": null} counts only is_admin.
    if (admin == disabled) badRequest("Send exactly one of \"is_admin\" or \"disabled\".");
    const bool value = body[admin ? "is_admin" : "disabled"].get<bool>();
    // This is the number from the route's :id.
    const auto id = req.ids.at(0);

    db::Transaction tx(req.db);
    auto target = accounts::listed(req.db, id);
    // A missing account is answered 404 before the caller's own id is checked.
    if (!target) notFound("User");
    // Changing their own account here would let administrators demote or disable themselves, so it
    // is refused.
    if (id == req.me().id) throw ApiError(409, "You cannot change your own account here.");
    // Whoever asks is such an administrator, so this holds unless the accounts changed meanwhile.
    const bool losesAdmin = target->user.isAdmin && !target->disabled && (admin ? !value : value);
    if (losesAdmin && accounts::enabledAdmins(req.db) <= 1)
        throw ApiError(409, "The server needs at least one administrator who can sign in.");
    if (admin)
        accounts::setAdmin(req.db, id, value);
    else
        accounts::setDisabled(req.db, id, value);
    tx.commit();
    const auto& email = target->user.email;
    req.note("info", "admin",
             admin ? (value ? email + " is now an administrator." : email + " is no longer an administrator.")
                   : (value ? email + " was disabled." : email + " was enabled again."));
    // The account is read back after the commit, so the answer shows the stored flags.
    return {{"user", listedJson(*accounts::listed(req.db, id))}};
}

}  // namespace

void addAdminRoutes(Router& router) {
    // Every route here requires Access::Admin.
    router.add("GET", "admin/logs", Access::Admin, logs);
    router.add("POST", "admin/logs/clear", Access::Admin, clearLogs);
    router.add("GET", "admin/settings", Access::Admin, getSettings);
    router.add("POST", "admin/settings", Access::Admin, postSettings);
    router.add("POST", "admin/llm-test", Access::Admin, llmTest);
    router.add("GET", "admin/users", Access::Admin, users);
    router.add("POST", "admin/users/:id", Access::Admin, changeUser);
}

}  // namespace kw

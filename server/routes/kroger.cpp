// The household's store cart (the Kroger family of chains): whether the server is set up for
// it, the shopper's sign-in on the store's own page and its return to this server, the store
// chosen, and the tokens handed to the household's own devices for when the store refuses this
// server. Tokens are sealed in the database and never written to a log or an error.
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <regex>

#include "core/api.h"
#include "core/clock.h"
#include "core/html.h"
#include "core/request_log.h"
#include "db/connections.h"
#include "db/database.h"
#include "routes/pages.h"
#include "routes/routes.h"
#include "store/kroger.h"
#include "store/settings.h"

namespace kw {

namespace {

const char* const kDefaultApi = "https://api.kroger.com";
const char* const kDefaultChain = "Fred Meyer";
const char* const kDefaultCart = "https://www.fredmeyer.com/cart";
const char* const kCallbackPath = "/kroger/callback";
const char* const kShopperScopes = "cart.basic:write profile.compact product.compact";

struct Setup {
    std::string clientId, clientSecret, api, chain, cartUrl, redirect;
    bool enabled() const { return !clientId.empty() && !clientSecret.empty() && !api.empty(); }
};

Setup setupOf(db::Database& db, const ServerConfig& config) {
    Setup s;
    s.clientId = settings::get(db, "kroger_client_id").value_or("");
    s.clientSecret = settings::secret(db, "kroger_client_secret", config.secretKey).value_or("");
    s.api = settings::serviceAddress(db, "kroger_api_base", kDefaultApi).value_or("");
    s.chain = settings::get(db, "kroger_chain").value_or(kDefaultChain);
    s.cartUrl = settings::get(db, "kroger_cart_url").value_or(kDefaultCart);
    s.redirect = settings::get(db, "kroger_redirect_url").value_or("http://" + config.ownAddress + kCallbackPath);
    return s;
}

std::string formEncode(const std::string& text) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct Reply {
    int status = 0;  // 0: no answer
    std::string body;
    std::string contentType;
    bool webPage() const {
        const auto first = body.find_first_not_of(" \t\r\n");
        return contentType.find("html") != std::string::npos || (first != std::string::npos && body[first] == '<');
    }
    std::optional<json> object() const {
        auto j = parseJson(body);
        if (j && j->is_object()) return j;
        return std::nullopt;
    }
};

Reply send(const Setup& s, const std::string& method, const std::string& path, const httplib::Headers& headers,
           const std::string& body = {}, const std::string& contentType = {}) {
    httplib::Client cli(s.api);
    cli.set_connection_timeout(10, 0);
    cli.set_read_timeout(25, 0);
    cli.set_write_timeout(25, 0);
    httplib::Result res = method == "GET"  ? cli.Get(path, headers)
                          : method == "PUT" ? cli.Put(path, headers, body, contentType)
                                            : cli.Post(path, headers, body, contentType);
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.body = res->body;
    r.contentType = res->get_header_value("Content-Type");
    return r;
}

// The store's refusal of this server: a web page where an answer was due.
[[noreturn]] void refused(const Reply& r) {
    if (r.status == 403 && r.webPage()) throw ApiError(502, "edge-blocked");
    if (r.status == 0) throw ApiError(502, "The store did not answer — try again in a moment.");
    throw ApiError(502, "The store refused the request (HTTP " + std::to_string(r.status) + ").");
}

struct Token {
    std::string access;
    std::optional<std::string> refresh;
    int64_t expiresAt = 0;
};

// Asks the store's token endpoint with the server's client id and secret.
std::optional<Token> tokenGrant(const Setup& s, const std::string& form, Reply* failure = nullptr) {
    httplib::Headers headers = {{"Accept", "application/json"}};
    httplib::Client cli(s.api);
    cli.set_connection_timeout(10, 0);
    cli.set_read_timeout(25, 0);
    cli.set_basic_auth(s.clientId, s.clientSecret);
    auto res = cli.Post("/v1/connect/oauth2/token", headers, form, "application/x-www-form-urlencoded");
    Reply r;
    if (res) r = {res->status, res->body, res->get_header_value("Content-Type")};
    auto o = r.object();
    if (r.status != 200 || !o || !(*o)["access_token"].is_string()) {
        if (failure) *failure = r;
        return std::nullopt;
    }
    Token t;
    t.access = (*o)["access_token"];
    if (o->contains("refresh_token") && (*o)["refresh_token"].is_string()) t.refresh = (*o)["refresh_token"];
    t.expiresAt = unixSeconds() + ((*o)["expires_in"].is_number() ? (*o)["expires_in"].get<int64_t>() : 1800);
    return t;
}

// The application's own token for product and store search, kept until shortly before it ends.
std::string appToken(const Setup& s) {
    static std::mutex mutex;
    static std::map<std::string, Token> cache;
    const std::string key = s.api + '\n' + s.clientId;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end() && it->second.expiresAt > unixSeconds() + 60)
            return it->second.access;
    }
    Reply failure;
    auto t = tokenGrant(s, "grant_type=client_credentials&scope=product.compact", &failure);
    if (!t) refused(failure);
    std::lock_guard lock(mutex);
    cache[key] = *t;
    return t->access;
}

// The store's sign-in page for this household, coming back to this server with its state.
std::string connectUrl(const Setup& s, Request& req) {
    return s.api + "/v1/connect/oauth2/authorize?scope=" + formEncode(kShopperScopes) +
           "&response_type=code&client_id=" + formEncode(s.clientId) + "&redirect_uri=" + formEncode(s.redirect) +
           "&state=" + kroger::signInState(req.db, req.me().householdId, unixSeconds(), req.config.secretKey);
}

Setup requireSetup(Request& req) {
    auto s = setupOf(req.db, req.config);
    if (!s.enabled())
        throw ApiError(409, "The store connection is not set up on this server.", {{"not_configured", true}});
    return s;
}

// The shopper's token, renewed when it has run out; none when the shopper must sign in again.
std::optional<std::string> shopperToken(const Setup& s, Request& req, kroger::Link& link, bool forceRenew = false) {
    const auto household = req.me().householdId;
    if (link.accessToken && !forceRenew && link.expiresAt > unixSeconds() + 60) return link.accessToken;
    if (!link.refreshToken) return std::nullopt;
    auto t = tokenGrant(s, "grant_type=refresh_token&refresh_token=" + formEncode(*link.refreshToken));
    if (!t) {
        kroger::setVerdict(req.db, household, "inactive", "the store no longer accepts the sign-in", std::nullopt);
        return std::nullopt;
    }
    kroger::saveTokens(req.db, household, t->access, t->refresh, t->expiresAt, req.config.secretKey);
    link = kroger::load(req.db, household, req.config.secretKey);
    return t->access;
}

// Asks the store whether it still accepts the shopper's sign-in, renewing it once when it has
// run out, and keeps the verdict.
void verify(const Setup& s, Request& req, kroger::Link& link) {
    const auto household = req.me().householdId;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto token = shopperToken(s, req, link, attempt > 0);
        if (!token) {
            kroger::setVerdict(req.db, household, "inactive", "no shopper token", std::nullopt);
            return;
        }
        const Reply r = send(s, "GET", "/v1/identity/profile",
                             {{"Authorization", "Bearer " + *token}, {"Accept", "application/json"}});
        if (r.status == 401 && attempt == 0) continue;
        if (auto o = r.object(); r.status == 200 && o && (*o)["data"].is_object() && (*o)["data"]["id"].is_string() &&
                                 !(*o)["data"]["id"].get<std::string>().empty()) {
            kroger::setVerdict(req.db, household, "active", "Kroger accepts the token",
                               (*o)["data"]["id"].get<std::string>());
        } else if (r.status == 401) {
            kroger::setVerdict(req.db, household, "inactive", "HTTP 401", std::nullopt);
        } else if (r.status == 403 && r.webPage()) {
            // Refused at the store's edge: the device can ask for itself.
            kroger::setVerdict(req.db, household, "unknown", "edge-blocked", std::nullopt);
        } else {
            kroger::setVerdict(req.db, household, "unknown",
                               r.status ? "HTTP " + std::to_string(r.status) : "the store did not answer", std::nullopt);
        }
        return;
    }
}

json statusJson(Request& req, const Setup& s) {
    auto link = kroger::load(req.db, req.me().householdId, req.config.secretKey);
    json o = {{"enabled", s.enabled()},         {"connected", s.enabled() && link.connected()},
              {"chain", s.chain},               {"modality", link.modality},
              {"cart_url", s.cartUrl},          {"token", link.tokenState},
              {"token_detail", link.tokenDetail}};
    if (link.locationId) o["location"] = {{"id", *link.locationId}, {"name", link.locationName.value_or("")}};
    if (link.verifiedAt) o["verified_at"] = *link.verifiedAt;
    if (link.profileId) o["profile_id"] = *link.profileId;
    if (s.enabled()) o["connect_url"] = connectUrl(s, req);
    return o;
}

json status(Request& req) {
    auto s = setupOf(req.db, req.config);
    if (s.enabled() && req.query("verify") == "1") {
        auto link = kroger::load(req.db, req.me().householdId, req.config.secretKey);
        if (link.connected()) verify(s, req, link);
    }
    return statusJson(req, s);
}

json verified(Request& req) {
    auto s = requireSetup(req);
    const auto& b = req.body();
    const bool active = b.contains("active") && b["active"].is_boolean() && b["active"].get<bool>();
    const std::string detail = b.contains("detail") && b["detail"].is_string() ? b["detail"].get<std::string>() : "";
    std::optional<std::string> profile;
    if (b.contains("profile_id") && b["profile_id"].is_string()) profile = b["profile_id"].get<std::string>();
    kroger::setVerdict(req.db, req.me().householdId, active ? "active" : "inactive", detail.substr(0, 300), profile);
    return statusJson(req, s);
}

json disconnect(Request& req) {
    auto s = requireSetup(req);
    kroger::clearTokens(req.db, req.me().householdId);
    return statusJson(req, s);
}

json setLocation(Request& req) {
    auto s = requireSetup(req);
    const auto& b = req.body();
    const std::string id = b.contains("location_id") && b["location_id"].is_string() ? b["location_id"].get<std::string>() : "";
    const std::string name = b.contains("name") && b["name"].is_string() ? b["name"].get<std::string>() : "";
    if (id.empty() || id.size() > 40) badRequest("Choose a store.");
    kroger::setLocation(req.db, req.me().householdId, id, name.substr(0, 200));
    return statusJson(req, s);
}

json locations(Request& req) {
    auto s = requireSetup(req);
    const std::string zip = req.query("zip").value_or("");
    static const std::regex fiveDigits("^[0-9]{5}$");
    if (!std::regex_match(zip, fiveDigits)) badRequest("Enter a 5-digit ZIP code.");
    const std::string token = appToken(s);
    const Reply r = send(s, "GET", "/v1/locations?filter.zipCode.near=" + zip + "&filter.radiusInMiles=25&filter.limit=10",
                         {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}});
    auto o = r.object();
    if (r.status != 200 || !o) refused(r);
    json out = json::array();
    if ((*o)["data"].is_array())
        for (const auto& l : (*o)["data"]) {
            if (!l.is_object() || !l.contains("locationId") || !l["locationId"].is_string()) continue;
            std::string address;
            if (l.contains("address") && l["address"].is_object()) {
                const auto& a = l["address"];
                auto part = [&](const char* k) { return a.contains(k) && a[k].is_string() ? a[k].get<std::string>() : ""; };
                address = part("addressLine1");
                const std::string city = part("city"), state = part("state"), zipCode = part("zipCode");
                if (!city.empty()) address += (address.empty() ? "" : ", ") + city;
                if (!state.empty()) address += (address.empty() ? "" : ", ") + state;
                if (!zipCode.empty()) address += " " + zipCode;
            }
            auto textOf = [&](const char* k) { return l.contains(k) && l[k].is_string() ? l[k].get<std::string>() : ""; };
            out.push_back({{"id", l["locationId"]}, {"name", textOf("name")}, {"address", address}, {"chain", textOf("chain")}});
        }
    return {{"locations", out}};
}

// The tokens for the household's own device, for when the store refuses this server.
json direct(Request& req) {
    auto s = requireSetup(req);
    auto link = kroger::load(req.db, req.me().householdId, req.config.secretKey);
    json o = {{"modality", link.modality}};
    try {
        o["app_token"] = appToken(s);
    } catch (const ApiError&) {
        o["app_token"] = "";
    }
    if (auto token = shopperToken(s, req, link)) o["user_token"] = *token;
    if (link.locationId) o["location"] = {{"id", *link.locationId}};
    return o;
}

void showPage(httplib::Response& res, int status, const std::string& title, const std::string& text) {
    html::answer(res, status, html::page(title, "<h1>" + html::escape(title) + "</h1>\n<p>" + html::escape(text) + "</p>\n"));
}

// The store sends the browser back here after the shopper signed in (or declined).
void callback(const httplib::Request& req, httplib::Response& res, db::Database& db, const ServerConfig& config) {
    const auto s = setupOf(db, config);
    const auto household = kroger::finishSignIn(db, req.get_param_value("state"), unixSeconds());
    if (!s.enabled() || !household) {
        showPage(res, 400, "This sign-in has expired",
                 "Start again from Kettlewise: open the cart sheet and choose \"Sign in to " + s.chain + "\".");
        return;
    }
    if (req.has_param("error") || !req.has_param("code")) {
        showPage(res, 400, "Not signed in", s.chain + " did not sign you in. You can close this window and try again from Kettlewise.");
        return;
    }
    Reply failure;
    auto t = tokenGrant(s,
                        "grant_type=authorization_code&code=" + formEncode(req.get_param_value("code")) +
                            "&redirect_uri=" + formEncode(s.redirect),
                        &failure);
    if (!t) {
        showPage(res, 502, "Not signed in",
                 s.chain + " did not confirm the sign-in (HTTP " + std::to_string(failure.status) +
                     "). Close this window and try again from Kettlewise.");
        return;
    }
    kroger::saveTokens(db, *household, t->access, t->refresh, t->expiresAt, config.secretKey);
    kroger::setVerdict(db, *household, "active", "signed in on the store's page", std::nullopt);
    showPage(res, 200, "Signed in to " + s.chain, "You can close this window and go back to Kettlewise.");
}

}  // namespace

void addKrogerRoutes(Router& router) {
    router.add("GET", "kroger/status", Access::Member, status);
    router.add("POST", "kroger/verified", Access::Member, verified);
    router.add("POST", "kroger/disconnect", Access::Member, disconnect);
    router.add("POST", "kroger/location", Access::Member, setLocation);
    router.add("GET", "kroger/locations", Access::Member, locations);
    router.add("GET", "kroger/direct", Access::Member, direct);
}

void addKrogerCallbackPage(httplib::Server& server, db::Connections& connections, const ServerConfig& config) {
    server.Get(kCallbackPath, [&connections, &config](const httplib::Request& req, httplib::Response& res) {
        const auto started = std::chrono::steady_clock::now();
        try {
            callback(req, res, connections.get(), config);
        } catch (const std::exception& e) {
            requestlog::line("error in " + req.path + ": " + e.what());
            showPage(res, 500, "Something went wrong", "Close this window and try again from Kettlewise.");
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // The path alone: the query holds the sign-in's code and state.
        requestlog::line(req.method + ' ' + req.path + " -> " + std::to_string(res.status) + " (" +
                         std::to_string(ms.count()) + " ms)");
    });
}

}  // namespace kw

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
#include "core/url_encode.h"
#include "core/clock.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/request_log.h"
#include "db/connections.h"
#include "db/database.h"
#include "routes/pages.h"
#include "routes/routes.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/text_match.h"
#include "store/grocery.h"
#include "store/kroger.h"
#include "store/pantry.h"
#include "store/recipe_store.h"
#include "store/settings.h"

namespace kw {

namespace {

using kroger::kCallbackPath;
using kroger::kDefaultApi;
using kroger::kDefaultChain;
// Scopes asked of the shopper at sign-in; connectUrl sends them as one space-separated value,
// percent-encoded into the query.
const char* const kShopperScopes = "cart.basic:write profile.compact product.compact";

// Server-wide store settings, read afresh on each request, so a change in settings takes effect at
// once. Only the client id, the secret and the API address decide whether the store is usable,
// because the other three fields always get a default.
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
    s.cartUrl = settings::get(db, "kroger_cart_url").value_or(kroger::kDefaultCartUrl);
    s.redirect = settings::get(db, "kroger_redirect_url").value_or("http://" + config.ownAddress + kCallbackPath);
    return s;
}

// Used both for query-string values and for the form bodies sent to the token endpoint.
std::string formEncode(const std::string& text) { return percentEncode(text); }

// The store's answer as send and tokenGrant report it. Status 0 means no HTTP response came at
// all, and refused() reports that case separately.
struct Reply {
    int status = 0;  // 0: no answer
    std::string body;
    std::string contentType;
    // True when the content type mentions html or the first non-blank character is '<'. An HTML
    // error page with a wrong content type still counts, while a JSON body never does. This is how
    // a refusal at the store's edge is told from an API error with the same status.
    bool webPage() const {
        const auto first = body.find_first_not_of(" \t\r\n");
        return contentType.find("html") != std::string::npos || (first != std::string::npos && body[first] == '<');
    }
    // Only a JSON object counts. Arrays, scalars and unparsable bodies all give nullopt, so
    // callers test success with a single check.
    std::optional<json> object() const {
        auto j = parseJson(body);
        if (j && j->is_object()) return j;
        return std::nullopt;
    }
};

// A new client on each call, with a 10-second connect timeout and 25-second read and write
// timeouts. Any method other than GET or PUT is sent as POST. When no response arrives, the
// returned Reply keeps status 0.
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
    // The edge block is checked first and becomes the exact message "edge-blocked". match and
    // search compare e.what() against that text, so changing it here silently breaks their
    // fallback to the device.
    if (r.status == 403 && r.webPage()) throw ApiError(502, "edge-blocked");
    // Status 0 comes from a send with no response, or from the empty Reply that cart passes after
    // its loop.
    if (r.status == 0) throw ApiError(502, "The store did not answer — try again in a moment.");
    throw ApiError(502, "The store refused the request (HTTP " + std::to_string(r.status) + ").");
}

// expiresAt is in absolute Unix seconds. refresh is optional because a grant need not return one.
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
    // Without a response, r keeps status 0 and an empty body, so object() fails and the failure
    // branch runs.
    if (res) r = {res->status, res->body, res->get_header_value("Content-Type")};
    auto o = r.object();
    if (r.status != 200 || !o || !(*o)["access_token"].is_string()) {
        if (failure) *failure = r;
        return std::nullopt;
    }
    Token t;
    t.access = (*o)["access_token"];
    if (o->contains("refresh_token") && (*o)["refresh_token"].is_string()) t.refresh = (*o)["refresh_token"];
    // A missing or non-numeric expires_in is taken as 1800 seconds. For example, a grant at
    // unixSeconds() = 1000 gives expiresAt = 2800.
    t.expiresAt = unixSeconds() + ((*o)["expires_in"].is_number() ? (*o)["expires_in"].get<int64_t>() : 1800);
    return t;
}

// The application's own token for product and store search, kept until shortly before it ends.
std::string appToken(const Setup& s) {
    // Function-local statics are shared by every request and thread; the mutex guards the map.
    static std::mutex mutex;
    static std::map<std::string, Token> cache;
    // The key combines the API address and the client id, so changing either in settings fetches a
    // new token instead of reusing one made with the old credentials.
    const std::string key = s.api + '\n' + s.clientId;
    {
        std::lock_guard lock(mutex);
        // A token with under 60 seconds left is treated as spent. For example, with expiresAt =
        // now + 50 it is fetched again, so it cannot run out in the middle of a request.
        if (auto it = cache.find(key); it != cache.end() && it->second.expiresAt > unixSeconds() + 60)
            return it->second.access;
    }
    // The lock is released during the network grant. Two concurrent misses can both ask for a
    // token, and the token written last stays in the cache.
    Reply failure;
    auto t = tokenGrant(s, "grant_type=client_credentials&scope=product.compact", &failure);
    // refused() throws, so a failed grant never reaches the cache.
    if (!t) refused(failure);
    std::lock_guard lock(mutex);
    cache[key] = *t;
    return t->access;
}

// The store's sign-in page for this household, coming back to this server with its state.
std::string connectUrl(const Setup& s, Request& req) {
    // The state comes from signInState, made from the household, the current time and the server's
    // secret key. The callback hands it to finishSignIn to learn which household signed in.
    return s.api + "/v1/connect/oauth2/authorize?scope=" + formEncode(kShopperScopes) +
           "&response_type=code&client_id=" + formEncode(s.clientId) + "&redirect_uri=" + formEncode(s.redirect) +
           "&state=" + kroger::signInState(req.db, req.me().householdId, unixSeconds(), req.config.secretKey);
}

// The gate for member routes that need the store. Its 409 carries not_configured, so the client
// can show the missing setup instead of a generic failure.
Setup requireSetup(Request& req) {
    auto s = setupOf(req.db, req.config);
    if (!s.enabled())
        throw ApiError(409, "The store connection is not set up on this server.", {{"not_configured", true}});
    return s;
}

// The shopper's token, renewed when it has run out; none when the shopper must sign in again.
std::optional<std::string> shopperToken(const Setup& s, Request& req, kroger::Link& link, bool forceRenew = false) {
    // The stored access token is used while more than 60 seconds remain, unless forceRenew is set
    // after the store answered 401. Otherwise the refresh token is traded for new ones. A failed
    // trade marks the link inactive, so the status shows that a new sign-in is needed.
    const auto household = req.me().householdId;
    if (link.accessToken && !forceRenew && link.expiresAt > unixSeconds() + 60) return link.accessToken;
    // No refresh token means nothing to renew with; the caller treats this as not signed in, and
    // this path leaves the verdict as it was.
    if (!link.refreshToken) return std::nullopt;
    auto t = tokenGrant(s, "grant_type=refresh_token&refresh_token=" + formEncode(*link.refreshToken));
    if (!t) {
        kroger::setVerdict(req.db, household, "inactive", "the store no longer accepts the sign-in", std::nullopt);
        return std::nullopt;
    }
    kroger::saveTokens(req.db, household, t->access, t->refresh, t->expiresAt, req.config.secretKey);
    // Reloading makes later reads of link in this request (cart's and verify's second pass) see
    // what saveTokens stored.
    link = kroger::load(req.db, household, req.config.secretKey);
    return t->access;
}

// Asks the store whether it still accepts the shopper's sign-in, renewing it once when it has
// run out, and keeps the verdict.
void verify(const Setup& s, Request& req, kroger::Link& link) {
    const auto household = req.me().householdId;
    // At most two passes: the first with the stored or renewed token, the second forcing a refresh
    // after a 401. A 401 on the second pass is recorded as inactive.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto token = shopperToken(s, req, link, attempt > 0);
        if (!token) {
            kroger::setVerdict(req.db, household, "inactive", "no shopper token", std::nullopt);
            return;
        }
        const Reply r = send(s, "GET", "/v1/identity/profile",
                             {{"Authorization", "Bearer " + *token}, {"Accept", "application/json"}});
        // A first 401 means the token was refused before its recorded expiry, so the next pass
        // forces a renewal.
        if (r.status == 401 && attempt == 0) continue;
        // The link counts as active only with status 200, a data object and a non-empty string id.
        // That id is kept as the profile id.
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
            // Any other outcome leaves the verdict unknown rather than inactive, since the store
            // did not say the sign-in is bad. The detail records the status, or that no answer
            // came.
            kroger::setVerdict(req.db, household, "unknown",
                               r.status ? "HTTP " + std::to_string(r.status) : "the store did not answer", std::nullopt);
        }
        return;
    }
}

// The snapshot that most member routes return after their change, loaded fresh from the database.
// "connected" needs both a usable setup and a connected link. connect_url appears only when the
// setup is enabled, and each call asks signInState for a state with the current time.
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

// With verify=1, and only when the store is set up and the link is connected, the store is asked
// live before the snapshot is built. Otherwise only the stored state is reported.
json status(Request& req) {
    auto s = setupOf(req.db, req.config);
    if (s.enabled() && req.query("verify") == "1") {
        auto link = kroger::load(req.db, req.me().householdId, req.config.secretKey);
        if (link.connected()) verify(s, req, link);
    }
    return statusJson(req, s);
}

// Records a verdict the device reached by asking the store itself. A missing or non-boolean
// "active" counts as inactive, and the detail is cut to 300 bytes.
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

// Clears the household's tokens through clearTokens and returns the snapshot read afterwards.
json disconnect(Request& req) {
    auto s = requireSetup(req);
    kroger::clearTokens(req.db, req.me().householdId);
    return statusJson(req, s);
}

// The id must be 1 to 40 characters and is not checked with the store here. The name is cut to 200
// bytes.
json setLocation(Request& req) {
    auto s = requireSetup(req);
    const auto& b = req.body();
    const std::string id = b.contains("location_id") && b["location_id"].is_string() ? b["location_id"].get<std::string>() : "";
    const std::string name = b.contains("name") && b["name"].is_string() ? b["name"].get<std::string>() : "";
    if (id.empty() || id.size() > 40) badRequest("Choose a store.");
    kroger::setLocation(req.db, req.me().householdId, id, name.substr(0, 200));
    return statusJson(req, s);
}

// The ZIP must be exactly five ASCII digits, which lets it go into the query unencoded. The search
// uses the application's token and asks for at most 10 stores within 25 miles.
json locations(Request& req) {
    auto s = requireSetup(req);
    const std::string zip = req.query("zip").value_or("");
    static const std::regex fiveDigits("^[0-9]{5}$");
    if (!std::regex_match(zip, fiveDigits)) badRequest("Enter a 5-digit ZIP code.");
    const std::string token = appToken(s);
    const Reply r = send(s, "GET", "/v1/locations?filter.zipCode.near=" + zip + "&filter.radiusInMiles=25&filter.limit=10",
                         {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}});
    auto o = r.object();
    // refused() throws, so below this point o holds an object.
    if (r.status != 200 || !o) refused(r);
    json out = json::array();
    if ((*o)["data"].is_array())
        for (const auto& l : (*o)["data"]) {
            // Entries without a string locationId are skipped; other missing fields become empty
            // strings.
            if (!l.is_object() || !l.contains("locationId") || !l["locationId"].is_string()) continue;
            std::string address;
            if (l.contains("address") && l["address"].is_object()) {
                const auto& a = l["address"];
                auto part = [&](const char* k) { return a.contains(k) && a[k].is_string() ? a[k].get<std::string>() : ""; };
                address = part("addressLine1");
                const std::string city = part("city"), state = part("state"), zipCode = part("zipCode");
                // The parts are joined as line, city and state with ", ", then a space and the
                // ZIP. For example, "1 Main St", "Springfield", "OH", "45501" gives "1 Main St,
                // Springfield, OH 45501"; with no line or city it gives "OH 45501".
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
    // Hands tokens to the device so it can call the store itself. When the application's grant
    // fails, app_token is an empty string rather than an error for the whole answer. user_token is
    // absent when there is no shopper token.
    auto s = requireSetup(req);
    auto link = kroger::load(req.db, req.me().householdId, req.config.secretKey);
    // The device talks to the same address the server does (a test store, or the real one).
    json o = {{"modality", link.modality}, {"api_base", s.api}};
    try {
        o["app_token"] = appToken(s);
    } catch (const ApiError&) {
        o["app_token"] = "";
    }
    // This may renew and save the shopper's tokens, or mark the link inactive, as a side effect.
    if (auto token = shopperToken(s, req, link)) o["user_token"] = *token;
    if (link.locationId) o["location"] = {{"id", *link.locationId}};
    return o;
}

// ---- Products and the cart ----

constexpr size_t kMaxMatchLines = 80;
// Cart quantities are clamped to 1..kMaxQuantity. kMaxMatchLines limits both the lines matched and
// the items in one cart request; cart's message says 80, so the two must change together.
constexpr int kMaxQuantity = 20;

// The store's product answer in the shape the program reads.
json productsOf(const json& answer) {
    json out = json::array();
    // A missing or non-array data gives an empty list, which match treats as "try the next term".
    if (!answer.contains("data") || !answer["data"].is_array()) return out;
    for (const auto& p : answer["data"]) {
        if (!p.is_object() || !p.contains("upc") || !p["upc"].is_string()) continue;
        auto textOf = [](const json& o, const char* k) {
            return o.is_object() && o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string();
        };
        json product = {{"upc", p["upc"]}, {"description", textOf(p, "description")}, {"brand", textOf(p, "brand")}};
        if (p.contains("items") && p["items"].is_array() && !p["items"].empty()) {
            const auto& item = p["items"][0];
            product["size"] = textOf(item, "size");
            if (item.is_object() && item.contains("price") && item["price"].is_object()) {
                const auto& price = item["price"];
                if (price.contains("regular") && price["regular"].is_number()) product["price"] = price["regular"];
                if (price.contains("promo") && price["promo"].is_number() && price["promo"].get<double>() > 0)
                    product["promo"] = price["promo"];
            }
        } else {
            product["size"] = "";
        }
        // The front picture when there is one, at a size a list row shows.
        if (p.contains("images") && p["images"].is_array())
            for (const auto& image : p["images"]) {
                const bool front = textOf(image, "perspective") == "front";
                if (product.contains("image") && !front) continue;
                if (!image.is_object() || !image.contains("sizes") || !image["sizes"].is_array()) continue;
                for (const auto& size : image["sizes"]) {
                    const auto name = textOf(size, "size");
                    if (name == "medium" || name == "small" || name == "thumbnail") {
                        product["image"] = textOf(size, "url");
                        break;
                    }
                }
                // The loop stops only once a front picture has been taken; otherwise later images
                // may still supply one.
                if (front && product.contains("image")) break;
            }
        out.push_back(std::move(product));
    }
    return out;
}

// Products for a term at the household's store. Throws ApiError("edge-blocked") when the store
// refuses the server.
json searchProducts(const Setup& s, const std::string& token, const std::string& term, int limit,
                    const std::optional<std::string>& locationId) {
    std::string path = "/v1/products?filter.term=" + formEncode(term) + "&filter.limit=" + std::to_string(limit);
    if (locationId && !locationId->empty()) path += "&filter.locationId=" + formEncode(*locationId);
    const Reply r = send(s, "GET", path, {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}});
    auto o = r.object();
    if (r.status != 200 || !o) refused(r);
    return productsOf(*o);
}

// Trims, then lowercases byte by byte.
std::string lowerTrimmed(const std::string& text) {
    std::string out = trim(text);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// raw is the text shown; item is what gets searched and keyed; qtyText is the amount to show.
// staple and pantry are passed through to the client unchanged.
struct MatchLine {
    std::string raw, item, qtyText;
    bool staple = false, pantry = false;
};

// Search words for a line, best first: the item, then its last two words, then its last word.
std::vector<std::string> termsFor(const std::string& item) {
    std::vector<std::string> words;
    std::string word;
    // The appended space flushes the last word.
    for (char c : lowerTrimmed(item) + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '\'') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::vector<std::string> terms;
    auto addTerm = [&](size_t from) {
        std::string t;
        for (size_t i = from; i < words.size(); ++i) t += (t.empty() ? "" : " ") + words[i];
        if (!t.empty() && std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(t);
    };
    addTerm(0);
    // The guards keep the tail terms from repeating the whole item; addTerm also drops any exact
    // duplicate.
    if (words.size() > 2) addTerm(words.size() - 2);
    if (words.size() > 1) addTerm(words.size() - 1);
    return terms;
}

// The source is chosen by the query: pantry ids first, then list=1, then recipe_id. The result is
// cut to kMaxMatchLines lines.
std::vector<MatchLine> linesToMatch(Request& req) {
    const auto household = req.me().householdId;
    const auto home = pantry::load(req.db, household);
    std::vector<MatchLine> lines;
    if (auto ids = req.query("pantry"); ids && !ids->empty()) {
        std::vector<int64_t> wanted;
        size_t at = 0;
        // Comma-separated ids must each be a positive decimal integer. Empty parts such as "3,,4"
        // or a trailing "3," are rejected. The resulting lines follow pantry::items' order, not
        // the order of the ids, and ids with no matching item are ignored.
        while (at <= ids->size()) {
            const auto comma = ids->find(',', at);
            const auto part = ids->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* end = nullptr;
            const long long id = std::strtoll(part.c_str(), &end, 10);
            if (part.empty() || *end != '\0' || id <= 0) badRequest("\"pantry\" must list pantry item ids.");
            wanted.push_back(id);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        for (const auto& item : pantry::items(req.db, household))
            if (std::find(wanted.begin(), wanted.end(), item.id) != wanted.end())
                lines.push_back({item.name, item.name, "", false, false});
    } else if (req.query("list") == "1") {
        for (const auto& item : grocery::items(req.db, household)) {
            // Checked-off list items are skipped. The amount prefers the item's buy text over its
            // qtyText.
            if (item.checked) continue;
            lines.push_back({grocery::label(item), item.name, item.buy.empty() ? item.qtyText : item.buy, item.staple,
                             pantry::covers(home, item.name).value_or(false)});
        }
    } else {
        // The recipe must belong to the household.
        const auto idText = req.query("recipe_id").value_or("");
        char* end = nullptr;
        const long long id = std::strtoll(idText.c_str(), &end, 10);
        if (idText.empty() || *end != '\0' || id <= 0) badRequest("Send pantry, list=1 or a recipe_id.");
        recipes::requireInHousehold(req.db, household, id);
        double factor = 1;
        // strtod gives 0 for text with no number, and !(factor > 0) also rejects NaN, so "abc" is
        // refused while "1.5" scales every amount by 1.5.
        if (auto f = req.query("factor")) factor = std::strtod(f->c_str(), nullptr);
        if (!(factor > 0) || factor > 100) badRequest("\"factor\" must be above 0 and at most 100.");
        for (const auto& row : recipes::loadIngredients(req.db, id)) {
            // When the parsed item is empty, the raw line is used. Blank names and those
            // isFreeIngredient accepts are skipped.
            const auto& name = row.item.empty() ? row.raw : row.item;
            if (trim(name).empty() || heuristics::isFreeIngredient(name)) continue;
            const auto line = heuristics::grocery::fromIngredient(name, row.qty, row.qtyHigh, row.unit, factor);
            lines.push_back({row.raw, line.name, heuristics::grocery::qtyText(line.qty, line.unit),
                             heuristics::grocery::isStaple(line.name), pantry::covers(home, line.name).value_or(false)});
        }
    }
    if (lines.size() > kMaxMatchLines) lines.resize(kMaxMatchLines);
    return lines;
}

// Needs a chosen store and searches with the application's token, not the shopper's. For each
// line, a repeat of an earlier item key is flagged and not searched. A remembered product goes
// first, then the terms are tried in order, four results per term. After an edge block, no more
// searches are made, and the client gets each line's terms to search from the device.
json match(Request& req) {
    auto s = requireSetup(req);
    const auto household = req.me().householdId;
    auto link = kroger::load(req.db, household, req.config.secretKey);
    if (!link.locationId) throw ApiError(409, "Choose your store first.");
    const auto lines = linesToMatch(req);
    // Fetched once before the loop; a failed grant throws for the whole request.
    const std::string token = appToken(s);
    bool edgeBlocked = false;
    std::vector<std::string> seen;
    json items = json::array();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto key = heuristics::grocery::itemKey(line.item);
        const auto terms = termsFor(line.item);
        // "duplicate" is computed before the key is recorded, so the first occurrence is false and
        // later ones are true.
        json entry = {{"index", i},          {"raw", line.raw},           {"item", line.item},
                      {"qty_text", line.qtyText}, {"term", terms.empty() ? "" : terms.front()},
                      {"terms", terms},      {"staple", line.staple},     {"pantry", line.pantry},
                      {"duplicate", std::find(seen.begin(), seen.end(), key) != seen.end()},
                      {"remembered", false}, {"candidates", json::array()}};
        seen.push_back(key);
        if (entry["duplicate"].get<bool>() || terms.empty()) {
            items.push_back(std::move(entry));
            continue;
        }
        json candidates = json::array();
        if (auto preferred = kroger::preferred(req.db, household, key)) {
            candidates.push_back(*preferred);
            entry["remembered"] = true;
        }
        if (!edgeBlocked) {
            try {
                for (const auto& term : terms) {
                    json found = searchProducts(s, token, term, 4, link.locationId);
                    if (found.empty()) continue;
                    for (auto& p : found)
                        if (candidates.empty() || p["upc"] != candidates[0]["upc"]) candidates.push_back(std::move(p));
                    // Narrower terms are tried only when the broader ones find nothing.
                    break;
                }
            } catch (const ApiError& e) {
                // Only the exact marker switches to the device. Other failures are attached to
                // this line, and the loop goes on.
                if (std::string(e.what()) == "edge-blocked")
                    edgeBlocked = true;
                else
                    entry["error"] = e.what();
            }
        }
        // No error is attached when the server is blocked, since the device will do the search.
        if (candidates.empty() && !edgeBlocked && !entry.contains("error"))
            entry["error"] = "no match found for \u201c" + entry["term"].get<std::string>() + "\u201d";
        entry["candidates"] = std::move(candidates);
        items.push_back(std::move(entry));
    }
    json answer = {{"items", items}, {"modality", link.modality}, {"edge_blocked", edgeBlocked}};
    answer["location"] = {{"id", *link.locationId}, {"name", link.locationName.value_or("")}};
    return answer;
}

// The term is trimmed and must be 1 to 100 characters. An edge block becomes a readable 502 here,
// so the marker text never reaches the user; other errors pass through unchanged.
json search(Request& req) {
    auto s = requireSetup(req);
    const std::string term = trim(req.query("term").value_or(""));
    if (term.empty() || term.size() > 100) badRequest("Type what to look for.");
    auto link = kroger::load(req.db, req.me().householdId, req.config.secretKey);
    try {
        return {{"products", searchProducts(s, appToken(s), term, 10, link.locationId)}};
    } catch (const ApiError& e) {
        // The device searches itself when the server is refused.
        if (std::string(e.what()) == "edge-blocked") throw ApiError(502, "The store refused the server (HTTP 403).");
        throw;
    }
}

// Remembers a product under the itemKey of the line's term, the same key match looks up, so the
// next match lists it first. Only the named fields with string or number values are stored;
// everything else is dropped.
json prefer(Request& req) {
    requireSetup(req);
    const auto& b = req.body();
    const std::string term = b.contains("term") && b["term"].is_string() ? trim(b["term"].get<std::string>()) : "";
    if (term.empty()) badRequest("Say which line the product is for.");
    if (!b.contains("product") || !b["product"].is_object() || !b["product"].contains("upc") ||
        !b["product"]["upc"].is_string() || b["product"]["upc"].get<std::string>().empty())
        badRequest("Send the product with its upc.");
    // Only the fields the program reads are kept.
    json product = json::object();
    for (const char* k : {"upc", "description", "brand", "size", "price", "promo", "image"})
        if (b["product"].contains(k) && (b["product"][k].is_string() || b["product"][k].is_number()))
            product[k] = b["product"][k];
    kroger::prefer(req.db, req.me().householdId, heuristics::grocery::itemKey(term), product.dump());
    return {{"ok", true}};
}

// Every item needs a non-empty string upc. An integer quantity is clamped to 1..20, and anything
// else becomes 1: 0 gives 1, 50 gives 20, and 2.5 gives 1. Every item takes the link's modality.
json cart(Request& req) {
    auto s = requireSetup(req);
    const auto household = req.me().householdId;
    const auto& b = req.body();
    if (!b.contains("items") || !b["items"].is_array() || b["items"].empty()) badRequest("Nothing to add.");
    auto link = kroger::load(req.db, household, req.config.secretKey);
    json items = json::array();
    for (const auto& i : b["items"]) {
        if (!i.is_object() || !i.contains("upc") || !i["upc"].is_string() || i["upc"].get<std::string>().empty())
            badRequest("Every item needs its upc.");
        int quantity = i.contains("quantity") && i["quantity"].is_number_integer() ? i["quantity"].get<int>() : 1;
        quantity = std::clamp(quantity, 1, kMaxQuantity);
        items.push_back({{"upc", i["upc"]}, {"quantity", quantity}, {"modality", link.modality}});
    }
    // Checked only after every item has been validated.
    if (items.size() > kMaxMatchLines) badRequest("At most 80 items at a time.");
    const std::string body = json{{"items", items}}.dump();
    // The same two-pass pattern as verify. A second 401 marks the link inactive and asks for a new
    // sign-in, with connect_url attached.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto token = shopperToken(s, req, link, attempt > 0);
        if (!token)
            throw ApiError(409, "Connect your " + s.chain + " account first.",
                           {{"not_connected", true}, {"connect_url", connectUrl(s, req)}});
        const Reply r = send(s, "PUT", "/v1/cart/add",
                             {{"Authorization", "Bearer " + *token}, {"Accept", "application/json"}}, body,
                             "application/json");
        if (r.status == 401 && attempt == 0) continue;
        if (r.status == 401) {
            kroger::setVerdict(req.db, household, "inactive", "HTTP 401", std::nullopt);
            throw ApiError(409, "Connect your " + s.chain + " account first.",
                           {{"not_connected", true}, {"connect_url", connectUrl(s, req)}});
        }
        // Any answer outside 2xx goes through refused(). A 2xx that is an HTML page is not taken
        // as success.
        if (r.status < 200 || r.status > 299) refused(r);
        if (r.webPage())
            throw ApiError(502, "The store answered with a web page instead of adding the items (HTTP " +
                                    std::to_string(r.status) + ").");
        return {{"added", items.size()}, {"cart_url", s.cartUrl}};
    }
    // Reached only if the loop ends without returning; every path in the second pass returns or
    // throws.
    refused(Reply{});
}

// The title and text are HTML-escaped before going into the page.
void showPage(httplib::Response& res, int status, const std::string& title, const std::string& text) {
    html::answer(res, status, html::page(title, "<h1>" + html::escape(title) + "</h1>\n<p>" + html::escape(text) + "</p>\n"));
}

// The store sends the browser back here after the shopper signed in (or declined).
void callback(const httplib::Request& req, httplib::Response& res, db::Database& db, const ServerConfig& config) {
    const auto s = setupOf(db, config);
    const auto household = kroger::finishSignIn(db, req.get_param_value("state"), unixSeconds());
    if (!s.enabled() || !household) {
        // When the setup is not enabled, s.chain may be only its default.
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

// For administrators: does the store take the saved client id and secret? Asks for a token of
// its own each time, so a secret just changed is the one checked.
json adminTest(Request& req) {
    // Skips appToken's cache by calling tokenGrant directly.
    const auto s = setupOf(req.db, req.config);
    if (!s.enabled())
        throw ApiError(400, "The Kroger client id and secret are not saved yet.", {{"not_configured", true}});
    Reply failure;
    // Failures are told apart: no answer (status 0), a block at the edge (403 with a web page), or
    // a refusal of the keys (any other status).
    if (tokenGrant(s, "grant_type=client_credentials&scope=product.compact", &failure))
        return {{"message", "Kroger accepted the client id and secret."}};
    if (failure.status == 0) throw ApiError(502, "Kroger did not answer \xE2\x80\x94 try again in a moment.");
    if (failure.status == 403 && failure.webPage())
        throw ApiError(502, "Kroger turned this server away before checking the keys (HTTP 403).");
    throw ApiError(502, "Kroger refused the client id and secret (HTTP " + std::to_string(failure.status) + ").");
}

}  // namespace

// Member routes act on the household from req.me(); the key test needs Access::Admin.
void addKrogerRoutes(Router& router) {
    router.add("POST", "admin/kroger-test", Access::Admin, adminTest);
    router.add("GET", "kroger/status", Access::Member, status);
    router.add("POST", "kroger/verified", Access::Member, verified);
    router.add("POST", "kroger/disconnect", Access::Member, disconnect);
    router.add("POST", "kroger/location", Access::Member, setLocation);
    router.add("GET", "kroger/locations", Access::Member, locations);
    router.add("GET", "kroger/direct", Access::Member, direct);
    router.add("GET", "kroger/match", Access::Member, match);
    router.add("GET", "kroger/search", Access::Member, search);
    router.add("POST", "kroger/prefer", Access::Member, prefer);
    router.add("POST", "kroger/cart", Access::Member, cart);
}

void addKrogerCallbackPage(httplib::Server& server, db::Connections& connections, const ServerConfig& config) {
    // connections and config are captured by reference, so both must outlive the server. Each
    // request takes a database from connections.get().
    server.Get(kCallbackPath, [&connections, &config](const httplib::Request& req, httplib::Response& res) {
        const auto started = std::chrono::steady_clock::now();
        try {
            callback(req, res, connections.get(), config);
        } catch (const std::exception& e) {
            // Any exception is logged with its message and becomes a generic 500 page.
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

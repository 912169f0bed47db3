// The store cart's connection on the server, against a store played on the loopback interface:
// not set up, the shopper's sign-in on the store's page and its return, sealed tokens, stores by
// ZIP, the sign-in checked and renewed once, the store's refusal of the server, the hand-over
// to the household's devices, and one household never seeing another's connection.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <regex>

#include "db/database.h"
#include "loopback_peer.h"
#include "server_process.h"
#include "store/settings.h"

namespace {

using json = nlohmann::json;

// The store: its token endpoint, the shopper's profile and its store finder.
struct StorePeer {
    LoopbackPeer peer;
    std::mutex mutex;
    std::string profileMode = "ok";  // "ok", "expired" (user-1 refused), "edge" (a web page)
    std::string productsMode = "ok";  // "ok" or "edge"
    int cartStatus = 204;
    std::vector<std::string> grants;
    std::vector<std::string> searched;
    std::vector<json> carts;

    StorePeer() {
        auto& s = peer.server();
        s.Post("/v1/connect/oauth2/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The server's own client id and secret, as Basic authentication.
            if (req.get_header_value("Authorization") != "Basic a3ctY2xpZW50Omt3LXNlY3JldA==" /* kw-client:kw-secret */) {
                res.status = 401;
                res.set_content(R"({"error":"invalid_client"})", "application/json");
                return;
            }
            const auto grant = req.get_param_value("grant_type");
            grants.push_back(grant);
            if (grant == "client_credentials") {
                res.set_content(R"({"access_token":"app-1","expires_in":1800})", "application/json");
            } else if (grant == "authorization_code" && req.get_param_value("code") == "good-code" &&
                       req.get_param_value("redirect_uri") == "http://kettlewise.test/kroger/callback") {
                res.set_content(R"({"access_token":"user-1","refresh_token":"refresh-1","expires_in":1800})", "application/json");
            } else if (grant == "refresh_token" && req.get_param_value("refresh_token") == "refresh-1") {
                res.set_content(R"({"access_token":"user-2","expires_in":1800})", "application/json");
            } else {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
            }
        });
        s.Get("/v1/identity/profile", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const auto auth = req.get_header_value("Authorization");
            if (profileMode == "edge") {
                res.status = 403;
                res.set_content("<html><body>Access Denied</body></html>", "text/html");
            } else if (auth == "Bearer user-2" || (auth == "Bearer user-1" && profileMode == "ok")) {
                res.set_content(R"({"data":{"id":"profile-abc"}})", "application/json");
            } else {
                res.status = 401;
                res.set_content(R"({"error":"invalid_token"})", "application/json");
            }
        });
        s.Get("/v1/locations", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Authorization") != "Bearer app-1") {
                res.status = 401;
                return;
            }
            if (req.get_param_value("filter.zipCode.near") != "97201") {
                res.set_content(R"({"data":[]})", "application/json");
                return;
            }
            res.set_content(
                R"({"data":[{"locationId":"70100123","name":"Fred Meyer - Hawthorne","chain":"FRED",
                   "address":{"addressLine1":"3805 SE Hawthorne Blvd","city":"Portland","state":"OR","zipCode":"97214"}},
                  {"name":"no id"}]})",
                "application/json");
        });
        // Products by search word: oats, butter and chickpeas are in stock; the rest is not.
        s.Get("/v1/products", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const auto term = req.get_param_value("filter.term");
            searched.push_back(term + "@" + req.get_param_value("filter.locationId"));
            if (productsMode == "edge") {
                res.status = 403;
                res.set_content("<html>Access Denied</html>", "text/html");
                return;
            }
            std::string data = "[]";
            if (term == "rolled oats" || term == "oats")
                data = R"([{"upc":"0001","description":"Old Fashioned Oats","brand":"Kroger","items":[{"size":"42 oz","price":{"regular":4.99,"promo":0}}]}])";
            else if (term == "butter")
                data = R"([{"upc":"0002","description":"Salted Butter","items":[{"size":"1 lb","price":{"regular":5.29,"promo":3.99}}]},{"upc":"0003","description":"Unsalted Butter"}])";
            res.set_content(R"({"data":)" + data + "}", "application/json");
        });
        s.Put("/v1/cart/add", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const auto auth = req.get_header_value("Authorization");
            if (profileMode == "edge") {
                res.status = 403;
                res.set_content("<html>Access Denied</html>", "text/html");
                return;
            }
            if (auth != "Bearer user-2" && !(auth == "Bearer user-1" && profileMode == "ok")) {
                res.status = 401;
                return;
            }
            carts.push_back(json::parse(req.body, nullptr, false));
            res.status = cartStatus;
            if (cartStatus == 200) res.set_content("<html>Sign in</html>", "text/html");
        });
        peer.start();
    }
    template <typename F>
    auto locked(F&& f) {
        std::lock_guard lock(mutex);
        return f();
    }
    void setProfile(std::string mode) {
        std::lock_guard lock(mutex);
        profileMode = std::move(mode);
    }
    std::vector<std::string> grantsSeen() {
        std::lock_guard lock(mutex);
        return grants;
    }
};

// The server set up for the store: its client, the store's address and where the browser returns.
void setUp(ServerProcess& server, StorePeer& store) {
    kw::db::Database db(server.dbPath());
    kw::settings::set(db, "kroger_client_id", "kw-client");
    kw::settings::set(db, "kroger_client_secret", "kw-secret");
    kw::settings::set(db, "kroger_api_base", store.peer.url());
    kw::settings::set(db, "kroger_redirect_url", "http://kettlewise.test/kroger/callback");
}

// The state the server put in its sign-in address.
std::string stateIn(const std::string& url) {
    std::smatch m;
    static const std::regex state("[?&]state=([0-9a-f]+)");
    return std::regex_search(url, m, state) ? m[1].str() : "";
}

TEST(Kroger, SignInOnTheStoresPageConnectsTheHousehold) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");

    // Not set up: said so, and nothing else works.
    auto none = ada.get("kroger/status");
    ASSERT_EQ(none.status, 200);
    EXPECT_EQ(none.body["enabled"], false);
    EXPECT_FALSE(none.body.contains("connect_url"));
    EXPECT_EQ(ada.get("shopping/providers").body["kroger"], false);
    auto unset = ada.get("kroger/locations", {{"zip", "97201"}});
    EXPECT_EQ(unset.status, 409);
    EXPECT_EQ(unset.body["not_configured"], true);

    StorePeer store;
    setUp(server, store);
    EXPECT_EQ(ada.get("shopping/providers").body["kroger"], true);
    auto status = ada.get("kroger/status");
    EXPECT_EQ(status.body["enabled"], true);
    EXPECT_EQ(status.body["connected"], false);
    EXPECT_EQ(status.body["chain"], "Fred Meyer");
    const std::string connect = status.body["connect_url"];
    EXPECT_EQ(connect.rfind(store.peer.url() + "/v1/connect/oauth2/authorize?", 0), 0u) << connect;
    EXPECT_NE(connect.find("client_id=kw-client"), std::string::npos);
    EXPECT_NE(connect.find("redirect_uri=http%3A%2F%2Fkettlewise.test%2Fkroger%2Fcallback"), std::string::npos);
    const std::string state = stateIn(connect);
    ASSERT_GE(state.size(), 32u);
    // Asking again keeps the address, so a sign-in page already open still comes back.
    EXPECT_EQ(stateIn(ada.get("kroger/status").body["connect_url"]), state);

    // The store sends the browser back: a wrong state or code signs nobody in.
    httplib::Client browser("127.0.0.1", server.port());
    EXPECT_EQ(browser.Get("/kroger/callback?code=good-code&state=0123456789abcdef0123456789abcdef")->status, 400);
    auto declined = browser.Get("/kroger/callback?error=access_denied&state=" + state);
    EXPECT_EQ(declined->status, 400);
    EXPECT_EQ(ada.get("kroger/status").body["connected"], false);

    const std::string fresh = stateIn(ada.get("kroger/status").body["connect_url"]);
    ASSERT_NE(fresh, state);  // the declined one was used up
    auto back = browser.Get("/kroger/callback?code=good-code&state=" + fresh);
    ASSERT_EQ(back->status, 200);
    EXPECT_NE(back->body.find("Signed in to Fred Meyer"), std::string::npos);
    EXPECT_EQ(browser.Get("/kroger/callback?code=good-code&state=" + fresh)->status, 400);  // once only

    status = ada.get("kroger/status");
    EXPECT_EQ(status.body["connected"], true);
    EXPECT_EQ(status.body["token"], "active");

    // The tokens are sealed in the database.
    {
        kw::db::Database db(server.dbPath());
        auto access = db.scalarText("SELECT access_token FROM kroger_links").value_or("");
        auto refresh = db.scalarText("SELECT refresh_token FROM kroger_links").value_or("");
        EXPECT_EQ(access.rfind("sb1:", 0), 0u);
        EXPECT_EQ(access.find("user-1"), std::string::npos);
        EXPECT_EQ(refresh.find("refresh-1"), std::string::npos);
    }

    // Another household sees no connection of this one.
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    EXPECT_EQ(olga.get("kroger/status").body["connected"], false);
    EXPECT_FALSE(olga.get("kroger/direct").body.contains("user_token"));

    // Stores near a ZIP, then the one chosen.
    EXPECT_EQ(ada.get("kroger/locations", {{"zip", "97x01"}}).status, 400);
    auto stores = ada.get("kroger/locations", {{"zip", "97201"}});
    ASSERT_EQ(stores.status, 200) << stores.body.dump();
    ASSERT_EQ(stores.body["locations"].size(), 1u);
    EXPECT_EQ(stores.body["locations"][0]["id"], "70100123");
    EXPECT_EQ(stores.body["locations"][0]["address"], "3805 SE Hawthorne Blvd, Portland, OR 97214");
    EXPECT_EQ(ada.post("kroger/location", {{"location_id", ""}}).status, 400);
    status = ada.post("kroger/location", {{"location_id", "70100123"}, {"name", "Fred Meyer - Hawthorne"}});
    EXPECT_EQ(status.body["location"]["id"], "70100123");

    // A sign-in the store no longer takes is renewed once, then checked.
    store.setProfile("expired");
    status = ada.get("kroger/status", {{"verify", "1"}});
    EXPECT_EQ(status.body["token"], "active");
    EXPECT_EQ(status.body["profile_id"], "profile-abc");
    const auto grants = store.grantsSeen();
    EXPECT_EQ(std::count(grants.begin(), grants.end(), "refresh_token"), 1);

    // The store refusing the server with a web page: the device is left to ask.
    store.setProfile("edge");
    status = ada.get("kroger/status", {{"verify", "1"}});
    EXPECT_EQ(status.body["token"], "unknown");
    EXPECT_EQ(status.body["token_detail"], "edge-blocked");
    auto verified = ada.post("kroger/verified", {{"active", true}, {"detail", "Kroger accepts the token"}});
    EXPECT_EQ(verified.body["token"], "active");

    // The hand-over for the device: both tokens and the store.
    auto direct = ada.get("kroger/direct");
    ASSERT_EQ(direct.status, 200);
    EXPECT_EQ(direct.body["app_token"], "app-1");
    EXPECT_EQ(direct.body["user_token"], "user-2");
    EXPECT_EQ(direct.body["location"]["id"], "70100123");
    EXPECT_EQ(direct.body["modality"], "PICKUP");

    // Signing out forgets the tokens but keeps the store.
    status = ada.post("kroger/disconnect");
    EXPECT_EQ(status.body["connected"], false);
    EXPECT_EQ(status.body["location"]["id"], "70100123");
    EXPECT_FALSE(ada.get("kroger/direct").body.contains("user_token"));
}

// Lines matched to products at the chosen store, the household's choices remembered, the
// store's refusal left to the device, and the cart filled with the shopper's token.
TEST(Kroger, MatchSearchAndCart) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    StorePeer store;
    setUp(server, store);
    // No store yet: matching says so.
    EXPECT_EQ(ada.get("kroger/match", {{"list", "1"}}).status, 409);
    ada.post("kroger/location", {{"location_id", "70100123"}, {"name", "Fred Meyer - Hawthorne"}});

    ada.post("grocery/clear", {{"all", true}});
    ada.post("grocery", {{"text", "2 cups rolled oats\n1 lb butter\nsalt\n1 jar of unicorn jam\nbutter"}, {"confirm", true}});
    auto matched = ada.get("kroger/match", {{"list", "1"}});
    ASSERT_EQ(matched.status, 200) << matched.body.dump();
    EXPECT_EQ(matched.body["edge_blocked"], false);
    EXPECT_EQ(matched.body["location"]["name"], "Fred Meyer - Hawthorne");
    std::map<std::string, json> byItem;
    int duplicates = 0;
    for (const auto& i : matched.body["items"]) {
        if (i["duplicate"].get<bool>()) {
            ++duplicates;
            EXPECT_TRUE(i["candidates"].empty());  // never searched, never sent
        } else {
            byItem[i["item"]] = i;
        }
    }
    EXPECT_EQ(duplicates, 1);
    ASSERT_TRUE(byItem.count("rolled oats")) << matched.body.dump();
    EXPECT_EQ(byItem["rolled oats"]["candidates"][0]["upc"], "0001");
    EXPECT_FALSE(byItem["rolled oats"]["candidates"][0].contains("promo"));  // a promo of 0 is no sale
    EXPECT_EQ(byItem["butter"]["candidates"].size(), 2u);
    EXPECT_EQ(byItem["butter"]["candidates"][0]["promo"], 3.99);
    EXPECT_EQ(byItem["salt"]["staple"], true);
    for (const auto& [item, line] : byItem)
        if (item.find("unicorn") != std::string::npos) {
            EXPECT_TRUE(line["candidates"].empty());
            EXPECT_FALSE(line["error"].get<std::string>().empty());
        }
    // Every search was made at the chosen store.
    for (const auto& s : store.locked([&] { return store.searched; })) EXPECT_EQ(s.substr(s.find('@')), "@70100123");

    // A choice is remembered for the item and offered first next time.
    EXPECT_EQ(ada.post("kroger/prefer", {{"term", "butter"}, {"product", {{"upc", "0003"}, {"description", "Unsalted Butter"}}}}).status, 200);
    EXPECT_EQ(ada.post("kroger/prefer", {{"term", "butter"}, {"product", {{"description", "no upc"}}}}).status, 400);
    matched = ada.get("kroger/match", {{"list", "1"}});
    for (const auto& i : matched.body["items"])
        if (i["item"] == "butter" && !i["duplicate"].get<bool>()) {
            EXPECT_EQ(i["remembered"], true);
            EXPECT_EQ(i["candidates"][0]["upc"], "0003");
            EXPECT_EQ(i["candidates"].size(), 2u);  // the same product is not offered twice
        }

    // Search by another word; refused by the store, the answer says 403 so the device can try.
    auto found = ada.get("kroger/search", {{"term", "oats"}});
    ASSERT_EQ(found.status, 200);
    EXPECT_EQ(found.body["products"][0]["upc"], "0001");
    store.locked([&] { store.productsMode = "edge"; return 0; });
    auto refused = ada.get("kroger/search", {{"term", "oats"}});
    EXPECT_EQ(refused.status, 502);
    EXPECT_NE(refused.error().find(" 403"), std::string::npos);
    matched = ada.get("kroger/match", {{"list", "1"}});
    EXPECT_EQ(matched.body["edge_blocked"], true);
    store.locked([&] { store.productsMode = "ok"; return 0; });

    // The cart wants the shopper's sign-in first.
    auto notYet = ada.post("kroger/cart", {{"items", {{{"upc", "0001"}, {"quantity", 2}}}}});
    EXPECT_EQ(notYet.status, 409);
    EXPECT_EQ(notYet.body["not_connected"], true);
    httplib::Client browser("127.0.0.1", server.port());
    const std::string state = stateIn(ada.get("kroger/status").body["connect_url"]);
    ASSERT_EQ(browser.Get("/kroger/callback?code=good-code&state=" + state)->status, 200);

    auto added = ada.post("kroger/cart", {{"items", {{{"upc", "0001"}, {"quantity", 50}}, {{"upc", "0002"}, {"quantity", 0}}}}});
    ASSERT_EQ(added.status, 200) << added.body.dump();
    EXPECT_EQ(added.body["added"], 2);
    EXPECT_EQ(added.body["cart_url"], "https://www.fredmeyer.com/cart");
    const auto sent = store.locked([&] { return store.carts.back(); });
    EXPECT_EQ(sent["items"][0]["quantity"], 20);
    EXPECT_EQ(sent["items"][1]["quantity"], 1);
    EXPECT_EQ(sent["items"][0]["modality"], "PICKUP");

    // An expired token is renewed once; a web page in answer added nothing.
    store.setProfile("expired");
    EXPECT_EQ(ada.post("kroger/cart", {{"items", {{{"upc", "0001"}}}}}).status, 200);
    store.locked([&] { store.cartStatus = 200; return 0; });
    auto page = ada.post("kroger/cart", {{"items", {{{"upc", "0001"}}}}});
    EXPECT_EQ(page.status, 502);
    EXPECT_NE(page.error().find("web page"), std::string::npos);
    // Refused at the store's edge: "edge-blocked", for the device to send the items itself.
    store.setProfile("edge");
    store.locked([&] { store.cartStatus = 204; return 0; });
    auto blocked = ada.post("kroger/cart", {{"items", {{{"upc", "0001"}}}}});
    EXPECT_EQ(blocked.status, 502);
    EXPECT_EQ(blocked.error(), "edge-blocked");
}

}  // namespace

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
    std::vector<std::string> grants;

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
        peer.start();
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
    {
        kw::db::Database db(server.dbPath());
        kw::settings::set(db, "kroger_client_id", "kw-client");
        kw::settings::set(db, "kroger_client_secret", "kw-secret");
        kw::settings::set(db, "kroger_api_base", store.peer.url());
        kw::settings::set(db, "kroger_redirect_url", "http://kettlewise.test/kroger/callback");
    }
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

}  // namespace

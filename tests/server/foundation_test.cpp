// Sign-in, tokens, the error framing and the small public routes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/clock.h"
#include "core/crypto.h"
#include "server_process.h"

namespace {

// Base32 two-factor secret of the demo account that uses codes; the startup output must print it
// too.
const char* kTotpSecret = "JBFHX9CSUMMI2IFV";

// Derives the code for the current 30-second step, e.g. 95 seconds gives step 3. The decoded key
// is dereferenced without a check.
std::string currentTotp(const std::string& secret = kTotpSecret) {
    auto key = kw::crypto::base32Decode(secret);
    return kw::crypto::totpCode(*key, static_cast<uint64_t>(kw::unixSeconds() / 30));
}

// One server process serves every test in this suite: it is started before the first test and
// deleted after the last. State such as used codes, revoked tokens and design settings therefore
// carries from one test to the next.
class Foundation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static int port() { return server->port(); }
    static ServerProcess* server;
};
// A static data member must be defined outside the class.
ServerProcess* Foundation::server = nullptr;

TEST_F(Foundation, PrintsDemoCredentialsBeforeTheListeningLine) {
    const auto& lines = server->startupLines();
    ASSERT_GE(lines.size(), 2u);
    std::string all;
    // Joins every line except the last, so the credentials must appear before the listening line.
    for (size_t i = 0; i + 1 < lines.size(); ++i) all += lines[i] + "\n";
    for (const char* expected : {"ada@kettlewise.test", "milo@kettlewise.test", "tess@kettlewise.test",
                                 "olga@kettlewise.test", "kettlewise", kTotpSecret, "RECOVER-0001"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected;
    // rfind(prefix, 0) returns 0 only when the line starts with the prefix. Only the prefix is
    // checked because the port varies from run to run.
    EXPECT_EQ(lines.back().rfind("kettlewise-server listening on http://127.0.0.1:", 0), 0u);
}

TEST_F(Foundation, LoginAnswersTokenAndUser) {
    struct Case {
        std::string email;
        std::string name;
        bool admin;
    };
    // The third case shows e-mail is trimmed and matched without case, while the password stays
    // exact.
    for (const auto& c : std::vector<Case>{{"ada@kettlewise.test", "Ada", true},
                                           {"milo@kettlewise.test", "Milo", false},
                                           // trimmed and compared without case
                                           {"  Milo@Kettlewise.TEST ", "Milo", false}}) {
        Api anon(port());
        auto r = anon.post("auth/login", {{"email", c.email}, {"password", "kettlewise"}, {"device", "windows"}});
        ASSERT_EQ(r.status, 200) << c.email << " " << r.body.dump();
        EXPECT_TRUE(r.body["token"].is_string());
        EXPECT_GE(r.body["token"].get<std::string>().size(), 32u);
        EXPECT_EQ(r.body["user"]["name"], c.name);
        EXPECT_EQ(r.body["user"]["is_admin"], c.admin);
        EXPECT_GT(r.body["user"]["id"].get<int>(), 0);

        // The token just issued must authenticate "me" and return the same user object.
        Api me(port(), r.body["token"].get<std::string>());
        auto m = me.get("me");
        ASSERT_EQ(m.status, 200);
        EXPECT_EQ(m.body["user"], r.body["user"]);
    }
}

TEST_F(Foundation, LoginRefusals) {
    struct Case {
        json body;
        int status;
        std::string error;
    };
    const std::string wrong = "Wrong e-mail or password.";
    // Each case gives a body, the expected status and the exact message; an empty message means
    // any non-empty error is accepted.
    std::vector<Case> cases = {
        {{{"email", "ada@kettlewise.test"}, {"password", "nope"}, {"device", "x"}}, 401, wrong},
        {{{"email", "nobody@kettlewise.test"}, {"password", "kettlewise"}}, 401, wrong},
        // the password is taken exactly as typed
        {{{"email", "ada@kettlewise.test"}, {"password", " kettlewise"}}, 401, wrong},
        {{{"email", "ada@kettlewise.test"}, {"password", ""}}, 400, "Email and password are required."},
        {{{"password", "kettlewise"}}, 400, "Email and password are required."},
        {{{"email", json::array()}, {"password", "kettlewise"}}, 400, ""},
    };
    for (const auto& c : cases) {
        auto r = Api(port()).post("auth/login", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        ASSERT_TRUE(r.isObject());
        // For the array-typed e-mail, only the presence of some error message is required.
        if (!c.error.empty()) {
            EXPECT_EQ(r.error(), c.error) << c.body.dump();
        }
        EXPECT_FALSE(r.error().empty());
        // No refusal in these cases hints at two-factor or hands out a token.
        EXPECT_FALSE(r.body.contains("needs_code"));
        EXPECT_FALSE(r.body.contains("token"));
    }
}

TEST_F(Foundation, TwoFactorNeedsAValidCode) {
    // The code key is left out entirely for nullopt, which differs from sending an empty string.
    auto attempt = [&](const std::optional<std::string>& code, const std::string& password = "kettlewise") {
        json body = {{"email", "tess@kettlewise.test"}, {"password", password}, {"device", "windows"}};
        if (code) body["code"] = *code;
        return Api(port()).post("auth/login", body);
    };

    auto noCode = attempt(std::nullopt);
    EXPECT_EQ(noCode.status, 401);
    EXPECT_EQ(noCode.body["needs_code"], true);
    EXPECT_FALSE(noCode.error().empty());

    // A wrong password never reveals that a code would be asked for.
    auto wrongPassword = attempt(currentTotp(), "nope");
    EXPECT_EQ(wrongPassword.status, 401);
    EXPECT_FALSE(wrongPassword.body.contains("needs_code"));

    // Skips any candidate that happens to equal the live code; "000000", for example, could be
    // valid for some step.
    for (std::string bad : {"000000", "12345", "abcdef", "RECOVER-9999", ""}) {
        if (bad == currentTotp()) continue;
        auto r = attempt(bad);
        EXPECT_EQ(r.status, 401) << bad;
        EXPECT_EQ(r.body["needs_code"], true) << bad;
        // An empty code still asks for a code, but its message isn't pinned.
        if (!bad.empty()) {
            EXPECT_EQ(r.error(), "That code is not right — try again.");
        }
    }

    // The step before is accepted (clock drift), then the current one; a step once used is refused,
    // and so is one far away. Start early in a 30-second window so the server checks in the same step.
    using namespace std::chrono;
    // Milliseconds into the current 30-second window. Past 25 s the test sleeps just beyond the
    // next boundary; at 27000 it sleeps 3100 ms, so the step computed below matches the server's.
    auto intoStep = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 30000;
    if (intoStep > 25000) std::this_thread::sleep_for(milliseconds(30100 - intoStep));
    auto key = kw::crypto::base32Decode(kTotpSecret);
    auto step = static_cast<uint64_t>(kw::unixSeconds() / 30);
    // The previous step is accepted to allow for clock drift.
    auto drift = attempt(kw::crypto::totpCode(*key, step - 1));
    ASSERT_EQ(drift.status, 200) << drift.body.dump();
    EXPECT_EQ(drift.body["user"]["email"], "tess@kettlewise.test");
    auto current = kw::crypto::totpCode(*key, step);
    EXPECT_EQ(attempt(current).status, 200);
    // Reusing a step that was already accepted is refused, and the reply still asks for a code.
    auto replay = attempt(current);
    EXPECT_EQ(replay.status, 401);
    EXPECT_EQ(replay.error(), "That code was already used — wait for the next one.");
    EXPECT_EQ(replay.body["needs_code"], true);
    // A code from ten steps back must be refused. It is only checked when it doesn't equal the
    // current or next code, since six-digit codes can repeat.
    auto old = kw::crypto::totpCode(*key, step - 10);
    if (old != current && old != kw::crypto::totpCode(*key, step + 1)) {
        EXPECT_EQ(attempt(old).status, 401);
    }
}

// The recovery codes used here are spent for the rest of the suite, because the server is shared.
TEST_F(Foundation, RecoveryCodesWorkOnce) {
    auto attempt = [&](const std::string& code) {
        return Api(port()).post(
            "auth/login", {{"email", "tess@kettlewise.test"}, {"password", "kettlewise"}, {"code", code}});
    };
    EXPECT_EQ(attempt("RECOVER-0002").status, 200);
    auto again = attempt("RECOVER-0002");
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(again.body["needs_code"], true);
    // Typed in lower case with spaces around it, another code still works; so do codes
    // typed with a space or nothing in place of the dash, each once.
    EXPECT_EQ(attempt("  recover-0003 ").status, 200);
    // A space or no separator in place of the dash is accepted.
    EXPECT_EQ(attempt("RECOVER 0004").status, 200);
    EXPECT_EQ(attempt("recover0005").status, 200);
    // Code 0005 was already used with a different spelling, so it counts as the same code and is
    // refused.
    EXPECT_EQ(attempt("RECOVER-0005").status, 401);
}

// Every route that needs a signed-in user, with its method.
const std::vector<std::pair<std::string, std::string>> kMemberRoutes = {
    {"GET", "me"},
    {"POST", "auth/logout"},
    {"POST", "log"},
    {"POST", "admin/design"},
    {"GET", "recipes"},
    {"POST", "recipes"},
    {"GET", "recipes/1"},
    {"PATCH", "recipes/1"},
    {"DELETE", "recipes/1"},
    {"GET", "recipes/1/versions"},
    {"POST", "recipes/1/collections"},
    {"POST", "versions/1/restore"},
    {"POST", "recipes/classify-courses"},
    {"GET", "tags"},
    {"GET", "collections"},
    {"POST", "collections"},
    {"PATCH", "collections/1"},
    {"DELETE", "collections/1"},
    {"GET", "activity"},
    {"GET", "hub/strip"},
    {"GET", "plan"},
    {"POST", "plan"},
    {"PATCH", "plan/1"},
    {"DELETE", "plan/1"},
    {"POST", "plan/clear"},
    {"POST", "plan/1/leftovers"},
    {"POST", "plan/people"},
    {"GET", "plan/rules"},
    {"POST", "plan/rules"},
    {"GET", "plan/tonight"},
    {"POST", "plan/auto"},
    {"POST", "plan/auto/apply"},
    {"POST", "cook/conduct"},
    {"GET", "household"},
};

TEST_F(Foundation, EveryMemberRouteNeedsAValidToken) {
    // The tokens are empty, malformed, and well-formed in length but unknown.
    for (const std::string& token : std::vector<std::string>{"", "not-a-token", std::string(64, 'a')}) {
        Api api(port(), token);
        for (const auto& [method, route] : kMemberRoutes) {
            // Every route gets the same "{}" body, so the 401 must come before any check of the
            // body.
            auto r = api.raw(method, route, "{}");
            EXPECT_EQ(r.status, 401) << method << " " << route;
            EXPECT_EQ(r.error(), "Not logged in.") << method << " " << route;
        }
    }
}

TEST_F(Foundation, PublicRoutesNeedNoToken) {
    Api anon(port());
    auto site = anon.get("site");
    EXPECT_EQ(site.status, 200);
    EXPECT_TRUE(site.isObject());
    // Without --update-json, no update is offered.
    auto version = anon.get("app/version", {{"platform", "windows"}});
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body["available"], false);
}

// Each login gets its own token. Logging out revokes only that one, and a second logout with it is
// itself unauthorised.
TEST_F(Foundation, LogoutRevokesOnlyThatToken) {
    auto first = Api::login(port(), "milo@kettlewise.test");
    auto second = Api::login(port(), "milo@kettlewise.test");
    EXPECT_NE(first.token(), second.token());
    ASSERT_EQ(first.get("me").status, 200);
    EXPECT_EQ(first.post("auth/logout").status, 200);
    EXPECT_EQ(first.get("me").status, 401);
    EXPECT_EQ(first.post("auth/logout").status, 401);
    EXPECT_EQ(second.get("me").status, 200);
}

TEST_F(Foundation, BadBodiesAndRoutesGetJsonErrors) {
    auto ada = Api::login(port(), "ada@kettlewise.test");
    // 100000 nested brackets must end in a 400 and not in a crash; the "me" check below confirms
    // the server survives.
    std::string deep(100000, '[');
    struct Case {
        std::string method, route, body;
        int status;
    };
    std::vector<Case> cases = {
        {"POST", "auth/login", "{\"email\": ", 400},
        {"POST", "auth/login", "[1, 2]", 400},
        {"POST", "auth/login", "\"text\"", 400},
        {"POST", "log", deep, 400},
        {"POST", "log", "{\"entries\": {}}", 400},
        {"POST", "log", "{\"entries\": \"x\"}", 400},
        {"POST", "admin/design", "{\"site\": [\"classic\"]}", 400},
        {"GET", "no/such/route", "", 404},
        {"GET", "", "", 404},
        {"GET", "me/", "", 404},
        {"DELETE", "me", "", 405},
        {"GET", "auth/login", "", 405},
    };
    for (const auto& c : cases) {
        auto r = ada.raw(c.method, c.route, c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.route << " " << c.body.substr(0, 40);
        EXPECT_FALSE(r.error().empty()) << c.route;
    }
    // The server is still there after all of that.
    EXPECT_EQ(ada.get("me").status, 200);

    // A raw client reaches a path outside the API routes, and the 404 still carries a JSON error.
    // Parsing without exceptions yields a discarded value on bad input, and "contains" is then
    // false.
    httplib::Client cli("127.0.0.1", port());
    auto other = cli.Get("/elsewhere");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    EXPECT_TRUE(json::parse(other->body, nullptr, false).contains("error"));
}

TEST_F(Foundation, SiteDesignsAndTheAdminSwitch) {
    Api anon(port());
    auto before = anon.get("site");
    // These null checks only hold if no earlier test on the shared server set a design.
    EXPECT_TRUE(before.body["design"].is_null());
    EXPECT_TRUE(before.body["app_design"].is_null());
    EXPECT_TRUE(before.body["app_setting"].is_null());

    auto milo = Api::login(port(), "milo@kettlewise.test");
    EXPECT_EQ(milo.post("admin/design", {{"site", "cookbook"}}).status, 403);

    auto ada = Api::login(port(), "ada@kettlewise.test");
    // Without an apps setting, the apps follow the public pages.
    ASSERT_EQ(ada.post("admin/design", {{"site", "garden"}}).status, 200);
    // With no apps setting, app_design follows the site design.
    auto followed = anon.get("site");
    EXPECT_EQ(followed.body["app_design"], "garden");
    EXPECT_TRUE(followed.body["app_setting"].is_null());

    auto set = ada.post("admin/design", {{"site", "cookbook"}, {"app", "site"}});
    ASSERT_EQ(set.status, 200) << set.body.dump();
    auto after = anon.get("site");
    EXPECT_EQ(after.body["design"], "cookbook");
    EXPECT_EQ(after.body["app_setting"], "site");
    EXPECT_EQ(after.body["app_design"], "cookbook");  // "site" follows the public pages

    // The status isn't checked here; the reads that follow verify the effect.
    ada.post("admin/design", {{"app", "classic"}});
    after = anon.get("site");
    EXPECT_EQ(after.body["app_design"], "classic");
    EXPECT_EQ(after.body["design"], "cookbook");
    // Unknown names, "site" used as the site value, and an empty object are each rejected with
    // 400.
    for (const json& bad : {json{{"site", "Robert'); DROP TABLE users;--"}}, json{{"site", "neon"}},
                            json{{"app", "neon"}}, json{{"site", "site"}}, json::object()})
        EXPECT_EQ(ada.post("admin/design", bad).status, 400) << bad.dump();
}

TEST_F(Foundation, LogStoresObjectEntries) {
    auto milo = Api::login(port(), "milo@kettlewise.test");
    // The bare 42 is not an object, so only two of the three entries are kept.
    json entries = json::array({
        {{"ts", "2024-05-01T10:00:00.000Z"}, {"level", "info"}, {"tag", "app"}, {"message", "started"},
         {"details", {{"version", "1.0+1"}}}},
        42,
        {{"level", "error"}, {"tag", "api"}, {"message", std::string(5000, 'x')}},
    });
    auto r = milo.post("log", {{"source", "app"}, {"version", "1.0+1"}, {"platform", "windows 11"},
                               {"device", ""}, {"entries", entries}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["stored"], 2);
    // An empty entries array stores 0 and isn't an error.
    EXPECT_EQ(milo.post("log", {{"entries", json::array()}}).body["stored"], 0);
}

TEST(AppVersion, OffersTheConfiguredUpdateToItsPlatform) {
    // mkstemp replaces XXXXXX with a unique name and creates the file. The descriptor is closed at
    // once because the file is written through a stream.
    char path[] = "/tmp/kw-update-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    json offer = {{"platform", "windows"}, {"version_name", "1.4.0"}, {"version_code", 42},
                  {"url", "https://example.test/kw-1.4.0.zip"}, {"size", 1234}, {"sha256", "ab12"},
                  {"notes", "Faster library"}};
    // The temporary stream is flushed and closed at the end of this statement, before the server
    // reads the file.
    std::ofstream(path) << offer.dump();
    {
        // The inner scope stops this server before the file is removed.
        ServerProcess server({"--update-json", path});
        Api anon(server.port());
        auto r = anon.get("app/version", {{"platform", "windows"}});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["available"], true);
        for (const char* key : {"version_name", "version_code", "url", "size", "sha256", "notes"})
            EXPECT_EQ(r.body[key], offer[key]) << key;
        // The offer applies only to the platform named in the file.
        EXPECT_EQ(anon.get("app/version", {{"platform", "android"}}).body["available"], false);
        // Without --demo there are no accounts at all.
        EXPECT_EQ(anon.post("auth/login", {{"email", "ada@kettlewise.test"}, {"password", "kettlewise"}}).status,
                  401);
    }
    std::remove(path);
}

}  // namespace

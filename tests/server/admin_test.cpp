// The administrators' routes over HTTP: who may call them, the log (its filters, paging, what it
// never holds, clearing and its bound), the server's settings and the features that read them,
// closing sign-up, publishing an update, and managing accounts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <set>

#include "db/database.h"
#include "loopback_peer.h"
#include "server_process.h"
#include "store/settings.h"

namespace {

const std::string kSha(64, 'a');

// Asks at debug level so no entry is filtered out by level, and with a limit of 500 so one page
// holds a whole test's log. emplace leaves any level or limit the caller already passed untouched.
// A non-200 reply fails the test without stopping it, and the entries field is returned as it
// came.
json allEntries(Api& admin, std::map<std::string, std::string> query = {}) {
    query.emplace("level", "debug");
    query.emplace("limit", "500");
    auto r = admin.get("admin/logs", query);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["entries"];
}

// Keeps the server's order. Callers that don't care about order turn the result into a set.
std::vector<std::string> messages(const json& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e["message"].get<std::string>());
    return out;
}

// Needs an exact match of the whole message, not a substring.
bool hasMessage(const json& entries, const std::string& text) {
    for (const auto& e : entries)
        if (e["message"] == text) return true;
    return false;
}

// The register page's form token and the cookie it must come back with.
struct FormPair {
    // cookie holds only the name=value part of Set-Cookie, which is what the Cookie header sends
    // back.
    std::string cookie, token;
};

// Fetches the page with its own client, so no earlier cookie is sent. The form token comes from
// the page's hidden csrf field. If the request fails, an empty pair is returned after a non-fatal
// failure. If the field is missing, token stays empty; the closed sign-up test relies on that.
FormPair registerForm(int port) {
    httplib::Client cli("127.0.0.1", port);
    auto res = cli.Get("/register.php");
    EXPECT_TRUE(res && res->status == 200);
    FormPair p;
    if (!res) return p;
    auto set = res->get_header_value("Set-Cookie");
    // When the header has no ';', find gives npos and substr keeps the whole header.
    p.cookie = set.substr(0, set.find(';'));
    std::smatch m;
    // static so the pattern is compiled once for every call.
    static const std::regex field(R"re(name="csrf" value="([^"]*)")re");
    if (std::regex_search(res->body, m, field)) p.token = m[1];
    return p;
}

// Builds the form body by hand with a fixed name. The e-mail and both passwords are
// percent-encoded, since they may hold '@', '+' or '&'. The token is sent as the page gave it, and
// the cookie goes with it so the server can pair the two.
httplib::Result postRegister(int port, const FormPair& form, const std::string& email, const std::string& password,
                             const std::string& confirm) {
    httplib::Client cli("127.0.0.1", port);
    httplib::Headers headers = {{"Cookie", form.cookie}};
    std::string body = "csrf=" + form.token + "&name=Nell&email=" + httplib::detail::encode_query_param(email) +
                       "&password=" + httplib::detail::encode_query_param(password) +
                       "&confirm=" + httplib::detail::encode_query_param(confirm);
    return cli.Post("/register.php", headers, body, "application/x-www-form-urlencoded");
}

}  // namespace

// For every route, a caller who is not signed in gets 401 and a signed-in member gets 403, each
// with a fixed message. Only the administrator reaches the handler, where the case's own status
// applies.
TEST(Admin, EveryRouteIsForAdministratorsOnly) {
    ServerProcess server;
    Api anon(server.port());
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    struct Case {
        std::string method, route;
        json body;
        int adminStatus;  // the two checks of outside keys say first that none are saved
    };
    const std::vector<Case> cases = {
        {"GET", "admin/logs", nullptr, 200},
        {"POST", "admin/logs/clear", json::object(), 200},
        {"GET", "admin/settings", nullptr, 200},
        {"POST", "admin/settings", json::object(), 200},
        {"POST", "admin/llm-test", json::object(), 400},
        {"POST", "admin/kroger-test", json::object(), 400},
        {"GET", "admin/users", nullptr, 200},
        {"POST", "admin/users/2", {{"is_admin", false}}, 200},
        {"POST", "admin/design", {{"site", "garden"}}, 200},
    };
    for (const auto& c : cases) {
        // GET cases carry no body. The POST cases send their JSON text, "{}" for an empty object,
        // so the member's attempt is a well-formed request and is still refused.
        const auto body = c.body.is_null() ? std::string() : c.body.dump();
        auto out = anon.raw(c.method, c.route, body);
        EXPECT_EQ(out.status, 401) << c.route;
        EXPECT_EQ(out.error(), "Not logged in.") << c.route;
        // The member is tried after the anonymous caller to show that being signed in is not
        // enough.
        auto member = milo.raw(c.method, c.route, body);
        EXPECT_EQ(member.status, 403) << c.route;
        EXPECT_EQ(member.error(), "Only an administrator can do that.") << c.route;
        auto admin = ada.raw(c.method, c.route, body);
        // The body is printed on failure because a wrong status from the handler says why in its
        // error.
        EXPECT_EQ(admin.status, c.adminStatus) << c.route << " " << admin.body.dump();
    }
    // The member's attempt changed nothing.
    EXPECT_EQ(milo.get("me").body["user"]["is_admin"], false);
}

// Fills a cleared log with six app entries and three server entries. It then checks level, source
// and text filters, paging by id, the per-level counts and the refusal of malformed parameters.
TEST(AdminLogs, FiltersPagesAndCounts) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    // Both sign-ins happen before the clear, so their entries are gone and the total below is
    // exactly nine.
    ASSERT_EQ(ada.post("admin/logs/clear").status, 200);

    json entries = json::array({
        {{"level", "debug"}, {"tag", "sync"}, {"message", "polled"}},
        {{"level", "info"}, {"tag", "library"}, {"message", "50% OFF today"}},
        {{"level", "info"}, {"tag", "library"}, {"message", "50 off today"}},
        {{"level", "warn"}, {"tag", "a_b"}, {"message", "tagged"}},
        {{"level", "warn"}, {"tag", "axb"}, {"message", "tagged too"}},
        {{"level", "error"}, {"tag", "api"}, {"message", "sync failed"}, {"details", {{"path", "C:\\kw\\x"}}}},
    });
    // Sent as the member. The version and platform are stamped onto each entry, and the member's
    // e-mail comes from the session. The error entry checked below shows this.
    ASSERT_EQ(milo.post("log", {{"version", "2.1"}, {"platform", "windows"}, {"entries", entries}}).status, 200);
    // The server's own: a refusal (warn), a call without a sign-in (info) and an unknown route.
    EXPECT_EQ(milo.get("admin/users").status, 403);
    EXPECT_EQ(Api(server.port()).get("recipes").status, 401);
    EXPECT_EQ(milo.get("no/such").status, 404);

    // Nine entries: the six sent above plus the 403 refusal, the 401 and the unknown route, in
    // that order, newest first.
    auto all = allEntries(ada);
    ASSERT_EQ(all.size(), 9u) << all.dump(1);
    // Ids strictly fall down the list, so ids give the order that paging with before relies on.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i]["id"], all[i - 1]["id"]);  // newest first

    // Newest first: index 0 is the unknown route, 1 is the 401, 2 is the refusal and 3 is the last
    // app entry sent.
    const auto& refused = all[2];
    EXPECT_EQ(refused["source"], "server");
    EXPECT_EQ(refused["level"], "warn");
    EXPECT_EQ(refused["message"], "Only an administrator can do that.");
    EXPECT_EQ(refused["request"], "GET admin/users");
    EXPECT_EQ(refused["details"]["status"], 403);
    EXPECT_EQ(refused["user_email"], "milo@kettlewise.test");
    EXPECT_EQ(all[1]["level"], "info");  // 401
    EXPECT_TRUE(all[1]["user_id"].is_null());
    // The timestamp has whole seconds and a space between date and time. regex_match needs the
    // whole string to fit.
    std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(refused["ts"].get<std::string>(), stamp)) << refused["ts"];

    const auto& error = all[3];
    EXPECT_EQ(error["source"], "app");
    EXPECT_EQ(error["details"]["path"], "C:\\kw\\x");
    EXPECT_EQ(error["version"], "2.1");
    EXPECT_EQ(error["platform"], "windows");
    EXPECT_EQ(error["user_email"], "milo@kettlewise.test");

    struct Case {
        std::map<std::string, std::string> query;
        std::set<std::string> expected;
    };
    // The default level is a floor, not an exact match: "warn" also returns the error entry.
    // "Unknown route." is logged at warn, since it shows up there while "Not logged in." (info)
    // does not. Level names are matched without regard to case, as "ERROR" shows.
    const std::vector<Case> cases = {
        // "info" by default: everything but debug.
        {{}, {"50% OFF today", "50 off today", "tagged", "tagged too", "sync failed",
              "Only an administrator can do that.", "Not logged in.", "Unknown route."}},
        {{{"level", "warn"}}, {"tagged", "tagged too", "sync failed", "Only an administrator can do that.", "Unknown route."}},
        {{{"level", "ERROR"}}, {"sync failed"}},
        {{{"level", "debug"}, {"source", "server"}}, {"Only an administrator can do that.", "Not logged in.", "Unknown route."}},
        {{{"level", "debug"}, {"source", "web"}}, {}},
        // Wildcards stand for themselves; case does not count; tags and details are searched too.
        {{{"q", "50%"}}, {"50% OFF today"}},
        {{{"q", "off TODAY"}}, {"50% OFF today", "50 off today"}},
        {{{"q", "a_b"}}, {"tagged"}},
        {{{"q", "\\kw\\"}}, {"sync failed"}},
        {{{"q", "' OR 1=1 --"}}, {}},
    };
    for (const auto& c : cases) {
        auto r = ada.get("admin/logs", c.query);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        auto got = messages(r.body["entries"]);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.expected) << json(c.query).dump();
    }

    // Pages of three walk the whole log once, newest first.
    std::vector<int64_t> walked;
    // With nine entries and a limit of three, the pages hold 3, 3 and 3 entries, then an empty
    // page ends the loop at its fourth pass. The cap of five passes keeps a paging fault from
    // looping without end.
    std::map<std::string, std::string> page = {{"level", "debug"}, {"limit", "3"}};
    for (int i = 0; i < 5; ++i) {
        auto r = ada.get("admin/logs", page);
        ASSERT_EQ(r.status, 200);
        if (r.body["entries"].empty()) break;
        EXPECT_LE(r.body["entries"].size(), 3u);
        for (const auto& e : r.body["entries"]) walked.push_back(e["id"]);
        // before is the last id seen. Since walked must equal the full list with no repeats,
        // before has to exclude its own id.
        page["before"] = std::to_string(walked.back());
    }
    std::vector<int64_t> ids;
    for (const auto& e : all) ids.push_back(e["id"]);
    EXPECT_EQ(walked, ids);

    // Asked at the default info level, the total still counts the debug entry. So the stats cover
    // the whole log, not the filtered page.
    auto stats = ada.get("admin/logs").body["stats"];
    EXPECT_EQ(stats["total"], 9);
    // debug 1 is the poll. info 3 is the two app entries plus the 401. warn 4 is the two tagged
    // entries, the refusal and the unknown route. error 1 is the sync failure.
    EXPECT_EQ(stats["last_24h"], (json{{"debug", 1}, {"info", 3}, {"warn", 4}, {"error", 1}}));

    // An unknown level or source, a before that is not a non-negative integer, or a non-numeric
    // limit each get 400 with a message.
    for (const auto& bad : std::vector<std::map<std::string, std::string>>{
             {{"level", "loud"}}, {{"source", "phone"}}, {{"before", "abc"}}, {{"before", "-4"}}, {{"limit", "x"}}}) {
        auto r = ada.get("admin/logs", bad);
        EXPECT_EQ(r.status, 400) << json(bad).dump();
        EXPECT_FALSE(r.error().empty());
    }
    // The limit is capped rather than refused.
    EXPECT_EQ(ada.get("admin/logs", {{"limit", "100000"}}).status, 200);
}

// Sends failed sign-ins, a refused password change and a refused browser sign-up, then searches
// the dumped log for each password, token and form token, and checks what each of these attempts
// recorded.
TEST(AdminLogs, SignInsAreRecordedWithoutSecrets) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    ASSERT_EQ(ada.post("admin/logs/clear").status, 200);

    const std::string guess = "Hunter2-guess-Zq";
    Api anon(server.port());
    // The first try is a known account with a wrong password. The second is an unknown e-mail
    // built from the guess, so the typed e-mail must stay out of the log as well.
    EXPECT_EQ(anon.post("auth/login", {{"email", "milo@kettlewise.test"}, {"password", guess}}).status, 401);
    EXPECT_EQ(anon.post("auth/login", {{"email", guess + "@nowhere.test"}, {"password", guess}}).status, 401);
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    // A password change: its body holds two passwords.
    const std::string fresh = "Fresh-pass-Qx81";
    // Wrong current password: 403. The body holds both the guess and the new password, and neither
    // may be logged.
    ASSERT_EQ(milo.post("auth/password", {{"current", guess}, {"new", fresh}}).status, 403);
    // The browser's sign-up form, refused for its passwords.
    auto form = registerForm(server.port());
    // The confirm field differs by one letter, so the form is refused for a mismatch and the
    // attempt is logged from the web source.
    auto page = postRegister(server.port(), form, "nell@kettlewise.test", guess, guess + "x");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 400);

    auto r = ada.get("admin/logs", {{"level", "debug"}});
    ASSERT_EQ(r.status, 200);
    const auto text = r.body.dump();
    // Searched in the dumped JSON, so a secret would be found wherever it sits. The last item is
    // the account password followed by a quote, as it would close a JSON string value. The quote
    // keeps the e-mail domains, where the same word is followed by a dot, from matching.
    for (const auto& secret : {guess, fresh, milo.token(), ada.token(), form.token, std::string("kettlewise\"")})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    const auto& entries = r.body["entries"];
    int failed = 0;
    for (const auto& e : entries)
        if (e["message"] == "Sign-in failed: Wrong e-mail or password.") {
            ++failed;
            EXPECT_EQ(e["level"], "warn");
            EXPECT_EQ(e["tag"], "auth");
            EXPECT_EQ(e["source"], "server");
        }
    // One entry per failed try: the known account and the unknown e-mail.
    EXPECT_EQ(failed, 2);
    // The known account is named; what was typed for the unknown one is not.
    bool namedMilo = false, signedIn = false, web = false;
    for (const auto& e : entries) {
        // Only the known account's failure carries a user_email. The unknown one's typed text is
        // covered by the secret search above.
        namedMilo |= e["message"] == "Sign-in failed: Wrong e-mail or password." && e["user_email"] == "milo@kettlewise.test";
        signedIn |= e["message"] == "Signed in." && e["level"] == "info" && e["user_email"] == "milo@kettlewise.test";
        web |= e["source"] == "web" && e["level"] == "warn" && e["request"] == "POST /register.php" &&
               e["message"] == "The two passwords do not match.";
    }
    EXPECT_TRUE(namedMilo);
    EXPECT_TRUE(signedIn);
    EXPECT_TRUE(web) << entries.dump(1);
    EXPECT_TRUE(hasMessage(entries, "Your current password is wrong."));
}

TEST(AdminLogs, ClearEmptiesTheLogAndTheLogStaysBounded) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // These entries name no level. The info count at the end of the test shows they are stored as
    // info.
    ada.post("log", {{"entries", json::array({{{"message", "one"}}, {{"message", "two"}}})}});
    EXPECT_EQ(Api(server.port()).get("me").status, 401);
    const auto total = ada.get("admin/logs").body["stats"]["total"].get<int64_t>();
    // At least four, not exactly, because entries from starting up may also be present.
    ASSERT_GE(total, 4);  // the two, the refusal and the sign-in

    auto cleared = ada.post("admin/logs/clear");
    ASSERT_EQ(cleared.status, 200);
    // The reply counts the rows it removed. That equals the total read just before, so the read
    // itself added nothing.
    EXPECT_EQ(cleared.body["cleared"], total);
    auto after = ada.get("admin/logs", {{"level", "debug"}});
    EXPECT_TRUE(after.body["entries"].empty());
    EXPECT_EQ(after.body["stats"]["total"], 0);

    // Far more records than are kept: the next batch drops the oldest.
    {
        // Writes straight into the running server's database file. One transaction makes the 20100
        // rows commit together, and the block closes the connection before the next request.
        kw::db::Database db(server.dbPath());
        kw::db::Transaction tx(db);
        for (int i = 0; i < 20100; ++i)
            db.run("INSERT INTO app_logs (ts, level, source, tag, message) VALUES ('2020-01-01 00:00:00.000', 'info', "
                   "'app', 'old', ?)",
                   {std::string("old ") + std::to_string(i)});
        tx.commit();
    }
    // The next batch trims the log. 20100 old rows plus this one is more than 20000, so the oldest
    // are dropped and the newest stays.
    ASSERT_EQ(ada.post("log", {{"entries", json::array({{{"message", "newest"}}})}}).status, 200);
    auto kept = ada.get("admin/logs", {{"limit", "1"}});
    EXPECT_LE(kept.body["stats"]["total"].get<int64_t>(), 20000);
    EXPECT_EQ(kept.body["entries"][0]["message"], "newest");
    // The 2020 timestamps fall outside the last 24 hours, so only the new entry counts.
    EXPECT_EQ(kept.body["stats"]["last_24h"]["info"], 1);  // the old ones are from 2020
}

TEST(AdminSettings, SecretsAreKeptSealedAndNeverSentBack) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // A fresh server's settings: sign-up open, no keys and the default texts.
    auto defaults = ada.get("admin/settings");
    ASSERT_EQ(defaults.status, 200);
    EXPECT_EQ(defaults.body["allow_registration"], true);
    EXPECT_EQ(defaults.body["enabled"], false);
    EXPECT_EQ(defaults.body["connected_shoppers"], 0);
    // The default callback is built from the server's own address and port.
    EXPECT_EQ(defaults.body["default_redirect_uri"],
              "http://127.0.0.1:" + std::to_string(server.port()) + "/kroger/callback");
    EXPECT_EQ(defaults.body["kroger"], (json{{"client_id", ""}, {"has_secret", false}, {"redirect_uri", ""},
                                              {"chain", "Fred Meyer"}, {"cart_url", "https://www.fredmeyer.com/cart"},
                                              {"modality", "PICKUP"}}));
    EXPECT_EQ(defaults.body["llm"], (json{{"provider", "openai"}, {"model", ""}, {"base_url", "https://api.openai.com"},
                                           {"default_model", "gpt-4o-mini"}, {"has_key", false}}));
    EXPECT_EQ(defaults.body["instacart"], (json{{"has_key", false}}));
    EXPECT_TRUE(defaults.body["update"].is_null());

    const std::vector<std::string> secrets = {"kroger-very-secret", "sk-llm-secret-1", "instacart-secret-9"};
    // Values with stray spaces and mixed case. The reply shows them trimmed, the modality in upper
    // case, the provider in lower case and the base URL's trailing slash dropped.
    auto saved = ada.post(
        "admin/settings",
        {{"allow_registration", true},
         {"kroger", {{"client_id", " kw-client "}, {"client_secret", "  " + secrets[0] + " "},
                     {"redirect_uri", "https://kw.example.test/kroger/callback"}, {"chain", " King Soopers "},
                     {"modality", "delivery"}, {"cart_url", "https://www.kingsoopers.com/cart"}}},
         {"llm", {{"provider", "Anthropic"}, {"api_key", secrets[1]}, {"model", " claude-test "},
                  {"base_url", "https://llm.example.test/"}}},
         {"instacart", {{"api_key", secrets[2]}}}});
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const auto& doc = saved.body;
    EXPECT_EQ(doc["enabled"], true);
    EXPECT_EQ(doc["kroger"], (json{{"client_id", "kw-client"}, {"has_secret", true},
                                   {"redirect_uri", "https://kw.example.test/kroger/callback"},
                                   {"chain", "King Soopers"}, {"cart_url", "https://www.kingsoopers.com/cart"},
                                   {"modality", "DELIVERY"}}));
    // default_model follows the provider that was saved, not the one that was default before.
    EXPECT_EQ(doc["llm"], (json{{"provider", "anthropic"}, {"model", "claude-test"},
                                {"base_url", "https://llm.example.test"}, {"default_model", "claude-3-5-haiku-latest"},
                                {"has_key", true}}));
    EXPECT_EQ(doc["instacart"]["has_key"], true);
    // A later GET returns exactly what the POST returned.
    EXPECT_EQ(ada.get("admin/settings").body, doc);
    // Secrets are only reported as has_secret or has_key flags, never as text.
    for (const auto& s : secrets) EXPECT_EQ(doc.dump().find(s), std::string::npos) << s;

    // Sealed where they are kept: neither the database nor its write-ahead log holds them.
    {
        kw::db::Database db(server.dbPath());
        // TRUNCATE moves the write-ahead log into the main file and empties it. The raw bytes of
        // both files are then read, so a secret stored as plain text would be found in either one.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::string bytes;
    for (const auto& path : {server.dbPath(), server.dbPath() + "-wal"}) {
        std::ifstream file(path, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Guards against reading the wrong paths and so finding nothing for the wrong reason.
    ASSERT_FALSE(bytes.empty());
    for (const auto& s : secrets) EXPECT_EQ(bytes.find(s), std::string::npos) << s;

    // The features read what was saved.
    auto status = ada.get("kroger/status");
    EXPECT_EQ(status.body["enabled"], true);
    EXPECT_EQ(status.body["chain"], "King Soopers");
    EXPECT_EQ(status.body["modality"], "DELIVERY");
    EXPECT_EQ(status.body["cart_url"], "https://www.kingsoopers.com/cart");
    // Both shopping providers show as available once their keys are saved.
    EXPECT_EQ(ada.get("shopping/providers").body, (json{{"kroger", true}, {"instacart", true}}));

    // An empty secret is no change; clear_key removes a key; texts sent empty fall back to defaults.
    auto kept = ada.post("admin/settings", {{"kroger", {{"client_secret", ""}, {"chain", ""}}},
                                            {"llm", {{"clear_key", true}, {"base_url", ""}}},
                                            {"instacart", {{"clear_key", true}}}});
    ASSERT_EQ(kept.status, 200) << kept.body.dump();
    // An empty secret kept the old one, while the chain sent empty fell back to its default.
    EXPECT_EQ(kept.body["kroger"]["has_secret"], true);
    EXPECT_EQ(kept.body["kroger"]["chain"], "Fred Meyer");
    EXPECT_EQ(kept.body["llm"]["has_key"], false);
    // The empty base URL fell back to the default of the provider saved earlier. The model was not
    // sent and is unchanged.
    EXPECT_EQ(kept.body["llm"]["base_url"], "https://api.anthropic.com");
    EXPECT_EQ(kept.body["llm"]["model"], "claude-test");
    EXPECT_EQ(kept.body["instacart"]["has_key"], false);
    // Clearing the key also turns the provider off.
    EXPECT_EQ(ada.get("shopping/providers").body["instacart"], false);
}

// Each body is refused with a message, and the settings read afterwards equal those read before.
TEST(AdminSettings, BadValuesAreRefusedAndChangeNothing) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto before = ada.get("admin/settings").body;
    // Among the refusals: a base URL with a path (only a trailing slash is taken off), a key sent
    // together with clear_key, and an update with no hash, a zero version code or a file URL.
    const std::vector<json> bad = {
        {{"allow_registration", "no"}},
        {{"kroger", "x"}},
        {{"kroger", {{"modality", "BIKE"}}}},
        {{"kroger", {{"cart_url", "javascript:alert(1)"}}}},
        {{"kroger", {{"redirect_uri", "https://ok.test/a b"}}}},
        {{"kroger", {{"chain", "Line\nbreak"}}}},
        {{"llm", {{"provider", "gemini"}}}},
        {{"llm", {{"base_url", "ftp://llm.example.test"}}}},
        {{"llm", {{"base_url", "https://llm.example.test/v1"}}}},
        {{"llm", {{"api_key", "k"}, {"clear_key", true}}}},
        {{"llm", {{"clear_key", "yes"}}}},
        {{"instacart", {{"api_key", json::array()}}}},
        {{"update", {{"version_name", "2.0"}, {"version_code", 3}, {"url", "https://dl.test/kw.zip"}}}},  // no hash
        {{"update", {{"version_name", "2.0"}, {"version_code", 0}, {"url", "https://dl.test/kw.zip"}, {"sha256", kSha}}}},
        {{"update", {{"version_name", "2.0"}, {"version_code", 3}, {"url", "file:///etc/passwd"}, {"sha256", kSha}}}},
        // A good group does not save when another is refused.
        {{"kroger", {{"chain", "Ralphs"}}}, {"llm", {{"provider", "gemini"}}}},
    };
    for (const auto& body : bad) {
        auto r = ada.post("admin/settings", body);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_FALSE(r.error().empty()) << body.dump();
    }
    // Comparing the whole document shows that no refused request saved anything in part.
    EXPECT_EQ(ada.get("admin/settings").body, before);
}

// Closing sign-up refuses the page and also a form fetched earlier. Reopening it lets the same
// details create an account that can sign in.
TEST(AdminSettings, ClosedSignUpRefusesTheRegisterPage) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto form = registerForm(server.port());  // opened while sign-up was open
    ASSERT_FALSE(form.token.empty());
    // The settings reply already holds the new value.
    ASSERT_EQ(ada.post("admin/settings", {{"allow_registration", false}}).body["allow_registration"], false);

    httplib::Client cli("127.0.0.1", server.port());
    auto page = cli.Get("/register.php");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
    EXPECT_NE(page->body.find("Sign-up is closed"), std::string::npos);
    // The refusal page has no csrf field, so it gives no form to send.
    EXPECT_EQ(page->body.find("name=\"csrf\""), std::string::npos);

    // The token from before the close is refused as well, so the check applies when the form is
    // sent, not only when the page is shown.
    auto sent = postRegister(server.port(), form, "nell@kettlewise.test", "long-enough-1", "long-enough-1");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 403);
    // No account was created.
    EXPECT_EQ(Api(server.port()).post("auth/login", {{"email", "nell@kettlewise.test"}, {"password", "long-enough-1"}}).status,
              401);
    // Logged from the web source.
    EXPECT_TRUE(hasMessage(allEntries(ada, {{"source", "web"}}), "Sign-up refused: it is closed."));

    ASSERT_EQ(ada.post("admin/settings", {{"allow_registration", true}}).status, 200);
    // A fresh form is fetched, and the same details now go through.
    form = registerForm(server.port());
    sent = postRegister(server.port(), form, "nell@kettlewise.test", "long-enough-1", "long-enough-1");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    // Signing in as the new account shows it exists and takes the password that was sent.
    Api::login(server.port(), "nell@kettlewise.test", "long-enough-1");
}

TEST(AdminSettings, AppVersionOffersThePublishedBuildBeforeTheStartupOne) {
    // mkstemp needs a writable template ending in XXXXXX and fills in the name in place. The
    // descriptor is closed and the file written again through ofstream.
    char path[] = "/tmp/kw-update-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << json{{"platform", "windows"}, {"version_name", "1.4.0"}, {"version_code", 42},
                                {"url", "https://example.test/kw-1.4.0.zip"}, {"sha256", "ab12"}}
                               .dump();
    // The server is given the file when it starts, and the file is removed as soon as the server
    // is up. The later checks rely on the offer having been read at startup.
    ServerProcess server({"--demo", "--update-json", path});
    std::remove(path);
    Api anon(server.port());
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    EXPECT_EQ(anon.get("app/version", {{"platform", "windows"}}).body["version_name"], "1.4.0");
    auto shown = ada.get("admin/settings").body["update"];
    EXPECT_EQ(shown["version_name"], "1.4.0");
    // stored false marks the startup offer, as opposed to one saved in the settings.
    EXPECT_EQ(shown["stored"], false);

    // The name has spaces, the hash is in upper case and the notes hold a newline. The replies
    // below show the name trimmed, the hash in lower case and the newline kept.
    const json offer = {{"version_name", " 1.5.0 "}, {"version_code", 50}, {"url", "https://example.test/kw-1.5.0.zip"},
                        {"notes", "Faster\nsearch"}, {"sha256", std::string(64, 'C')}, {"size", 2048}};
    auto saved = ada.post("admin/settings", {{"update", offer}});
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    EXPECT_EQ(saved.body["update"]["stored"], true);
    // The saved offer answers for both platforms, even though the startup offer was only for
    // windows.
    for (const char* platform : {"windows", "linux"}) {
        auto r = anon.get("app/version", {{"platform", platform}});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["available"], true) << platform;
        EXPECT_EQ(r.body["version_name"], "1.5.0");
        EXPECT_EQ(r.body["version_code"], 50);
        EXPECT_EQ(r.body["url"], "https://example.test/kw-1.5.0.zip");
        EXPECT_EQ(r.body["notes"], "Faster\nsearch");
        EXPECT_EQ(r.body["sha256"], std::string(64, 'c'));
        EXPECT_EQ(r.body["size"], 2048);
    }

    // Withdrawn, the startup offer comes back.
    ASSERT_EQ(ada.post("admin/settings", {{"update", nullptr}}).body["update"]["stored"], false);
    // With the saved offer withdrawn, windows gets the startup offer again and linux gets none.
    EXPECT_EQ(anon.get("app/version", {{"platform", "windows"}}).body["version_name"], "1.4.0");
    EXPECT_EQ(anon.get("app/version", {{"platform", "linux"}}).body["available"], false);
}

TEST(AdminChecks, KeysAreTriedAgainstTheServices) {
    // Both services played here: each accepts one key only.
    LoopbackPeer peer;
    std::atomic<int> modelCalls{0};
    // 401 unless the key is right and an anthropic-version header is present, 404 for any other
    // model, and 200 otherwise. The 401 body quotes part of the key so the test can check that it
    // is not passed on.
    peer.server().Get(R"(/v1/models/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        ++modelCalls;
        if (req.get_header_value("x-api-key") != "good-key" || req.get_header_value("anthropic-version").empty()) {
            res.status = 401;
            res.set_content(R"({"error":{"message":"invalid x-api-key good-ke***"}})", "application/json");
        } else if (req.matches[1] != "claude-test") {
            res.status = 404;
        } else {
            res.set_content(R"({"id":"claude-test"})", "application/json");
        }
    });
    // Accepts one Basic credential only. Anything else gets 401 with no body.
    peer.server().Post("/v1/connect/oauth2/token", [](const httplib::Request& req, httplib::Response& res) {
        // kw-client:kw-secret
        if (req.get_header_value("Authorization") != "Basic a3ctY2xpZW50Omt3LXNlY3JldA==") {
            res.status = 401;
            return;
        }
        res.set_content(R"({"access_token":"app-1","expires_in":1800})", "application/json");
    });
    // Started after both routes are added, so every request meets a handler.
    peer.start();

    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // With nothing set up, each check answers 400 with not_configured and never calls out.
    auto none = ada.post("admin/llm-test");
    EXPECT_EQ(none.status, 400);
    EXPECT_EQ(none.body["not_configured"], true);
    EXPECT_EQ(ada.post("admin/kroger-test").body["not_configured"], true);

    struct Case {
        std::string key, model;
        int status;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{
             {"good-key", "claude-test", 200, "the model \xE2\x80\x9C" "claude-test\xE2\x80\x9D is available"},
             {"bad-key", "claude-test", 502, "Anthropic refused the key (HTTP 401)."},
             {"good-key", "claude-gone", 502, "does not offer the model"}}) {
        // Each case saves a new key and model and points the base URL at the peer.
        ASSERT_EQ(ada.post("admin/settings", {{"llm", {{"provider", "anthropic"}, {"api_key", c.key}, {"model", c.model},
                                                       {"base_url", peer.url()}}}})
                      .status,
                  200);
        auto r = ada.post("admin/llm-test");
        EXPECT_EQ(r.status, c.status) << r.body.dump();
        // A success speaks in message, a failure in error.
        const std::string said = r.status == 200 ? r.body["message"].get<std::string>() : r.error();
        EXPECT_NE(said.find(c.text), std::string::npos) << said;
        EXPECT_EQ(said.find("good-ke"), std::string::npos) << said;  // the service's own text stays out
    }
    // Three cases and three calls: no retries and no cached answer.
    EXPECT_EQ(modelCalls.load(), 3);

    {
        kw::db::Database db(server.dbPath());
        // The Kroger address is only set in the settings table, straight through the database, so
        // the check goes to the peer. The block closes the connection before the next request.
        kw::settings::set(db, "kroger_api_base", peer.url());
    }
    ASSERT_EQ(ada.post("admin/settings", {{"kroger", {{"client_id", "kw-client"}, {"client_secret", "kw-secret"}}}}).status,
              200);
    auto ok = ada.post("admin/kroger-test");
    EXPECT_EQ(ok.status, 200) << ok.body.dump();
    EXPECT_EQ(ok.body["message"], "Kroger accepted the client id and secret.");
    // Only the secret changes. The saved client id is kept, and the pair no longer matches, so the
    // service's 401 comes back as 502.
    ASSERT_EQ(ada.post("admin/settings", {{"kroger", {{"client_secret", "changed"}}}}).status, 200);
    auto refused = ada.post("admin/kroger-test");
    EXPECT_EQ(refused.status, 502);
    EXPECT_EQ(refused.error(), "Kroger refused the client id and secret (HTTP 401).");
}

TEST(AdminUsers, ListPromoteAndDisable) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto list = ada.get("admin/users");
    ASSERT_EQ(list.status, 200);
    const auto& users = list.body["users"];
    // The four accounts a fresh server holds, in rising id order, none disabled.
    ASSERT_EQ(users.size(), 4u);
    std::vector<std::string> emails;
    for (size_t i = 0; i < users.size(); ++i) {
        emails.push_back(users[i]["email"]);
        if (i) {
            EXPECT_LT(users[i - 1]["id"], users[i]["id"]);
        }
        EXPECT_EQ(users[i]["disabled"], false);
    }
    EXPECT_EQ(emails, (std::vector<std::string>{"ada@kettlewise.test", "milo@kettlewise.test", "tess@kettlewise.test",
                                                "olga@kettlewise.test"}));
    EXPECT_EQ(users[0]["is_admin"], true);
    EXPECT_EQ(users[0]["name"], "Ada");
    EXPECT_EQ(users[1]["is_admin"], false);
    {
        // recipes: what each account added.
        kw::db::Database db(server.dbPath());
        // Each account's recipes count equals a direct count of the rows it created. value_or(-1)
        // makes a failed query a mismatch.
        for (const auto& u : users)
            EXPECT_EQ(u["recipes"], db.scalarInt("SELECT COUNT(*) FROM recipes WHERE created_by = ?",
                                                 {u["id"].get<int64_t>()}).value_or(-1))
                << u["email"];
        EXPECT_GT(users[0]["recipes"].get<int>(), 0);
    }
    const auto miloId = users[1]["id"].get<int64_t>();
    const auto miloRoute = "admin/users/" + std::to_string(miloId);

    // An administrator now, at once and on the sign-in already made.
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    auto made = ada.post(miloRoute, {{"is_admin", true}});
    ASSERT_EQ(made.status, 200) << made.body.dump();
    EXPECT_EQ(made.body["user"]["is_admin"], true);
    EXPECT_EQ(made.body["user"]["email"], "milo@kettlewise.test");
    EXPECT_EQ(milo.get("admin/users").status, 200);
    EXPECT_EQ(milo.get("me").body["user"]["is_admin"], true);
    ASSERT_EQ(ada.post(miloRoute, {{"is_admin", false}}).body["user"]["is_admin"], false);
    // The demotion takes effect on the same session at once.
    EXPECT_EQ(milo.get("admin/users").status, 403);

    // Disabled: every sign-in ends and a new one is refused, with the right password only.
    auto second = Api::login(server.port(), "milo@kettlewise.test");
    auto off = ada.post(miloRoute, {{"disabled", true}});
    ASSERT_EQ(off.status, 200);
    EXPECT_EQ(off.body["user"]["disabled"], true);
    EXPECT_EQ(milo.get("me").status, 401);
    EXPECT_EQ(second.get("recipes").status, 401);
    Api anon(server.port());
    // With the right password, a disabled account gets 403, its own message and no token.
    auto refused = anon.post("auth/login", {{"email", "milo@kettlewise.test"}, {"password", "kettlewise"}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), "This account has been disabled. Ask the server's administrator.");
    EXPECT_FALSE(refused.body.contains("token"));
    // A wrong password still gets the general message, so the disabled state only shows with the
    // right password.
    EXPECT_EQ(anon.post("auth/login", {{"email", "milo@kettlewise.test"}, {"password", "wrong-one"}}).error(),
              "Wrong e-mail or password.");
    EXPECT_EQ(ada.get("admin/users").body["users"][1]["disabled"], true);

    ASSERT_EQ(ada.post(miloRoute, {{"disabled", false}}).body["user"]["disabled"], false);
    EXPECT_EQ(Api::login(server.port(), "milo@kettlewise.test").get("me").status, 200);
    // Enabling the account again does not bring back the sessions that disabling ended.
    EXPECT_EQ(milo.get("me").status, 401);  // the ended sign-ins stay ended

    // dump() of the numeric id gives its digits, which form the route.
    const auto adaRoute = "admin/users/" + users[0]["id"].dump();
    struct Case {
        std::string route;
        json body;
        int status;
        std::string error;
    };
    // The body must hold exactly one of the two fields as a boolean. An administrator's own
    // account gets 409 for either field, and an unknown id gets 404.
    for (const auto& c : std::vector<Case>{
             {miloRoute, json::object(), 400, "Send exactly one of \"is_admin\" or \"disabled\"."},
             {miloRoute, {{"is_admin", true}, {"disabled", true}}, 400, "Send exactly one of \"is_admin\" or \"disabled\"."},
             {miloRoute, {{"is_admin", "yes"}}, 400, "\"is_admin\" must be true or false."},
             {adaRoute, {{"is_admin", false}}, 409, "You cannot change your own account here."},
             {adaRoute, {{"disabled", true}}, 409, "You cannot change your own account here."},
             {"admin/users/999", {{"disabled", true}}, 404, "User not found."},
         }) {
        auto r = ada.post(c.route, c.body);
        EXPECT_EQ(r.status, c.status) << c.route << " " << c.body.dump();
        EXPECT_EQ(r.error(), c.error) << c.route << " " << c.body.dump();
    }
    // The refused changes left the administrator's own rights as they were.
    EXPECT_EQ(ada.get("me").body["user"]["is_admin"], true);

    // Changes to accounts are logged from the server source and found by text search.
    auto changes = allEntries(ada, {{"q", "administrator"}, {"source", "server"}});
    EXPECT_TRUE(hasMessage(changes, "milo@kettlewise.test is now an administrator.")) << changes.dump(1);
    EXPECT_TRUE(hasMessage(allEntries(ada), "milo@kettlewise.test was disabled."));
}

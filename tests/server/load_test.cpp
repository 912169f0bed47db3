// The server under big bodies and kept-alive connections: one request must not hold up others.
#include "server_process.h"

#include "db/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

class Load : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() { delete server; }
    static ServerProcess* server;
};
ServerProcess* Load::server = nullptr;

// A login body of 50,000 empty objects (about 590 KB) is read in one pass: it is answered at
// once, and a sign-in sent meanwhile is not held up behind it.
TEST_F(Load, AWideBodyIsReadQuicklyAndHoldsNobodyUp) {
    std::string body = R"({"email":"x@y.z","password":"p","filler":[)";
    for (int i = 0; i < 50000; ++i) body += i ? ",{}" : "{}";
    body += "]}";
    auto started = Clock::now();
    auto wide = std::async(std::launch::async, [&] { return Api(server->port()).raw("POST", "auth/login", body); });
    auto other = Api(server->port()).get("site");
    EXPECT_EQ(other.status, 200);
    auto wideReply = wide.get();
    EXPECT_EQ(wideReply.status, 401) << wideReply.body.dump();
    EXPECT_LT(msSince(started), 3000.0);

    // Deep nesting is still refused, also quickly.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    started = Clock::now();
    auto refused = Api(server->port()).raw("POST", "auth/login", deep);
    EXPECT_EQ(refused.status, 400);
    EXPECT_LT(msSince(started), 2000.0);
}

// Calls on one kept-alive connection answer as fast as on fresh ones: no delayed-ACK wait.
TEST_F(Load, KeptAliveCallsDoNotWaitForDelayedAcks) {
    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // as Qt's client does: the wait measured is the server's
    ASSERT_TRUE(client.Get("/api/index.php?r=site"));
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        auto t = Clock::now();
        auto res = client.Post("/api/index.php?r=auth/login", R"({"email":"nobody@x.y","password":"p"})",
                               "application/json");
        ASSERT_TRUE(res);
        times.push_back(msSince(t));
    }
    std::sort(times.begin(), times.end());
    EXPECT_LT(times[times.size() / 2], 30.0) << "median of kept-alive calls in ms";
}

// A page far beyond the list is empty, not the first page again: 72057594037927937 pages of 256
// is 2^64 recipes in, which wraps to 0 in 64-bit arithmetic.
TEST_F(Load, HugePagesAreEmpty) {
    auto ada = Api::login(server->port(), "ada@kettlewise.test");
    for (const char* page : {"72057594037927937", "999999999999999999", "1000000"}) {
        auto r = ada.get("recipes", {{"page", page}, {"per_page", "256"}});
        ASSERT_EQ(r.status, 200) << page << " " << r.body.dump();
        EXPECT_TRUE(r.body["items"].empty()) << page;
        EXPECT_GT(r.body["total"].get<int64_t>(), 0) << page;
    }
}

// Lists and texts beyond what any recipe or log batch needs are refused at once with a clear
// text, rather than read (one tag at a time against all before it) for half a minute.
TEST_F(Load, OversizedListsAndTextsAreRefused) {
    auto ada = Api::login(server->port(), "ada@kettlewise.test");
    auto saved = ada.post("recipes", {{"recipe", {{"title", "Capped Cake"}}}, {"tags", json::array()}});
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    auto id = std::to_string(saved.body["recipe"]["id"].get<int64_t>());

    json manyTags = json::array();
    for (int i = 0; i < 40000; ++i) manyTags.push_back("tag" + std::to_string(i));
    json manyEntries = json::array();
    for (int i = 0; i < 100000; ++i) manyEntries.push_back({{"message", "m"}});
    json manyBooks = json::array();
    for (int i = 0; i < 5000; ++i) manyBooks.push_back(i + 1);
    struct Case {
        const char* what;
        std::function<Reply()> call;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"40,000 tags", [&] { return ada.patch("recipes/" + id, {{"tags", manyTags}}); }, "A recipe can have at most 100 tags."},
        {"a long tag", [&] { return ada.patch("recipes/" + id, {{"tags", {std::string(61, 't')}}}); },
         "A tag can be at most 60 characters long."},
        {"a long title", [&] { return ada.patch("recipes/" + id, {{"title", std::string(301, 'x')}}); },
         "A title can be at most 300 characters long."},
        {"long notes on save", [&] {
             return ada.post("recipes", {{"recipe", {{"title", "Noted"}, {"notes", std::string(20001, 'n')}}}});
         }, "Notes can be at most 20000 characters long."},
        {"100,000 log entries", [&] { return ada.post("log", {{"entries", manyEntries}}); },
         "At most 1000 log entries can be sent at once."},
        {"5,000 cookbooks", [&] { return ada.post("recipes/" + id + "/collections", {{"collection_ids", manyBooks}}); },
         "A recipe can be in at most 1000 cookbooks."},
    };
    for (const auto& c : cases) {
        auto started = Clock::now();
        auto r = c.call();
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.dump().substr(0, 200);
        EXPECT_EQ(r.error(), c.error) << c.what;
        EXPECT_LT(msSince(started), 3000.0) << c.what;
    }
    // Within the caps, duplicates (in any letter case) still collapse to one tag.
    auto ok = ada.patch("recipes/" + id, {{"tags", {"Quick", "quick", "#QUICK", "easy"}}});
    ASSERT_EQ(ok.status, 200) << ok.body.dump();
    EXPECT_EQ(ok.body["recipe"]["tags"].size(), 2u);
}

// Reading does not write: the token's last use is stamped at most once a minute.
TEST_F(Load, ReadsDoNotStampTheTokenEachTime) {
    auto milo = Api::login(server->port(), "milo@kettlewise.test");
    auto stamp = [&] {
        kw::db::Database db(server->dbPath());
        return db.scalarText("SELECT MAX(last_used_at) FROM auth_tokens t JOIN users u ON u.id = t.user_id "
                             "WHERE u.email = 'milo@kettlewise.test'").value_or("");
    };
    ASSERT_EQ(milo.get("me").status, 200);
    auto first = stamp();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(milo.get("recipes").status, 200);
    auto after = stamp();
    // The same minute: not touched at all (the stamp has milliseconds); a new minute: moved once.
    if (after.substr(0, 16) == first.substr(0, 16)) EXPECT_EQ(after, first);
}

}  // namespace

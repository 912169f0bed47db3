// The server under big bodies and kept-alive connections: one request must not hold up others.
#include "server_process.h"

#include "db/database.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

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
        // A refusal that costs the server no hashing: what is timed is the connection.
        auto res = client.Post("/api/index.php?r=auth/login", R"({"email":"nobody@x.y"})", "application/json");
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
    if (after.substr(0, 16) == first.substr(0, 16)) {
        EXPECT_EQ(after, first);
    }
}

// Big requests (10 MB log batches, sign-ins that hash) run side by side with small reads: the
// reads are not queued behind them.
TEST_F(Load, BigRequestsDoNotHoldUpReads) {
    auto ada = Api::login(server->port(), "ada@kettlewise.test");
    json entries = json::array();
    for (int i = 0; i < 1000; ++i) entries.push_back({{"message", "m"}, {"details", {{"text", std::string(9000, 'd')}}}});
    const std::string big = json({{"entries", entries}}).dump();
    std::atomic<bool> stop{false};
    std::atomic<int> bigDone{0};
    std::vector<std::thread> heavy;
    for (int t = 0; t < 2; ++t)
        heavy.emplace_back([&] {
            while (!stop) {
                EXPECT_EQ(ada.raw("POST", "log", big).status, 200);
                ++bigDone;
            }
        });
    heavy.emplace_back([&] {
        while (!stop) Api(server->port()).post("auth/login", {{"email", "ada@kettlewise.test"}, {"password", "kettlewise"}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    httplib::Client reader("127.0.0.1", server->port());
    reader.set_keep_alive(true);
    httplib::Headers auth = {{"Authorization", "Bearer " + ada.token()}};
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        auto t = Clock::now();
        auto res = reader.Get("/api/index.php?r=me", auth);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        times.push_back(msSince(t));
    }
    stop = true;
    for (auto& t : heavy) t.join();
    std::sort(times.begin(), times.end());
    EXPECT_GT(bigDone.load(), 0);
    // One big batch takes hundreds of milliseconds; a read queued behind it would too.
    EXPECT_LT(times[times.size() / 2], 60.0) << "median read in ms while big requests run";
    EXPECT_LT(times[times.size() * 9 / 10], 250.0) << "90th percentile read in ms";
}

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Connections that trickle a request in a byte at a time neither starve other clients nor stay
// open for ever: past the grace period a request must keep arriving at a modest pace.
TEST(SlowClients, TricklingConnectionsStarveNobodyAndAreDropped) {
    ServerProcess server({"--demo", "--request-grace-seconds", "2"});
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        int fd = connectTo(server.port());
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    const std::string head = "GET /api/index.php?r=site HTTP/1.1\r\nHost: x\r\n";
    auto trickleStarted = Clock::now();
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        for (size_t i = 0; i < head.size() && !stop; ++i) {
            for (int fd : slow) send(fd, &head[i], 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double worst = 0;
    for (int i = 0; i < 10; ++i) {
        auto t = Clock::now();
        EXPECT_EQ(Api(server.port()).get("site").status, 200);
        worst = std::max(worst, msSince(t));
    }
    EXPECT_LT(worst, 1000.0) << "slowest of 10 calls in ms while 40 connections trickle";

    // The server hangs up on the tricklers soon after the grace period.
    char byte;
    timeval tv{6, 0};
    setsockopt(slow[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    auto n = recv(slow[0], &byte, 1, 0);
    EXPECT_EQ(n, 0) << "the server should close a request that trickles in";
    EXPECT_LT(msSince(trickleStarted), 5000.0);
    stop = true;
    trickler.join();
    for (int fd : slow) close(fd);
}

// JSON answers are whole whatever Range a request names; HEAD is GET without the body.
TEST_F(Load, RangeAndHead) {
    httplib::Client client("127.0.0.1", server->port());
    auto whole = client.Get("/api/index.php?r=site");
    ASSERT_TRUE(whole);
    auto ranged = client.Get("/api/index.php?r=site", {{"Range", "bytes=0-3"}});
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->status, 200);
    EXPECT_EQ(ranged->body, whole->body);
    EXPECT_TRUE(json::parse(ranged->body, nullptr, false).is_object());

    auto bad = client.Get("/api/index.php?r=site", {{"Range", "bytes=9-2"}});
    ASSERT_TRUE(bad);
    if (bad->status != 200) {
        EXPECT_EQ(bad->status, 416);
        auto body = json::parse(bad->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << bad->body;
        EXPECT_FALSE(body.value("error", "").empty());
    }

    auto head = client.Head("/api/index.php?r=site");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    auto unsignedHead = client.Head("/api/index.php?r=me");
    ASSERT_TRUE(unsignedHead);
    EXPECT_EQ(unsignedHead->status, 401);
}

// The request log never blocks answering: with stderr a pipe that nobody reads, thousands of
// requests are still answered.
TEST(RequestLog, AnUnreadLogDoesNotStopTheServer) {
    ServerProcess server(std::vector<std::string>{});
    server.stop();
    server.leaveStderrUnread();
    server.start({});
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_read_timeout(5, 0);
    int answered = 0;
    for (int i = 0; i < 5000; ++i) {
        auto res = client.Get("/api/index.php?r=site");
        if (!res) break;
        ++answered;
    }
    EXPECT_EQ(answered, 5000);
}

}  // namespace

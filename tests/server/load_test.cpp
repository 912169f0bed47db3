// The server under big bodies and kept-alive connections: one request must not hold up others.
#include "server_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

}  // namespace

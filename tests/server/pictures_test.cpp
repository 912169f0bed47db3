// The demo recipes' pictures: drawn at seeding, served under /media/, addressed for the host the
// client used.
#include <gtest/gtest.h>

#include <set>

#include "server_process.h"

namespace {

// Holds what one request got back. Status stays 0 when no response came at all, so a refused or
// timed-out request fails the callers' status checks instead of crashing them.
struct Fetched {
    int status = 0;
    std::string body;
    httplib::Headers headers;
    // Looks the name up in the header map and gives an empty string when the header is absent, so
    // an assertion on a missing header compares against "" rather than dereferencing end().
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Sends a GET, or a HEAD when head is set, to the server on the loopback address and copies out
// status, body and headers. The 10-second read timeout keeps a hung server from stalling the
// suite.
Fetched fetch(int port, const std::string& path, const httplib::Headers& headers = {}, bool head = false) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(10, 0);
    auto res = head ? cli.Head(path, headers) : cli.Get(path, headers);
    Fetched f;
    // No response leaves the default Fetched with status 0.
    if (!res) return f;
    f.status = res->status;
    f.body = res->body;
    f.headers = res->headers;
    return f;
}

// An API call with a Host header of the test's choosing, as a proxy or a hostile page might send.
Reply getWithHost(int port, const std::string& token, const std::string& route, const std::string& host) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(10, 0);
    httplib::Headers headers{{"Authorization", "Bearer " + token}, {"Host", host}};
    // per_page=500 asks for up to 500 recipes in one page, enough for every card the checks walk.
    auto res = cli.Get("/api/index.php?r=" + route + "&per_page=500", headers);
    Reply r;
    if (!res) return r;
    r.status = res->status;
    // With exceptions off, a body that is not JSON becomes a discarded value rather than throwing,
    // and the status or shape checks then fail.
    r.body = json::parse(res->body, nullptr, false);
    return r;
}

// The base the server should put before its own /media/ addresses when reached at 127.0.0.1. Its
// length is also used to cut a full address back to the path that fetch needs.
std::string ownBase(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// Lists up to 500 recipe cards for the session's household. A reply that is not an object gives an
// empty array, so callers loop zero times or fail their emptiness check instead of indexing null.
json recipeCards(Api& api) {
    auto r = api.get("recipes", {{"per_page", "500"}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.isObject() ? r.body["items"] : json::array();
}

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        // Chosen before any test adds recipes of its own.
        auto api = Api::login(port(), "ada@kettlewise.test");
        auto cards = recipeCards(api);
        // If there is no card or its image_url is not a string, picture stays empty and
        // somePicture's prefix check fails.
        if (!cards.empty() && cards[0]["image_url"].is_string())
            picture = cards[0]["image_url"].get<std::string>().substr(ownBase(port()).size());
    }
    static void TearDownTestSuite() {
        // The server is deleted and the pointer nulled only after every test in the suite has run.
        delete server;
        server = nullptr;
    }
    static ServerProcess* server;
    static std::string picture;  // a demo recipe's picture, "/media/<name>"
    static int port() { return server->port(); }
    // rfind with position 0 is a starts-with test. A failed check is recorded, but the value is
    // still returned so the calling test carries on.
    static std::string somePicture() {
        EXPECT_EQ(picture.rfind("/media/", 0), 0u);
        return picture;
    }
};
ServerProcess* Pictures::server = nullptr;
std::string Pictures::picture;

TEST_F(Pictures, EveryDemoRecipeInBothHouseholdsHasItsOwnPictureThatLoads) {
    // Each picture's bytes go into a set. If the set ends with as many members as recipes were
    // seen, no two recipes share a picture.
    std::set<std::string> bodies;
    size_t recipes = 0;
    for (const char* email : {"ada@kettlewise.test", "olga@kettlewise.test"}) {
        auto api = Api::login(port(), email);
        auto cards = recipeCards(api);
        ASSERT_FALSE(cards.empty()) << email;
        for (const auto& card : cards) {
            SCOPED_TRACE(card["title"].get<std::string>());
            ASSERT_TRUE(card["image_url"].is_string());
            auto url = card["image_url"].get<std::string>();
            const auto prefix = ownBase(port()) + "/media/";
            // Every demo picture is addressed under this server's own base and /media/.
            ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;

            // The full recipe names the same picture as its card.
            auto full = api.get("recipes/" + std::to_string(card["id"].get<int64_t>()));
            ASSERT_EQ(full.status, 200);
            EXPECT_EQ(full.body["recipe"]["image_url"], url);

            // fetch talks to the port directly, so only the path after the base is requested.
            auto picture = fetch(port(), url.substr(ownBase(port()).size()));
            ASSERT_EQ(picture.status, 200);
            EXPECT_EQ(picture.header("Content-Type"), "image/svg+xml");
            // The body must open with <svg, close with </svg>, carry no script, href or text
            // element, and stay under 20 KiB.
            EXPECT_EQ(picture.body.rfind("<svg", 0), 0u);
            EXPECT_NE(picture.body.find("</svg>"), std::string::npos);
            EXPECT_EQ(picture.body.find("<script"), std::string::npos);
            EXPECT_EQ(picture.body.find("href"), std::string::npos);  // nothing loaded from elsewhere
            EXPECT_EQ(picture.body.find("<text"), std::string::npos);
            EXPECT_LT(picture.body.size(), 20u * 1024);
            bodies.insert(picture.body);
            ++recipes;
        }
    }
    // Both households have a "Classic Hummus"; even those differ.
    EXPECT_EQ(bodies.size(), recipes);
}

TEST_F(Pictures, CookbookCoversAreLoadableAddressesToo) {
    auto api = Api::login(port(), "ada@kettlewise.test");
    auto r = api.get("collections");
    ASSERT_EQ(r.status, 200);
    ASSERT_FALSE(r.body["collections"].empty());
    for (const auto& c : r.body["collections"]) {
        ASSERT_TRUE(c["cover_url"].is_string()) << c.dump();
        auto url = c["cover_url"].get<std::string>();
        ASSERT_EQ(url.rfind(ownBase(port()) + "/media/", 0), 0u) << url;
        EXPECT_EQ(fetch(port(), url.substr(ownBase(port()).size())).status, 200);
    }
}

TEST_F(Pictures, AnswersMayBeCachedForEverAndCannotRunAnything) {
    auto path = somePicture();
    auto first = fetch(port(), path);
    ASSERT_EQ(first.status, 200);
    // The answer may be cached for a long time and marked immutable, which is sound only because a
    // name always yields the same bytes.
    EXPECT_NE(first.header("Cache-Control").find("max-age=31536000"), std::string::npos);
    EXPECT_NE(first.header("Cache-Control").find("immutable"), std::string::npos);
    EXPECT_EQ(first.header("X-Content-Type-Options"), "nosniff");
    auto policy = first.header("Content-Security-Policy");
    // A policy of default-src 'none' with no script-src of its own leaves no source from which
    // scripts may load.
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("script-src"), std::string::npos) << policy;
    auto tag = first.header("ETag");
    ASSERT_FALSE(tag.empty());

    // The same name always gives the same bytes and tag.
    auto again = fetch(port(), path);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(again.header("ETag"), tag);

    // A HEAD answers with the same status and type as a GET but carries no body.
    auto head = fetch(port(), path, {}, true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Type"), "image/svg+xml");
    EXPECT_TRUE(head.body.empty());

    struct Case {
        std::string ifNoneMatch;
        int status;
    };
    // Each case gives an If-None-Match value and the status expected. The exact tag, its weak
    // form, a list holding it and the wildcard all match and give 304. Another tag, or the tag
    // with its first and last characters (the quotes) cut off, gives 200. For a tag "\"ab\"",
    // substr(1, 4 - 2) gives ab.
    const Case cases[] = {
        {tag, 304}, {"W/" + tag, 304},  {"\"other\", " + tag, 304},
        {"*", 304}, {"\"other\"", 200}, {tag.substr(1, tag.size() - 2), 200},  // unquoted is another tag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch);
        auto res = fetch(port(), path, {{"If-None-Match", c.ifNoneMatch}});
        EXPECT_EQ(res.status, c.status);
        // A 304 carries no body but repeats the tag and the cache header; a 200 sends the full
        // picture again.
        if (c.status == 304) {
            EXPECT_TRUE(res.body.empty());
            EXPECT_EQ(res.header("ETag"), tag);
            EXPECT_FALSE(res.header("Cache-Control").empty());
        } else {
            EXPECT_EQ(res.body, first.body);
        }
    }
}

TEST_F(Pictures, UnknownAndHostileNamesAreNotFound) {
    auto real = somePicture();
    // Names that must all miss: an unknown name, the real name with a character added or with
    // another extension, an empty name, plain and percent-encoded parent steps, a doubled slash, a
    // name without the expected form, an overlong name, upper case, an encoded NUL, an empty stem
    // and a space.
    const std::string paths[] = {
        "/media/no-such-dish-000000000000.svg",
        real + "x",
        real.substr(0, real.size() - 4) + ".png",
        "/media/",
        "/media/../kw.sqlite",
        "/media/%2e%2e%2fkw.sqlite",
        "/media/..%2F..%2Fetc%2Fpasswd",
        "/media/%2e%2e/kw.sqlite.key",
        "/media//etc/passwd",
        "/media/kw.sqlite",
        "/media/" + std::string(400, 'a') + ".svg",
        "/media/UPPER.svg",
        "/media/a%00.svg",
        "/media/.svg",
        "/media/a b.svg",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto res = fetch(port(), path);
        EXPECT_EQ(res.status, 404);
        // A miss answers with a JSON object holding "error", and its body must not contain
        // "SQLite".
        EXPECT_EQ(res.header("Content-Type"), "application/json");
        auto body = json::parse(res.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res.body;
        EXPECT_TRUE(body.contains("error"));
        EXPECT_EQ(res.body.find("SQLite"), std::string::npos);
        EXPECT_TRUE(res.header("Cache-Control").empty());  // a miss must not be cached for ever
    }
}

TEST_F(Pictures, AddressesFollowAPlainHostHeaderAndIgnoreAnyOther) {
    auto login = Api::login(port(), "ada@kettlewise.test");
    const std::string own = ownBase(port());
    struct Case {
        std::string host;
        std::string base;  // where image_url must start
    };
    // A plain host, with or without a port, is used for the base and lower-cased ("Kitchen.Lan"
    // gives kitchen.lan), and a bracketed IPv6 host is kept. A host with a path, fragment, user
    // part, out-of-range or doubled port, markup, backslash or leading hyphen, or an empty one,
    // falls back to the server's own base.
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(port()), own},
        {"localhost:8123", "http://localhost:8123"},
        {"Kitchen.Lan", "http://kitchen.lan"},
        {"[::1]:8080", "http://[::1]:8080"},
        {"evil.example/steal?x=", own},
        {"evil.example#", own},
        {"user@evil.example", own},
        {"evil.example:99999", own},
        {"evil.example:80:81", own},
        {"\"><script>alert(1)</script>", own},
        {"evil.example\\@good", own},
        {"-evil.example", own},
        {"", own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Host: " + c.host);
        // Each case lists the demo household's recipes with the chosen Host and checks every
        // card's image address.
        auto r = getWithHost(port(), login.token(), "recipes", c.host);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        ASSERT_FALSE(r.body["items"].empty());
        for (const auto& card : r.body["items"]) {
            auto url = card["image_url"].get<std::string>();
            EXPECT_EQ(url.rfind(c.base + "/media/", 0), 0u) << url;
        }
    }
}

TEST_F(Pictures, AUsersOwnPictureAddressIsKeptAsSaved) {
    auto api = Api::login(port(), "milo@kettlewise.test");
    const std::string theirs = "https://pictures.example/stew.jpg?w=800";
    // Another server's /media/ address is not ours, whatever its path looks like.
    const std::string lookalike = "http://192.0.2.7:8080/media/stew-000000000000.svg";
    for (const auto& image : {theirs, lookalike}) {
        SCOPED_TRACE(image);
        auto saved = api.post(
            "recipes", {{"recipe", {{"title", "Stew " + image}, {"image_url", image}}}, {"allow_duplicate", true}});
        ASSERT_EQ(saved.status, 200) << saved.body.dump();
        EXPECT_EQ(saved.body["recipe"]["image_url"], image);
        auto id = std::to_string(saved.body["recipe"]["id"].get<int64_t>());
        EXPECT_EQ(api.get("recipes/" + id).body["recipe"]["image_url"], image);
        // Read back under another Host, an outside address comes back unchanged.
        auto other = getWithHost(port(), api.token(), "recipes/" + id, "localhost:9999");
        EXPECT_EQ(other.body["recipe"]["image_url"], image);
    }
}

TEST_F(Pictures, OurOwnAddressSentBackIsKeptAsAPathThatFollowsTheHost) {
    auto api = Api::login(port(), "milo@kettlewise.test");
    // The full address the client was given for a demo picture, with this server's base.
    const auto url = ownBase(port()) + somePicture();
    // A copy saved with the address the client was given, and an edit that sends it back.
    auto saved = api.post(
        "recipes", {{"recipe", {{"title", "A copy with our picture"}, {"image_url", url}}}, {"allow_duplicate", true}});
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    auto copy = std::to_string(saved.body["recipe"]["id"].get<int64_t>());
    // The second recipe starts with no picture and only gets the address through a later edit, so
    // saving and editing are both covered.
    auto created = api.post("recipes", {{"recipe", {{"title", "Edited to our picture"}}}, {"allow_duplicate", true}});
    ASSERT_EQ(created.status, 200);
    auto edited = std::to_string(created.body["recipe"]["id"].get<int64_t>());
    ASSERT_EQ(api.patch("recipes/" + edited, {{"image_url", url}}).status, 200);

    for (const auto& id : {copy, edited}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(api.get("recipes/" + id).body["recipe"]["image_url"], url);
        // Asked by another host and port, the address moves with it: what was kept is the path.
        auto other = getWithHost(port(), api.token(), "recipes/" + id, "localhost:9999");
        // Only the path was kept, so the base now follows the Host of the request.
        EXPECT_EQ(other.body["recipe"]["image_url"], "http://localhost:9999" + somePicture());
    }
}

// The port is chosen at each start; addresses kept as paths follow it.
TEST(PicturesAcrossRestarts, AddressesFollowTheNewPortAndThePicturesStay) {
    // A server of its own, since the test stops it and starts it again.
    ServerProcess server;
    std::string before;
    {
        auto api = Api::login(server.port(), "ada@kettlewise.test");
        auto cards = recipeCards(api);
        ASSERT_FALSE(cards.empty());
        before = cards[0]["image_url"].get<std::string>();
    }
    // The path the first card's picture has on the first run, found by dropping that run's base.
    const auto path = before.substr(ownBase(server.port()).size());
    const auto bytes = fetch(server.port(), path).body;
    server.stop();
    server.start({"--demo"});  // the database has accounts: nothing is seeded again

    auto api = Api::login(server.port(), "ada@kettlewise.test");
    auto cards = recipeCards(api);
    ASSERT_FALSE(cards.empty());
    // The same card now carries the new port's base in front of the same path.
    EXPECT_EQ(cards[0]["image_url"], ownBase(server.port()) + path);
    auto after = fetch(server.port(), path);
    EXPECT_EQ(after.status, 200);
    // The picture under that path still has the same bytes after the restart.
    EXPECT_EQ(after.body, bytes);
}

}  // namespace

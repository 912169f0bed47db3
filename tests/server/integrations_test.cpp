// Keys for home-automation tools over HTTP: making, listing and revoking them; what a key can
// read and change under /api/v1; which time zone "today" is in; the meal plan as an iCalendar
// feed (read back with libical); the set-up page; and a log that never holds a key.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libical/ical.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>

#include "core/clock.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "server_process.h"
#include "store/api_keys.h"

namespace {

using kw::heuristics::dayKey;

// Turns the local calendar date into a day number so tests can add or subtract days; dayKey turns
// a number back into a date string, so dayKey(today() + 6) is the date six days ahead.
int64_t today() { return *kw::heuristics::dayNumber(kw::todayDate()); }

// One HTTP reply. Status stays 0 when no reply arrived at all, so a dead server fails the status
// checks instead of throwing.
struct Answer {
    int status = 0;
    std::string type, text;
    json body;
    // Gives the "error" field of a JSON object body, or an empty string for any other body,
    // including one that was not JSON.
    std::string error() const { return body.is_object() && body.contains("error") ? body["error"].get<std::string>() : ""; }
};

// A call the way a home-automation tool makes it: the key as a bearer token unless empty.
Answer call(int port, const std::string& method, const std::string& target, const std::string& key = {},
            const json& body = nullptr, httplib::Headers headers = {}) {
    // A fresh client per call, so no connection or header carries over from one request to the
    // next.
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(10, 0);
    // Headers is taken by value, so adding Authorization here never changes the caller's headers.
    if (!key.empty()) headers.emplace("Authorization", "Bearer " + key);
    // Any method other than GET and POST is sent as DELETE. A POST with a null body sends an empty
    // body, still typed as JSON.
    httplib::Result res = method == "GET"    ? cli.Get(target, headers)
                          : method == "POST" ? cli.Post(target, headers, body.is_null() ? "" : body.dump(), "application/json")
                                             : cli.Delete(target, headers);
    Answer a;
    if (!res) return a;
    a.status = res->status;
    a.type = res->get_header_value("Content-Type");
    a.text = res->body;
    // Parsing without exceptions leaves a discarded value for non-JSON replies such as the
    // iCalendar feed or the HTML page, which is why callers use text for those.
    a.body = json::parse(res->body, nullptr, false);
    return a;
}

// Uses EXPECT rather than ASSERT, so a refused request is reported but the test goes on with the
// error body.
json makeKey(Api& api, const json& body) {
    auto r = api.post("integrations/keys", body);
    EXPECT_EQ(r.status, 200) << body.dump() << " -> " << r.body.dump();
    return r.body;
}

// Returns only the secret string of a new key named "test"; an empty scope list gives a key that
// can read but change nothing.
std::string keyOf(Api& api, const std::vector<std::string>& scopes, const std::string& zone = "UTC") {
    return makeKey(api, {{"name", "test"}, {"scopes", scopes}, {"timezone", zone}})["key"].get<std::string>();
}

// Returns the signed-in member's keys as the server orders them.
json keyList(Api& api) {
    auto r = api.get("integrations/keys");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["keys"];
}

// Returns a set, so comparisons ignore order and repeated names.
std::set<std::string> titlesOf(const json& items, const char* field) {
    std::set<std::string> out;
    for (const auto& it : items) out.insert(it[field].get<std::string>());
    return out;
}

// The system C library's view of a zone, as an oracle independent of the server's reader.
class SystemZone {
public:
    // Keeps any earlier TZ so the destructor can put it back; tzset makes localtime_r read the new
    // zone at once.
    explicit SystemZone(const std::string& zone) {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    // Restores TZ when the scope ends, so each zone applies only inside the loop body that creates
    // it. TZ is process-wide, so two of these must not overlap.
    ~SystemZone() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // tm_gmtoff is seconds east of UTC, the same unit utcOffset is compared in; for example 3600
    // for Paris in winter.
    static int64_t offset(time_t t) {
        struct tm tm {};
        localtime_r(&t, &tm);
        return tm.tm_gmtoff;
    }
    static std::string date(time_t t) {
        struct tm tm {};
        localtime_r(&t, &tm);
        // Ten characters and a terminator fit in 16 bytes for any four-digit year.
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
        return buf;
    }

private:
    std::optional<std::string> saved_;
};

// The demo household (Ada, Milo) and the other one (Olga), on one server.
class Integrations : public ::testing::Test {
protected:
    // One server and three sessions for the whole suite, so every test sees what earlier tests
    // left behind. Tests that count or fill things start from their own new account, or clean up
    // their keys.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        milo = new Api(Api::login(server->port(), "milo@kettlewise.test"));
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
    }
    // The sessions are deleted before the server they talk to.
    static void TearDownTestSuite() {
        delete ada;
        delete milo;
        delete olga;
        delete server;
    }
    static int port() { return server->port(); }
    static ServerProcess* server;
    static Api *ada, *milo, *olga;
};
ServerProcess* Integrations::server = nullptr;
Api* Integrations::ada = nullptr;
Api* Integrations::milo = nullptr;
Api* Integrations::olga = nullptr;

// ---- Keys ----

TEST_F(Integrations, KeyIsShownOnceAndListedByItsHint) {
    // The name has spaces around it and the scope list repeats "plan", to show trimming and
    // de-duplication in the reply.
    auto made = makeKey(*ada, {{"name", "  Kitchen tablet  "}, {"scopes", {"plan", "grocery", "plan"}},
                               {"timezone", "Europe/Paris"}});
    const auto key = made["key"].get<std::string>();
    const auto& info = made["info"];
    // rfind with position 0 only matches at the start, so this checks the "kw_" prefix.
    ASSERT_EQ(key.rfind("kw_", 0), 0u) << key;
    EXPECT_GE(key.size(), 40u);
    EXPECT_EQ(info["name"], "Kitchen tablet");
    // The hint is "kw_", an ellipsis character, then the key's last four characters; a key ending
    // in "Zq9x" is hinted as "kw_…Zq9x".
    EXPECT_EQ(info["hint"], "kw_\u2026" + key.substr(key.size() - 4));
    // Scopes come in display order, each once, with what they let the key do.
    EXPECT_EQ(info["scopes"], json({"grocery", "plan"}));
    EXPECT_EQ(info["can"], json({"Change the grocery list", "Change the meal plan"}));
    EXPECT_EQ(info["timezone"], "Europe/Paris");
    EXPECT_TRUE(std::regex_match(info["created_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_TRUE(info["last_used_at"].is_null());

    // A name of spaces only, with no scopes and no zone, shows the default name, an empty "can"
    // list and UTC.
    auto plain = makeKey(*ada, {{"name", "   "}});
    EXPECT_EQ(plain["info"]["name"], "Home automation");
    EXPECT_EQ(plain["info"]["can"], json::array());
    EXPECT_EQ(plain["info"]["timezone"], "UTC");
    EXPECT_NE(plain["key"], made["key"]);

    auto listed = keyList(*ada);
    // Searches for the key without its "kw_" prefix, since every hint also starts with the prefix.
    EXPECT_EQ(listed.dump().find(key.substr(3)), std::string::npos) << "the list holds the key";
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], plain["info"]["id"]);  // newest first
    // The listed entry equals the info returned at creation, field for field.
    EXPECT_EQ(listed[1], info);
    EXPECT_TRUE(keyList(*milo).empty());  // a member's keys are their own
    {
        kw::db::Database db(server->dbPath());
        // Joins every text column of every stored key into one string, so a single search covers
        // all rows.
        auto stored = db.scalarText("SELECT group_concat(name || hint || key_hash || scopes || timezone, '|') FROM api_keys");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->find(key.substr(3)), std::string::npos) << "the key is stored as it is";
    }

    // Using the key stamps its last use.
    ASSERT_EQ(call(port(), "GET", "/api/v1/today", key).status, 200);
    // Index 1, because the plain key made after this one is listed first.
    auto used = keyList(*ada)[1];
    EXPECT_TRUE(std::regex_match(used["last_used_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    const auto route = "integrations/keys/" + std::to_string(info["id"].get<int64_t>());
    EXPECT_EQ(ada->del(route).body, json({{"ok", true}}));
    EXPECT_EQ(keyList(*ada)[0]["id"], plain["info"]["id"]);
    EXPECT_EQ(keyList(*ada).size(), listed.size() - 1);
    // Deleting the same id a second time finds nothing.
    EXPECT_EQ(ada->del(route).status, 404);
    EXPECT_EQ(call(port(), "GET", "/api/v1/today", key).status, 401);
    // Removes the second key too, so ada's list is back to what it held before this test.
    ada->del("integrations/keys/" + std::to_string(plain["info"]["id"].get<int64_t>()));
}

TEST_F(Integrations, KeyRequestsAreChecked) {
    // Counts ada's keys first, so the check at the end holds whatever earlier tests left.
    const auto before = keyList(*ada).size();
    struct Case {
        json body;
        int status;
    };
    // The zone cases cover climbing out of the zone folder, absolute paths, unknown names, a
    // folder and a non-zone file. The name cases cover length, a line break and a NUL byte.
    const std::vector<Case> cases = {
        {{{"scopes", {"grocery", "admin"}}}, 400},
        {{{"scopes", "grocery"}}, 400},
        {{{"scopes", {1}}}, 400},
        {{{"timezone", "../etc/passwd"}}, 400},
        {{{"timezone", "/etc/passwd"}}, 400},
        {{{"timezone", "Europe/../../../etc/passwd"}}, 400},
        {{{"timezone", "Mars/Base"}}, 400},
        {{{"timezone", "America"}}, 400},   // a folder of zones
        {{{"timezone", "zone.tab"}}, 400},  // a file beside the zones that is not one
        {{{"timezone", "Europe/London "}}, 200},
        {{{"timezone", "Pacific/Kiritimati"}}, 200},
        {{{"name", std::string(61, 'n')}}, 400},
        {{{"name", "line\nbreak"}}, 400},
        {{{"name", std::string("nul\0byte", 8)}}, 400},
        {{{"name", [] {
               std::string s;
               // The limit counts characters: 61 ASCII letters are refused, while these 60
               // two-byte characters pass.
               for (int i = 0; i < 60; ++i) s += "\u00e9";  // 60 characters in 120 bytes
               return s;
           }()}},
         200},
    };
    size_t made = 0;
    for (const auto& c : cases) {
        auto r = ada->post("integrations/keys", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump() << " -> " << r.body.dump();
        if (c.status == 400) {
            EXPECT_FALSE(r.error().empty()) << c.body.dump();
        }
        made += r.status == 200;
    }
    auto keys = keyList(*ada);
    EXPECT_EQ(keys.size(), before + made);
    // Deletes every key ada holds, including any left by earlier tests.
    for (const auto& k : keys) ada->del("integrations/keys/" + std::to_string(k["id"].get<int64_t>()));
    // An Api without a sign-in cannot reach the key routes.
    EXPECT_EQ(Api(port()).get("integrations/keys").status, 401);
}

TEST_F(Integrations, TwentyKeysAtMostAndOnlyTheOwnerRevokes) {
    // A new account, so the count of twenty starts from zero.
    auto nell = newAccount(*server, "nell@kettlewise.test", "Nell");
    json first;
    for (int i = 0; i < 20; ++i) {
        auto k = makeKey(nell, {{"name", "key " + std::to_string(i)}});
        if (i == 0) first = k;
    }
    auto over = nell.post("integrations/keys", {{"name", "one more"}});
    EXPECT_EQ(over.status, 409);
    // The 21st request gets 409 with a message telling the user to revoke a key first.
    EXPECT_NE(over.error().find("revoke one first"), std::string::npos) << over.error();
    EXPECT_EQ(keyList(nell).size(), 20u);

    // Someone else's key is not found, in the household or outside it, and keeps working.
    const auto route = "integrations/keys/" + std::to_string(first["info"]["id"].get<int64_t>());
    for (Api* other : {ada, olga}) EXPECT_EQ(other->del(route).status, 404);
    EXPECT_EQ(nell.del("integrations/keys/999999").status, 404);
    // The key JSON value converts to the string parameter of call.
    EXPECT_EQ(call(port(), "GET", "/api/v1/today", first["key"]).status, 200);

    ASSERT_EQ(nell.del(route).status, 200);
    // Revoking one key frees room for a new one.
    EXPECT_EQ(nell.post("integrations/keys", {{"name", "room again"}}).status, 200);
}

// ---- Routes a key reaches ----

TEST_F(Integrations, KeyReadsTheHouseholdAndChangesOnlyWhatItsScopesAllow) {
    // With no scopes the key still reads the household; only changes and review copies need
    // scopes.
    const auto reader = keyOf(*ada, {});
    const std::string writer = keyOf(*ada, {"grocery", "pantry", "plan", "reviews"});

    auto day = call(port(), "GET", "/api/v1/today", reader);
    ASSERT_EQ(day.status, 200) << day.text;
    EXPECT_EQ(day.type, "application/json");
    EXPECT_EQ(day.body["date"], kw::todayDate());
    EXPECT_TRUE(day.body["meals"].is_array());
    EXPECT_TRUE(day.body.contains("dinner"));

    // The plan of 7 days starts today and ends six days later, both days included.
    auto week = call(port(), "GET", "/api/v1/plan?days=7", reader).body;
    ASSERT_EQ(week["days"].size(), 7u);
    EXPECT_EQ(week["days"][0]["date"], kw::todayDate());
    EXPECT_EQ(week["to"], dayKey(today() + 6));
    size_t planned = 0;  // the demo plans a week of dinners from Monday
    for (const auto& d : week["days"]) planned += d["meals"].size();
    // The session plan route over the same seven days must hold as many entries as the key's view.
    const auto sessionWeek = ada->get("plan", {{"from", dayKey(today())}, {"to", dayKey(today() + 6)}});
    EXPECT_EQ(planned, sessionWeek.body["entries"].size());
    // Accepted values of days run from 1 to 31; anything else, including text, is a 400.
    for (const auto& [query, status] : std::vector<std::pair<std::string, int>>{
             {"days=31", 200}, {"days=1", 200}, {"days=0", 400}, {"days=32", 400}, {"days=soon", 400}})
        EXPECT_EQ(call(port(), "GET", "/api/v1/plan?" + query, reader).status, status) << query;

    auto groceries = call(port(), "GET", "/api/v1/grocery", reader).body;
    EXPECT_EQ(titlesOf(groceries["items"], "name"), titlesOf(ada->get("grocery").body["items"], "name"));
    EXPECT_EQ(titlesOf(call(port(), "GET", "/api/v1/pantry", reader).body["items"], "name"),
              titlesOf(ada->get("pantry").body["items"], "name"));
    auto soups = call(port(), "GET", "/api/v1/recipes?q=curry", reader).body;
    ASSERT_FALSE(soups["recipes"].empty());
    EXPECT_EQ(soups["recipes"][0]["title"], "Chickpea and Spinach Curry");

    // Each change needs its scope: refused with the reason and nothing written, allowed with it.
    struct Case {
        std::string method, path;
        json body;
        std::string refusal;
    };
    // The reviews case is a GET, so reading review copies also needs its scope.
    const std::vector<Case> cases = {
        {"POST", "/api/v1/grocery", {{"text", "duck eggs"}}, "This key may not change the grocery list."},
        {"POST", "/api/v1/pantry", {{"text", "oat milk, 2 kg basmati rice"}}, "This key may not change the pantry."},
        {"POST", "/api/v1/plan", {{"title", "Pizza night"}, {"date", "tomorrow"}},
         "This key may not change the meal plan."},
        {"GET", "/api/v1/reviews", nullptr, "This key may not read receipt-scan review copies."},
    };
    for (const auto& c : cases) {
        auto refused = call(port(), c.method, c.path, reader, c.body);
        EXPECT_EQ(refused.status, 403) << c.path;
        EXPECT_EQ(refused.error(), c.refusal);
    }
    // Checked before the writer runs, so it shows that a refused request wrote nothing.
    EXPECT_FALSE(titlesOf(ada->get("grocery").body["items"], "name").count("duck eggs"));
    for (const auto& c : cases) EXPECT_EQ(call(port(), c.method, c.path, writer, c.body).status, 200) << c.path;

    // What the key added is what the program shows.
    EXPECT_TRUE(titlesOf(ada->get("grocery").body["items"], "name").count("duck eggs"));
    // Read through milo's session: what ada's key added is seen by the other member of the
    // household.
    auto pantry = titlesOf(milo->get("pantry").body["items"], "name");
    // The one pantry text gives two items, and the quantity in "2 kg basmati rice" is not part of
    // the name.
    EXPECT_TRUE(pantry.count("oat milk") && pantry.count("basmati rice"));
    // The plan entry sent with the date "tomorrow" must sit on today plus one.
    auto tomorrow = ada->get("plan", {{"from", dayKey(today() + 1)}, {"to", dayKey(today() + 1)}});
    EXPECT_TRUE(titlesOf(tomorrow.body["entries"], "title").count("Pizza night"));

    // A recipe of another household is not planned; nothing to buy is not added.
    const auto olgaRecipe = olga->get("recipes").body["items"][0]["id"].get<int64_t>();
    // A recipe id from olga's household is answered with 404.
    EXPECT_EQ(call(port(), "POST", "/api/v1/plan", writer, {{"recipe_id", olgaRecipe}}).status, 404);
    // Plans ada's own recipe, with an explicit date and slot, and expects the reply to name the
    // meal and keep the slot.
    auto curry = call(port(), "POST", "/api/v1/plan", writer,
                      {{"recipe_id", soups["recipes"][0]["id"]}, {"date", dayKey(today() + 3)}, {"slot", "lunch"}});
    ASSERT_EQ(curry.status, 200) << curry.text;
    EXPECT_EQ(curry.body["meal"]["title"], "Chickpea and Spinach Curry");
    EXPECT_EQ(curry.body["meal"]["slot"], "lunch");
    for (const json& body : {json::object(), json{{"text", "   "}}, json{{"text", "water"}}})
        EXPECT_EQ(call(port(), "POST", "/api/v1/grocery", writer, body).status, 400) << body.dump();
    // A date the server cannot read is refused with 400, unlike "tomorrow" above.
    EXPECT_EQ(call(port(), "POST", "/api/v1/plan", writer, {{"title", "x"}, {"date", "someday"}}).status, 400);
}

TEST_F(Integrations, ReceiptReviewsStayInTheirHousehold) {
    {
        kw::db::Database db(server->dbPath());
        // Looks up ada's household from the database file, then stores one reviewed receipt
        // reading for it directly.
        auto household = db.scalarInt("SELECT household_id FROM users WHERE email = ?", {std::string("ada@kettlewise.test")});
        db.run("INSERT INTO receipt_readings (household_id, created_at, source, images, store, via, items, outcome, "
               "reviewed_at) VALUES (?, ?, 'images', 1, 'Corner Shop', 'ocr', ?, ?, ?)",
               {*household, kw::nowStamp(), std::string(R"([{"name":"butter","qty":1}])"),
                std::string(R"({"kept":1})"), kw::nowStamp()});
    }
    // milo's key sees the reading stored for ada's household, because both are in the same
    // household; exactly one is expected there.
    auto mine = call(port(), "GET", "/api/v1/reviews", keyOf(*milo, {"reviews"}));
    ASSERT_EQ(mine.status, 200) << mine.text;
    ASSERT_EQ(mine.body["reviews"].size(), 1u);
    EXPECT_EQ(mine.body["reviews"][0]["store"], "Corner Shop");
    EXPECT_EQ(mine.body["reviews"][0]["items"][0]["name"], "butter");
    EXPECT_EQ(mine.body["reviews"][0]["outcome"]["kept"], 1);
    // A key from the other household gets an empty list, not an error.
    EXPECT_TRUE(call(port(), "GET", "/api/v1/reviews", keyOf(*olga, {"reviews"})).body["reviews"].empty());
}

TEST_F(Integrations, OnlyAValidKeyOpensTheKeyRoutesAndNothingElse) {
    // Dora is a new account, so disabling her below touches no other test's user.
    auto dora = newAccount(*server, "dora@kettlewise.test", "Dora");
    const auto key = keyOf(dora, {"grocery"});
    const auto adaKey = keyOf(*ada, {"grocery", "pantry", "plan", "reviews"});
    const auto revoked = makeKey(*ada, {{"name", "gone"}});
    ASSERT_EQ(ada->del("integrations/keys/" + std::to_string(revoked["info"]["id"].get<int64_t>())).status, 200);

    struct Case {
        std::string label, target, key;
        int status;
    };
    // The cases hold the two kinds of credential apart: a session token is refused on /api/v1, and
    // a key is refused on the session routes. The query form of the key is refused here on
    // /api/v1/today, while the calendar feed below accepts it.
    const std::vector<Case> cases = {
        {"no key", "/api/v1/today", "", 401},
        {"unknown key", "/api/v1/today", "kw_" + std::string(43, 'A'), 401},
        {"revoked key", "/api/v1/grocery", revoked["key"], 401},
        {"a session token", "/api/v1/today", ada->token(), 401},
        {"a key as a session", "/api/index.php?r=grocery", adaKey, 401},
        {"an administrator's key", "/api/index.php?r=admin/logs", adaKey, 401},
        {"a key's own list", "/api/index.php?r=integrations/keys", adaKey, 401},
        {"the key in the query", "/api/v1/today?key=" + adaKey, "", 401},
        {"an unknown route", "/api/v1/nothing", adaKey, 404},
        {"the key", "/api/v1/today", key, 200},
    };
    for (const auto& c : cases) {
        auto r = call(port(), "GET", c.target, c.key);
        EXPECT_EQ(r.status, c.status) << c.label;
        // Every refusal, including the 404, must carry an error message.
        EXPECT_FALSE(c.status != 200 && r.error().empty()) << c.label << ": " << r.text;
    }
    // A revoked key cannot change anything either.
    EXPECT_EQ(call(port(), "POST", "/api/v1/grocery", revoked["key"], {{"text", "eggs"}}).status, 401);
    // A known route with a method it does not take gives 405, not 404.
    EXPECT_EQ(call(port(), "DELETE", "/api/v1/grocery", adaKey).status, 405);

    // A disabled account's keys stop with its sign-ins, and work again when it is enabled.
    const auto doraId = dora.get("me").body["user"]["id"].get<int64_t>();
    const auto route = "admin/users/" + std::to_string(doraId);
    ASSERT_EQ(ada->post(route, {{"disabled", true}}).status, 200);
    EXPECT_EQ(call(port(), "GET", "/api/v1/today", key).status, 401);
    ASSERT_EQ(ada->post(route, {{"disabled", false}}).status, 200);
    EXPECT_EQ(call(port(), "GET", "/api/v1/today", key).status, 200);
}

// ---- Time zones ----

TEST_F(Integrations, TodayIsTheKeysOwnDay) {
    // Meals are stored through the session for the date each zone has now, then read back through
    // a key set to that zone.
    auto tess = newAccount(*server, "tz@kettlewise.test", "Zone");
    struct Side {
        std::string zone, meal, date;
    };
    std::vector<Side> sides = {{"Pacific/Kiritimati", "Breakfast on Kiritimati", {}},
                               {"Pacific/Pago_Pago", "Dinner in Pago Pago", {}}};
    // Fourteen hours ahead of UTC and eleven behind: their dates always differ.
    for (auto& s : sides) {
        // The zone is active only inside this loop pass, so date() reads the wall-clock date
        // there.
        SystemZone zone(s.zone);
        s.date = SystemZone::date(std::time(nullptr));
        ASSERT_EQ(tess.post("plan", {{"day", s.date}, {"slot", "dinner"}, {"title", s.meal}}).status, 200);
    }
    // If both zones gave the same date, the test could not tell which zone the server used.
    ASSERT_NE(sides[0].date, sides[1].date);
    for (const auto& s : sides) {
        auto r = call(port(), "GET", "/api/v1/today", keyOf(tess, {}, s.zone));
        ASSERT_EQ(r.status, 200) << r.text;
        EXPECT_EQ(r.body["date"], s.date) << s.zone;
        EXPECT_EQ(r.body["timezone"], s.zone);
        EXPECT_EQ(r.body["dinner"], s.meal) << s.zone;
    }
}

// A plain TEST with no server: it calls the key library's offset code directly and compares it
// with the C library.
TEST(KeyTimeZones, OffsetsMatchTheSystemLibrary) {
    // Northern and southern summers, a summer time below standard time (Dublin), half and
    // three-quarter hours, zones that dropped summer time, and far years that only the files'
    // closing rule covers.
    const std::vector<std::string> zones = {
        "UTC",           "Europe/London",   "Europe/Dublin",       "America/New_York",   "America/St_Johns",
        "Australia/Sydney", "Australia/Lord_Howe", "Asia/Kolkata", "Pacific/Chatham",    "America/Sao_Paulo",
        "Pacific/Kiritimati", "Africa/Casablanca", "America/Santiago", "Asia/Tehran", "Europe/Moscow",
        "America/Nuuk"};
    // Every three days from 1970 to 2072, and about hourly through 2023-2029 and 2040-2046, so that
    // every change of the clocks in those years is passed within the hour.
    const auto dense = [](int64_t t) { return (t >= 1700000000 && t < 1900000000) || (t >= 2220000000 && t < 2420000000); };
    for (const auto& name : zones) {
        ASSERT_TRUE(kw::api_keys::validZone(name)) << name;
        SystemZone zone(name);
        int mismatches = 0;
        // Each sparse step is three days plus 3671 seconds, so the sampled time of day shifts from
        // one sample to the next. A zone stops after three mismatches to keep the report short.
        for (int64_t t = 0; t < 3250000000LL && mismatches < 3; t += dense(t) ? 3671 : 86400 * 3 + 3671) {
            const auto expected = SystemZone::offset(static_cast<time_t>(t));
            // Both offsets are seconds east of UTC at the same instant t.
            const auto got = kw::api_keys::utcOffset(name, t);
            if (got != expected) {
                ++mismatches;
                ADD_FAILURE() << name << " at " << t << ": " << got << " instead of " << expected;
            }
        }
    }
}

// ---- The calendar feed ----

struct Feed {
    // Counts libical's error properties in the parsed calendar; zero means libical could read
    // every line.
    int errors = 0;
    // True when libical's RFC 5545 property check passes for the whole calendar.
    bool restrictionsMet = false;
    std::string calName, zone;
    struct Event {
        // The start and end are kept as YYYY-MM-DD, so they can be compared with dayKey strings.
        std::string uid, summary, description, start, end;
        bool allDay = false;
    };
    std::vector<Event> events;
};

Feed parseFeed(const std::string& text) {
    Feed f;
    // Returns null when the text is not a calendar libical can read.
    icalcomponent* cal = icalparser_parse_string(text.c_str());
    if (!cal) {
        ADD_FAILURE() << "libical could not read the feed";
        return f;
    }
    EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
    // icalrestriction_check returns 1 when the calendar meets the property counts and values
    // required for its components.
    f.restrictionsMet = icalrestriction_check(cal) == 1;
    f.errors = icalcomponent_count_errors(cal);
    // Calendar names and zones are non-standard X- properties, so the loop goes through all of
    // them by name.
    for (auto* p = icalcomponent_get_first_property(cal, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(cal, ICAL_X_PROPERTY)) {
        const std::string name = icalproperty_get_x_name(p);
        if (name == "X-WR-CALNAME") f.calName = icalproperty_get_x(p);
        if (name == "X-WR-TIMEZONE") f.zone = icalproperty_get_x(p);
    }
    for (auto* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        Feed::Event e;
        // The getters return null for an absent property, and a std::string cannot be built from
        // null, so each one is checked first.
        e.uid = icalcomponent_get_uid(ev) ? icalcomponent_get_uid(ev) : "";
        e.summary = icalcomponent_get_summary(ev) ? icalcomponent_get_summary(ev) : "";
        e.description = icalcomponent_get_description(ev) ? icalcomponent_get_description(ev) : "";
        auto start = icalcomponent_get_dtstart(ev), end = icalcomponent_get_dtend(ev);
        // An event counts as all-day only when both ends are DATE values rather than DATE-TIMEs.
        e.allDay = start.is_date && end.is_date;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", start.year, start.month, start.day);
        e.start = buf;
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", end.year, end.month, end.day);
        e.end = buf;
        f.events.push_back(e);
    }
    // Each field was copied into a std::string above, so freeing the calendar leaves nothing
    // pointing into it.
    icalcomponent_free(cal);
    return f;
}

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4. A continuation byte in lead position gives 0. For "é" (C3 A9), 0xC3 >> 5
        // is 6, so two bytes.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence that runs past the end of the line is what a fold through the middle of a
        // character leaves behind.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Content lines end in CRLF, none is longer than 75 octets, and folding never cuts a character.
void expectWellFormedLines(const std::string& text) {
    // An ASSERT inside a void helper ends only the helper; the calling test goes on.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const auto line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in: " << line;
        // The size is counted in bytes, which is the octet limit the format sets.
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(validUtf8(line)) << "a character cut in two: " << line;
        start = end + 2;
    }
}

TEST_F(Integrations, CalendarFeedReadsBackWithLibical) {
    auto cal = newAccount(*server, "calendar@kettlewise.test", "Cal");
    // Folded at 75 octets straight, both of its breaks would fall inside a character.
    const std::string tricky = "Soupe à l'oignon doux, gratinée; façon « grand-mère » \\ crème fraîche & croûtons "
                               "dorés — mijotée très lentement 🍲🥖 pour toute la tablée";
    // Over 150 bytes, so the title line needs at least two folds.
    ASSERT_GT(tricky.size(), 150u);
    struct Planned {
        int64_t day;
        std::string slot, title;
        bool shown;
    };
    // Days from 14 before today to 60 after are in the feed; the two plans just outside that range
    // are not.
    const std::vector<Planned> plans = {
        {today(), "dinner", "Lentil stew", true},
        {today() + 1, "lunch", tricky, true},
        {today() - 14, "dinner", "First day shown", true},
        {today() + 60, "breakfast", "Last day shown", true},
        {today() - 15, "dinner", "Too long ago", false},
        {today() + 61, "dinner", "Too far ahead", false},
    };
    for (const auto& p : plans) {
        json body = {{"day", dayKey(p.day)}, {"slot", p.slot}, {"title", p.title}};
        if (p.title == "Lentil stew") body["note"] = "Double batch,\nfreeze half";
        ASSERT_EQ(cal.post("plan", body).status, 200) << p.title;
    }
    const auto key = keyOf(cal, {}, "Europe/Berlin");

    // The key goes in the query, the form a calendar app subscribes with; no Authorization header
    // is sent.
    auto r = call(port(), "GET", "/api/v1/calendar.ics?key=" + key);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.type, "text/calendar; charset=utf-8");
    expectWellFormedLines(r.text);
    // A folded line continues with CRLF and one space.
    EXPECT_NE(r.text.find("\r\n "), std::string::npos) << "the long title should be folded";

    // Backslash, semicolon and comma escaped as RFC 5545 has them, once the lines are unfolded.
    const auto unfolded = std::regex_replace(r.text, std::regex("\r\n "), "");
    // Comma becomes "\,", semicolon becomes "\;", and backslash becomes "\\"; the C++ literal
    // doubles each backslash again.
    EXPECT_NE(unfolded.find("\r\nSUMMARY:Lunch: Soupe à l'oignon doux\\, gratinée\\; façon « grand-mère » \\\\ crème"),
              std::string::npos)
        << unfolded;

    auto feed = parseFeed(r.text);
    EXPECT_EQ(feed.errors, 0) << r.text;
    EXPECT_TRUE(feed.restrictionsMet) << r.text;
    EXPECT_EQ(feed.calName, "Kettlewise meal plan");
    EXPECT_EQ(feed.zone, "Europe/Berlin");
    std::map<std::string, Feed::Event> bySummary;
    for (const auto& e : feed.events) bySummary[e.summary] = e;
    // Four events: the shown plans; the two out of range are left out.
    EXPECT_EQ(feed.events.size(), 4u);
    std::set<std::string> uids;
    for (const auto& p : plans) {
        const auto summary =
            std::string(1, static_cast<char>(std::toupper(p.slot[0]))) + p.slot.substr(1) + ": " + p.title;
        auto it = bySummary.find(summary);
        ASSERT_EQ(it != bySummary.end(), p.shown) << summary;
        if (!p.shown) continue;
        EXPECT_TRUE(it->second.allDay) << summary;
        EXPECT_EQ(it->second.start, dayKey(p.day)) << summary;
        // The end of an all-day event is exclusive, so a single day ends on the next date.
        EXPECT_EQ(it->second.end, dayKey(p.day + 1)) << summary;
        EXPECT_TRUE(std::regex_match(it->second.uid, std::regex(R"(plan-\d+@kettlewise)"))) << it->second.uid;
        uids.insert(it->second.uid);
    }
    // Four different UIDs, so no two meals share one.
    EXPECT_EQ(uids.size(), 4u);
    EXPECT_NE(bySummary["Dinner: Lentil stew"].description.find("Double batch,\nfreeze half"), std::string::npos);

    // The same meals keep their UIDs from one fetch to the next; the header works as well as the query.
    auto again = parseFeed(call(port(), "GET", "/api/v1/calendar.ics", key).text);
    std::set<std::string> againUids;
    for (const auto& e : again.events) againUids.insert(e.uid);
    EXPECT_EQ(againUids, uids);

    // This account's only key is the one made above, so index 0 is that key.
    ASSERT_EQ(cal.del("integrations/keys/" + std::to_string(keyList(cal)[0]["id"].get<int64_t>())).status, 200);
    // A revoked key no longer opens the feed, even in the query form.
    EXPECT_EQ(call(port(), "GET", "/api/v1/calendar.ics?key=" + key).status, 401);
}

TEST_F(Integrations, CalendarFeedOfAnEmptyPlanAndOfRecipeMeals) {
    // A new account with nothing planned.
    auto empty = newAccount(*server, "noplan@kettlewise.test", "Nobody Cooks");
    auto r = call(port(), "GET", "/api/v1/calendar.ics?key=" + keyOf(empty, {}));
    ASSERT_EQ(r.status, 200) << r.text;
    expectWellFormedLines(r.text);
    auto feed = parseFeed(r.text);
    EXPECT_EQ(feed.errors, 0);
    EXPECT_TRUE(feed.events.empty());
    // Even with no events, the feed has the calendar wrapper and its version line.
    EXPECT_NE(r.text.find("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"), std::string::npos);
    EXPECT_NE(r.text.find("END:VCALENDAR\r\n"), std::string::npos);

    // The demo's week: a recipe dinner lists what goes in it; its leftovers say so.
    auto demo = parseFeed(call(port(), "GET", "/api/v1/calendar.ics", keyOf(*ada, {})).text);
    EXPECT_EQ(demo.errors, 0);
    int curry = 0, leftovers = 0;
    for (const auto& e : demo.events) {
        if (e.summary != "Dinner: Chickpea and Spinach Curry") continue;
        ++curry;
        if (e.description.find("Leftovers.") != std::string::npos)
            ++leftovers;
        else
            EXPECT_NE(e.description.find("Ingredients: "), std::string::npos) << e.description;
    }
    EXPECT_GE(curry, 2);
    EXPECT_GE(leftovers, 1);
}

// ---- The set-up page ----

TEST_F(Integrations, GuidePageShowsTheServerAddressEscaped) {
    struct Case {
        std::string host, address;
    };
    // The first Host is used as given. The second holds markup and is replaced by the server's own
    // address and port.
    const std::vector<Case> cases = {
        {"kitchen.local:8080", "http://kitchen.local:8080"},
        // Not a plain host: the server's own address instead, and nothing of it on the page.
        {"evil\"><script>alert(1)</script>", "http://127.0.0.1:" + std::to_string(port())},
    };
    for (const auto& c : cases) {
        // An empty key sends no Authorization, so the page is reached without signing in.
        auto r = call(port(), "GET", "/integrations.php", {}, nullptr, {{"Host", c.host}});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.type, "text/html; charset=utf-8");
        EXPECT_NE(r.text.find(c.address + "/api/v1/calendar.ics?key="), std::string::npos) << c.host;
        // No script tag in any case, so nothing of the rejected Host reaches the page.
        EXPECT_EQ(r.text.find("<script"), std::string::npos);
        // Each of these strings must be on the page, such as the two section ids, the secret
        // reference and the curl example.
        for (const char* part : {"id=\"home-assistant\"", "id=\"calendar\"", "!secret kettlewise_auth", "rest_command:",
                                 "intent_script:", "Node-RED", "curl "})
            EXPECT_NE(r.text.find(part), std::string::npos) << part;
    }
}

// ---- What the log keeps ----

TEST(IntegrationLog, NeverHoldsAKey) {
    // A server of its own rather than the suite's, so once cleared, the log holds only this test's
    // requests.
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // Clears the log first, so the search below covers only what this test did.
    ASSERT_EQ(ada.post("admin/logs/clear").status, 200);
    const auto good = makeKey(ada, {{"name", "Hall panel"}, {"scopes", {"grocery"}}});
    const auto gone = makeKey(ada, {{"name", "Old tablet"}});
    const std::string key = good["key"], revoked = gone["key"];
    ASSERT_EQ(ada.del("integrations/keys/" + std::to_string(gone["info"]["id"].get<int64_t>())).status, 200);

    // Successes, refusals and failures, with the key in the header and in the query.
    EXPECT_EQ(call(server.port(), "GET", "/api/v1/calendar.ics?key=" + key).status, 200);
    EXPECT_EQ(call(server.port(), "GET", "/api/v1/calendar.ics?key=" + revoked).status, 401);
    EXPECT_EQ(call(server.port(), "GET", "/api/v1/reviews", key).status, 403);
    EXPECT_EQ(call(server.port(), "POST", "/api/v1/grocery", key, {{"text", "eggs"}}).status, 200);
    EXPECT_EQ(call(server.port(), "POST", "/api/v1/grocery", key, {{"text", ""}}).status, 400);
    EXPECT_EQ(call(server.port(), "GET", "/api/v1/today", revoked).status, 401);
    // The key sent as a session token to a session route is refused.
    EXPECT_EQ(Api(server.port(), key).get("grocery").status, 401);

    // Asks for debug entries too, with room for up to 500, so every line these requests wrote is
    // checked.
    auto logs = ada.get("admin/logs", {{"level", "debug"}, {"limit", "500"}});
    ASSERT_EQ(logs.status, 200);
    const auto text = logs.body.dump();
    // Searches without the "kw_" prefix, which also appears in every hint.
    for (const auto& k : {key, revoked}) EXPECT_EQ(text.find(k.substr(3)), std::string::npos) << "a key in the log";
    bool refusedFeed = false, created = false;
    for (const auto& e : logs.body["entries"]) {
        // The refused feed request is logged under the integrations tag with its path alone,
        // without the query that held the key.
        refusedFeed |= e["request"] == "GET /api/v1/calendar.ics" && e["tag"] == "integrations";
        // Making the key is logged with its hint, the only part of the key allowed in the log.
        created |= e["message"].get<std::string>().find(good["info"]["hint"].get<std::string>()) != std::string::npos;
    }
    EXPECT_TRUE(refusedFeed) << text;
    EXPECT_TRUE(created) << text;
}

}  // namespace

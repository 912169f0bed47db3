// Households over HTTP: setting one up, joining with a code and bringing one's data, who may
// change what, leaving, being removed, and disbanding.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "db/database.h"
#include "server_process.h"

namespace {

// Saves a minimal recipe and returns the id the server assigns. A non-200 status is recorded, but
// the id lookup still runs.
int64_t saveRecipe(Api& api, const std::string& title) {
    auto r = api.post("recipes", {{"recipe", {{"title", title}, {"ingredients", {"1 cup rice"}}, {"steps", {"Cook."}}}}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["recipe"]["id"].get<int64_t>();
}

// One page of 200 holds these small libraries. A set makes the comparisons ignore order.
std::set<std::string> recipeTitles(Api& api) {
    const auto body = api.get("recipes", {{"per_page", "200"}}).body;
    std::set<std::string> out;
    for (const auto& item : body["items"]) out.insert(item["title"].get<std::string>());
    return out;
}

// JSON null in the result means the account belongs to no household.
json householdOf(Api& api) {
    auto r = api.get("household");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["household"];
}

// Rows of any table that still point at a household.
int64_t rowsOf(const ServerProcess& server, int64_t householdId) {
    // Opens the server's database file directly, bypassing HTTP, to see the rows the API does not
    // show.
    kw::db::Database db(server.dbPath());
    std::vector<std::string> tables;
    {
        // Tables are listed from sqlite_master, so any table with a household_id column is
        // counted, including tables added later.
        auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.step()) tables.push_back(st.text(0));
    }
    int64_t n = 0;
    for (const auto& t : tables) {
        bool has = false;
        auto cols = db.prepare("SELECT name FROM pragma_table_info(?)");
        cols.bind(1, t);
        while (cols.step()) has |= cols.text(0) == "household_id";
        // A table name cannot be a bound parameter, so it is concatenated. The names come from
        // sqlite_master itself.
        if (has) n += db.scalarInt("SELECT COUNT(*) FROM " + t + " WHERE household_id = ?", {householdId}).value_or(0);
    }
    return n;
}

}  // namespace

TEST(Household, StartJoinRemoveAndDisband) {
    ServerProcess server;
    auto bea = newAccount(server, "bea@kettlewise.test", "Bea Lund");
    auto cal = newAccount(server, "cal@kettlewise.test", "Cal");
    EXPECT_TRUE(householdOf(bea).is_null());
    saveRecipe(bea, "Bea's Dal");

    // A blank name is accepted and replaced by a default made from the first word of the display
    // name plus "'s household".
    auto made = bea.post("household", {{"name", "  "}});
    ASSERT_EQ(made.status, 200) << made.body.dump();
    const auto h = made.body["household"];
    EXPECT_EQ(h["name"], "Bea's household");
    EXPECT_EQ(h["is_owner"], true);
    const std::string code = h["invite_code"].get<std::string>();
    ASSERT_EQ(code.size(), 9u);
    // An account that already owns a household cannot start another.
    EXPECT_EQ(bea.post("household", {{"name", "Again"}}).status, 409);

    // Cal brings a recipe, a planned meal, a grocery line and a cookbook.
    const auto calRecipe = saveRecipe(cal, "Cal's Chili");
    ASSERT_EQ(cal.post("plan", {{"day", "2031-03-03"}, {"recipe_id", calRecipe}}).status, 200);
    ASSERT_EQ(cal.post("grocery", {{"text", "2 lemons"}, {"confirm", true}}).status, 200);
    ASSERT_EQ(cal.post("collections", {{"name", "Weeknights"}}).status, 200);
    // The joiner's own household id is read before joining, so the test can later prove that no
    // rows still point at it.
    int64_t calHousehold = 0;
    {
        kw::db::Database db(server.dbPath());
        calHousehold = db.scalarInt("SELECT household_id FROM users WHERE email = 'cal@kettlewise.test'").value_or(0);
    }

    // Simulates sloppy typing: the character at index 4 is dropped, everything is lowercased and
    // spaces are added around it. The join must still succeed.
    std::string typed = code;
    typed.erase(4, 1);
    for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto joined = cal.post("household/join", {{"code", " " + typed + " "}});
    ASSERT_EQ(joined.status, 200) << joined.body.dump();
    // The merge counts cover recipes, plan entries and grocery lines. The cookbook is not among
    // the reported keys.
    EXPECT_EQ(joined.body["merged"], (json{{"recipes", 1}, {"plan", 1}, {"grocery", 1}}));
    EXPECT_EQ(joined.body["household"]["is_owner"], false);
    // Only the owner sees the invite code.
    EXPECT_FALSE(joined.body["household"].contains("invite_code"));
    EXPECT_EQ(joined.body["household"]["members"].size(), 2u);
    EXPECT_EQ(recipeTitles(bea), (std::set<std::string>{"Bea's Dal", "Cal's Chili"}));
    EXPECT_EQ(recipeTitles(cal), recipeTitles(bea));
    // After merging, no table in the database still references the joiner's former household.
    EXPECT_EQ(rowsOf(server, calHousehold), 0);
    // The feed is newest first, so the join is the first event.
    auto feed = bea.get("activity", {{"limit", "5"}}).body["events"];
    ASSERT_FALSE(feed.empty());
    EXPECT_EQ(feed[0]["kind"], "member_join");

    // Only the owner changes the household; a new code retires the old one.
    EXPECT_EQ(cal.patch("household", {{"name", "Cal's now"}}).status, 403);
    EXPECT_EQ(cal.post("household/invite").status, 403);
    ASSERT_EQ(bea.patch("household", {{"name", "Lund Kitchen"}}).body["household"]["name"], "Lund Kitchen");
    // Making a new code retires the old one, which then answers 404 to a third account.
    const auto fresh = bea.post("household/invite").body["household"]["invite_code"].get<std::string>();
    EXPECT_NE(fresh, code);
    auto dan = newAccount(server, "dan@kettlewise.test", "Dan");
    EXPECT_EQ(dan.post("household/join", {{"code", code}}).status, 404);

    // The owner cannot leave members behind.
    EXPECT_EQ(bea.post("household/leave").status, 409);

    // Removed while signed in: the next call says so, and a new sign-in finds an empty library.
    const auto calId = joined.body["household"]["members"][1]["id"].get<int64_t>();
    ASSERT_EQ(bea.post("household/remove", {{"user_id", calId}}).status, 200);
    auto after = cal.get("recipes");
    // The removed account's live session now gets 401 with a removal message on every route tried.
    EXPECT_EQ(after.status, 401);
    EXPECT_NE(after.error().find("removed from the household"), std::string::npos) << after.error();
    EXPECT_NE(cal.get("grocery").error().find("removed from the household"), std::string::npos);
    // Signing in again finds no household and no recipes. The merged library stayed with the
    // household.
    auto calAgain = Api::login(server.port(), "cal@kettlewise.test");
    EXPECT_TRUE(recipeTitles(calAgain).empty());
    EXPECT_TRUE(householdOf(calAgain).is_null());
    EXPECT_EQ(recipeTitles(bea), (std::set<std::string>{"Bea's Dal", "Cal's Chili"}));

    // Alone again, the owner disbands: the library stays, the code stops working.
    ASSERT_EQ(bea.post("household/leave").status, 200);
    EXPECT_TRUE(householdOf(bea).is_null());
    EXPECT_EQ(recipeTitles(bea).size(), 2u);
    EXPECT_EQ(dan.post("household/join", {{"code", fresh}}).status, 404);
}

// Uses seeded accounts: a demo household whose owner is listed first with two members, another
// household owned by a second account, and one fresh account with no household.
TEST(Household, EveryChangeIsCheckedForRoleAndHousehold) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");    // owner
    auto milo = Api::login(server.port(), "milo@kettlewise.test");  // member
    auto olga = Api::login(server.port(), "olga@kettlewise.test");  // owner of another household
    auto eve = newAccount(server, "eve@kettlewise.test", "Eve");    // no household
    const auto members = householdOf(ada)["members"];
    const auto adaId = members[0]["id"].get<int64_t>();
    const auto miloId = members[1]["id"].get<int64_t>();
    const auto tessId = members[2]["id"].get<int64_t>();
    const auto olgaId = householdOf(olga)["members"][0]["id"].get<int64_t>();

    struct Case {
        const char* who;
        Api* api;
        const char* method;
        const char* route;
        json body;
        int status;
    };
    // 403 means the caller lacks the owner role, and 409 means a clash with their current
    // household state. 404 means the target user is outside the caller's household, or there is no
    // such user. 400 means bad input: a blank name, a 61-character name or a blank code.
    const std::vector<Case> cases = {
        {"member renames", &milo, "PATCH", "household", {{"name", "Milo's"}}, 403},
        {"member makes a code", &milo, "POST", "household/invite", json::object(), 403},
        {"member removes a member", &milo, "POST", "household/remove", {{"user_id", tessId}}, 403},
        {"member sets one up", &milo, "POST", "household", {{"name", "Mine"}}, 409},
        {"owner removes another household's owner", &ada, "POST", "household/remove", {{"user_id", olgaId}}, 404},
        {"other owner removes a member here", &olga, "POST", "household/remove", {{"user_id", miloId}}, 404},
        {"owner removes themself", &ada, "POST", "household/remove", {{"user_id", adaId}}, 409},
        {"owner removes nobody", &ada, "POST", "household/remove", {{"user_id", int64_t(0)}}, 404},
        {"owner leaves with members", &ada, "POST", "household/leave", json::object(), 409},
        {"owner joins their own", &ada, "POST", "household/join", {{"code", "DEMO-KTCH"}}, 409},
        {"owner of others joins elsewhere", &olga, "POST", "household/join", {{"code", "DEMO-KTCH"}}, 409},
        {"no household renames", &eve, "PATCH", "household", {{"name", "Eve's"}}, 409},
        {"no household makes a code", &eve, "POST", "household/invite", json::object(), 409},
        {"no household removes", &eve, "POST", "household/remove", {{"user_id", miloId}}, 409},
        {"no household leaves", &eve, "POST", "household/leave", json::object(), 409},
        {"an empty name", &ada, "PATCH", "household", {{"name", "   "}}, 400},
        {"an overlong name", &ada, "PATCH", "household", {{"name", std::string(61, 'x')}}, 400},
        {"no code", &eve, "POST", "household/join", {{"code", "  "}}, 400},
    };
    for (const auto& c : cases) {
        // Only PATCH and POST appear in the table, and anything other than PATCH is sent as POST.
        auto r = std::string(c.method) == "PATCH" ? c.api->patch(c.route, c.body) : c.api->post(c.route, c.body);
        EXPECT_EQ(r.status, c.status) << c.who << ": " << r.body.dump();
        // Every refusal must carry an error message.
        EXPECT_FALSE(r.error().empty()) << c.who;
    }
    // Nothing moved.
    EXPECT_EQ(householdOf(ada)["members"].size(), 3u);
    EXPECT_EQ(householdOf(ada)["name"], "The Demo Kitchen");
    EXPECT_EQ(householdOf(ada)["invite_code"], "DEMO-KTCH");
    EXPECT_EQ(householdOf(olga)["members"].size(), 1u);
    EXPECT_EQ(milo.get("recipes").status, 200);
    // A client with no session gets 401.
    EXPECT_EQ(Api(server.port()).get("household").status, 401);
}

TEST(Household, GuessingInviteCodesIsSlowedDown) {
    ServerProcess server;
    auto eve = newAccount(server, "eve@kettlewise.test", "Eve");
    // Five mistakes are free; the sixth locks the account out for a while, right code or not.
    for (const char* wrong : {"AAAA-AAAA", "BBBB-BBBB", "CCCC-CCCC", "DDDD-DDDD", "EEEE-EEEE", "FFFF-FFFF"})
        EXPECT_EQ(eve.post("household/join", {{"code", wrong}}).status, 404) << wrong;
    // Six wrong codes each give 404. After that, even the valid demo code is refused with 429 and
    // the account does not join.
    auto r = eve.post("household/join", {{"code", "DEMO-KTCH"}});
    EXPECT_EQ(r.status, 429) << r.body.dump();
    EXPECT_TRUE(householdOf(eve).is_null());
}

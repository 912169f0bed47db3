// The signed-in user's own account over HTTP: name and e-mail, the password (and the other
// sign-ins it ends), and deleting the account: what goes with it, what stays with the household.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "db/database.h"
#include "server_process.h"

namespace {

int64_t recipeCount(Api& api) {
    // per_page 200 and the reply's "total" give the library size even if it spans more than one
    // page.
    auto r = api.get("recipes", {{"per_page", "200"}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["total"].get<int64_t>();
}

int64_t userId(const ServerProcess& server, const std::string& email) {
    kw::db::Database db(server.dbPath());
    // Yields 0 when no user has this e-mail, so later comparisons against a real id fail instead
    // of throwing.
    return db.scalarInt("SELECT id FROM users WHERE email = ?", {email}).value_or(0);
}

int64_t householdOf(const ServerProcess& server, const std::string& email) {
    kw::db::Database db(server.dbPath());
    // Yields 0 for an unknown e-mail or a user without a household.
    return db.scalarInt("SELECT household_id FROM users WHERE email = ?", {email}).value_or(0);
}

// Rows of any table with a column named in `columns` that holds the value.
int64_t rowsPointingAt(const ServerProcess& server, const std::set<std::string>& columns, int64_t value) {
    kw::db::Database db(server.dbPath());
    std::vector<std::string> tables;
    {
        // Virtual tables, such as full-text indexes, are skipped by their CREATE text, so only
        // ordinary tables are counted.
        auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE '%VIRTUAL%'");
        while (st.step()) tables.push_back(st.text(0));
    }
    int64_t n = 0;
    for (const auto& t : tables) {
        std::vector<std::string> found;
        {
            auto cols = db.prepare("SELECT name FROM pragma_table_info(?)");
            cols.bind(1, t);
            while (cols.step())
                if (columns.count(cols.text(0))) found.push_back(cols.text(0));
        }
        // Table and column names are quoted into the SQL, since only values can be bound; a row
        // matching two listed columns counts twice.
        for (const auto& c : found)
            n += db.scalarInt("SELECT COUNT(*) FROM \"" + t + "\" WHERE \"" + c + "\" = ?", {value}).value_or(0);
    }
    // Zero means no row of any ordinary table names the value in one of those columns.
    return n;
}

// Columns that hold a user's id; deleting an account must leave none of them pointing at it.
const std::set<std::string> kUserColumns = {"user_id", "created_by", "cook_id", "owner_id"};

// Both an unknown address and a wrong password must answer 401 with this one message, so the reply
// reveals neither.
void expectSignInFails(int port, const std::string& email, const std::string& password = "kettlewise") {
    auto r = Api(port).post("auth/login", {{"email", email}, {"password", password}});
    EXPECT_EQ(r.status, 401) << email;
    EXPECT_EQ(r.error(), "Wrong e-mail or password.") << email;
}

}  // namespace

TEST(Account, ProfileChangesNameAndEmail) {
    ServerProcess server;
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    // The name and e-mail are trimmed of surrounding blanks; the e-mail keeps its letter case.
    auto changed = milo.post("auth/profile", {{"name", "  Milo Brandt "}, {"email", " Milo.B@Kettlewise.test "}});
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body["user"]["name"], "Milo Brandt");
    EXPECT_EQ(changed.body["user"]["email"], "Milo.B@Kettlewise.test");
    EXPECT_EQ(changed.body["user"]["is_admin"], false);
    EXPECT_EQ(milo.get("me").body["user"], changed.body["user"]);  // the shape sign-in and "me" answer with

    // The old address no longer signs in.
    expectSignInFails(server.port(), "milo@kettlewise.test");
    // Signing in with the new address in lower case works, so address lookup ignores case.
    EXPECT_EQ(Api::login(server.port(), "milo.b@kettlewise.test").get("me").body["user"]["name"], "Milo Brandt");
    // Its own address in another case is no clash; a field left out keeps its value.
    auto recased = milo.post("auth/profile", {{"email", "milo.b@kettlewise.test"}});
    ASSERT_EQ(recased.status, 200) << recased.body.dump();
    EXPECT_EQ(recased.body["user"]["name"], "Milo Brandt");

    struct Case {
        json body;
        int status;
        std::string error;
    };
    // "ADA@" clashes with ada's lower-case address, another sign that addresses compare without
    // case; 101 characters is one over the limit.
    for (const auto& c : std::vector<Case>{
             {{{"email", "ADA@kettlewise.test"}}, 409, "Another account already uses this e-mail address."},
             {{{"email", "not-an-address"}}, 400, "Please enter a valid e-mail address, such as name@example.com."},
             {{{"email", "  "}}, 400, "Please enter your e-mail address."},
             {{{"name", "   "}}, 400, "Please enter your name."},
             {{{"name", std::string(101, 'm')}}, 400, "Your name can be at most 100 characters, on one line."},
             {{{"name", "Milo\nBrandt"}}, 400, "Your name can be at most 100 characters, on one line."},
             {{{"name", json::array()}}, 400, "\"name\" must be text."},
         }) {
        auto r = milo.post("auth/profile", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        EXPECT_EQ(r.error(), c.error) << c.body.dump();
    }
    // None of the refused updates changed the stored address.
    EXPECT_EQ(milo.get("me").body["user"]["email"], "milo.b@kettlewise.test");
    // Without a token the profile route refuses with 401.
    EXPECT_EQ(Api(server.port()).post("auth/profile", {{"name", "X"}}).status, 401);
}

TEST(Account, PasswordChangeEndsTheOtherSignIns) {
    ServerProcess server;
    auto here = Api::login(server.port(), "milo@kettlewise.test");
    // A second sign-in for the same account, standing in for another device.
    auto phone = Api::login(server.port(), "milo@kettlewise.test");
    auto ada = Api::login(server.port(), "ada@kettlewise.test");

    struct Case {
        json body;
        int status;
        std::string error;
    };
    // A missing current password counts as a wrong one, and a missing new password as one that is
    // too short.
    for (const auto& c : std::vector<Case>{
             {{{"current", "kettlewise!"}, {"new", "a-new-secret"}}, 403, "Your current password is wrong."},
             {{{"new", "a-new-secret"}}, 403, "Your current password is wrong."},
             {{{"current", "kettlewise"}, {"new", "short"}}, 400, "The new password must be at least 8 characters long."},
             {{{"current", "kettlewise"}}, 400, "The new password must be at least 8 characters long."},
         }) {
        auto r = here.post("auth/password", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        EXPECT_EQ(r.error(), c.error) << c.body.dump();
    }
    EXPECT_EQ(phone.get("me").status, 200);  // refusals change nothing

    auto done = here.post("auth/password", {{"current", "kettlewise"}, {"new", "a-new-secret"}});
    ASSERT_EQ(done.status, 200) << done.body.dump();
    // The success reply carries nothing but ok.
    EXPECT_EQ(done.body, (json{{"ok", true}}));
    // The sign-in that changed the password keeps working while every other sign-in of the account
    // ends.
    EXPECT_EQ(here.get("me").status, 200);
    EXPECT_EQ(phone.get("me").status, 401);
    EXPECT_EQ(ada.get("me").status, 200);  // nobody else's
    expectSignInFails(server.port(), "milo@kettlewise.test");
    // Signing in with the new password must succeed.
    Api::login(server.port(), "milo@kettlewise.test", "a-new-secret");
}

TEST(Account, GuessingThePasswordThroughASignInIsSlowedDown) {
    ServerProcess server;
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    // Wrong passwords for deleting the account are counted per sign-in.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(milo.post("auth/delete", {{"password", "guess-" + std::to_string(i)}}).status, 403) << i;
    EXPECT_EQ(milo.post("auth/delete", {{"password", "guess-5"}}).status, 403);
    // Locked now, even for the right password.
    auto locked = milo.post("auth/password", {{"current", "kettlewise"}, {"new", "a-new-secret"}});
    EXPECT_EQ(locked.status, 429);
    // Being locked does not end the sign-in itself.
    EXPECT_EQ(milo.get("me").status, 200);
}

TEST(Account, DeletingAMemberKeepsTheHouseholdsLibrary) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    const auto miloId = userId(server, "milo@kettlewise.test");
    const auto household = householdOf(server, "milo@kettlewise.test");
    const auto before = recipeCount(ada);
    {
        kw::db::Database db(server.dbPath());
        ASSERT_GT(db.scalarInt("SELECT COUNT(*) FROM recipes WHERE created_by = ?", {miloId}).value_or(0), 0);
        // Precondition: Milo owns rows in some listed column, so the check after deletion means
        // something.
        ASSERT_GT(rowsPointingAt(server, kUserColumns, miloId), 0);
    }
    // Ada follows Milo's hub handle: the follow must not pass to whoever is given it next.
    std::string handle;
    {
        kw::db::Database db(server.dbPath());
        // An empty text means Milo has no hub handle, which fails the assertion that follows.
        handle = db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {miloId}).value_or("");
    }
    ASSERT_FALSE(handle.empty());
    ASSERT_EQ(ada.post("hub/subscribe", {{"handle", handle}}).status, 200);

    // The password is not trimmed: a trailing blank makes it wrong.
    auto wrong = milo.post("auth/delete", {{"password", "kettlewise "}});
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.error(), "Your password is wrong.");
    EXPECT_EQ(milo.get("me").status, 200);

    auto gone = milo.post("auth/delete", {{"password", "kettlewise"}});
    ASSERT_EQ(gone.status, 200) << gone.body.dump();
    EXPECT_EQ(gone.body, (json{{"ok", true}}));
    EXPECT_EQ(milo.get("me").status, 401);
    expectSignInFails(server.port(), "milo@kettlewise.test");

    // The household's library stays whole for the others, Milo's own recipes included.
    EXPECT_EQ(recipeCount(ada), before);
    EXPECT_EQ(householdOf(server, "ada@kettlewise.test"), household);
    auto members = ada.get("household").body["household"]["members"];
    // Only the remaining members are listed after Milo's account is gone.
    EXPECT_EQ(members.size(), 2u);
    // Nothing refers to the account any more: an account given its id later inherits nothing.
    EXPECT_EQ(rowsPointingAt(server, kUserColumns, miloId), 0);
    {
        kw::db::Database db(server.dbPath());
        // value_or(-1) makes a missing result fail instead of passing as zero.
        EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM hub_subscriptions WHERE handle = ?", {handle}).value_or(-1), 0);
        EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM hub_shares WHERE handle = ?", {handle}).value_or(-1), 0);
    }
    // Counts the users left on the server.
    EXPECT_EQ(ada.get("admin/users").body["users"].size(), 3u);
}

TEST(Account, TheLastAdministratorStaysAndAnOwnerHandsOverTheHousehold) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // Ada is the only administrator, so deleting her account is refused with 409.
    auto last = ada.post("auth/delete", {{"password", "kettlewise"}});
    EXPECT_EQ(last.status, 409);
    EXPECT_EQ(last.error(),
              "You are the server's last administrator. Make someone else an administrator before deleting your "
              "account.");
    EXPECT_EQ(ada.get("me").status, 200);

    // Another administrator who is disabled does not count.
    const auto miloId = userId(server, "milo@kettlewise.test");
    // Milo is made an administrator and then disabled; a disabled administrator does not lift the
    // refusal.
    ASSERT_EQ(ada.post("admin/users/" + std::to_string(miloId), {{"is_admin", true}}).status, 200);
    ASSERT_EQ(ada.post("admin/users/" + std::to_string(miloId), {{"disabled", true}}).status, 200);
    EXPECT_EQ(ada.post("auth/delete", {{"password", "kettlewise"}}).status, 409);
    // Re-enabled, Milo now counts as another administrator and Ada's deletion can go ahead.
    ASSERT_EQ(ada.post("admin/users/" + std::to_string(miloId), {{"disabled", false}}).status, 200);

    const auto before = recipeCount(ada);
    const auto household = householdOf(server, "ada@kettlewise.test");
    ASSERT_EQ(ada.post("auth/delete", {{"password", "kettlewise"}}).status, 200);

    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    auto h = milo.get("household").body["household"];
    ASSERT_TRUE(h.is_object());
    // The household keeps its id and passes to Milo, who as owner now sees the invite code.
    EXPECT_EQ(h["id"], household);
    EXPECT_EQ(h["is_owner"], true);
    EXPECT_EQ(h["owner_id"], miloId);
    EXPECT_TRUE(h.contains("invite_code"));
    EXPECT_EQ(recipeCount(milo), before);
    // Milo's administrator rights still hold after Ada is gone.
    EXPECT_EQ(milo.get("admin/users").status, 200);
}

TEST(Account, DeletingTheOnlyMemberRemovesTheHouseholdAndItsData) {
    ServerProcess server;
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto household = householdOf(server, "olga@kettlewise.test");
    const auto olgaId = userId(server, "olga@kettlewise.test");
    ASSERT_GT(recipeCount(olga), 0);
    // Adds a grocery row, so the household has data beyond its recipes.
    ASSERT_EQ(olga.post("grocery", {{"text", "2 lemons"}, {"confirm", true}}).status, 200);
    const auto adaBefore = recipeCount(ada);
    // Precondition: rows carry the household's id before deletion.
    ASSERT_GT(rowsPointingAt(server, {"household_id"}, household), 0);

    ASSERT_EQ(olga.post("auth/delete", {{"password", "kettlewise"}}).status, 200);
    // With the only member gone, no row refers to the household or to Olga any more.
    EXPECT_EQ(rowsPointingAt(server, {"household_id"}, household), 0);
    EXPECT_EQ(rowsPointingAt(server, kUserColumns, olgaId), 0);
    {
        kw::db::Database db(server.dbPath());
        EXPECT_FALSE(db.scalarInt("SELECT 1 FROM households WHERE id = ?", {household}));
    }
    expectSignInFails(server.port(), "olga@kettlewise.test");
    // Ada's household library is untouched.
    EXPECT_EQ(recipeCount(ada), adaBefore);
}

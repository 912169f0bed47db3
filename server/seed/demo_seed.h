#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

namespace httplib {
class Server;
}

namespace kw::seed {

// The demo's own small recipe website, under /demo-site/ on the server's address.
void addDemoSitePages(httplib::Server& server);


struct DemoOptions {
    std::string password = "kettlewise";
    std::string totpSecret = "JBSWY3DPEHPK3PXP";
    std::string secretKey;  // the server's key that seals the TOTP secret
};

struct DemoAccounts {
    std::string household;
    std::string admin, member, twoFactor;
    std::string otherHousehold, otherUser;
    std::vector<std::string> recoveryCodes;
};

// Seeds the demo households when the database has no users yet; returns false when it had some.
bool seedDemo(db::Database& db, const DemoOptions& options, DemoAccounts& out);

// The demo household's recipes, cookbooks and cook log; called by seedDemo.
void seedDemoRecipes(db::Database& db, long long householdId, long long adaId, long long miloId, long long tessId);
void seedOtherHouseRecipes(db::Database& db, long long householdId, long long olgaId);
// The demo household's plan for the current week; called by seedDemo after the recipes.
void seedDemoPlan(db::Database& db, long long householdId, long long adaId, long long miloId);
// The demo household's grocery list, pantry, prices, and the week's sales; called by seedDemo last.
void seedDemoGrocery(db::Database& db, long long householdId);

struct DemoHubCooks {
    int64_t demoHousehold, otherHousehold;
    int64_t ada, milo, tess, olga;
};
// The hub's shares, handles, follows and a photo; called by seedDemo after the recipes.
void seedDemoHub(db::Database& db, const DemoHubCooks& cooks);

}  // namespace kw::seed

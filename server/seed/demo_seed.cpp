/*
 * Fills a database that has no users yet with demo data. It creates one demo household with an
 * admin, a plain member, and a member who needs a sealed TOTP secret or one of five recovery codes
 * to sign in, plus a second household with one user. Every write runs inside one transaction,
 * which commits only after the recipe, plan, grocery and hub seeders have run. The names a caller
 * needs to sign in come back through out.
 */
#include "seed/demo_seed.h"

#include <cstdio>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"
#include "store/accounts.h"

namespace kw::seed {

namespace {

int64_t addHousehold(db::Database& db, const std::string& name) {
    return db.insert("INSERT INTO households (name, created_at) VALUES (?, ?)", {name, nowStamp()});
}

// The admin flag is stored as 0 or 1, and an empty totp becomes SQL NULL, so only the user given a
// secret has one stored.
int64_t addUser(db::Database& db, int64_t household, const std::string& email, const std::string& name,
                const std::string& passwordHash, bool admin, const std::string& totp = {}) {
    return db.insert(
        "INSERT INTO users (household_id, email, name, password_hash, is_admin, totp_secret, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {household, email, name, passwordHash, int64_t(admin ? 1 : 0),
         totp.empty() ? db::Value(nullptr) : db::Value(totp), nowStamp()});
}

}  // namespace

bool seedDemo(db::Database& db, const DemoOptions& options, DemoAccounts& out) {
    // Any existing user stops the seed before anything is written or out is filled, so calling
    // this on every start seeds only once.
    if (accounts::hasUsers(db)) return false;

    // Every demo account shares one password, so one (slow, salted) hash serves them all.
    auto hash = crypto::hashPassword(options.password);

    db::Transaction tx(db);
    out.household = "The Demo Kitchen";
    auto demo = addHousehold(db, out.household);
    out.admin = "ada@kettlewise.test";
    out.member = "milo@kettlewise.test";
    out.twoFactor = "tess@kettlewise.test";
    auto ada = addUser(db, demo, out.admin, "Ada", hash, true);
    auto milo = addUser(db, demo, out.member, "Milo", hash, false);
    auto tess = addUser(db, demo, out.twoFactor, "Tess", hash, false,
                        crypto::seal(options.secretKey, options.totpSecret));
    // The owner is set only after the users exist, because each user row needs the household's id
    // first.
    db.run("UPDATE households SET owner_id = ?, invite_code = ? WHERE id = ?", {ada, std::string("DEMO-KTCH"), demo});
    for (int i = 1; i <= 5; ++i) {
        char code[32];
        // The codes handed out run from RECOVER-0001 to RECOVER-0005. The stored form drops the
        // dash, so RECOVER-0003 is kept as a digest of RECOVER0003.
        std::snprintf(code, sizeof code, "RECOVER-%04d", i);
        out.recoveryCodes.push_back(code);
        // Stored in the compared form: capitals, no spaces, no dashes.
        char stored[32];
        std::snprintf(stored, sizeof stored, "RECOVER%04d", i);
        db.run("INSERT INTO recovery_codes (user_id, code_hash) VALUES (?, ?)", {tess, crypto::saltedDigest(stored)});
    }

    // The demo's sample recipe site runs on this machine; only the demo household may reach it.
    db.run("UPDATE households SET fetch_private_hosts = ? WHERE id = ?", {std::string("127.0.0.1,localhost"), demo});
    out.otherHousehold = "Other House";
    auto other = addHousehold(db, out.otherHousehold);
    out.otherUser = "olga@kettlewise.test";
    auto olga = addUser(db, other, out.otherUser, "Olga", hash, false);
    db.run("UPDATE households SET owner_id = ?, invite_code = ? WHERE id = ?", {olga, std::string("OTHR-HOUS"), other});

    // The plan and hub seeders come after the recipes, as their own comments require.
    seedDemoRecipes(db, demo, ada, milo, tess);
    seedOtherHouseRecipes(db, other, olga);
    seedDemoPlan(db, demo, ada, milo);
    seedDemoGrocery(db, demo);
    seedDemoHub(db, {demo, other, ada, milo, tess, olga});
    tx.commit();
    return true;
}

}  // namespace kw::seed

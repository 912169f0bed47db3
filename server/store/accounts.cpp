#include "store/accounts.h"

#include <sodium.h>

#include <vector>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"

namespace kw::accounts {

namespace {

// "ABCD-EFGH" from letters and digits that cannot be mistaken for one another.
std::string newInviteCode(db::Database& db) {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        std::string code;
        for (int i = 0; i < 8; ++i) {
            if (i == 4) code += '-';
            code += alphabet[randombytes_uniform(sizeof alphabet - 1)];
        }
        if (!db.scalarInt("SELECT 1 FROM households WHERE invite_code = ?", {code})) return code;
    }
}

// The first word of the name, as the household screen suggests it: "Ada's household".
std::string householdName(const std::string& name) {
    auto word = name.substr(0, name.find(' '));
    // Kept well inside the 60 characters a household name may have, cut on a character boundary.
    if (word.size() > 40) {
        size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
        word = word.substr(0, cut);
    }
    return (word.empty() ? std::string("Our") : word) + "'s household";
}

}  // namespace

bool emailTaken(db::Database& db, const std::string& email) {
    return db.scalarInt("SELECT 1 FROM users WHERE email = ?", {email}).has_value();
}

void sealPlainSecrets(db::Database& db, const std::string& key) {
    std::vector<std::pair<int64_t, std::string>> plain;
    {
        auto st = db.prepare("SELECT id, totp_secret FROM users WHERE totp_secret IS NOT NULL AND totp_secret <> ''");
        while (st.step())
            if (!crypto::isSealed(st.text(1))) plain.emplace_back(st.i64(0), st.text(1));
    }
    if (plain.empty()) return;
    db::Transaction tx(db);
    for (const auto& [id, secret] : plain)
        db.run("UPDATE users SET totp_secret = ? WHERE id = ?", {crypto::seal(key, secret), id});
    tx.commit();
}

int64_t createWithHousehold(db::Database& db, const std::string& email, const std::string& name,
                            const std::string& passwordHash) {
    db::Transaction tx(db);
    if (emailTaken(db, email)) return 0;
    auto now = nowStamp();
    auto household = db.insert("INSERT INTO households (name, created_at) VALUES (?, ?)", {householdName(name), now});
    auto user = db.insert(
        "INSERT INTO users (household_id, email, name, password_hash, is_admin, created_at) VALUES (?, ?, ?, ?, 0, ?)",
        {household, email, name, passwordHash, now});
    db.run("UPDATE households SET owner_id = ?, invite_code = ? WHERE id = ?", {user, newInviteCode(db), household});
    tx.commit();
    return user;
}

}  // namespace kw::accounts

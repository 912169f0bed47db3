#include "store/accounts.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"

namespace kw::accounts {

namespace {

// The user in a row's first five columns: id, household, e-mail, name, administrator.
User userFrom(const db::Statement& st) {
    User u;
    u.id = st.i64(0);
    u.householdId = st.i64(1);
    u.email = st.text(2);
    u.name = st.optText(3);
    if (u.name && u.name->empty()) u.name.reset();
    u.isAdmin = st.i64(4) != 0;
    return u;
}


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

bool hasUsers(db::Database& db) { return db.scalarInt("SELECT COUNT(*) FROM users").value_or(0) > 0; }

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

std::optional<Login> findLogin(db::Database& db, const std::string& email) {
    auto st = db.prepare(
        "SELECT id, household_id, email, name, is_admin, password_hash, totp_secret, totp_last_step FROM users "
        "WHERE email = ?");
    st.bind(1, email);
    if (!st.step()) return std::nullopt;
    Login l;
    l.user = userFrom(st);
    l.passwordHash = st.text(5);
    l.totpSecret = st.optText(6);
    l.totpLastStep = st.optI64(7);
    return l;
}

bool claimTotpStep(db::Database& db, int64_t userId, int64_t step) {
    return db.run("UPDATE users SET totp_last_step = ? WHERE id = ? AND (totp_last_step IS NULL OR totp_last_step < ?)",
                  {step, userId, step}) == 1;
}

std::vector<std::pair<int64_t, std::string>> unusedRecoveryCodes(db::Database& db, int64_t userId) {
    std::vector<std::pair<int64_t, std::string>> codes;
    auto st = db.prepare("SELECT id, code_hash FROM recovery_codes WHERE user_id = ? AND used_at IS NULL");
    st.bind(1, userId);
    while (st.step()) codes.emplace_back(st.i64(0), st.text(1));
    return codes;
}

bool claimRecoveryCode(db::Database& db, int64_t codeId) {
    return db.run("UPDATE recovery_codes SET used_at = ? WHERE id = ? AND used_at IS NULL", {nowStamp(), codeId}) == 1;
}

std::optional<Session> findSession(db::Database& db, const std::string& tokenDigest, int idleDays) {
    auto st = db.prepare(
        "SELECT u.id, u.household_id, u.email, u.name, u.is_admin, t.id, t.last_used_at, "
        "strftime('%Y-%m-%d %H:%M:%f', 'now', ?) FROM auth_tokens t JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ?");
    st.bindAll({"-" + std::to_string(std::max(idleDays, 0)) + " days", tokenDigest});
    if (!st.step()) return std::nullopt;
    Session s;
    s.user = userFrom(st);
    s.user.tokenId = st.i64(5);
    s.lastUsedAt = st.optText(6);
    if (idleDays > 0) s.idleLimit = st.text(7);
    return s;
}

void addToken(db::Database& db, int64_t userId, const std::string& tokenDigest, const std::string& device) {
    auto now = nowStamp();
    db.run("INSERT INTO auth_tokens (user_id, token_hash, device, created_at, last_used_at) VALUES (?, ?, ?, ?, ?)",
           {userId, tokenDigest, device, now, now});
}

void stampToken(db::Database& db, int64_t tokenId, const std::string& at) {
    db.run("UPDATE auth_tokens SET last_used_at = ? WHERE id = ?", {at, tokenId});
}

void deleteToken(db::Database& db, int64_t tokenId) { db.run("DELETE FROM auth_tokens WHERE id = ?", {tokenId}); }

}  // namespace kw::accounts

#include "store/accounts.h"

#include <algorithm>
#include <vector>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"
#include "store/households.h"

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
    // A library of one's own; the household page offers to share it or to join another.
    auto household = db.insert("INSERT INTO households (name, created_at, shared) VALUES (?, ?, 0)",
                               {households::defaultName(name), now});
    auto user = db.insert(
        "INSERT INTO users (household_id, email, name, password_hash, is_admin, created_at) VALUES (?, ?, ?, ?, 0, ?)",
        {household, email, name, passwordHash, now});
    db.run("UPDATE households SET owner_id = ? WHERE id = ?", {user, household});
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
        "strftime('%Y-%m-%d %H:%M:%f', 'now', ?), t.ended_reason FROM auth_tokens t JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ?");
    st.bindAll({"-" + std::to_string(std::max(idleDays, 0)) + " days", tokenDigest});
    if (!st.step()) return std::nullopt;
    Session s;
    s.user = userFrom(st);
    s.user.tokenId = st.i64(5);
    s.lastUsedAt = st.optText(6);
    if (idleDays > 0) s.idleLimit = st.text(7);
    s.endedReason = st.optText(8);
    return s;
}

void endSessions(db::Database& db, int64_t userId, const std::string& reason) {
    db.run("UPDATE auth_tokens SET ended_reason = ? WHERE user_id = ?", {reason, userId});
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

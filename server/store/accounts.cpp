/*
 * Keeps the users, auth_tokens and recovery_codes tables for sign-in, two-factor codes, sessions
 * and administration; deleting an account also clears the user's hub, cook-log, app-log and
 * household rows. Each function is a few SQL statements run through db::Database. userFrom turns
 * the first five selected columns into a User, so every query that feeds it selects id,
 * household_id, email, name and is_admin first, in that order. One-time claims are conditional
 * UPDATEs: a changed-row count of one means this caller won. createWithHousehold, setPassword and
 * sealPlainSecrets open their own Transaction; remove opens none.
 */
#include "store/accounts.h"

#include <algorithm>
#include <vector>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"
#include "store/app_log.h"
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
    // An empty stored name becomes no name, so a present name always has text.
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
        // The rows are gathered, and the statement is closed at the end of the block, before any
        // UPDATE runs. Secrets that already pass crypto::isSealed are skipped, so running this
        // again changes nothing.
        auto st = db.prepare("SELECT id, totp_secret FROM users WHERE totp_secret IS NOT NULL AND totp_secret <> ''");
        while (st.step())
            if (!crypto::isSealed(st.text(1))) plain.emplace_back(st.i64(0), st.text(1));
    }
    // When nothing is plain, no transaction is opened at all.
    if (plain.empty()) return;
    db::Transaction tx(db);
    for (const auto& [id, secret] : plain)
        db.run("UPDATE users SET totp_secret = ? WHERE id = ?", {crypto::seal(key, secret), id});
    tx.commit();
}

int64_t createWithHousehold(db::Database& db, const std::string& email, const std::string& name,
                            const std::string& passwordHash) {
    db::Transaction tx(db);
    // The check runs inside the same transaction as the inserts that follow. A taken e-mail
    // returns 0 before commit, so nothing is written.
    if (emailTaken(db, email)) return 0;
    auto now = nowStamp();
    // A library of one's own; the household page offers to share it or to join another.
    auto household = db.insert("INSERT INTO households (name, created_at, shared) VALUES (?, ?, 0)",
                               {households::defaultName(name), now});
    // The household row comes first because the user row needs its id. The owner can only be set
    // once the user id exists, which is why the household is updated afterwards.
    auto user = db.insert(
        "INSERT INTO users (household_id, email, name, password_hash, is_admin, created_at) VALUES (?, ?, ?, ?, 0, ?)",
        {household, email, name, passwordHash, now});
    db.run("UPDATE households SET owner_id = ? WHERE id = ?", {user, household});
    tx.commit();
    return user;
}

std::optional<Login> findLogin(db::Database& db, const std::string& email) {
    auto st = db.prepare(
        "SELECT id, household_id, email, name, is_admin, password_hash, totp_secret, totp_last_step, disabled "
        "FROM users WHERE email = ?");
    st.bind(1, email);
    if (!st.step()) return std::nullopt;
    Login l;
    l.user = userFrom(st);
    // Columns 5 to 8 follow the five that userFrom reads.
    l.passwordHash = st.text(5);
    l.totpSecret = st.optText(6);
    l.totpLastStep = st.optI64(7);
    l.disabled = st.i64(8) != 0;
    return l;
}

// Succeeds only when the stored step is empty or strictly lower. With 100 stored, step 100 returns
// false and step 101 returns true, storing 101. A replay of the same code, or an older one,
// therefore fails.
bool claimTotpStep(db::Database& db, int64_t userId, int64_t step) {
    return db.run("UPDATE users SET totp_last_step = ? WHERE id = ? AND (totp_last_step IS NULL OR totp_last_step < ?)",
                  {step, userId, step}) == 1;
}

bool setTotpSecret(db::Database& db, int64_t userId, const std::string& sealedSecret, int64_t usedStep) {
    // The WHERE clause refuses to replace a secret that is already set. Storing usedStep makes
    // claimTotpStep reject that same step afterwards.
    return db.run("UPDATE users SET totp_secret = ?, totp_last_step = ? WHERE id = ? AND "
                  "(totp_secret IS NULL OR totp_secret = '')",
                  {sealedSecret, usedStep, userId}) == 1;
}

void clearTotpSecret(db::Database& db, int64_t userId) {
    db.run("UPDATE users SET totp_secret = NULL, totp_last_step = NULL WHERE id = ?", {userId});
}

std::vector<std::pair<int64_t, std::string>> unusedRecoveryCodes(db::Database& db, int64_t userId) {
    std::vector<std::pair<int64_t, std::string>> codes;
    auto st = db.prepare("SELECT id, code_hash FROM recovery_codes WHERE user_id = ? AND used_at IS NULL");
    st.bind(1, userId);
    while (st.step()) codes.emplace_back(st.i64(0), st.text(1));
    return codes;
}

bool claimRecoveryCode(db::Database& db, int64_t codeId) {
    // The used_at IS NULL condition lets only the first claim of a code change a row.
    return db.run("UPDATE recovery_codes SET used_at = ? WHERE id = ? AND used_at IS NULL", {nowStamp(), codeId}) == 1;
}

std::optional<Session> findSession(db::Database& db, const std::string& tokenDigest, int idleDays) {
    // The idle cutoff is computed by the database's strftime as now minus idleDays, in the same
    // text form as the stamps. A disabled user's tokens are never found. A token ended by
    // endSessions is still returned, with endedReason set.
    auto st = db.prepare(
        "SELECT u.id, u.household_id, u.email, u.name, u.is_admin, t.id, t.last_used_at, "
        "strftime('%Y-%m-%d %H:%M:%f', 'now', ?), t.ended_reason FROM auth_tokens t JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ? AND u.disabled = 0");
    // A negative idleDays is clamped, so it binds "-0 days". Thirty days binds "-30 days".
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
    // Marks the tokens rather than deleting them, so findSession can still report the reason at
    // their next use.
    db.run("UPDATE auth_tokens SET ended_reason = ? WHERE user_id = ?", {reason, userId});
}

std::string passwordHash(db::Database& db, int64_t userId) {
    // Gives an empty string when no such user exists.
    return db.scalarText("SELECT password_hash FROM users WHERE id = ?", {userId}).value_or("");
}

void setPassword(db::Database& db, int64_t userId, const std::string& hash, int64_t keepTokenId) {
    db::Transaction tx(db);
    db.run("UPDATE users SET password_hash = ? WHERE id = ?", {hash, userId});
    // The kept token survives while the user's other tokens are deleted outright, not marked with
    // a reason.
    db.run("DELETE FROM auth_tokens WHERE user_id = ? AND id <> ?", {userId, keepTokenId});
    tx.commit();
}

std::optional<User> find(db::Database& db, int64_t userId) {
    auto st = db.prepare("SELECT id, household_id, email, name, is_admin FROM users WHERE id = ?");
    st.bind(1, userId);
    if (!st.step()) return std::nullopt;
    auto u = userFrom(st);
    st.reset();
    return u;
}

bool emailTakenByOther(db::Database& db, const std::string& email, int64_t userId) {
    return db.scalarInt("SELECT 1 FROM users WHERE email = ? AND id <> ?", {email, userId}).has_value();
}

void setProfile(db::Database& db, int64_t userId, const std::string& name, const std::string& email) {
    db.run("UPDATE users SET name = ?, email = ? WHERE id = ?", {name, email, userId});
}

namespace {
// Columns 0 to 4 feed userFrom, column 5 is disabled and column 6 is the recipe count. The string
// ends in a space so that an ORDER BY or WHERE clause can be appended.
constexpr const char* kListed =
    "SELECT u.id, u.household_id, u.email, u.name, u.is_admin, u.disabled, "
    "(SELECT COUNT(*) FROM recipes r WHERE r.created_by = u.id) FROM users u ";

Listed listedFrom(const db::Statement& st) {
    return {userFrom(st), st.i64(5) != 0, st.i64(6)};
}
}  // namespace

std::vector<Listed> list(db::Database& db) {
    std::vector<Listed> out;
    auto st = db.prepare(std::string(kListed) + "ORDER BY u.id");
    while (st.step()) out.push_back(listedFrom(st));
    return out;
}

std::optional<Listed> listed(db::Database& db, int64_t userId) {
    auto st = db.prepare(std::string(kListed) + "WHERE u.id = ?");
    st.bind(1, userId);
    if (!st.step()) return std::nullopt;
    auto l = listedFrom(st);
    st.reset();
    return l;
}

int64_t enabledAdmins(db::Database& db) {
    return db.scalarInt("SELECT COUNT(*) FROM users WHERE is_admin = 1 AND disabled = 0").value_or(0);
}

void setAdmin(db::Database& db, int64_t userId, bool admin) {
    db.run("UPDATE users SET is_admin = ? WHERE id = ?", {int64_t(admin ? 1 : 0), userId});
}

void setDisabled(db::Database& db, int64_t userId, bool disabled) {
    db.run("UPDATE users SET disabled = ? WHERE id = ?", {int64_t(disabled ? 1 : 0), userId});
    // Disabling deletes the tokens; enabling again restores none, so the user must sign in anew.
    if (disabled) db.run("DELETE FROM auth_tokens WHERE user_id = ?", {userId});
}

void remove(db::Database& db, int64_t userId) {
    auto household = db.scalarInt("SELECT household_id FROM users WHERE id = ?", {userId});
    // An unknown user id does nothing.
    if (!household) return;
    // Others who follow or hide this cook's handle would otherwise find it on whoever gets it next.
    if (auto handle = db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {userId})) {
        db.run("DELETE FROM hub_subscriptions WHERE handle = ?", {*handle});
        db.run("DELETE FROM hub_mutes WHERE handle = ?", {*handle});
    }
    db.run("DELETE FROM hub_shares WHERE user_id = ?", {userId});
    db.run("DELETE FROM cook_log WHERE user_id = ?", {userId});
    app_log::forgetUser(db, userId);

    auto h = households::find(db, *household);
    // The household counts as alone when it cannot be found or has at most one member.
    const bool alone = !h || h->members.size() <= 1;
    if (!alone) {
        // What the household shares stays; nothing points at the account any more, so an account
        // made later under the same id inherits none of it.
        db.run("UPDATE recipes SET created_by = NULL WHERE created_by = ?", {userId});
        db.run("UPDATE plan_entries SET created_by = NULL WHERE created_by = ?", {userId});
        db.run("UPDATE activity SET user_id = NULL WHERE user_id = ?", {userId});
        if (h->ownerId && *h->ownerId == userId) {
            // Ownership passes to the first other member in the order households::find lists them.
            int64_t next = 0;
            for (const auto& m : h->members)
                if (m.id != userId) {
                    next = m.id;
                    break;
                }
            db.run("UPDATE households SET owner_id = ? WHERE id = ?", {next, *household});
        }
    }
    // Tokens, recovery codes, the hub handle, follows and hidden cooks go with the row.
    db.run("DELETE FROM users WHERE id = ?", {userId});
    // The household is removed only after the user row, which refers to it, is gone.
    if (alone) households::remove(db, *household);
}

void addToken(db::Database& db, int64_t userId, const std::string& tokenDigest, const std::string& device) {
    auto now = nowStamp();
    // created_at and last_used_at start equal.
    db.run("INSERT INTO auth_tokens (user_id, token_hash, device, created_at, last_used_at) VALUES (?, ?, ?, ?, ?)",
           {userId, tokenDigest, device, now, now});
}

void stampToken(db::Database& db, int64_t tokenId, const std::string& at) {
    // The time is supplied by the caller, so its format must match what findSession compares it
    // against.
    db.run("UPDATE auth_tokens SET last_used_at = ? WHERE id = ?", {at, tokenId});
}

void deleteToken(db::Database& db, int64_t tokenId) { db.run("DELETE FROM auth_tokens WHERE id = ?", {tokenId}); }

}  // namespace kw::accounts

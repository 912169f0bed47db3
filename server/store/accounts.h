#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api.h"

namespace kw::db {
class Database;
}

namespace kw::accounts {

// E-mail addresses are one account each, compared without case as sign-in compares them.
bool emailTaken(db::Database& db, const std::string& email);

// The demo is seeded only into a database without accounts.
bool hasUsers(db::Database& db);

// Seals TOTP secrets stored in the clear by earlier versions, with the server's key.
void sealPlainSecrets(db::Database& db, const std::string& key);

// A new household with the new user as its owner (who runs the household, not the server).
// Returns 0 when the e-mail is taken (checked inside the same write transaction).
int64_t createWithHousehold(db::Database& db, const std::string& email, const std::string& name,
                            const std::string& passwordHash);

// What sign-in checks an account against.
struct Login {
    User user;
    bool disabled = false;
    std::string passwordHash;
    std::optional<std::string> totpSecret;  // sealed
    std::optional<int64_t> totpLastStep;
};
std::optional<Login> findLogin(db::Database& db, const std::string& email);

// Takes a TOTP step for the user unless it, or a later one, was already used. Of two sign-ins
// racing with the same code only one gets it.
bool claimTotpStep(db::Database& db, int64_t userId, int64_t step);

// Turns two-factor sign-in on with the sealed secret; usedStep is the step of the code that
// confirmed it, so that code cannot sign in too. False when it is already on.
bool setTotpSecret(db::Database& db, int64_t userId, const std::string& sealedSecret, int64_t usedStep);
// Turns two-factor sign-in off.
void clearTotpSecret(db::Database& db, int64_t userId);

// The user's unused recovery codes: (id, salted digest).
std::vector<std::pair<int64_t, std::string>> unusedRecoveryCodes(db::Database& db, int64_t userId);
// Marks a code used; false when another sign-in used it first.
bool claimRecoveryCode(db::Database& db, int64_t codeId);

// A signed-in device, found by its token's digest.
struct Session {
    User user;  // tokenId included
    std::optional<std::string> lastUsedAt;
    std::optional<std::string> idleLimit;  // a last use before this has ended the session; none when idleDays is 0
    std::optional<std::string> endedReason;  // ended by someone else, for this reason
};
std::optional<Session> findSession(db::Database& db, const std::string& tokenDigest, int idleDays);
// Ends every session of the user; each says why at its next use.
void endSessions(db::Database& db, int64_t userId, const std::string& reason);

// The account's password hash, for checks made by the signed-in user.
std::string passwordHash(db::Database& db, int64_t userId);
// Stores a new hash and ends every other sign-in of the user (not keepTokenId).
void setPassword(db::Database& db, int64_t userId, const std::string& hash, int64_t keepTokenId);

// The account as the signed-in answers give it; none when it is gone.
std::optional<User> find(db::Database& db, int64_t userId);
// Taken by an account other than this one.
bool emailTakenByOther(db::Database& db, const std::string& email, int64_t userId);
void setProfile(db::Database& db, int64_t userId, const std::string& name, const std::string& email);

// Accounts as administrators see them. recipes: how many of the libraries' recipes the account added.
struct Listed {
    User user;
    bool disabled = false;
    int64_t recipes = 0;
};
std::vector<Listed> list(db::Database& db);
std::optional<Listed> listed(db::Database& db, int64_t userId);
// Administrators who can still sign in.
int64_t enabledAdmins(db::Database& db);
void setAdmin(db::Database& db, int64_t userId, bool admin);
// A disabled account cannot sign in; every sign-in it has ends at once.
void setDisabled(db::Database& db, int64_t userId, bool disabled);

// Deletes the account with everything that is only its own. What its household shares stays
// with the other members (the household passes to one of them when the account owned it); a
// household the account was alone in goes with all it holds. The caller holds the transaction.
void remove(db::Database& db, int64_t userId);

void addToken(db::Database& db, int64_t userId, const std::string& tokenDigest, const std::string& device);
void stampToken(db::Database& db, int64_t tokenId, const std::string& at);
void deleteToken(db::Database& db, int64_t tokenId);

}  // namespace kw::accounts

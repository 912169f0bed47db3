#pragma once

#include <cstdint>
#include <string>

namespace kw::db {
class Database;
}

namespace kw::accounts {

// E-mail addresses are one account each, compared without case as sign-in compares them.
bool emailTaken(db::Database& db, const std::string& email);

// Seals TOTP secrets stored in the clear by earlier versions, with the server's key.
void sealPlainSecrets(db::Database& db, const std::string& key);

// A new household with the new user as its owner (who runs the household, not the server).
// Returns 0 when the e-mail is taken (checked inside the same write transaction).
int64_t createWithHousehold(db::Database& db, const std::string& email, const std::string& name,
                            const std::string& passwordHash);

}  // namespace kw::accounts

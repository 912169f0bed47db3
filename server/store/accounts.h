#pragma once

#include <cstdint>
#include <string>

namespace kw::db {
class Database;
}

namespace kw::accounts {

// E-mail addresses are one account each, compared without case as sign-in compares them.
bool emailTaken(db::Database& db, const std::string& email);

// A new household with the new user as its owner (who runs the household, not the server).
// The caller has checked the e-mail is free under the same lock.
int64_t createWithHousehold(db::Database& db, const std::string& email, const std::string& name,
                            const std::string& passwordHash);

}  // namespace kw::accounts

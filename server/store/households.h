#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// Households, who is in them, and moving people and their data between them.
namespace kw::households {

struct Member {
    int64_t id = 0;
    std::string name;  // "" when none was given
    std::string email;
};

struct Household {
    int64_t id = 0;
    std::string name;
    std::optional<int64_t> ownerId;
    std::optional<std::string> inviteCode;
    bool shared = true;           // false: one person's own library, not set up as a household
    std::vector<Member> members;  // the owner first, then in the order they joined
};

std::optional<Household> find(db::Database& db, int64_t householdId);
bool isMember(db::Database& db, int64_t householdId, int64_t userId);

// "ABCD-EFGH" from letters and digits that cannot be mistaken for one another, not in use.
std::string newInviteCode(db::Database& db);
// The first word of a person's name: "Ada's household" ("Our household" without one).
std::string defaultName(const std::string& personName);

// Moves the user into a new, empty library of their own; returns its id. What they added stays
// where it was. The caller holds the transaction.
int64_t startOwn(db::Database& db, int64_t userId);

struct Moved {
    int64_t recipes = 0, plan = 0, grocery = 0;
};
// Everything household `from` holds moves to `to` (cookbooks of the same name become one, and
// `to` keeps its own settings where both have one); then `from` is deleted. Its members must
// have moved already. The caller holds the transaction.
Moved mergeInto(db::Database& db, int64_t from, int64_t to);

// Deletes the household with everything it holds. Its members must be gone already. The caller
// holds the transaction.
void remove(db::Database& db, int64_t householdId);

}  // namespace kw::households

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// Households and who is in them, read-only.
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
    std::vector<Member> members;  // the owner first, then in the order they joined
};

std::optional<Household> find(db::Database& db, int64_t householdId);
bool isMember(db::Database& db, int64_t householdId, int64_t userId);

}  // namespace kw::households

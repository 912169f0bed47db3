#pragma once

#include <cstdint>
#include <string>

namespace kw::db {
class Database;
}

namespace kw::grocery {

// Marks the household's list as changed so that other devices reload it; call inside the
// transaction of every change to its lines (also a pantry change that flips "in_pantry").
void touch(db::Database& db, int64_t householdId);
// The list's change stamp: a text that differs after every touch.
std::string stamp(db::Database& db, int64_t householdId);

}  // namespace kw::grocery

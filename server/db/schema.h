#pragma once

namespace kw::db {
class Database;

// Creates or upgrades the tables; safe to run on every start.
void migrate(Database& db);
}  // namespace kw::db

#pragma once

#include <optional>
#include <string>

namespace kw::db {
class Database;
}

namespace kw::settings {
std::optional<std::string> get(db::Database& db, const std::string& key);
void set(db::Database& db, const std::string& key, const std::optional<std::string>& value);
}  // namespace kw::settings

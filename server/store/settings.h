#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

namespace kw::settings {
std::optional<std::string> get(db::Database& db, const std::string& key);
void set(db::Database& db, const std::string& key, const std::optional<std::string>& value);

// An outside service's address from a setting (or the default): "https://host[:port]" with
// nothing after it, since the paths are the service's own; none when the setting is not one.
std::optional<std::string> serviceAddress(db::Database& db, const std::string& key, const std::string& fallback);
// The same check on an address as typed.
std::optional<std::string> asServiceAddress(std::string address);

// New accounts may be made (an administrator can close sign-up; open until then).
bool registrationOpen(db::Database& db);

// Keys the server sends to outside services: kept sealed with the server's key.
const std::vector<std::string>& secretKeys();
// A secret setting, unsealed; a value someone stored in the clear is read as it stands (and is
// sealed at the next start). None when unset or when it cannot be unsealed with this key.
std::optional<std::string> secret(db::Database& db, const std::string& key, const std::string& sealKey);
void setSecret(db::Database& db, const std::string& key, const std::string& value, const std::string& sealKey);
// Seals every secret setting still stored in the clear.
void sealPlainSecrets(db::Database& db, const std::string& sealKey);
}  // namespace kw::settings

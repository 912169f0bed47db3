#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api.h"

namespace kw::db {
class Database;
}

// Keys that home-automation tools (Home Assistant, Node-RED, a calendar app) use in place of a
// sign-in. A key is a user's own and reads that user's household; it can change only what its
// scopes allow. Only the key's digest is stored: the key itself is shown once, when made.
namespace kw::api_keys {

constexpr size_t kMaxPerUser = 20;
constexpr size_t kMaxNameLength = 60;
constexpr const char* kDefaultName = "Home automation";

// The scope keys in display order, and what each lets a key do ("" for an unknown key).
const std::vector<std::string>& scopeKeys();
std::string scopeLabel(const std::string& scope);

struct Info {
    int64_t id = 0;
    std::string name, hint, timezone, createdAt;
    std::vector<std::string> scopes;
    std::optional<std::string> lastUsedAt;
    bool allows(const std::string& scope) const;
};

// Newest first.
std::vector<Info> list(db::Database& db, int64_t userId);

struct Created {
    std::string key;  // the only time the key is ever at hand
    Info info;
};
// None when the user already has kMaxPerUser keys (counted in the same write transaction).
// Name, scopes and time zone are checked by the caller.
std::optional<Created> create(db::Database& db, int64_t userId, const std::string& name,
                              const std::vector<std::string>& scopes, const std::string& timezone);

// False when the user has no such key.
bool revoke(db::Database& db, int64_t userId, int64_t keyId);

// A key in use and the account it stands for. Unknown keys, and keys of a disabled account, find
// nothing. The key's last use is stamped at most once a minute.
struct Holder {
    User user;
    Info key;
};
std::optional<Holder> findByKey(db::Database& db, const std::string& key);

// ---- Time zones ----

// An IANA zone name the system's zone files know ("Europe/London", "UTC"). Only plain names are
// looked up: nothing outside the zone folder can be reached.
bool validZone(const std::string& name);
// Seconds east of UTC in the zone at that moment; 0 for a zone that cannot be read.
int64_t utcOffset(const std::string& zone, int64_t unixSeconds);
// The zone's calendar day number (days since 1970-01-01) at that moment.
int64_t localDay(const std::string& zone, int64_t unixSeconds);

}  // namespace kw::api_keys

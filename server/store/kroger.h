#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kw::db {
class Database;
}

// The household's connection to the store (the Kroger family of chains). Tokens are sealed with
// the server's key and never leave the server except to the household's own signed-in devices.
namespace kw::kroger {

// What the server uses until an administrator sets otherwise.
inline constexpr const char* kDefaultApi = "https://api.kroger.com";
inline constexpr const char* kDefaultChain = "Fred Meyer";
inline constexpr const char* kDefaultCartUrl = "https://www.fredmeyer.com/cart";
inline constexpr const char* kCallbackPath = "/kroger/callback";

// The server has the store's client id and secret (and a usable address for it).
bool configured(db::Database& db, const std::string& sealKey);
// Households whose shopper is signed in to the store.
int64_t connectedHouseholds(db::Database& db);

struct Link {
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    int64_t expiresAt = 0;  // unix seconds
    std::optional<std::string> locationId;
    std::optional<std::string> locationName;
    std::string modality = "PICKUP";
    std::string tokenState = "unverified";
    std::string tokenDetail;
    std::optional<std::string> verifiedAt;
    std::optional<std::string> profileId;

    bool connected() const { return accessToken.has_value() || refreshToken.has_value(); }
};

Link load(db::Database& db, int64_t household, const std::string& sealKey);
void saveTokens(db::Database& db, int64_t household, const std::string& access,
                const std::optional<std::string>& refresh, int64_t expiresAt, const std::string& sealKey);
// Forgets the shopper's sign-in; the store chosen stays.
void clearTokens(db::Database& db, int64_t household);
void setLocation(db::Database& db, int64_t household, const std::string& id, const std::string& name);
void setVerdict(db::Database& db, int64_t household, const std::string& state, const std::string& detail,
                const std::optional<std::string>& profileId);

// The household's remembered product for an item (the product as JSON), and remembering one.
std::optional<nlohmann::json> preferred(db::Database& db, int64_t household, const std::string& itemKey);
void prefer(db::Database& db, int64_t household, const std::string& itemKey, const std::string& productJson);

// The unguessable state of a sign-in in the browser: the one made within the last hour, so that a
// page already open keeps working, else a fresh one.
std::string signInState(db::Database& db, int64_t household, int64_t now, const std::string& sealKey);
// The household a state belongs to, when it was made within the last hour; it is used up.
std::optional<int64_t> finishSignIn(db::Database& db, const std::string& state, int64_t now);

}  // namespace kw::kroger

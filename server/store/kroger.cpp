/*
 * Keeps each household's store connection in one kroger_links row, which the writers create on
 * first use through ensureRow. Tokens are sealed with the server key when saved and unsealed in
 * load; a value that is empty or fails to unseal reads as absent. Sign-in runs in two steps:
 * signInState stores a digest and a sealed copy of a random state and hands out the plain state,
 * and finishSignIn looks the digest up, clears it and returns the household. A preferred product
 * per item key is kept as JSON text in kroger_prefs.
 */
#include "store/kroger.h"

#include "core/crypto.h"
#include "db/database.h"
#include "store/settings.h"

namespace kw::kroger {

namespace {

// Seconds: finishSignIn accepts a state up to this old, while signInState reuses one only within
// half of it.
constexpr int64_t kSignInLifetime = 3600;

// INSERT OR IGNORE adds the row only when missing, so the UPDATE that follows always has a row to
// change.
void ensureRow(db::Database& db, int64_t household) {
    db.run("INSERT OR IGNORE INTO kroger_links (household_id) VALUES (?)", {household});
}

// An empty stored value, a failed unseal and an empty plaintext all give none, so a token sealed
// under another key reads as not signed in.
std::optional<std::string> unsealed(const std::optional<std::string>& stored, const std::string& key) {
    if (!stored || stored->empty()) return std::nullopt;
    auto plain = crypto::unseal(key, *stored);
    if (!plain || plain->empty()) return std::nullopt;
    return plain;
}

}  // namespace

// All three must hold: a client id setting, a secret that settings::secret can read with the seal
// key, and a truthy result from serviceAddress for the API base.
bool configured(db::Database& db, const std::string& sealKey) {
    return settings::get(db, "kroger_client_id").has_value() && settings::secret(db, "kroger_client_secret", sealKey)
           && settings::serviceAddress(db, "kroger_api_base", kDefaultApi);
}

// Counts rows holding either token column, whether or not the sealed value can still be unsealed.
int64_t connectedHouseholds(db::Database& db) {
    return db.scalarInt("SELECT COUNT(*) FROM kroger_links WHERE access_token IS NOT NULL OR refresh_token IS NOT NULL")
        .value_or(0);
}

// Without a row this returns the defaults with only the server's modality applied; nothing is
// inserted.
Link load(db::Database& db, int64_t household, const std::string& sealKey) {
    Link link;
    // Pickup or delivery is chosen for the whole server; without that setting the row's own holds.
    const auto modality = settings::get(db, "kroger_modality");
    if (modality) link.modality = *modality;
    auto st = db.prepare(
        "SELECT access_token, refresh_token, expires_at, location_id, location_name, modality, token_state, "
        "token_detail, verified_at, profile_id FROM kroger_links WHERE household_id = ?");
    st.bind(1, household);
    if (!st.step()) return link;
    link.accessToken = unsealed(st.optText(0), sealKey);
    link.refreshToken = unsealed(st.optText(1), sealKey);
    link.expiresAt = st.i64(2);
    link.locationId = st.optText(3);
    link.locationName = st.optText(4);
    // The row's own modality is read only when no server-wide setting exists.
    if (!modality) link.modality = st.text(5);
    link.tokenState = st.text(6);
    link.tokenDetail = st.text(7);
    link.verifiedAt = st.optText(8);
    link.profileId = st.optText(9);
    return link;
}

// The access token is always replaced; COALESCE keeps the stored refresh token when none is given,
// so a refresh reply without a new one leaves the old one in place.
void saveTokens(db::Database& db, int64_t household, const std::string& access,
                const std::optional<std::string>& refresh, int64_t expiresAt, const std::string& sealKey) {
    ensureRow(db, household);
    db.run("UPDATE kroger_links SET access_token = ?, refresh_token = COALESCE(?, refresh_token), expires_at = ? "
           "WHERE household_id = ?",
           {crypto::seal(sealKey, access), db::opt(refresh ? std::optional(crypto::seal(sealKey, *refresh)) : std::nullopt),
            expiresAt, household});
}

// Resets the sign-in and verification columns only; location and modality stay. With no row,
// nothing changes.
void clearTokens(db::Database& db, int64_t household) {
    db.run("UPDATE kroger_links SET access_token = NULL, refresh_token = NULL, expires_at = 0, "
           "token_state = 'unverified', token_detail = '', verified_at = NULL, profile_id = NULL "
           "WHERE household_id = ?",
           {household});
}

void setLocation(db::Database& db, int64_t household, const std::string& id, const std::string& name) {
    ensureRow(db, household);
    db.run("UPDATE kroger_links SET location_id = ?, location_name = ? WHERE household_id = ?", {id, name, household});
}

// verified_at is stamped by SQLite in UTC; a none profile id keeps the stored one.
void setVerdict(db::Database& db, int64_t household, const std::string& state, const std::string& detail,
                const std::optional<std::string>& profileId) {
    ensureRow(db, household);
    db.run("UPDATE kroger_links SET token_state = ?, token_detail = ?, profile_id = COALESCE(?, profile_id), "
           "verified_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE household_id = ?",
           {state, detail, db::opt(profileId), household});
}

// None when no product is stored or its text does not parse to a JSON object.
std::optional<nlohmann::json> preferred(db::Database& db, int64_t household, const std::string& itemKey) {
    auto text = db.scalarText("SELECT product FROM kroger_prefs WHERE household_id = ? AND term_key = ?",
                              {household, itemKey});
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

// Upserts on household and term key, so each item key holds one product; the JSON text is stored
// unchecked and preferred filters it on reading.
void prefer(db::Database& db, int64_t household, const std::string& itemKey, const std::string& productJson) {
    db.run("INSERT INTO kroger_prefs (household_id, term_key, product) VALUES (?, ?, ?) "
           "ON CONFLICT(household_id, term_key) DO UPDATE SET product = excluded.product",
           {household, itemKey, productJson});
}

// Example: with now 10000, a state started at 8200 or later (10000 - 1800) is reused; one from
// 8000 is replaced.
std::string signInState(db::Database& db, int64_t household, int64_t now, const std::string& sealKey) {
    ensureRow(db, household);
    // Kept half an hour short of its end, so that a page opened with it has time to finish.
    auto kept = db.scalarText("SELECT oauth_sealed FROM kroger_links WHERE household_id = ? AND oauth_state IS NOT NULL "
                              "AND oauth_started >= ?",
                              {household, now - kSignInLifetime / 2});
    if (auto plain = unsealed(kept, sealKey)) return *plain;
    // Writing the new state overwrites any older one in the row, so that older state can no longer
    // finish.
    const std::string state = crypto::newToken();
    db.run("UPDATE kroger_links SET oauth_state = ?, oauth_sealed = ?, oauth_started = ? WHERE household_id = ?",
           {crypto::tokenDigest(state), crypto::seal(sealKey, state), now, household});
    return state;
}

// An empty state is refused before any lookup.
std::optional<int64_t> finishSignIn(db::Database& db, const std::string& state, int64_t now) {
    if (state.empty()) return std::nullopt;
    const std::string digest = crypto::tokenDigest(state);
    // The full hour applies here: with now 10000, states started at 6400 or later are accepted.
    auto household = db.scalarInt("SELECT household_id FROM kroger_links WHERE oauth_state = ? AND oauth_started >= ?",
                                  {digest, now - kSignInLifetime});
    // Cleared whether or not it was found inside the window, so an expired state is used up too
    // and a second call with the same state returns none.
    db.run("UPDATE kroger_links SET oauth_state = NULL, oauth_sealed = NULL WHERE oauth_state = ?", {digest});
    return household;
}

}  // namespace kw::kroger

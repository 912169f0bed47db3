/*
 * Reads and writes the server's key–value settings, checks outside-service addresses, and keeps
 * secret settings sealed with the server's key. A value stored as empty reads as unset, and
 * setting no value deletes the row, so callers only ever see present or absent. Secrets use the
 * same get and set path: they are sealed on write and unsealed on read. A secret stored in the
 * clear is returned as it stands until sealPlainSecrets rewrites it sealed.
 */
#include "store/settings.h"

#include "core/crypto.h"
#include "db/database.h"

namespace kw::settings {

std::optional<std::string> get(db::Database& db, const std::string& key) {
    auto v = db.scalarText("SELECT value FROM settings WHERE key = ?", {key});
    // An empty text counts as unset, so the defaults in registrationOpen and serviceAddress also
    // apply to a value saved as empty.
    if (v && v->empty()) return std::nullopt;
    return v;
}

void set(db::Database& db, const std::string& key, const std::optional<std::string>& value) {
    if (!value) {
        db.run("DELETE FROM settings WHERE key = ?", {key});
        return;
    }
    // Upsert keyed on key: writing the same key again overwrites its value.
    db.run("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
           {key, *value});
}

std::optional<std::string> serviceAddress(db::Database& db, const std::string& key, const std::string& fallback) {
    // Only an unset setting takes the fallback; a stored address that fails the check gives none
    // and does not fall back.
    return asServiceAddress(get(db, key).value_or(fallback));
}

std::optional<std::string> asServiceAddress(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    const bool https = base.rfind("https://", 0) == 0, http = base.rfind("http://", 0) == 0;
    if (!https && !http) return std::nullopt;
    const auto rest = base.substr(https ? 8 : 7);
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) return std::nullopt;
    return base;
}

// Only a stored "0" closes sign-up; a missing or empty setting reads as "1".
bool registrationOpen(db::Database& db) { return get(db, "allow_registration").value_or("1") != "0"; }

const std::vector<std::string>& secretKeys() {
    static const std::vector<std::string> keys = {"instacart_api_key", "kroger_client_secret", "llm_api_key"};
    return keys;
}

std::optional<std::string> secret(db::Database& db, const std::string& key, const std::string& sealKey) {
    auto stored = get(db, key);
    if (!stored) return std::nullopt;
    if (!crypto::isSealed(*stored)) return stored;
    auto plain = crypto::unseal(sealKey, *stored);
    // A value that cannot be unsealed with this key, or that unseals to nothing, reads as unset.
    if (!plain || plain->empty()) return std::nullopt;
    return plain;
}

void setSecret(db::Database& db, const std::string& key, const std::string& value, const std::string& sealKey) {
    set(db, key, crypto::seal(sealKey, value));
}

void sealPlainSecrets(db::Database& db, const std::string& sealKey) {
    for (const auto& key : secretKeys())
        if (auto stored = get(db, key); stored && !crypto::isSealed(*stored)) setSecret(db, key, *stored, sealKey);
}

}  // namespace kw::settings

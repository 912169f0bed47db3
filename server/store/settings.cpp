#include "store/settings.h"

#include "db/database.h"

namespace kw::settings {

std::optional<std::string> get(db::Database& db, const std::string& key) {
    auto v = db.scalarText("SELECT value FROM settings WHERE key = ?", {key});
    if (v && v->empty()) return std::nullopt;
    return v;
}

void set(db::Database& db, const std::string& key, const std::optional<std::string>& value) {
    if (!value) {
        db.run("DELETE FROM settings WHERE key = ?", {key});
        return;
    }
    db.run("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
           {key, *value});
}

}  // namespace kw::settings

/*
 * Stores and fetches named pictures, keeping each one's content type and bytes in the pictures
 * table.
 */
#include "store/pictures.h"

#include "core/clock.h"
#include "db/database.h"

namespace kw::pictures {

void add(db::Database& db, const std::string& name, const std::string& contentType, const std::string& bytes) {
    // OR IGNORE leaves a name already stored untouched, created_at included.
    db.run("INSERT OR IGNORE INTO pictures (name, content_type, bytes, created_at) VALUES (?, ?, ?, ?)",
           {name, contentType, bytes, nowStamp()});
}

std::optional<Picture> find(db::Database& db, const std::string& name) {
    auto st = db.prepare("SELECT content_type, bytes FROM pictures WHERE name = ?");
    st.bind(1, name);
    // None when no picture has that name.
    if (!st.step()) return std::nullopt;
    return Picture{st.text(0), st.text(1)};
}

}  // namespace kw::pictures

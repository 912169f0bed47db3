#pragma once

#include <optional>
#include <string>

namespace kw::db {
class Database;
}

// Pictures the server made itself (the demo recipes'), served under /media/<name>.
namespace kw::pictures {

struct Picture {
    std::string contentType;
    std::string bytes;
};

// Keeps a picture under its name; a name already kept stays as it is (names follow content).
void add(db::Database& db, const std::string& name, const std::string& contentType, const std::string& bytes);
std::optional<Picture> find(db::Database& db, const std::string& name);

}  // namespace kw::pictures

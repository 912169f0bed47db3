#pragma once

#include <cstdint>
#include <string>

namespace kw::db {

class Database;

// One connection per thread to one database file. SQLite's own locking (WAL, a busy timeout,
// short write transactions) lets readers run side by side while writers queue, so one slow
// request no longer holds up every other.
class Connections {
public:
    // maxBytes > 0 caps the database's size (a quota): growing past it fails as a full disk does.
    explicit Connections(std::string path, int64_t maxBytes = 0);
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // This thread's connection, opened on first use and closed when the thread ends.
    Database& get();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int64_t maxBytes_;
    uint64_t id_;
};

}  // namespace kw::db

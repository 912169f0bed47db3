#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// The program's own diagnostic records, kept for administrators.
namespace kw::app_log {

// What one batch's records share.
struct Sender {
    std::string source, version, platform, device, ip;
    int64_t userId = 0;
};

struct Entry {
    std::optional<std::string> clientTs;
    std::string level, tag, message;
    std::optional<std::string> details;  // a JSON object's text
};

// Stores the batch in one transaction, each record stamped as it is written.
void store(db::Database& db, const Sender& from, const std::vector<Entry>& entries);

}  // namespace kw::app_log

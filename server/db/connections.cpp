#include "db/connections.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

#include "db/database.h"

namespace kw::db {

namespace {
std::atomic<uint64_t> nextId{1};
// Keyed by the owner's id rather than its address, which a later owner could reuse.
thread_local std::unordered_map<uint64_t, std::unique_ptr<Database>> threadConnections;
}  // namespace

Connections::Connections(std::string path, int64_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes), id_(nextId++) {}

Database& Connections::get() {
    auto& slot = threadConnections[id_];
    if (!slot) {
        auto db = std::make_unique<Database>(path_);
        if (maxBytes_ > 0) {
            auto pageSize = db->scalarInt("PRAGMA page_size").value_or(4096);
            // SQLite keeps the cap at no less than the database's present size.
            db->exec("PRAGMA max_page_count = " + std::to_string(std::max<int64_t>(1, maxBytes_ / pageSize)));
        }
        slot = std::move(db);
    }
    return *slot;
}

}  // namespace kw::db

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kw::db {
class Database;
}

namespace kw::activity {

// Records one thing a household member did, for the household's activity feed.
void record(db::Database& db, int64_t householdId, int64_t userId, const std::string& kind,
            std::optional<int64_t> refId, const std::string& title,
            const std::optional<std::string>& detail = std::nullopt);

}  // namespace kw::activity

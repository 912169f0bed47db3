#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

namespace kw::activity {

// Records one thing a household member did, for the household's activity feed.
void record(db::Database& db, int64_t householdId, int64_t userId, const std::string& kind,
            std::optional<int64_t> refId, const std::string& title,
            const std::optional<std::string>& detail = std::nullopt);

struct FeedQuery {
    int64_t householdId = 0;
    int64_t userId = 0;                // who asks
    std::string until;                 // stored form; events after it show next time
    std::optional<std::string> since;  // stored form; only events after it
    bool onlyOthers = false;           // leave out what the asking user did
    int64_t limit = 20;
};

struct Event {
    int64_t id = 0;
    std::string kind;
    std::optional<int64_t> refId;
    std::string title;
    std::optional<std::string> detail;
    std::string createdAt;
    std::optional<int64_t> userId;
    std::optional<std::string> userName, userEmail;  // none when the user is gone
};

// Newest first.
std::vector<Event> feed(db::Database& db, const FeedQuery& q);

}  // namespace kw::activity

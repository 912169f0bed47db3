#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// The public recipe hub's shares and who follows whom, as the library strip reads them.
namespace kw::hub {

struct Share {
    int64_t id = 0;
    std::string title, course, handle;
    int64_t downloads = 0;
    std::string sharedAt;
    int64_t userId = 0;  // who shared it
    bool subscribed = false;  // the asking user follows its cook
    std::optional<std::string> image;
    std::optional<double> rating;
    int64_t ratingCount = 0;
    int64_t cooks = 0;
};

// The newest shares, newest first, as seen by this user.
std::vector<Share> newest(db::Database& db, int64_t userId, int64_t limit);

// Shares by cooks the user follows since the user last opened the feed (all of them, never opened).
int64_t unseenFromFollowed(db::Database& db, int64_t userId);

}  // namespace kw::hub

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kw::db {
class Database;
}

// The public recipe hub: shares under anonymous handles, who follows and who hides whom.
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
    std::optional<int64_t> recipeId;  // the library recipe it was shared from, while it exists
    std::optional<int64_t> adaptedFrom;
    std::string content = "{}";  // the public copy, as JSON text
};

// Which shares a list holds; every list leaves out cooks the asking user has hidden (but never
// the user's own shares).
struct Filter {
    std::optional<std::string> text;    // in the title or an ingredient line
    std::optional<std::string> course;
    std::optional<std::string> handle;  // one cook's shares
    bool followed = false;              // only cooks the user follows
    bool popular = false;               // most saved first, else newest first
    int64_t limit = 30, offset = 0;
};
std::vector<Share> list(db::Database& db, int64_t userId, const Filter& filter);

// The newest shares, newest first, as seen by this user.
std::vector<Share> newest(db::Database& db, int64_t userId, int64_t limit);
std::optional<Share> find(db::Database& db, int64_t userId, int64_t shareId);

// Shares by cooks the user follows since the user last opened the feed (all of them, never opened).
int64_t unseenFromFollowed(db::Database& db, int64_t userId);

// The user's handle, made up ("user" and five digits) the first time it is asked for.
std::string handleOf(db::Database& db, int64_t userId);
// The user behind a handle, when anyone has it.
std::optional<int64_t> userOf(db::Database& db, const std::string& handle);

// The public copy of a library recipe (as recipe JSON gives it), and the text search looks in.
nlohmann::json publicCopy(const nlohmann::json& recipe);
std::string searchText(const nlohmann::json& content);

// Shares the recipe, or updates its share, under the user's handle; `image` is a picture the
// server keeps. None when someone else in the household already shares it. The caller checks
// that the recipe is the user's household's and holds the transaction.
std::optional<std::string> publish(db::Database& db, int64_t userId, int64_t recipeId, std::optional<std::string> image);

}  // namespace kw::hub

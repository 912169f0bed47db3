#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "heuristics/import_sources.h"

namespace kw::db {
class Database;
}

// Import jobs: what a file or a list of links held, one row per recipe with its own state, so
// that a job goes on from where it stopped whatever cut it off.
namespace kw::imports {

using json = nlohmann::json;

struct Item {
    int64_t id = 0;
    std::string kind;  // "link" or "recipe"
    std::optional<std::string> url, title;
    std::vector<std::string> tags;
    std::optional<std::string> recipe;  // the recipe object's text, for "recipe"
    std::string status;                 // pending, imported, updated, skipped, failed
    std::optional<std::string> message;
    std::optional<int64_t> recipeId;
};

struct Job {
    int64_t id = 0;
    int64_t householdId = 0;
    std::string format, status;
    std::optional<std::string> filename;
    std::vector<std::string> tags;  // given for everything in the job
    std::vector<std::string> warnings;
    bool updateExisting = false;
};

int64_t create(db::Database& db, int64_t householdId, int64_t userId, const heuristics::ImportSource& source,
               const std::optional<std::string>& filename, const std::vector<std::string>& tags, bool updateExisting);
// The household's job; none for another household's or a deleted one.
std::optional<Job> find(db::Database& db, int64_t householdId, int64_t jobId);
std::vector<Item> pending(db::Database& db, int64_t jobId, int limit);
void finishItem(db::Database& db, int64_t itemId, const std::string& status, const std::optional<std::string>& message,
                std::optional<int64_t> recipeId);
void setStatus(db::Database& db, int64_t jobId, const std::string& status);
void remove(db::Database& db, int64_t jobId);

// The job as the program reads it: counts, categories, a preview and what failed.
json toJson(db::Database& db, const Job& job);

}  // namespace kw::imports

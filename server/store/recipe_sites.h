#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kw::db {
class Database;
}

// The household's list of recipe websites, one per host, in the household's own order, and the
// catalogue of well-known sites the program offers to add from.
namespace kw::sites {

using json = nlohmann::json;

struct Site {
    int64_t id = 0;
    std::string name, url, host;
    std::optional<std::string> searchUrl;  // "%s" stands for the search words
    std::optional<std::string> tag, category;
    int64_t position = 0;
};

// What a site is written with; host is derived from url by the caller (see hostKey).
struct Fields {
    std::string name, url, host;
    std::optional<std::string> searchUrl, tag, category;
};

// The dedupe key of an http(s) address: its host in lower case without "www."; "" for anything
// that is not an http(s) address.
std::string hostKey(const std::string& url);

std::vector<Site> list(db::Database& db, int64_t householdId);
std::set<std::string> hosts(db::Database& db, int64_t householdId);
// The household's site; none for another household's.
std::optional<Site> find(db::Database& db, int64_t householdId, int64_t id);
// The id of the household's site on that host.
std::optional<int64_t> withHost(db::Database& db, int64_t householdId, const std::string& host);

// Added after the household's last site.
int64_t add(db::Database& db, int64_t householdId, const Fields& f);
// Keeps the site's category and place in the list.
void update(db::Database& db, int64_t id, const Fields& f);
void remove(db::Database& db, int64_t id);

// {id, name, url, search_url, tag, category, position}; empty texts are null.
json toJson(const Site& s);

// One entry of the catalogue that ships with the server; null pointers for what it lacks.
struct CatalogSite {
    const char* name;
    const char* url;
    const char* searchUrl;
    const char* tag;
    const char* category;
};

// In the order the program shows them, grouped by category.
const std::vector<CatalogSite>& catalog();

}  // namespace kw::sites

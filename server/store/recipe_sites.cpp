#include "store/recipe_sites.h"

#include "core/clock.h"
#include "core/json_util.h"
#include "core/page_fetch.h"
#include "db/database.h"

namespace kw::sites {

namespace {

// The order matters: readSite reads column 0 as id through column 7 as position, so any change
// here must be made there too.
constexpr const char* kColumns = "id, name, url, host, search_url, tag, category, position";

Site readSite(db::Statement& st) {
    Site s;
    s.id = st.i64(0);
    s.name = st.text(1);
    s.url = st.text(2);
    s.host = st.text(3);
    s.searchUrl = st.optText(4);
    s.tag = st.optText(5);
    s.category = st.optText(6);
    s.position = st.i64(7);
    return s;
}

// An absent value and an empty text both become JSON null, so clients see a single form for
// "nothing".
json textOrNull(const std::optional<std::string>& v) { return v && !v->empty() ? json(*v) : json(); }

}  // namespace

std::string hostKey(const std::string& url) {
    auto address = fetch::parseAddress(url);
    // An address that does not parse gives an empty key.
    if (!address) return {};
    auto host = address->host;
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    return host;
}

std::vector<Site> list(db::Database& db, int64_t householdId) {
    std::vector<Site> out;
    auto st = db.prepare(std::string("SELECT ") + kColumns +
                         " FROM recipe_sites WHERE household_id = ? ORDER BY position, id");
    st.bind(1, householdId);
    while (st.step()) out.push_back(readSite(st));
    return out;
}

std::set<std::string> hosts(db::Database& db, int64_t householdId) {
    std::set<std::string> out;
    auto st = db.prepare("SELECT host FROM recipe_sites WHERE household_id = ?");
    st.bind(1, householdId);
    while (st.step()) out.insert(st.text(0));
    return out;
}

std::optional<Site> find(db::Database& db, int64_t householdId, int64_t id) {
    auto st = db.prepare(std::string("SELECT ") + kColumns + " FROM recipe_sites WHERE id = ? AND household_id = ?");
    st.bindAll({id, householdId});
    if (!st.step()) return std::nullopt;
    auto s = readSite(st);
    st.reset();
    return s;
}

std::optional<int64_t> withHost(db::Database& db, int64_t householdId, const std::string& host) {
    return db.scalarInt("SELECT id FROM recipe_sites WHERE household_id = ? AND host = ?", {householdId, host});
}

int64_t add(db::Database& db, int64_t householdId, const Fields& f) {
    // MAX over a household with no sites gives no value, so its first site gets position 0. With
    // positions 0, 1 and 4 the new site gets 5, so gaps left by removals are never filled.
    const auto last = db.scalarInt("SELECT MAX(position) FROM recipe_sites WHERE household_id = ?", {householdId});
    return db.insert(
        "INSERT INTO recipe_sites (household_id, name, url, host, search_url, tag, category, position, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {householdId, f.name, f.url, f.host, db::opt(f.searchUrl), db::opt(f.tag), db::opt(f.category),
         last ? *last + 1 : int64_t(0), nowStamp()});
}

void update(db::Database& db, int64_t id, const Fields& f) {
    // Matches on id alone, with no household condition, and leaves category and position as they
    // were.
    db.run("UPDATE recipe_sites SET name = ?, url = ?, host = ?, search_url = ?, tag = ? WHERE id = ?",
           {f.name, f.url, f.host, db::opt(f.searchUrl), db::opt(f.tag), id});
}

// Matches on id alone, with no household condition.
void remove(db::Database& db, int64_t id) { db.run("DELETE FROM recipe_sites WHERE id = ?", {id}); }

// host is not part of the output.
json toJson(const Site& s) {
    return {{"id", s.id},
            {"name", s.name},
            {"url", s.url},
            {"search_url", textOrNull(s.searchUrl)},
            {"tag", textOrNull(s.tag)},
            {"category", textOrNull(s.category)},
            {"position", s.position}};
}

}  // namespace kw::sites

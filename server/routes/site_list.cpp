// The household's recipe websites, the catalogue of known ones, and searching a site.
#include "core/api.h"
#include "core/url_encode.h"
#include "core/json_util.h"
#include "core/page_fetch.h"
#include "db/database.h"
#include "heuristics/search_results.h"
#include "routes/recipe_input.h"
#include "routes/routes.h"
#include "store/recipe_sites.h"

namespace kw {

namespace {

// kMaxUrlBytes counts bytes; the other text limits count characters with chars(). kMaxImport is
// also written as "200" in the import message.
constexpr size_t kMaxUrlBytes = 2000;
constexpr size_t kMaxNameChars = 120;
constexpr size_t kMaxTagChars = 60;
constexpr size_t kMaxImport = 200;
constexpr size_t kMaxQueryChars = 200;
constexpr size_t kMaxResults = 24;

// The %s in this text is the marker a user must put in the address, shown as written.
const char* const kNoSearchWords = "The search address needs %s where the search words go.";

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", which is two bytes,
// counts as one character. Invalid UTF-8 is not refused here.
size_t chars(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Cuts at the start of character max+1 and trims what is left; a string of max characters or fewer
// comes back whole and untrimmed. With max 3, "ab cd" is cut to "ab " and trimmed to "ab".
std::string clipChars(const std::string& s, size_t max) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (n++ == max) return trim(s.substr(0, i));
    }
    return s;
}

// Replaces every occurrence from left to right, without rescanning the text just inserted.
std::string replaceAll(const std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    size_t start = 0;
    for (size_t at; (at = text.find(what, start)) != std::string::npos; start = at + what.size())
        out += text.substr(start, at - start) + with;
    return out + text.substr(start);
}

// A search address the server can fill in: http(s), with "%s" for the words.
bool searchable(const std::string& searchUrl) {
    return searchUrl.size() <= kMaxUrlBytes && searchUrl.find("%s") != std::string::npos &&
           fetch::parseAddress(replaceAll(searchUrl, "%s", "x")).has_value();
}

// Search words as one query component: everything but the unreserved characters is escaped,
// so "&" or "#" in the words cannot end the parameter.
std::string encodeQuery(const std::string& words) { return percentEncode(words); }

// The fields a site is saved with, checked as the program sends them.
sites::Fields readFields(const json& body) {
    sites::Fields f;
    f.url = trim(readText(body, "url").value_or(""));
    if (f.url.size() > kMaxUrlBytes) badRequest("That address is too long.");
    f.host = sites::hostKey(f.url);
    if (f.host.empty()) badRequest("That is not a web address.");
    f.name = readOptText(body, "name").value_or(f.host);
    if (chars(f.name) > kMaxNameChars) badRequest("That name is too long.");
    f.searchUrl = readOptText(body, "search_url");
    if (f.searchUrl && !searchable(*f.searchUrl)) badRequest(kNoSearchWords);
    f.tag = readOptText(body, "tag");
    if (f.tag && chars(*f.tag) > kMaxTagChars) badRequest("That tag is too long.");
    return f;
}

// An entry of a list being imported, or none when it has no usable address. What is merely
// untidy (a long name, a search address without %s) is trimmed off rather than refused.
std::optional<sites::Fields> importedFields(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    // A field counts only if it is a string that is still non-empty after trimming; anything else
    // is treated as absent.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = entry.find(key);
        if (it == entry.end() || !it->is_string()) return std::nullopt;
        auto t = trim(it->get<std::string>());
        return t.empty() ? std::nullopt : std::optional<std::string>(t);
    };
    sites::Fields f;
    f.url = text("url").value_or("");
    if (f.url.size() > kMaxUrlBytes) return std::nullopt;
    f.host = sites::hostKey(f.url);
    if (f.host.empty()) return std::nullopt;
    f.name = clipChars(text("name").value_or(f.host), kMaxNameChars);
    f.searchUrl = text("search_url");
    // A bad search address is dropped, and the site is kept without one.
    if (f.searchUrl && !searchable(*f.searchUrl)) f.searchUrl.reset();
    if (auto tag = text("tag")) f.tag = clipChars(*tag, kMaxTagChars);
    if (auto category = text("category")) f.category = clipChars(*category, kMaxNameChars);
    return f;
}

// Looks only within the caller's household, so another household's site id gives the same 404 as
// one that does not exist.
sites::Site siteOf(Request& req, int64_t id) {
    auto site = sites::find(req.db, req.me().householdId, id);
    if (!site) notFound("Site");
    return *site;
}

json listJson(Request& req) {
    json out = json::array();
    for (const auto& s : sites::list(req.db, req.me().householdId)) out.push_back(sites::toJson(s));
    return out;
}

json listSites(Request& req) { return {{"sites", listJson(req)}}; }

// Each category appears once, in the order it first occurs in sites::catalog(). "added" is true
// when the household already has a site with that entry's host key.
json catalog(Request& req) {
    const auto have = sites::hosts(req.db, req.me().householdId);
    json entries = json::array();
    json categories = json::array();
    std::set<std::string> seen;
    auto orNullText = [](const char* s) { return s ? json(s) : json(); };
    for (const auto& c : sites::catalog()) {
        entries.push_back({{"name", c.name},
                           {"url", c.url},
                           {"search_url", orNullText(c.searchUrl)},
                           {"tag", orNullText(c.tag)},
                           {"category", orNullText(c.category)},
                           {"added", have.count(sites::hostKey(c.url)) > 0}});
        if (c.category && seen.insert(c.category).second) categories.push_back(c.category);
    }
    return {{"catalog", entries}, {"categories", categories}};
}

[[noreturn]] void alreadyListed() { throw ApiError(409, "That site is already on your list."); }

json addSite(Request& req) {
    const auto fields = readFields(req.body());
    // The duplicate check and the insert share one transaction and commit together; a host already
    // listed throws 409 before the insert.
    db::Transaction tx(req.db);
    if (sites::withHost(req.db, req.me().householdId, fields.host)) alreadyListed();
    const auto id = sites::add(req.db, req.me().householdId, fields);
    tx.commit();
    return {{"site", sites::toJson(siteOf(req, id))}};
}

json updateSite(Request& req) {
    const auto id = req.ids[0];
    // Checked before the body is read, so an unknown id is a 404 even when the fields are wrong
    // too.
    siteOf(req, id);
    const auto fields = readFields(req.body());
    db::Transaction tx(req.db);
    // The host may stay the one this site already has, so changing only the name or search address
    // gives no 409.
    if (auto other = sites::withHost(req.db, req.me().householdId, fields.host); other && *other != id)
        alreadyListed();
    sites::update(req.db, id, fields);
    tx.commit();
    // Read back after commit, so the answer is the site as stored.
    return {{"site", sites::toJson(siteOf(req, id))}};
}

json deleteSite(Request& req) {
    const auto site = siteOf(req, req.ids[0]);
    db::Transaction tx(req.db);
    sites::remove(req.db, site.id);
    tx.commit();
    return {{"ok", true}};
}

// A list of more than kMaxImport entries is refused whole. Entries with no usable address, and
// hosts already listed, including hosts earlier in the same import, are skipped rather than
// refused. For three entries where two share a host and one has no url, the result is 1 added and
// 2 skipped, all written in one transaction.
json importSites(Request& req) {
    const auto& body = req.body();
    auto it = body.find("sites");
    if (it == body.end() || !it->is_array()) badRequest("Send the sites as a list.");
    if (it->size() > kMaxImport) badRequest("At most 200 sites can be added at once.");
    int64_t added = 0, skipped = 0;
    db::Transaction tx(req.db);
    auto have = sites::hosts(req.db, req.me().householdId);
    for (const auto& entry : *it) {
        auto fields = importedFields(entry);
        if (!fields || !have.insert(fields->host).second) {
            ++skipped;
            continue;
        }
        sites::add(req.db, req.me().householdId, *fields);
        ++added;
    }
    tx.commit();
    return {{"added", added}, {"skipped", skipped}, {"sites", listJson(req)}};
}

// The site must belong to the household and have a search address containing %s. The words are
// trimmed, must not be empty, and may be at most kMaxQueryChars characters.
json searchSite(Request& req) {
    const auto siteId = parseIntText(req.query("site_id").value_or(""));
    if (!siteId) badRequest("Choose a site to search.");
    const auto site = siteOf(req, *siteId);
    if (!site.searchUrl || site.searchUrl->find("%s") == std::string::npos)
        badRequest("That site cannot be searched.");
    const auto words = trim(req.query("q").value_or(""));
    if (words.empty()) badRequest("Type what to search for.");
    if (chars(words) > kMaxQueryChars) badRequest("That search is too long (200 characters at most).");

    // Every %s gets the encoded words, so "peas & ham" cannot start a new parameter: its "&" is
    // sent as %26.
    const auto address = replaceAll(*site.searchUrl, "%s", encodeQuery(words));
    // A site that turns the server away answers with "blocked", so the program can search it itself.
    const auto page = fetch::fetchPage(address, fetchPolicyFor(req.db, req.me().householdId));
    json items = json::array();
    // At most kMaxResults results are read from the fetched page. A result with no image gets
    // null.
    for (const auto& r : heuristics::readSearchResults(page.body, page.url, kMaxResults))
        items.push_back({{"url", r.url}, {"title", r.title}, {"image", r.image ? json(*r.image) : json()}});
    return {{"items", items}};
}

}  // namespace

// Every route here works within the caller's household.
void addSiteListRoutes(Router& router) {
    router.add("GET", "sites", Access::Member, listSites);
    router.add("GET", "sites/catalog", Access::Member, catalog);
    router.add("POST", "sites", Access::Member, addSite);
    router.add("POST", "sites/import", Access::Member, importSites);
    router.add("PATCH", "sites/:id", Access::Member, updateSite);
    router.add("DELETE", "sites/:id", Access::Member, deleteSite);
    router.add("GET", "search/site", Access::Member, searchSite);
}

}  // namespace kw

// The household's recipe websites on a real server: the list kept one per host, the catalogue
// and what of it the household has, households kept apart, and searching a site played on the
// loopback interface (as it answers, as it refuses the server, and for a household that may not
// reach this machine).
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "server_process.h"

namespace {

using json = nlohmann::json;

// Builds one site's route from its numeric id; an id of 7 gives "sites/7".
std::string idRoute(const json& site) { return "sites/" + std::to_string(site["id"].get<int64_t>()); }

// Collects the url of each listed site, in the order the server lists them.
std::vector<std::string> urlsOf(Api& api) {
    std::vector<std::string> out;
    for (const auto& s : api.get("sites").body["sites"]) out.push_back(s["url"].get<std::string>());
    return out;
}

// Covers adding a site with only an address and with every field, the refusals, the
// one-site-per-host rule, editing and removing. before counts the sites ada already has, so the
// two new ones are expected at indexes before and before+1.
TEST(Sites, AddedEditedAndRemovedOnePerHost) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    ASSERT_EQ(ada.get("sites").status, 200);
    const auto before = ada.get("sites").body["sites"].size();

    auto plain = ada.post("sites", {{"url", "https://www.smittenkitchen.com/"}});
    ASSERT_EQ(plain.status, 200) << plain.error();
    EXPECT_EQ(plain.body["site"]["name"], "smittenkitchen.com");
    EXPECT_EQ(plain.body["site"]["url"], "https://www.smittenkitchen.com/");
    EXPECT_TRUE(plain.body["site"]["search_url"].is_null());
    EXPECT_TRUE(plain.body["site"]["tag"].is_null());
    EXPECT_TRUE(plain.body["site"]["category"].is_null());

    // Spaces around the url and the name are trimmed, the search address keeps %s where the words
    // go, and a site added later gets a higher position.
    auto full = ada.post("sites", {{"url", " https://budgetbytes.com/ "},
                                   {"name", "  Budget Bytes "},
                                   {"search_url", "https://www.budgetbytes.com/?s=%s"},
                                   {"tag", "Cheap"}});
    ASSERT_EQ(full.status, 200) << full.error();
    EXPECT_EQ(full.body["site"]["name"], "Budget Bytes");
    EXPECT_EQ(full.body["site"]["url"], "https://budgetbytes.com/");
    EXPECT_EQ(full.body["site"]["search_url"], "https://www.budgetbytes.com/?s=%s");
    EXPECT_EQ(full.body["site"]["tag"], "Cheap");
    EXPECT_GT(full.body["site"]["position"], plain.body["site"]["position"]);

    struct Refusal {
        json body;
        int status;
        const char* error;
    } refused[] = {
        {{{"url", "ftp://example.org/"}}, 400, "That is not a web address."},
        {{{"url", "example.org"}}, 400, "That is not a web address."},
        {{{"name", "No address"}}, 400, "That is not a web address."},
        {{{"url", "https://example.org/"}, {"search_url", "https://example.org/search?q="}}, 400,
         "The search address needs %s where the search words go."},
        {{{"url", "https://example.org/"}, {"search_url", "example.org/search?q=%s"}}, 400,
         "The search address needs %s where the search words go."},
        {{{"url", "https://example.org/"}, {"name", std::string(121, 'n')}}, 400, "That name is too long."},
        // The same host, however it is written.
        {{{"url", "http://SmittenKitchen.com/2024/01/some-cake/"}}, 409, "That site is already on your list."},
        {{{"url", "https://www.budgetbytes.com"}}, 409, "That site is already on your list."},
    };
    // SCOPED_TRACE attaches the body to any failure, since every case in the loop shares one set
    // of assertions.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.body.dump());
        auto got = ada.post("sites", r.body);
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.error(), r.error);
    }

    // None of the refused posts added a row, and the two new sites come last in the order they
    // were added.
    auto list = ada.get("sites").body["sites"];
    ASSERT_EQ(list.size(), before + 2);
    EXPECT_EQ(list[before]["id"], plain.body["site"]["id"]);
    EXPECT_EQ(list[before + 1]["id"], full.body["site"]["id"]);

    // An empty name falls back to the host; empty search address and tag clear them.
    auto renamed = ada.patch(idRoute(full.body["site"]),
                             {{"name", ""}, {"url", "https://budgetbytes.com/"}, {"search_url", ""}, {"tag", ""}});
    ASSERT_EQ(renamed.status, 200) << renamed.error();
    EXPECT_EQ(renamed.body["site"]["name"], "budgetbytes.com");
    EXPECT_TRUE(renamed.body["site"]["search_url"].is_null());
    EXPECT_TRUE(renamed.body["site"]["tag"].is_null());
    // Editing keeps the site's place in the list.
    EXPECT_EQ(renamed.body["site"]["position"], full.body["site"]["position"]);

    // Editing a site onto a host that another site of the same household holds is refused, just as
    // adding one is. Each patch in this test sends all four fields.
    auto clash = ada.patch(idRoute(full.body["site"]), {{"name", "Budget Bytes"},
                                                        {"url", "https://smittenkitchen.com/"},
                                                        {"search_url", ""},
                                                        {"tag", ""}});
    EXPECT_EQ(clash.status, 409);
    EXPECT_EQ(clash.error(), "That site is already on your list.");
    // A search address that is not a web address is refused on edit as well as on add.
    auto badSearch = ada.patch(idRoute(full.body["site"]),
                               {{"name", "x"}, {"url", "https://budgetbytes.com/"}, {"search_url", "nope"}, {"tag", ""}});
    EXPECT_EQ(badSearch.status, 400);

    // Moving a site to another host frees the old one.
    auto moved = ada.patch(idRoute(full.body["site"]), {{"name", "Budget Bytes"},
                                                        {"url", "https://www.budgetbytes.co.uk/"},
                                                        {"search_url", "https://www.budgetbytes.co.uk/?s=%s"},
                                                        {"tag", "Cheap"}});
    ASSERT_EQ(moved.status, 200) << moved.error();
    EXPECT_EQ(moved.body["site"]["url"], "https://www.budgetbytes.co.uk/");
    EXPECT_EQ(ada.post("sites", {{"url", "https://budgetbytes.com/"}}).status, 200);
    EXPECT_EQ(ada.post("sites", {{"url", "https://budgetbytes.co.uk/"}}).status, 409);

    // Deleting the same id twice gives 404 the second time, with the same error as an id that
    // never existed; a patch of a made-up id is 404 too.
    auto removed = ada.del(idRoute(plain.body["site"]));
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.body["ok"], true);
    auto again = ada.del(idRoute(plain.body["site"]));
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.error(), "Site not found.");
    EXPECT_EQ(ada.patch("sites/999999", {{"url", "https://a.org/"}}).status, 404);
    const auto urls = urlsOf(ada);
    // The removed site's url is gone, and its host can be added again.
    EXPECT_EQ(std::count(urls.begin(), urls.end(), "https://www.smittenkitchen.com/"), 0);
    EXPECT_EQ(ada.post("sites", {{"url", "https://smittenkitchen.com/"}}).status, 200);
}

// Every catalogue entry is checked for an https url ending in "/", a search address with %s when
// it has one, a unique name, and added false, since the household holds none of them yet. Six
// distinct categories must appear.
TEST(Sites, TheCatalogueShowsWhatTheHouseholdAlreadyHas) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto first = ada.get("sites/catalog");
    ASSERT_EQ(first.status, 200) << first.error();
    const auto catalog = first.body["catalog"];
    // At least 30 entries, so the indexes 0 to 2 used below stay in range.
    ASSERT_GE(catalog.size(), 30u);
    EXPECT_EQ(first.body["categories"], json({"Everyday cooking", "Baking", "Vegetarian & vegan", "World cuisines",
                                              "Healthy", "Magazines & newspapers"}));
    std::set<std::string> categories, names;
    for (const auto& c : catalog) {
        SCOPED_TRACE(c.dump());
        EXPECT_EQ(c["url"].get<std::string>().rfind("https://", 0), 0u);
        EXPECT_EQ(c["url"].get<std::string>().back(), '/');
        if (!c["search_url"].is_null()) {
            EXPECT_NE(c["search_url"].get<std::string>().find("%s"), std::string::npos);
        }
        EXPECT_FALSE(c["added"].get<bool>());
        categories.insert(c["category"].get<std::string>());
        EXPECT_TRUE(names.insert(c["name"].get<std::string>()).second);
    }
    EXPECT_EQ(categories.size(), 6u);

    // One of three is on the list already, written another way.
    auto owned = catalog[1];
    // The catalogue url plus a path puts a site on the same host under another name, so the import
    // meets entry 1 as a duplicate.
    auto www = owned["url"].get<std::string>();
    ASSERT_EQ(ada.post("sites", {{"url", www + "somewhere/else"}, {"name", "Mine"}}).status, 200);
    json picked = json::array();
    for (int i : {0, 1, 2}) picked.push_back(catalog[i]);
    // Importing entries 0 to 2 adds two and skips entry 1, which clashes by host with "Mine". The
    // returned list shows the owned site first, unchanged and without a category, then the two
    // imports in catalogue order, carrying the catalogue's name, search address and category.
    auto imported = ada.post("sites/import", {{"sites", picked}});
    ASSERT_EQ(imported.status, 200) << imported.error();
    EXPECT_EQ(imported.body["added"], 2);
    EXPECT_EQ(imported.body["skipped"], 1);
    const auto list = imported.body["sites"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["name"], "Mine");  // kept as the household wrote it
    EXPECT_TRUE(list[0]["category"].is_null());
    EXPECT_EQ(list[1]["name"], catalog[0]["name"]);
    EXPECT_EQ(list[1]["search_url"], catalog[0]["search_url"]);
    EXPECT_EQ(list[1]["category"], catalog[0]["category"]);
    EXPECT_EQ(list[2]["name"], catalog[2]["name"]);

    // added is decided by host, so exactly the first three entries are marked, including entry 1,
    // whose own row was never imported.
    auto after = ada.get("sites/catalog").body["catalog"];
    ASSERT_EQ(after.size(), catalog.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i]["added"], i < 3) << after[i]["name"];
}

TEST(Sites, AnImportSkipsWhatIsListedTwiceOrUnusable) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const json entries = {
        {{"name", "A Site"}, {"url", "https://a-site.org/"}, {"search_url", "https://a-site.org/?q="}, {"tag", 7}},
        {{"name", "A Site again"}, {"url", "https://WWW.a-site.org/recipes/"}},
        {{"name", "Mail"}, {"url", "mailto:cook@a-site.org"}},
        {{"name", "No address"}},
        {{"url", 12}},
        "https://b-site.org/",
        {{"url", "https://c-site.org/"}, {"name", std::string(500, 'c')}, {"category", "Baking"}},
    };
    auto got = ada.post("sites/import", {{"sites", entries}});
    ASSERT_EQ(got.status, 200) << got.error();
    EXPECT_EQ(got.body["added"], 2);
    EXPECT_EQ(got.body["skipped"], 5);
    const auto list = got.body["sites"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "A Site");
    EXPECT_TRUE(list[0]["search_url"].is_null());  // unusable, so left out
    EXPECT_TRUE(list[0]["tag"].is_null());
    EXPECT_EQ(list[1]["url"], "https://c-site.org/");
    EXPECT_LE(list[1]["name"].get<std::string>().size(), 120u);
    EXPECT_EQ(list[1]["category"], "Baking");

    // 201 entries refuses the whole import with 400, as do a sites value that is not an array and
    // a body without sites; the count check shows these refused imports wrote nothing. Dropping
    // one entry leaves exactly 200, which is accepted and added in full.
    json tooMany = json::array();
    for (int i = 0; i < 201; ++i) tooMany.push_back({{"url", "https://site" + std::to_string(i) + ".org/"}});
    EXPECT_EQ(ada.post("sites/import", {{"sites", tooMany}}).status, 400);
    EXPECT_EQ(ada.post("sites/import", {{"sites", "https://d-site.org/"}}).status, 400);
    EXPECT_EQ(ada.post("sites/import", json::object()).status, 400);
    EXPECT_EQ(ada.get("sites").body["sites"].size(), 2u);  // the refused imports added nothing
    tooMany.erase(tooMany.begin());
    auto most = ada.post("sites/import", {{"sites", tooMany}});
    ASSERT_EQ(most.status, 200) << most.error();
    EXPECT_EQ(most.body["added"], 200);
}

// Olga is in another household. Ada's site is missing from her list, and every catalogue entry
// stays unmarked for her. An edit, delete or search by its id gets the same 404 "Site not found."
// that an unknown id gets.
TEST(Sites, AnotherHouseholdNeitherSeesNorChangesThem) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto site = ada.post("sites", {{"url", "https://www.loveandlemons.com/"},
                                   {"name", "Love and Lemons"},
                                   {"search_url", "https://www.loveandlemons.com/?s=%s"}});
    ASSERT_EQ(site.status, 200) << site.error();
    const auto id = std::to_string(site.body["site"]["id"].get<int64_t>());

    EXPECT_TRUE(olga.get("sites").body["sites"].empty());
    for (const auto& c : olga.get("sites/catalog").body["catalog"]) EXPECT_FALSE(c["added"].get<bool>());
    auto edit = olga.patch("sites/" + id, {{"name", "Mine now"}, {"url", "https://evil.example/"}, {"search_url", ""}, {"tag", ""}});
    EXPECT_EQ(edit.status, 404);
    EXPECT_EQ(edit.error(), "Site not found.");
    EXPECT_EQ(olga.del("sites/" + id).status, 404);
    auto search = olga.get("search/site", {{"site_id", id}, {"q", "soup"}});
    EXPECT_EQ(search.status, 404);
    EXPECT_EQ(search.error(), "Site not found.");

    // Each household keeps its own list: the same site is no clash across them.
    EXPECT_EQ(olga.post("sites", {{"url", "https://loveandlemons.com/"}}).status, 200);
    // Olga adding the same host left Ada's list as it was: one site, under Ada's name.
    auto mine = ada.get("sites").body["sites"];
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["name"], "Love and Lemons");
}

// The page the loopback peer returns for every search. The test expects only the two recipe links
// on the peer's host, in page order. The nav link, the repeated "Read more" to a page already
// found, and the link to another host are not among the results. Entities in titles are decoded,
// an image inside a link becomes an absolute url, and the query string is dropped.
const char* const kResultsPage = R"html(<html><body>
<nav><a href="/recipes/all-the-soups">All the soups</a><a href="/login">Sign in</a></nav>
<div class="results">
  <a href="/recipes/creme-brulee"><img src="/img/brulee.jpg"><h3>Cr&egrave;me br&ucirc;l&eacute;e</h3></a>
  <a href="/recipes/creme-brulee">Read more</a>
  <a href="/recipes/apple-pie?utm_source=search">Grandma&#8217;s Apple Pie</a>
  <a href="https://elsewhere.org/recipes/other-pie">Other pie</a>
</div></body></html>)html";

// Records the raw target and the decoded q parameter of each /search request under a mutex,
// because a handler may run on another thread than the test. /refuse answers 403 with a blocking
// page. Both handlers are registered before the peer starts.
struct SearchPeer {
    std::mutex lock;
    std::vector<std::string> targets, queries;
    LoopbackPeer peer;  // last, so it stops answering before the rest goes

    SearchPeer() {
        peer.server().Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(lock);
                targets.push_back(req.target);
                queries.push_back(req.get_param_value("q"));
            }
            res.set_content(kResultsPage, "text/html; charset=utf-8");
        });
        peer.server().Get("/refuse", [](const httplib::Request&, httplib::Response& res) {
            res.status = 403;
            res.set_content("<html><title>Access denied</title><body>Request blocked.</body></html>", "text/html");
        });
        peer.start();
    }
    // Counts only /search requests; /refuse records nothing.
    size_t hits() {
        std::lock_guard<std::mutex> guard(lock);
        return targets.size();
    }
};

// Searches with accented letters, "&", "#" and surrounding spaces. The words reach the site
// trimmed and percent-encoded as UTF-8 in place of %s, while the rest of the search address
// ("&lang=en") stays as written, so the peer sees exactly the target expected below.
TEST(SiteSearch, ASiteIsSearchedWithTheWordsEncodedAndItsResultsRead) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    SearchPeer site;
    auto added = ada.post("sites", {{"url", site.peer.url() + "/"},
                                    {"name", "Loopback Kitchen"},
                                    {"search_url", site.peer.url() + "/search?q=%s&lang=en"}});
    ASSERT_EQ(added.status, 200) << added.error();
    const auto id = std::to_string(added.body["site"]["id"].get<int64_t>());

    auto found = ada.get("search/site", {{"site_id", id}, {"q", "  crème brûlée & pie#1  "}});
    ASSERT_EQ(found.status, 200) << found.error();
    const auto items = found.body["items"];
    ASSERT_EQ(items.size(), 2u) << items.dump();
    EXPECT_EQ(items[0]["url"], site.peer.url() + "/recipes/creme-brulee");
    EXPECT_EQ(items[0]["title"], "Crème brûlée");
    EXPECT_EQ(items[0]["image"], site.peer.url() + "/img/brulee.jpg");
    EXPECT_EQ(items[1]["url"], site.peer.url() + "/recipes/apple-pie");
    EXPECT_EQ(items[1]["title"], "Grandma’s Apple Pie");
    EXPECT_TRUE(items[1]["image"].is_null());
    // queries and targets are read without the lock; hits() takes it just before, which orders
    // these reads after the handler's writes.
    ASSERT_EQ(site.hits(), 1u);
    EXPECT_EQ(site.queries[0], "crème brûlée & pie#1");
    EXPECT_EQ(site.targets[0], "/search?q=cr%C3%A8me%20br%C3%BBl%C3%A9e%20%26%20pie%231&lang=en");

    // The limit counts characters, not bytes.
    std::string longest;
    // 200 copies of "é" are 200 characters but 400 bytes in UTF-8. 200 passes here and 201 is
    // refused among the cases below, which places the limit at 200 characters. This search reaches
    // the peer, so hits becomes 2.
    for (int i = 0; i < 200; ++i) longest += "é";
    EXPECT_EQ(ada.get("search/site", {{"site_id", id}, {"q", longest}}).status, 200);

    auto plain = ada.post("sites", {{"url", "https://no-search.example/"}});
    ASSERT_EQ(plain.status, 200);
    const auto plainId = std::to_string(plain.body["site"]["id"].get<int64_t>());
    // The plain site has no search address. Each case checks the status, and the error text too
    // when one is given. Because none of the cases reach the peer, hits stays at 2: the first
    // search and the 200-character one.
    struct Refusal {
        std::map<std::string, std::string> query;
        int status;
        const char* error;  // nullptr: only the status matters
    } refused[] = {
        {{{"site_id", plainId}, {"q", "soup"}}, 400, "That site cannot be searched."},
        {{{"site_id", id}, {"q", "   "}}, 400, nullptr},
        {{{"site_id", id}}, 400, nullptr},
        {{{"site_id", id}, {"q", longest + "é"}}, 400, nullptr},
        {{{"q", "soup"}}, 400, nullptr},
        {{{"site_id", "soup"}, {"q", "soup"}}, 400, nullptr},
        {{{"site_id", "999999"}, {"q", "soup"}}, 404, "Site not found."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(json(r.query).dump());
        auto got = ada.get("search/site", r.query);
        EXPECT_EQ(got.status, r.status);
        if (r.error) {
            EXPECT_EQ(got.error(), r.error);
        }
    }
    EXPECT_EQ(site.hits(), 2u);  // none of the refusals reached the site
}

// A site that answers the server's search with 403 gives 502 with blocked true in the body. Olga's
// search of the same peer is refused with 400 and blocked false. hits counts no /search requests
// at all, because Ada's search went to /refuse, which is not counted.
TEST(SiteSearch, ASiteThatRefusesTheServerOrIsOutOfReachIsReported) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    SearchPeer site;

    auto refusing = ada.post("sites", {{"url", site.peer.url() + "/"}, {"search_url", site.peer.url() + "/refuse?q=%s"}});
    ASSERT_EQ(refusing.status, 200) << refusing.error();
    auto blocked = ada.get("search/site", {{"site_id", std::to_string(refusing.body["site"]["id"].get<int64_t>())},
                                           {"q", "soup"}});
    EXPECT_EQ(blocked.status, 502);
    EXPECT_TRUE(blocked.body.value("blocked", false)) << blocked.body.dump();

    // Olga's household allows no private address, so her copy of the site is never fetched.
    auto hers = olga.post("sites", {{"url", site.peer.url() + "/"}, {"search_url", site.peer.url() + "/search?q=%s"}});
    ASSERT_EQ(hers.status, 200) << hers.error();
    auto refused = olga.get("search/site", {{"site_id", std::to_string(hers.body["site"]["id"].get<int64_t>())},
                                            {"q", "soup"}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_FALSE(refused.body.value("blocked", false));
    EXPECT_EQ(site.hits(), 0u);
}

}  // namespace

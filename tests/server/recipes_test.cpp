// The recipe family over HTTP: the library query, records, saving, changes, versions, cookbooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "db/database.h"
#include "server_process.h"

namespace {

// Collects the titles into a set, so a check compares which recipes came back while ignoring their
// order, and two items sharing a title count once.
std::set<std::string> titles(const Reply& r) {
    std::set<std::string> out;
    for (const auto& item : r.body["items"]) out.insert(item["title"].get<std::string>());
    return out;
}

// Copies the items array into a vector so that index access and standard algorithms such as
// std::is_sorted can run over it.
std::vector<json> items(const Reply& r) { return r.body["items"].get<std::vector<json>>(); }

// Finds a recipe's id by exact title. It asks for 500 per page so the whole library fits in one
// reply, and the first match wins. On a miss it records a non-fatal failure and returns 0, so the
// test goes on and later requests built from id 0 fail on their own.
int64_t idOf(Api& api, const std::string& title) {
    auto r = api.get("recipes", {{"sort", "title"}, {"per_page", "500"}});
    for (const auto& item : r.body["items"])
        if (item["title"] == title) return item["id"].get<int64_t>();
    ADD_FAILURE() << "no recipe called " << title;
    return 0;
}

// Does the same lookup as idOf for cookbooks, by exact name, over the unpaged collections list. A
// miss records a failure and yields 0.
int64_t collectionId(Api& api, const std::string& name) {
    auto books = api.get("collections");
    for (const auto& c : books.body["collections"])
        if (c["name"] == name) return c["id"].get<int64_t>();
    ADD_FAILURE() << "no cookbook called " << name;
    return 0;
}

// Read-only checks against the seeded demo library; one server for all of them.
class Library : public ::testing::Test {
protected:
    // Runs once before every Library test. It logs in, then empties the pantry and removes the two
    // imports, so the totals of 22 used throughout the suite hold. Each deletion is asserted, so a
    // leftover import shows up here rather than as a wrong count later.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        // The demo household starts with a stocked pantry; these checks read the library without one.
        EXPECT_EQ(ada->post("pantry/clear").status, 200);
        // Nor with the two raw imports the demo keeps for the clean-up pages: the hand-typed library.
        const auto all = ada->get("recipes", {{"per_page", "100"}}).body;
        // Scans one page of up to 100 recipes and deletes every recipe whose source host is one of
        // the two import hosts.
        for (const auto& item : all["items"])
            if (item["source_host"] == "morningcrumb.example" || item["source_host"] == "sidedishstudio.example")
                EXPECT_EQ(ada->del("recipes/" + std::to_string(item["id"].get<int64_t>())).status, 200);
    }
    // Runs once after the suite and releases the logged-in client before the server process it
    // talks to.
    static void TearDownTestSuite() {
        delete ada;
        delete server;
    }
    // The server and client are shared by every test in the suite, so a write in one test would
    // change what the later ones read; the Library tests therefore only read.
    static ServerProcess* server;
    static Api* ada;
};
ServerProcess* Library::server = nullptr;
Api* Library::ada = nullptr;

// With no per_page the reply already holds all 22 items, so the default page size is at least 22;
// both the reported total and the item count are checked.
TEST_F(Library, ListItemsCarryTheCardFields) {
    auto r = ada->get("recipes");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["total"], 22);
    ASSERT_EQ(r.body["items"].size(), 22u);
    for (const auto& item : r.body["items"]) {
        for (const char* key : {"id", "title", "image_url", "source_host", "total_min", "ingredient_count",
                                "is_favorite", "tags", "rating", "cooked_count", "last_cooked", "course", "course_set"})
            EXPECT_TRUE(item.contains(key)) << key;
        // Not a pantry query, so no coverage to report.
        EXPECT_FALSE(item.contains("pantry_coverage"));
        // Every seeded recipe has at least one ingredient line, so a count of zero would point to
        // a broken count rather than an empty recipe.
        EXPECT_GT(item["ingredient_count"].get<int>(), 0);
        EXPECT_TRUE(item["tags"].is_array());
    }
}

// Each case's expected set is compared exactly, so a filter that lets an extra recipe through
// fails just as one that drops a match does.
TEST_F(Library, FiltersNarrowTheList) {
    // These four recipes carry the baking tag and also make up the Sunday baking cookbook, as the
    // check after the loop confirms.
    const auto baking = std::set<std::string>{"Lemon Drizzle Cake", "Everyday Sourdough Loaf",
                                              "Chocolate Chip Cookies", "Banana Bread"};
    // Pairs one query's parameters with the exact set of titles it must return.
    struct Case {
        std::map<std::string, std::string> query;
        std::set<std::string> expected;
    };
    // Cases whose parameters are combined must satisfy all of them at once. "#Baking" matching
    // like "baking" shows that a leading hash and letter case are ignored for tags. The pantry_min
    // case is empty because the suite setup cleared the pantry. An unknown cookbook id gives an
    // empty 200 reply, unlike a non-numeric one, which BadQueriesAreRefused expects to be refused.
    std::vector<Case> cases = {
        {{{"q", "curry"}}, {"Chickpea and Spinach Curry"}},
        {{{"q", "PANCAKES"}}, {"Buttermilk Pancakes"}},
        // found by an ingredient, not the title
        {{{"q", "porcini"}}, {"Mushroom Risotto"}},
        // every word must appear somewhere
        {{{"q", "coconut milk"}}, {"Chickpea and Spinach Curry"}},
        // plural typed, singular written
        {{{"q", "bananas"}}, {"Banana Bread"}},
        // LIKE wildcards are taken literally
        {{{"q", "%"}}, {}},
        {{{"q", "_"}}, {}},
        // the other household's recipes are never found
        {{{"q", "borscht"}}, {}},
        {{{"tag", "baking"}}, baking},
        {{{"tag", "#Baking"}}, baking},
        {{{"favorite", "1"}},
         {"Weeknight Tomato Basil Pasta", "Chickpea and Spinach Curry", "Buttermilk Pancakes",
          "Sheet Pan Chicken Thighs with Potatoes", "Chocolate Chip Cookies"}},
        {{{"ingredients", "garlic, tomatoes"}},
         {"Weeknight Tomato Basil Pasta", "Chickpea and Spinach Curry", "Shakshuka"}},
        // both words of one part must be on the same line
        {{{"ingredients", "chicken thighs"}}, {"Sheet Pan Chicken Thighs with Potatoes"}},
        {{{"max_min", "10"}},
         {"Overnight Oats with Berries", "Fresh Mint Lemonade", "Five-Minute Garlic Yogurt Sauce",
          "Iced Ginger Green Tea"}},
        {{{"min_rating", "4.6"}},
         {"Weeknight Tomato Basil Pasta", "Chickpea and Spinach Curry", "Buttermilk Pancakes",
          "Sheet Pan Chicken Thighs with Potatoes", "Classic Hummus"}},
        {{{"course", "bread"}}, {"Everyday Sourdough Loaf", "Banana Bread"}},
        {{{"course", "drink"}}, {"Fresh Mint Lemonade", "Iced Ginger Green Tea"}},
        {{{"tag", "quick"}, {"max_min", "20"}, {"favorite", "0"}},
         {"Overnight Oats with Berries", "Crunchy Apple Fennel Salad", "Five-Minute Garlic Yogurt Sauce",
          "Smoky Black Bean Tacos", "Salmon with Dill Butter"}},
        // an empty pantry covers nothing
        {{{"pantry_min", "0.5"}}, {}},
        {{{"collection", "999999"}}, {}},
    };
    // Every case is checked on both the page and the total, since total counts all matches and not
    // only the items on the page.
    for (const auto& c : cases) {
        auto r = ada->get("recipes", c.query);
        std::string label;
        // Builds a label such as "tag=quick max_min=20 " from the query, in the map's key order,
        // so that a failing assertion names its case.
        for (const auto& [k, v] : c.query) label += k + "=" + v + " ";
        ASSERT_EQ(r.status, 200) << label << r.body.dump();
        EXPECT_EQ(titles(r), c.expected) << label;
        // All expected sets hold no more than 22 titles, so the whole result fits on the default
        // page and the total must equal the set size.
        EXPECT_EQ(r.body["total"].get<size_t>(), c.expected.size()) << label;
    }

    // The cookbook's id is looked up by name rather than written as a number, and filtering by it
    // must give exactly the baking recipes.
    auto sunday = ada->get("recipes", {{"collection", std::to_string(collectionId(*ada, "Sunday baking"))}});
    EXPECT_EQ(titles(sunday), baking);
}

// Each query carries one bad parameter: an unknown sort key, page 0 (pages start at 1), a
// non-numeric page size, a number with trailing junk, a rating in words, a course outside the
// known set, and a non-numeric cookbook id.
TEST_F(Library, BadQueriesAreRefused) {
    for (const auto& q : std::vector<std::map<std::string, std::string>>{
             {{"sort", "cheapest"}}, {{"page", "0"}}, {{"per_page", "lots"}}, {{"max_min", "1e99x"}},
             {{"min_rating", "five"}}, {{"course", "dinner"}}, {{"collection", "x"}}}) {
        // Each map holds a single key, so q.begin()->first names the parameter that was refused.
        auto r = ada->get("recipes", q);
        EXPECT_EQ(r.status, 400) << q.begin()->first;
        // A refusal must also carry a message, not only the status.
        EXPECT_FALSE(r.error().empty());
    }
}

// Each sort key is checked for its order, and where the seed fixes a winner, for the recipe that
// comes first.
TEST_F(Library, SortKeysOrderTheList) {
    // Issues a fresh request for each call, checks that all 22 items come back, and returns them
    // as a vector.
    auto list = [&](const std::string& sort) {
        auto r = ada->get("recipes", {{"sort", sort}});
        EXPECT_EQ(r.status, 200) << sort;
        EXPECT_EQ(r.body["items"].size(), 22u) << sort;
        return items(r);
    };
    // Lower-cases a title byte by byte for comparison. The cast to unsigned char keeps bytes above
    // 127 from reaching std::tolower as negative values, which the function does not accept.
    auto lowerTitle = [](const json& j) {
        auto t = j["title"].get<std::string>();
        for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    // Nulls go last for time, rating and stale; the rest is in order.
    auto inOrder = [](const std::vector<json>& l, const char* key, bool ascending) {
        bool seenNull = false;
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i][key].is_null()) {
                seenNull = true;
                continue;
            }
            if (seenNull) return false;
            if (i > 0 && !l[i - 1][key].is_null()) {
                if (ascending && l[i][key] < l[i - 1][key]) return false;
                if (!ascending && l[i][key] > l[i - 1][key]) return false;
            }
        }
        return true;
    };

    // Title order is checked case-insensitively with a strict less-than, so equal titles side by
    // side still count as sorted.
    auto byTitle = list("title");
    EXPECT_TRUE(std::is_sorted(byTitle.begin(), byTitle.end(),
                               [&](const json& a, const json& b) { return lowerTitle(a) < lowerTitle(b); }));
    EXPECT_TRUE(inOrder(list("time"), "total_min", true));
    // The fastest seeded recipe takes 5 minutes, so time order must begin there rather than with a
    // null time.
    EXPECT_EQ(list("time").front()["total_min"], 5);
    EXPECT_TRUE(inOrder(list("rating"), "rating", false));
    EXPECT_EQ(list("rating").front()["title"], "Classic Hummus");
    EXPECT_TRUE(inOrder(list("cooked"), "cooked_count", false));
    EXPECT_EQ(list("cooked").front()["title"], "Buttermilk Pancakes");
    auto stale = list("stale");
    // Stale order runs from the longest-ago cooking to the most recent, with never-cooked recipes
    // after them rather than before them.
    EXPECT_TRUE(inOrder(stale, "last_cooked", true));
    EXPECT_EQ(stale.front()["title"], "Mushroom Risotto");
    EXPECT_TRUE(inOrder(list("created"), "created_at", false));
    EXPECT_TRUE(inOrder(list("updated"), "updated_at", false));
    // The newest-created and the most recently updated recipes differ in the seed, so this fails
    // if both sorts read the same column.
    EXPECT_NE(list("created").front()["title"], list("updated").front()["title"]);
    // With no pantry every recipe covers nothing; the list still comes back whole.
    EXPECT_EQ(list("pantry").size(), 22u);
}

// Paging must cut slices out of the same ordering that the unpaged title sort gives.
TEST_F(Library, PagesSliceTheSameOrder) {
    auto all = items(ada->get("recipes", {{"sort", "title"}}));
    auto page2 = ada->get("recipes", {{"sort", "title"}, {"page", "2"}, {"per_page", "5"}});
    ASSERT_EQ(page2.status, 200);
    EXPECT_EQ(page2.body["total"], 22);
    ASSERT_EQ(page2.body["items"].size(), 5u);
    // Page 2 with 5 per page skips the first 5 items, so its items must be those at positions 5 to
    // 9 of the full list.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(page2.body["items"][i]["id"], all[5 + i]["id"]);
    // Page 5 covers positions 20 to 24, but only 20 and 21 exist, so it holds 2 items.
    auto last = ada->get("recipes", {{"sort", "title"}, {"page", "5"}, {"per_page", "5"}});
    EXPECT_EQ(last.body["items"].size(), 2u);
    // Page 9 starts at position 40, past the end: the reply is an empty page, not an error, and it
    // still reports the full total.
    auto beyond = ada->get("recipes", {{"page", "9"}, {"per_page", "5"}});
    EXPECT_EQ(beyond.body["items"].size(), 0u);
    EXPECT_EQ(beyond.body["total"], 22);
}

// The client shows "N% at home" on every card that carries the key, so only pantry queries send it;
// an empty pantry still answers them, with 0.
TEST_F(Library, CoverageIsSentOnlyForPantryQueriesEvenWithAnEmptyPantry) {
    // Pairs a query with whether every item must carry the coverage key.
    struct Case {
        std::map<std::string, std::string> query;
        bool sent;
    };
    // Setting pantry_min to 0 removes nothing, yet it still makes the query a pantry query, so the
    // key must be sent even with a title sort.
    std::vector<Case> cases = {
        {{{"sort", "updated"}}, false},
        {{{"sort", "rating"}}, false},
        {{{"sort", "pantry"}}, true},
        {{{"sort", "title"}, {"pantry_min", "0"}}, true},
        {{{"sort", "pantry"}, {"pantry_min", "0"}}, true},
    };
    for (const auto& c : cases) {
        auto r = ada->get("recipes", c.query);
        std::string label;
        for (const auto& [k, v] : c.query) label += k + "=" + v + " ";
        ASSERT_EQ(r.status, 200) << label;
        ASSERT_EQ(r.body["items"].size(), 22u) << label;
        // withKey adds 1 for each item that has the key. For an item without it, value() returns
        // null and null == 0 is false, so such an item never counts as zero; withKey equal to zero
        // therefore means every coverage that was sent is 0.
        size_t withKey = 0, zero = 0;
        for (const auto& item : r.body["items"]) {
            withKey += item.contains("pantry_coverage");
            zero += item.value("pantry_coverage", json()) == 0;
        }
        // All 22 items must carry the key, or none of them, according to the case.
        EXPECT_EQ(withKey, c.sent ? 22u : 0u) << label;
        EXPECT_EQ(zero, withKey) << label;
    }
}

// Reads one recipe in full and checks its stored fields, its cookbooks and how its ingredient
// lines were parsed.
TEST_F(Library, FullRecipeCarriesParsedLinesSectionsAndCookbooks) {
    auto id = idOf(*ada, "Chickpea and Spinach Curry");
    auto r = ada->get("recipes/" + std::to_string(id));
    ASSERT_EQ(r.status, 200);
    const auto& recipe = r.body["recipe"];
    EXPECT_EQ(recipe["source_host"], "spiceroute.example");
    EXPECT_EQ(recipe["servings"], 4);
    EXPECT_EQ(recipe["course"], "main");
    EXPECT_EQ(recipe["cooked_count"], 4);
    EXPECT_EQ(recipe["rating"], 4.75);
    EXPECT_TRUE(recipe["extra"].is_object());
    EXPECT_FALSE(recipe["notes"].get<std::string>().empty());
    // Cookbooks come back as id and name pairs, and the curry belongs to exactly one of them.
    EXPECT_EQ(recipe["collections"], json::parse(R"([{"id": 1, "name": "Weeknight dinners"}])"));
    ASSERT_EQ(recipe["steps"].size(), 4u);

    const auto& lines = recipe["ingredients"];
    // A heading does not stay as a line of its own; its text is carried by the line that follows
    // it.
    ASSERT_EQ(lines.size(), 13u);  // the two heading lines became sections
    EXPECT_EQ(lines[0]["section"], "For the paste");
    // "2-3 cloves garlic" keeps its raw text and splits into a low quantity of 2, a high quantity
    // of 3, the singular unit "clove" and the item.
    EXPECT_EQ(lines[1]["raw"], "2-3 cloves garlic");
    EXPECT_EQ(lines[1]["qty"], 2);
    EXPECT_EQ(lines[1]["qty_high"], 3);
    EXPECT_EQ(lines[1]["unit"], "clove");
    EXPECT_EQ(lines[1]["item"], "garlic");
    // A fractional amount is stored as a number, here 0.5.
    EXPECT_EQ(lines[5]["qty"], 0.5);
    EXPECT_EQ(lines[7]["section"], "For the curry");
    EXPECT_EQ(lines[7]["item"], "chickpeas");
    // The text after the item, inside brackets or after a comma, is kept as the note rather than
    // as part of the item.
    EXPECT_EQ(lines[7]["note"], "15 oz, drained and rinsed");
    // A line without an amount has a null quantity, not 0.
    EXPECT_TRUE(lines[12]["qty"].is_null());
}

// Tags must come back by count from highest to lowest, with ties allowed. Starting previous at 1
// << 30 lets the first tag pass the comparison.
TEST_F(Library, TagsAndCookbooksWithCounts) {
    auto tags = ada->get("tags");
    ASSERT_EQ(tags.status, 200);
    std::map<std::string, int> counts;
    int previous = 1 << 30;
    for (const auto& t : tags.body["tags"]) {
        counts[t["name"]] = t["count"];
        EXPECT_LE(t["count"].get<int>(), previous);
        previous = t["count"];
    }
    EXPECT_EQ(counts["baking"], 4);
    EXPECT_EQ(counts["quick"], 7);
    EXPECT_EQ(counts["soup"], 1);  // the other household's borscht is not counted

    // Each cookbook reports how many recipes it holds and always carries the cover and description
    // keys, even when they are empty.
    auto books = ada->get("collections");
    ASSERT_EQ(books.status, 200);
    std::map<std::string, int> sizes;
    for (const auto& c : books.body["collections"]) {
        sizes[c["name"]] = c["count"];
        EXPECT_TRUE(c.contains("cover_url"));
        EXPECT_TRUE(c.contains("description"));
    }
    // An exact map comparison, so a third cookbook, including one from another household, would
    // fail it.
    EXPECT_EQ(sizes, (std::map<std::string, int>{{"Sunday baking", 4}, {"Weeknight dinners", 6}}));
}

// Checks the activity feed, its filters and paging, and the hub strip, all against the seeded
// events.
TEST_F(Library, ActivityFeedAndHubStrip) {
    auto all = ada->get("activity", {{"limit", "40"}});
    ASSERT_EQ(all.status, 200);
    ASSERT_FALSE(all.body["now"].get<std::string>().empty());
    ASSERT_GT(all.body["events"].size(), 3u);
    // "9999" is greater than any timestamp string that begins with an earlier year, so the first
    // event passes the newest-first check.
    std::string previous = "9999";
    for (const auto& e : all.body["events"]) {
        for (const char* key : {"id", "kind", "ref_id", "title", "detail", "actor", "created_at"})
            EXPECT_TRUE(e.contains(key)) << key;
        // Events must be newest first by string comparison of created_at; equal stamps are
        // allowed.
        EXPECT_LE(e["created_at"].get<std::string>(), previous);
        previous = e["created_at"];
    }

    // With others set, the logged-in user's own events are left out, as the actor check below
    // shows.
    auto others = ada->get("activity", {{"limit", "40"}, {"others", "1"}});
    ASSERT_GT(others.body["events"].size(), 0u);
    for (const auto& e : others.body["events"]) EXPECT_NE(e["actor"]["name"], "Ada");
    EXPECT_EQ(others.body["events"][0]["kind"], "cooked");  // Milo's oats, yesterday

    // The limit caps the number of events returned.
    EXPECT_EQ(ada->get("activity", {{"limit", "3"}}).body["events"].size(), 3u);
    // "now" comes from the server's first reply, and these tests write nothing, so asking for
    // events since then returns none.
    auto since = ada->get("activity", {{"since", all.body["now"]}});
    EXPECT_EQ(since.body["events"].size(), 0u);
    // A non-numeric limit is refused rather than replaced by a default.
    EXPECT_EQ(ada->get("activity", {{"limit", "many"}}).status, 400);

    auto strip = ada->get("hub/strip");
    ASSERT_EQ(strip.status, 200);
    // The demo's shares, newest first, and the ones from followed cooks that Ada has not read.
    ASSERT_EQ(strip.body["items"].size(), 6u);
    EXPECT_EQ(strip.body["items"][0]["title"], "Olga's Beet Borscht");
    EXPECT_EQ(strip.body["items"][0]["hot"], true);
    EXPECT_EQ(strip.body["feed_new"], 3);
}

// Saving, changing and deleting; a fresh server so the library above stays as seeded.
class RecipeChanges : public ::testing::Test {
protected:
    // Logs in two members of the same household on one server shared by the whole suite. Saves
    // from earlier tests remain, so tests here measure totals against a count taken first rather
    // than against fixed numbers.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        milo = new Api(Api::login(server->port(), "milo@kettlewise.test"));
    }
    // Releases both clients before the server.
    static void TearDownTestSuite() {
        delete ada;
        delete milo;
        delete server;
    }
    // Shared by every RecipeChanges test, including the nutrition and cook-log tests defined after
    // the namespace.
    static ServerProcess* server;
    static Api* ada;
    static Api* milo;

    // Builds a save request. The ingredients mix object lines with a bare string, to show both
    // forms are accepted. The link goes both into the recipe and the top-level url field, and the
    // tags hold "#Oats" and "oats", which merge into one tag. With allow_duplicate false, saving a
    // matching recipe a second time returns the stored one instead of adding another. With no url,
    // a duplicate can only be found by title and lines.
    static json recipeBody(const std::string& title, const json& url = nullptr) {
        return {{"recipe",
                 {{"title", title},
                  {"source_url", url},
                  {"servings", 2},
                  {"ingredients", json::array({{{"raw", "1 ½ cups rolled oats"}, {"section", nullptr}},
                                               {{"raw", "2-3 tbsp honey, warmed"}},
                                               "Pinch of salt"})},
                  {"steps", json::array({{{"text", "Mix."}}, {{"text", "Bake for 20 minutes."}}})},
                  {"extra", {{"author", "Test Cook"}}},
                  {"is_favorite", false}}},
                {"url", url},
                {"tags", json::array({"snack", "#Oats", "oats"})},
                {"allow_duplicate", false}};
    }
};
ServerProcess* RecipeChanges::server = nullptr;
Api* RecipeChanges::ada = nullptr;
Api* RecipeChanges::milo = nullptr;

TEST_F(RecipeChanges, SaveParsesLinesAndDetectsDuplicates) {
    // The link carries a capitalised www host, a tracking parameter and a fragment, so that it can
    // be matched against plainer forms of the same page below.
    auto saved = ada->post("recipes", recipeBody("Honey Oat Bars", "https://www.Bars.example/oat-bars/?utm_source=x#top"));
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    EXPECT_EQ(saved.body["duplicate"], false);
    const auto& r = saved.body["recipe"];
    auto id = r["id"].get<int64_t>();
    EXPECT_EQ(r["source_host"], "bars.example");
    // The merged tag keeps the spelling "Oats", and the tags come back in the order shown rather
    // than the order sent.
    EXPECT_EQ(r["tags"], json::array({"Oats", "snack"}));  // "#Oats" and "oats" are one tag
    // course_set false means the course was guessed on save, not pinned by an edit.
    EXPECT_EQ(r["course"], "snack");
    EXPECT_EQ(r["course_set"], false);
    EXPECT_EQ(r["extra"]["author"], "Test Cook");
    ASSERT_EQ(r["ingredients"].size(), 3u);
    // "1 ½" becomes 1.5, so a Unicode fraction after a whole number is added to it.
    EXPECT_EQ(r["ingredients"][0]["qty"], 1.5);
    EXPECT_EQ(r["ingredients"][0]["unit"], "cup");
    EXPECT_EQ(r["ingredients"][1]["qty_high"], 3);
    // The text after the comma in "2-3 tbsp honey, warmed" becomes the note.
    EXPECT_EQ(r["ingredients"][1]["note"], "warmed");
    // "Pinch of salt" has no number but is still given the unit "pinch".
    EXPECT_EQ(r["ingredients"][2]["unit"], "pinch");
    EXPECT_EQ(r["ingredient_count"], 3);

    // Pairs a title, a link and the allow flag with whether the save must be reported as a
    // duplicate of the first recipe.
    struct Case {
        std::string title;
        json url;
        bool allow;
        bool duplicate;
    };
    // A duplicate must return the first recipe's id; a new save must return any other id. The
    // allow_duplicate case matches the first recipe exactly but is stored anyway, so duplicate
    // detection is skipped when allowed. Each case repeats recipeBody's ingredient lines, so only
    // the title and link vary.
    std::vector<Case> cases = {
        // same page: other scheme, no www, trailing slash, tracking parameters dropped
        {"Completely Different Name", "http://bars.example/oat-bars?utm_campaign=y", false, true},
        // no link: same title in any case and plural, with the same lines
        {"  honey OAT bar ", nullptr, false, true},
        // punctuation does not make a new title
        {"Honey-Oat Bars!", nullptr, false, true},
        {"Honey Oat Bars", nullptr, true, false},
        {"Honey Oat Bites", "https://bars.example/oat-bites", false, false},
        // the other household has a recipe with this title; it does not count
        {"Olga's Beet Borscht", nullptr, false, false},
    };
    // The body is rebuilt for each case, and only the allow flag is overridden.
    for (const auto& c : cases) {
        auto body = recipeBody(c.title, c.url);
        body["allow_duplicate"] = c.allow;
        auto again = ada->post("recipes", body);
        ASSERT_EQ(again.status, 200) << c.title;
        EXPECT_EQ(again.body["duplicate"], c.duplicate) << c.title;
        if (c.duplicate) {
            EXPECT_EQ(again.body["recipe"]["id"], id) << c.title;
        } else {
            EXPECT_NE(again.body["recipe"]["id"], id) << c.title;
        }
    }

    // Milo sees Ada's saves in the household feed.
    auto feed = milo->get("activity", {{"limit", "5"}, {"others", "1"}});
    // The second member's feed, without their own events, must open with the first member's latest
    // save, since a duplicate reply adds no stored recipe.
    ASSERT_GT(feed.body["events"].size(), 0u);
    EXPECT_EQ(feed.body["events"][0]["kind"], "recipe_add");
    EXPECT_EQ(feed.body["events"][0]["actor"]["name"], "Ada");
}

// A recipe with a link matches only by that link. A recipe without a link matches any recipe,
// linked or not, with the same title and lines.
TEST_F(RecipeChanges, OnlyTheSameLinkOrTheSameTitleAndLinesIsADuplicate) {
    const auto soupLines = json::array({"2 tbsp olive oil", "1 onion, chopped", "800 g tomatoes", "2 cups stock"});
    const auto otherLines = json::array({"1 kg roasted tomatoes", "1 red pepper", "3 cups stock"});
    const auto ownLines = json::array({"1 tin tomatoes", "1 tsp smoked paprika", "500 ml milk"});
    // A relative total, because recipes saved by earlier tests in this suite are still there.
    const auto totalBefore = ada->get("recipes").body["total"].get<int>();
    // Saves a recipe with only a title, a link and lines, no tags, and duplicates not allowed.
    auto save = [&](const std::string& title, const json& url, const json& lines) {
        json body = {{"recipe", {{"title", title}, {"source_url", url}, {"ingredients", lines}}},
                     {"url", url},
                     {"tags", json::array()},
                     {"allow_duplicate", false}};
        return ada->post("recipes", body);
    };
    auto first = save("Tomato Soup", "https://soups.example/tomato", soupLines);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    ASSERT_EQ(first.body["duplicate"], false);
    const auto firstId = first.body["recipe"]["id"].get<int64_t>();

    struct Case {
        std::string why;
        std::string title;
        json url;
        json lines;
        // For a duplicate case, duplicateOf holds the index in ids of the recipe it must return.
        // ids grows only when a new recipe is stored: 0 is the first soup, 1 the other site's
        // soup, 2 the third site's, 3 the one without a link and with its own lines, and 4 the
        // paprika soup. Tracing the "written differently" case: its lines are reordered, differ in
        // case and spacing, and its title is plural with punctuation, yet it must still return
        // ids[3].
        int duplicateOf;  // index into the ids saved so far (0 = the first soup), -1 for a new recipe
    };
    std::vector<Case> cases = {
        {"same title and lines from another site", "Tomato Soup", "https://othersoups.example/tomato-soup", soupLines,
         -1},
        {"same title from a third site, other lines", "Tomato Soup", "https://third.example/soup", otherLines, -1},
        {"same link under another title", "Roast Tomato Soup", "https://soups.example/tomato", otherLines, 0},
        {"no link, same title and lines", "Tomato Soup", nullptr, soupLines, 0},
        {"no link, same title and lines as one from a site", "Tomato Soup", nullptr, otherLines, 2},
        {"no link, same title, other lines", "Tomato Soup", nullptr, ownLines, -1},
        {"no link, same title and lines written differently", "tomato soups!", nullptr,
         json::array({"500 ml Milk", "1 tin  tomatoes", "1 tsp smoked paprika"}), 3},
        {"no link, other title, same lines", "Paprika Soup", nullptr, ownLines, -1},
    };
    // Starts with the first soup at index 0.
    std::vector<int64_t> ids = {firstId};
    for (const auto& c : cases) {
        auto r = save(c.title, c.url, c.lines);
        ASSERT_EQ(r.status, 200) << c.why << r.body.dump();
        ASSERT_TRUE(r.body["recipe"].is_object()) << c.why;
        auto id = r.body["recipe"]["id"].get<int64_t>();
        if (c.duplicateOf < 0) {
            EXPECT_EQ(r.body["duplicate"], false) << c.why;
            // A new recipe must not reuse any id seen so far.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << c.why;
            ids.push_back(id);
        } else {
            EXPECT_EQ(r.body["duplicate"], true) << c.why;
            EXPECT_EQ(id, ids[static_cast<size_t>(c.duplicateOf)]) << c.why;
        }
    }
    // Every new one was stored and can be fetched.
    EXPECT_EQ(ids.size(), 5u);
    for (auto id : ids) EXPECT_EQ(ada->get("recipes/" + std::to_string(id)).status, 200) << id;
    // Duplicate replies stored nothing, so the total grew by exactly the five new recipes.
    EXPECT_EQ(ada->get("recipes").body["total"].get<int>(), totalBefore + 5);
}

// Query values are percent-encoded by the client and must arrive exactly as typed.
TEST_F(RecipeChanges, EncodedQueryValuesReachTheFiltersIntact) {
    // These tags hold characters that have a meaning in a query string, plus non-ASCII text, so
    // each one must survive the client's encoding and the server's decoding unchanged.
    const std::vector<std::string> oddTags = {"salt+pepper", "fish & chips", "a=b", "no#1", "50%41", "ужин"};
    auto tagged = recipeBody("Peppered Eggs");
    tagged["tags"] = oddTags;
    // Each save is asserted, and the three titles differ from each other, so none of them is
    // treated as a duplicate.
    ASSERT_EQ(ada->post("recipes", tagged).status, 200);
    ASSERT_EQ(ada->post("recipes", recipeBody("Crème Brûlée")).status, 200);
    ASSERT_EQ(ada->post("recipes", recipeBody("Борщ по-домашнему")).status, 200);

    struct Case {
        std::map<std::string, std::string> query;
        std::set<std::string> expected;
    };
    // The "salt pepper" case fails if '+' arrives as a space. The "50A" case fails if "50%41" is
    // decoded a second time on the server.
    std::vector<Case> cases = {
        {{{"tag", "salt pepper"}}, {}},
        {{{"tag", "50A"}}, {}},  // decoded once, not twice
        {{{"q", "crème brûlée"}}, {"Crème Brûlée"}},
        {{{"q", "brûlée"}}, {"Crème Brûlée"}},
        {{{"q", "Борщ"}}, {"Борщ по-домашнему"}},
        {{{"q", "домашнему"}}, {"Борщ по-домашнему"}},
    };
    // Adds one case per odd tag, each of which must find only the tagged recipe.
    for (const auto& t : oddTags) cases.push_back({{{"tag", t}}, {"Peppered Eggs"}});
    for (const auto& c : cases) {
        auto r = ada->get("recipes", c.query);
        std::string label;
        for (const auto& [k, v] : c.query) label += k + "=" + v + " ";
        ASSERT_EQ(r.status, 200) << label << r.body.dump();
        EXPECT_EQ(titles(r), c.expected) << label;
    }

    // The tag list must show each odd tag once, spelled exactly as it was sent.
    std::set<std::string> tagNames;
    auto tags = ada->get("tags");
    for (const auto& t : tags.body["tags"]) tagNames.insert(t["name"].get<std::string>());
    for (const auto& t : oddTags) EXPECT_EQ(tagNames.count(t), 1u) << t;
}

// Each body is wrong in exactly one way: no recipe, a recipe given as a string, a blank title,
// ingredients that are not a list, steps that are not a list, servings in words, extra as an
// array, or tags that are numbers.
TEST_F(RecipeChanges, SaveRefusesMalformedRecipes) {
    std::vector<json> bad = {
        json::object(),
        {{"recipe", "Pancakes"}},
        {{"recipe", {{"title", "   "}}}},
        {{"recipe", {{"title", "X"}, {"ingredients", "2 eggs"}}}},
        {{"recipe", {{"title", "X"}, {"steps", {{"text", "Mix"}}}}}},
        {{"recipe", {{"title", "X"}, {"servings", "four"}}}},
        {{"recipe", {{"title", "X"}, {"extra", json::array()}}}},
        {{"recipe", {{"title", "X"}}}, {"tags", json::array({1, 2})}},
    };
    auto before = ada->get("recipes").body["total"];
    for (const auto& body : bad) {
        auto r = ada->post("recipes", body);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_FALSE(r.error().empty());
    }
    // A refused save must store nothing, so the total is unchanged.
    EXPECT_EQ(ada->get("recipes").body["total"], before);
}

// Each content edit keeps a snapshot of the recipe as it was before the edit, and a restore brings
// one back.
TEST_F(RecipeChanges, EditsKeepVersionsAndRestoreBringsThemBack) {
    auto saved = ada->post("recipes", recipeBody("Versioned Flapjacks"));
    ASSERT_EQ(saved.status, 200);
    auto id = std::to_string(saved.body["recipe"]["id"].get<int64_t>());
    // Fetches the version list again on each call, newest first.
    auto versions = [&] { return ada->get("recipes/" + id + "/versions").body["versions"]; };
    // The first save keeps no version.
    EXPECT_EQ(versions().size(), 0u);

    // Notes, tags, favourite and course are not content: no version.
    auto r = ada->patch("recipes/" + id, {{"notes", "Great cold."}, {"tags", {"bake sale"}}, {"is_favorite", true}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["recipe"]["notes"], "Great cold.");
    EXPECT_EQ(r.body["recipe"]["tags"], json::array({"bake sale"}));
    EXPECT_EQ(r.body["recipe"]["is_favorite"], true);
    EXPECT_EQ(r.body["recipe"]["title"], "Versioned Flapjacks");
    EXPECT_EQ(versions().size(), 0u);
    // Sending the same title and steps back changes nothing either.
    ada->patch("recipes/" + id, {{"title", "Versioned Flapjacks"}, {"steps", saved.body["recipe"]["steps"]}});
    EXPECT_EQ(versions().size(), 0u);

    // This rename keeps the first version, the one holding the original title.
    r = ada->patch("recipes/" + id, {{"title", "Better Flapjacks"}});
    EXPECT_EQ(r.body["recipe"]["title"], "Better Flapjacks");
    // A label sent with a content edit names the version that edit keeps; the snapshot holds the
    // three lines as they were before the edit.
    r = ada->patch("recipes/" + id, {{"ingredients", json::array({"2 cups oats", "1/3 cup golden syrup"})},
                                     {"version_label", "Before Smart fix"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["recipe"]["ingredients"].size(), 2u);
    EXPECT_EQ(r.body["recipe"]["ingredients"][1]["unit"], "cup");
    // An edit without a label keeps a version with the default label checked just below.
    r = ada->patch("recipes/" + id, {{"servings", 8}});
    EXPECT_EQ(r.body["recipe"]["servings"], 8);

    auto list = versions();
    // Three versions, newest first: before the servings change, before the ingredients change, and
    // before the rename.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["label"], "Before edit");  // newest first: before the servings change
    EXPECT_EQ(list[1]["label"], "Before Smart fix");
    EXPECT_EQ(list[1]["ingredient_count"], 3);
    EXPECT_EQ(list[1]["title"], "Better Flapjacks");
    EXPECT_EQ(list[2]["title"], "Versioned Flapjacks");
    // The oldest snapshot holds the two steps from recipeBody.
    EXPECT_EQ(list[2]["step_count"], 2);
    for (const auto& v : list) EXPECT_FALSE(v["created_at"].get<std::string>().empty());

    // Restores the oldest snapshot, the state before the rename.
    auto restored = ada->post("versions/" + std::to_string(list[2]["id"].get<int64_t>()) + "/restore");
    ASSERT_EQ(restored.status, 200) << restored.body.dump();
    const auto& back = restored.body["recipe"];
    EXPECT_EQ(back["title"], "Versioned Flapjacks");
    // Servings, title and lines all return to their first values, including the 2-3 range on the
    // honey line.
    EXPECT_EQ(back["servings"], 2);
    ASSERT_EQ(back["ingredients"].size(), 3u);
    EXPECT_EQ(back["ingredients"][1]["qty_high"], 3);
    // What the restore replaced is kept, and the notes made meanwhile survive it.
    EXPECT_EQ(back["notes"], "Great cold.");
    auto after = versions();
    ASSERT_EQ(after.size(), 4u);
    // A restore keeps the state it replaced as a version of its own, so the list grows to 4 and
    // its newest entry has the renamed title.
    EXPECT_EQ(after[0]["label"], "Before restore");
    EXPECT_EQ(after[0]["title"], "Better Flapjacks");
    // Restoring the state the recipe is already in keeps no extra version.
    ada->post("versions/" + std::to_string(list[2]["id"].get<int64_t>()) + "/restore");
    // The status of the second restore is not checked, only that no fifth version appears.
    EXPECT_EQ(versions().size(), 4u);

    // An unknown version id is not found, and a blank title or ingredients that are not a list of
    // lines are refused.
    EXPECT_EQ(ada->post("versions/999999/restore").status, 404);
    EXPECT_EQ(ada->patch("recipes/" + id, {{"title", ""}}).status, 400);
    EXPECT_EQ(ada->patch("recipes/" + id, {{"ingredients", {{"raw", 1}}}}).status, 400);
}

// An edit sets what it sends, clears what it sends empty and leaves the rest alone; an edit that
// is refused writes nothing, and names its first fault.
TEST_F(RecipeChanges, EditsChangeExactlyWhatTheySend) {
    auto saved = ada->post("recipes", recipeBody("Edited Oat Slice", "https://bars.example/slice"));
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const auto id = std::to_string(saved.body["recipe"]["id"].get<int64_t>());
    // Re-reads the stored recipe, so each check sees what was saved, not only the reply.
    auto current = [&] { return ada->get("recipes/" + id).body["recipe"]; };
    // Re-reads how many versions are kept.
    auto versionCount = [&] { return ada->get("recipes/" + id + "/versions").body["versions"].size(); };

    // Describes one edit: the status expected, and either the fields it must leave or the exact
    // error message. By default an edit keeps no version and moves updated_at.
    struct Case {
        std::string why;
        json edit;
        int status;
        json expect;  // fields of the recipe afterwards, or the error for a refusal
        bool versioned = false;
        bool touched = true;  // updated_at moves
    };
    const std::vector<Case> cases = {
        {"texts and times set", {{"description", "Chewy."}, {"yield_text", "12 bars"}, {"prep_min", "15"}}, 200,
         {{"description", "Chewy."}, {"yield_text", "12 bars"}, {"prep_min", 15}, {"servings", 2}}},
        {"empty and null clear", {{"description", ""}, {"yield_text", nullptr}, {"prep_min", nullptr}}, 200,
         {{"description", nullptr}, {"yield_text", nullptr}, {"prep_min", nullptr}}},
        {"a new link brings its host", {{"source_url", " https://www.Slices.example/oat?utm_source=x "}}, 200,
         {{"source_url", "https://www.Slices.example/oat?utm_source=x"}, {"source_host", "slices.example"}}},
        {"a host sent with the link wins", {{"source_url", "https://slices.example/oat"}, {"source_host", "Grandma"}},
         200, {{"source_host", "Grandma"}}},
        {"no link, no host", {{"source_url", nullptr}}, 200, {{"source_url", nullptr}, {"source_host", nullptr}}},
        {"extra sent as null is an empty object", {{"extra", nullptr}}, 200, {{"extra", json::object()}}},
        {"the favourite flag alone is not an edit", {{"is_favorite", true}}, 200, {{"is_favorite", true}}, false,
         false},
        {"clearing servings keeps a version", {{"servings", nullptr}}, 200, {{"servings", nullptr}}, true},
        {"a label is read only when a version is kept", {{"notes", "Quiet."}, {"version_label", {{"a", 1}}}}, 200,
         {{"notes", "Quiet."}}},
        {"a bad label on a versioned edit", {{"title", "Labelled Slice"}, {"version_label", json::array({1})}}, 400,
         "\"version_label\" must be text."},
        {"a later bad field undoes an earlier good one", {{"title", "Half Saved"}, {"steps", "Mix"}}, 400,
         "\"steps\" must be a list."},
        {"the first fault is named", {{"title", " "}, {"ingredients", "2 eggs"}}, 400, "A recipe needs a title."},
        {"a bad course after good notes", {{"notes", "Lost."}, {"course", "dinner"}}, 400, "Unknown course."},
    };
    for (const auto& c : cases) {
        const auto before = current();
        const auto versions = versionCount();
        // Without this pause, two edits could land in the same millisecond and leave updated_at
        // unchanged, so the touched check would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // stamps are to the millisecond
        auto r = ada->patch("recipes/" + id, c.edit);
        ASSERT_EQ(r.status, c.status) << c.why << ": " << r.body.dump();
        const auto after = current();
        // A refusal must report its exact message and leave the whole recipe, including
        // updated_at, and the version count unchanged.
        if (c.status != 200) {
            EXPECT_EQ(r.error(), c.expect.get<std::string>()) << c.why;
            EXPECT_EQ(after, before) << c.why;
            EXPECT_EQ(versionCount(), versions) << c.why;
            continue;
        }
        // The reply must match what a fresh read returns.
        EXPECT_EQ(r.body["recipe"], after) << c.why;
        for (const auto& [key, value] : c.expect.items()) EXPECT_EQ(after[key], value) << c.why << ": " << key;
        // The title stays as saved after every successful case, because the two cases that tried
        // to change it were refused.
        EXPECT_EQ(after["title"], "Edited Oat Slice") << c.why;
        EXPECT_EQ(after["ingredients"], before["ingredients"]) << c.why;
        // A version is added only where the case expects one.
        EXPECT_EQ(versionCount(), versions + (c.versioned ? 1 : 0)) << c.why;
        EXPECT_EQ(after["updated_at"] != before["updated_at"], c.touched) << c.why;
    }
}

// A course sent in an edit is pinned; an empty course returns it to the guess.
TEST_F(RecipeChanges, CourseCanBePinnedAndReturnedToAutomatic) {
    auto body = recipeBody("Granola Clusters");
    // Without tags the guess comes out breakfast, where recipeBody's tags gave snack when the oat
    // bars were saved.
    body["tags"] = json::array();
    auto saved = ada->post("recipes", body);
    auto id = std::to_string(saved.body["recipe"]["id"].get<int64_t>());
    EXPECT_EQ(saved.body["recipe"]["course"], "breakfast");

    auto pinned = ada->patch("recipes/" + id, {{"course", "dessert"}});
    EXPECT_EQ(pinned.body["recipe"]["course"], "dessert");
    EXPECT_EQ(pinned.body["recipe"]["course_set"], true);
    // A pinned course survives edits and a classification run.
    ada->patch("recipes/" + id, {{"title", "Granola Clusters Deluxe"}});
    // A classification run leaves a pinned course alone; the reply status is checked, not the
    // counts.
    auto counts = ada->post("recipes/classify-courses", {{"all", false}});
    ASSERT_EQ(counts.status, 200);
    EXPECT_EQ(ada->get("recipes/" + id).body["recipe"]["course"], "dessert");
    // The list filter sees the pinned course.
    EXPECT_EQ(ada->get("recipes", {{"course", "dessert"}, {"q", "clusters"}}).body["total"], 1);

    // An empty course unpins the recipe, and the guess is worked out again.
    auto automatic = ada->patch("recipes/" + id, {{"course", ""}});
    EXPECT_EQ(automatic.body["recipe"]["course"], "breakfast");
    EXPECT_EQ(automatic.body["recipe"]["course_set"], false);
    EXPECT_EQ(ada->patch("recipes/" + id, {{"course", "dinner"}}).status, 400);
}

// Every recipe falls into exactly one of the eight courses, so the counts must add up to the
// library total.
TEST_F(RecipeChanges, ClassifyCoursesCountsEveryCourse) {
    auto r = ada->post("recipes/classify-courses", {{"all", false}});
    ASSERT_EQ(r.status, 200);
    int sum = 0;
    for (const char* key : {"main", "side", "breakfast", "dessert", "snack", "drink", "sauce", "bread"}) {
        ASSERT_TRUE(r.body["counts"].contains(key)) << key;
        sum += r.body["counts"][key].get<int>();
    }
    EXPECT_EQ(sum, ada->get("recipes").body["total"].get<int>());
    EXPECT_GT(r.body["classified"].get<int>(), 0);
    // changed is 0 because courses are already guessed on save; classified must still be positive.
    EXPECT_EQ(r.body["changed"], 0);  // courses are already guessed on save
    // Shakshuka is pinned to "main" in the demo, though the keywords say breakfast.
    auto shakshuka = std::to_string(idOf(*ada, "Shakshuka"));
    // Even a run over all recipes keeps a pinned course; this call's reply is not checked.
    ada->post("recipes/classify-courses", {{"all", true}});
    auto after = ada->get("recipes/" + shakshuka).body["recipe"];
    EXPECT_EQ(after["course"], "main");
    EXPECT_EQ(after["course_set"], true);
    // Unpinning shows the guess differs from the pinned course.
    EXPECT_EQ(ada->patch("recipes/" + shakshuka, {{"course", ""}}).body["recipe"]["course"], "breakfast");
}

// Creates, fills, renames and deletes a cookbook, and checks how many recipes each one counts.
TEST_F(RecipeChanges, CookbooksHoldRecipesAndLetThemGo) {
    // The name is trimmed and the new cookbook starts empty; a blank name is refused.
    auto created = ada->post("collections", {{"name", "  Picnic  "}, {"description", "Things that travel"}});
    ASSERT_EQ(created.status, 200) << created.body.dump();
    EXPECT_EQ(created.body["collection"]["name"], "Picnic");
    EXPECT_EQ(created.body["collection"]["count"], 0);
    auto picnic = created.body["collection"]["id"].get<int64_t>();
    auto weeknight = collectionId(*ada, "Weeknight dinners");
    EXPECT_EQ(ada->post("collections", {{"name", "   "}}).status, 400);

    auto hummus = std::to_string(idOf(*ada, "Classic Hummus"));
    // collection_ids is the recipe's complete set of cookbooks, so this adds the recipe to both.
    auto set = ada->post("recipes/" + hummus + "/collections", {{"collection_ids", {picnic, weeknight}}});
    ASSERT_EQ(set.status, 200) << set.body.dump();
    EXPECT_EQ(set.body["collections"].size(), 2u);
    // Re-reads the cookbook counts, keyed by id, on each call.
    auto sizes = [&] {
        std::map<int64_t, int> out;
        auto books = ada->get("collections");
        for (const auto& c : books.body["collections"]) out[c["id"]] = c["count"];
        return out;
    };
    EXPECT_EQ(sizes()[picnic], 1);
    // The seeded six in this cookbook plus the hummus.
    EXPECT_EQ(sizes()[weeknight], 7);
    EXPECT_EQ(ada->get("recipes/" + hummus).body["recipe"]["collections"].size(), 2u);

    // The complete new set: leaving one out removes the recipe from it.
    set = ada->post("recipes/" + hummus + "/collections", {{"collection_ids", {picnic}}});
    EXPECT_EQ(set.body["collections"], json::array({{{"id", picnic}, {"name", "Picnic"}}}));
    EXPECT_EQ(sizes()[weeknight], 6);
    // Ids sent as a string are refused; an unknown id is not found.
    EXPECT_EQ(ada->post("recipes/" + hummus + "/collections", {{"collection_ids", "1"}}).status, 400);
    EXPECT_EQ(ada->post("recipes/" + hummus + "/collections", {{"collection_ids", {987654}}}).status, 404);

    // An empty description is stored as null.
    auto renamed = ada->patch("collections/" + std::to_string(picnic), {{"name", "Picnics"}, {"description", ""}});
    ASSERT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.body["collection"]["name"], "Picnics");
    EXPECT_TRUE(renamed.body["collection"]["description"].is_null());

    // Deleting a cookbook leaves its recipes, which lose only their membership; a second delete
    // finds nothing.
    EXPECT_EQ(ada->del("collections/" + std::to_string(picnic)).status, 200);
    EXPECT_EQ(ada->get("recipes/" + hummus).status, 200);
    EXPECT_EQ(ada->get("recipes/" + hummus).body["recipe"]["collections"].size(), 0u);
    EXPECT_EQ(ada->del("collections/" + std::to_string(picnic)).status, 404);
}

TEST_F(RecipeChanges, DeleteRemovesTheRecipeAndTellsTheHousehold) {
    // Its own server rather than the suite's, so it shares no state with the fixtures.
    auto saved = ada->post("recipes", recipeBody("Short-Lived Soup"));
    auto id = std::to_string(saved.body["recipe"]["id"].get<int64_t>());
    EXPECT_EQ(ada->del("recipes/" + id).status, 200);
    EXPECT_EQ(ada->get("recipes/" + id).status, 404);
    // A second delete of the same recipe is not found.
    EXPECT_EQ(ada->del("recipes/" + id).status, 404);
    // The newest event from another member is the delete, and it still carries the title of the
    // recipe that is gone.
    auto feed = milo->get("activity", {{"limit", "1"}, {"others", "1"}});
    EXPECT_EQ(feed.body["events"][0]["kind"], "recipe_delete");
    EXPECT_EQ(feed.body["events"][0]["title"], "Short-Lived Soup");
}

// Another household's ids behave exactly like ids that do not exist.
TEST(HouseholdBoundaries, OtherHouseholdsRecordsAreNotFound) {
    // Objects on the stack are destroyed in reverse order, so both clients go before the server.
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");

    auto olgaList = olga.get("recipes");
    // The other household's account starts with two recipes.
    ASSERT_EQ(olgaList.body["total"], 2);
    auto theirs = std::to_string(olgaList.body["items"][0]["id"].get<int64_t>());
    auto theirsBefore = olga.get("recipes/" + theirs).body["recipe"];

    // Give Olga a version and a cookbook to aim at.
    olga.patch("recipes/" + theirs, {{"title", "Olga's Renamed Dish"}});
    auto versionId = olga.get("recipes/" + theirs + "/versions").body["versions"][0]["id"].get<int64_t>();
    auto olgaBook = olga.post("collections", {{"name", "Olga's book"}}).body["collection"]["id"].get<int64_t>();
    auto adaBook = collectionId(ada, "Weeknight dinners");
    auto mine = std::to_string(idOf(ada, "Banana Bread"));

    // Describes one request: the method, the route, and a body, or null for none.
    struct Case {
        std::string method, route;
        json body;
    };
    // Every route that takes an id, aimed at the other household's records, including placing
    // one's own recipe into their cookbook. A 404 rather than a refusal keeps their ids
    // indistinguishable from ids that do not exist.
    std::vector<Case> cases = {
        {"GET", "recipes/" + theirs, nullptr},
        {"PATCH", "recipes/" + theirs, {{"title", "Hijacked"}}},
        {"DELETE", "recipes/" + theirs, nullptr},
        {"GET", "recipes/" + theirs + "/versions", nullptr},
        {"POST", "recipes/" + theirs + "/collections", {{"collection_ids", {adaBook}}}},
        {"POST", "versions/" + std::to_string(versionId) + "/restore", nullptr},
        {"PATCH", "collections/" + std::to_string(olgaBook), {{"name", "Mine now"}}},
        {"DELETE", "collections/" + std::to_string(olgaBook), nullptr},
        // one's own recipe into another household's cookbook
        {"POST", "recipes/" + mine + "/collections", {{"collection_ids", {olgaBook}}}},
    };
    for (const auto& c : cases) {
        // raw is used because the method varies per case; a null body is sent as an empty string.
        auto r = ada.raw(c.method, c.route, c.body.is_null() ? "" : c.body.dump());
        EXPECT_EQ(r.status, 404) << c.method << " " << c.route;
        EXPECT_FALSE(r.error().empty());
        // A refusal must not leak the recipe either.
        EXPECT_FALSE(r.body.contains("recipe"));
    }

    // Afterwards nothing the requests tried has taken hold: the title is the owner's own rename,
    // the cookbook keeps its name, and the total is still 2.
    auto theirsAfter = olga.get("recipes/" + theirs).body["recipe"];
    EXPECT_EQ(theirsAfter["title"], "Olga's Renamed Dish");
    EXPECT_EQ(theirsAfter["ingredients"], theirsBefore["ingredients"]);
    EXPECT_EQ(olga.get("collections").body["collections"][0]["name"], "Olga's book");
    EXPECT_EQ(olga.get("recipes").body["total"], 2);
    // Only the owner appears as actor in their feed, and none of the first household's tags appear
    // in their tag list.
    auto feed = olga.get("activity", {{"limit", "50"}});
    for (const auto& e : feed.body["events"]) EXPECT_EQ(e["actor"]["name"], "Olga");
    auto tags = olga.get("tags");
    for (const auto& t : tags.body["tags"]) EXPECT_NE(t["name"], "baking");
}

// The demo pantry is emptied first, so that only bread and butter are at home.
TEST(PantryCoverage, RanksFiltersAndReportsOnlyForPantryQueries) {
    // Its own server, so that saving the probes and stocking the pantry touch no other test.
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    ASSERT_EQ(ada.post("pantry/clear").status, 200);
    // An ASSERT inside a lambda returns only from the lambda, so a failed save is recorded while
    // the test keeps running.
    auto save = [&](const std::string& title, const json& lines) {
        auto r = ada.post("recipes", {{"recipe", {{"title", title}, {"ingredients", lines}}}, {"tags", json::array()}});
        ASSERT_EQ(r.status, 200) << r.body.dump();
    };
    // Water is not counted, so toast is 2 of 3 at home and the omelette 1 of 2.
    save("Probe Toast", json::array({"2 slices sourdough bread", "1 tbsp butter", "2 eggs", "1 cup water"}));
    save("Probe Omelette", json::array({"3 eggs", "1 tbsp butter"}));
    save("Probe Salad", json::array({"1 head lettuce", "1 cucumber"}));
    // The pantry is given as comma-separated text.
    ASSERT_EQ(ada.post("pantry", {{"text", "bread, butter"}}).status, 200);

    // Adds q=probe so that only the three probe recipes come back.
    auto list = [&](std::map<std::string, std::string> query) {
        query["q"] = "probe";
        auto r = ada.get("recipes", query);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return items(r);
    };
    // Pairs each title with its coverage, or null where the key is absent.
    auto coverage = [](const std::vector<json>& l) {
        std::vector<std::pair<std::string, json>> out;
        for (const auto& i : l) out.emplace_back(i["title"], i.value("pantry_coverage", json()));
        return out;
    };
    using Row = std::vector<std::pair<std::string, json>>;

    // A plain sort never sends coverage.
    for (const auto* sort : {"title", "updated", "rating"})
        for (const auto& [title, c] : coverage(list({{"sort", sort}})))
            EXPECT_TRUE(c.is_null()) << sort << " " << title;

    // Sorting by pantry orders by coverage from highest to lowest. 2/3 is reported rounded to
    // 0.667, and the salad, with nothing at home, is 0.
    EXPECT_EQ(coverage(list({{"sort", "pantry"}})),
              (Row{{"Probe Toast", 0.667}, {"Probe Omelette", 0.5}, {"Probe Salad", 0}}));
    // The minimum is inclusive: the omelette, at exactly 0.5, stays in.
    EXPECT_EQ(coverage(list({{"sort", "pantry"}, {"pantry_min", "0.5"}})),
              (Row{{"Probe Toast", 0.667}, {"Probe Omelette", 0.5}}));
    // A title sort with a minimum both filters and reports coverage; 0.6 keeps only the toast.
    EXPECT_EQ(coverage(list({{"sort", "title"}, {"pantry_min", "0.6"}})), (Row{{"Probe Toast", 0.667}}));
}

}  // namespace

// Nutrition is taken from the recipe's own page when it gave any; without a model key the server
// makes no estimate and says so. Taking it over is no edit: no version, same edit time.
TEST_F(RecipeChanges, NutritionComesFromThePageOrIsNotConfigured) {
    // Uses the seeded curry, whose page gave nutrition facts in extra.
    auto curry = idOf(*ada, "Chickpea and Spinach Curry");
    auto before = ada->get("recipes/" + std::to_string(curry)).body["recipe"];
    // Before the call there is no nutrition object; only the page text "430 kcal" is present.
    EXPECT_FALSE(before.contains("nutrition") && before["nutrition"].is_object());
    EXPECT_EQ(before["extra"]["nutrition"]["calories"], "430 kcal");

    // With and without force, the reply is the site's figures, with the text turned into numbers
    // and the source marked "site".
    for (bool force : {false, true}) {
        auto r = ada->post("recipes/" + std::to_string(curry) + "/nutrition", {{"force", force}});
        ASSERT_EQ(r.status, 200) << r.body.dump();
        EXPECT_EQ(r.body["nutrition"], (json{{"calories", 430}, {"protein_g", 14}, {"carbs_g", 45}, {"fat_g", 23},
                                             {"source", "site"}}));
    }
    auto after = ada->get("recipes/" + std::to_string(curry)).body["recipe"];
    EXPECT_EQ(after["nutrition"]["calories"], 430);
    EXPECT_EQ(after["nutrition"]["source"], "site");
    // The curry has had no content edits in this suite, so taking the figures over must leave both
    // the edit time and the empty version list unchanged.
    EXPECT_EQ(after["updated_at"], before["updated_at"]);
    EXPECT_EQ(ada->get("recipes/" + std::to_string(curry) + "/versions").body["versions"].size(),
              0u);

    // No facts on the page: no estimate without a model.
    auto soup = idOf(*ada, "Roasted Red Pepper Soup");
    // With no facts on the page and no model configured, the call answers 503 with the
    // not_configured flag and a message.
    auto r = ada->post("recipes/" + std::to_string(soup) + "/nutrition", {{"force", false}});
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body["not_configured"], true);
    EXPECT_FALSE(r.body["error"].get<std::string>().empty());
    auto unchanged = ada->get("recipes/" + std::to_string(soup)).body["recipe"];
    // Nothing is stored for the soup.
    EXPECT_TRUE(!unchanged.contains("nutrition") || unchanged["nutrition"].is_null());

    // Another household's recipe is not found.
    auto olga = Api::login(server->port(), "olga@kettlewise.test");
    EXPECT_EQ(olga.post("recipes/" + std::to_string(curry) + "/nutrition", {{"force", false}}).status, 404);
}

// The cook log keeps the recipe's totals right as entries come and go, refuses bad entries, and
// stays inside the household.
TEST_F(RecipeChanges, CookLogKeepsTheTotalsRight) {
    // Adds and removes log entries and checks that the recipe's count, rating and last-cooked day
    // follow them.
    auto pasta = idOf(*ada, "Weeknight Tomato Basil Pasta");
    const auto route = "recipes/" + std::to_string(pasta) + "/log";
    auto before = ada->get(route);
    ASSERT_EQ(before.status, 200);
    const auto count = before.body["cooked_count"].get<int64_t>();
    // Each cooking is one log entry, so the count matches the entries.
    ASSERT_EQ(before.body["entries"].size(), size_t(count));
    const auto& entries = before.body["entries"];
    // Entries must be newest first; the same day twice is allowed.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_GE(entries[i - 1]["cooked_at"].get<std::string>(), entries[i]["cooked_at"].get<std::string>());

    // The note is stored trimmed, and a rating of 1 is accepted, so 1 is the lowest valid rating.
    auto added = ada->post(route, {{"cooked_at", "2026-01-02"}, {"rating", 1}, {"note", "  Too salty.  "}});
    ASSERT_EQ(added.status, 200) << added.body.dump();
    EXPECT_EQ(added.body["entry"]["rating"], 1);
    EXPECT_EQ(added.body["entry"]["note"], "Too salty.");
    EXPECT_EQ(added.body["entry"]["cooked_at"], "2026-01-02");
    EXPECT_TRUE(added.body["entry"]["actor"]["name"].is_string());
    EXPECT_EQ(added.body["cooked_count"], count + 1);
    auto recipe = ada->get("recipes/" + std::to_string(pasta)).body["recipe"];
    EXPECT_EQ(recipe["cooked_count"], count + 1);
    // The recipe's rating is the log summary's rating, kept in step on every entry.
    EXPECT_EQ(recipe["rating"], added.body["rating"]);

    // No rating and a blank note: both none; the summary's average ignores the unrated.
    auto plain = ada->post(route, {{"cooked_at", "2026-01-03"}, {"rating", nullptr}, {"note", "   "}});
    ASSERT_EQ(plain.status, 200);
    EXPECT_TRUE(plain.body["entry"]["rating"].is_null());
    EXPECT_TRUE(plain.body["entry"]["note"].is_null());
    // The unrated entry leaves the summary rating where the previous entry left it.
    EXPECT_EQ(plain.body["rating"], added.body["rating"]);

    struct Bad {
        json body;
        const char* why;
    };
    // Each entry is wrong in one way: no day, an impossible month, a day that does not exist in
    // that year, a day before the accepted start, a future day, or a rating outside 1 to 5.
    for (const auto& b : std::vector<Bad>{{{{"rating", 3}}, "no day"},
                                          {{{"cooked_at", "2026-13-01"}}, "no such month"},
                                          {{{"cooked_at", "2025-02-29"}}, "not a leap year"},
                                          {{{"cooked_at", "1999-12-31"}}, "before 2000"},
                                          {{{"cooked_at", "2999-01-01"}}, "in the future"},
                                          {{{"cooked_at", "2026-01-02"}, {"rating", 6}}, "six stars"},
                                          {{{"cooked_at", "2026-01-02"}, {"rating", 0}}, "no stars"}})
        EXPECT_EQ(ada->post(route, b.body).status, 400) << b.why;

    // Another household sees neither the log nor the entries.
    auto olga = Api::login(server->port(), "olga@kettlewise.test");
    // The other household's account gets 404 for both the log and deleting an entry.
    EXPECT_EQ(olga.get(route).status, 404);
    const auto entryId = std::to_string(added.body["entry"]["id"].get<int64_t>());
    EXPECT_EQ(olga.del("cooklog/" + entryId).status, 404);

    // Removing both brings the totals back.
    EXPECT_EQ(ada->del("cooklog/" + entryId).status, 200);
    EXPECT_EQ(ada->del("cooklog/" + std::to_string(plain.body["entry"]["id"].get<int64_t>())).status, 200);
    EXPECT_EQ(ada->del("cooklog/" + entryId).status, 404);
    auto after = ada->get(route);
    EXPECT_EQ(after.body["cooked_count"], count);
    EXPECT_EQ(after.body["rating"], before.body["rating"]);
    EXPECT_EQ(after.body["last_cooked"], before.body["last_cooked"]);
}

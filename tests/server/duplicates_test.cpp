// Look-alike recipes over HTTP: how a household's copies are grouped, and merging them into one.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>

#include "db/database.h"
#include "server_process.h"
#include "store/recipe_store.h"

namespace {

// Saves with allow_duplicate set, so the look-alikes the tests make on purpose are stored. Returns
// the new id from the response's recipe object.
int64_t save(Api& api, json recipe, const json& tags = json::array()) {
    auto r = api.post("recipes", {{"recipe", recipe}, {"tags", tags}, {"allow_duplicate", true}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["recipe"]["id"].get<int64_t>();
}

// The answer reflects the library at the time of the call, so tests fetch it only after all their
// saves.
json duplicateGroups(Api& api) {
    auto r = api.get("recipes/duplicates");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["groups"];
}

// Ids of one group in the order the server lists them. Tests compare this order with save order,
// oldest first.
std::vector<int64_t> idsIn(const json& group) {
    std::vector<int64_t> ids;
    for (const auto& r : group["recipes"]) ids.push_back(r["id"].get<int64_t>());
    return ids;
}

// The group that holds the recipe, or null.
json groupOf(const json& groups, int64_t id) {
    // Scans the groups in answer order. If an id were listed in two groups, the first would be
    // returned.
    for (const auto& g : groups)
        for (const auto& r : g["recipes"])
            if (r["id"] == id) return g;
    return nullptr;
}

json fullRecipe(Api& api, int64_t id) {
    auto r = api.get("recipes/" + std::to_string(id));
    EXPECT_EQ(r.status, 200) << id;
    return r.body["recipe"];
}

// Tags lowered into a set, so neither order nor case matters in comparisons. For example, "Baking"
// and "baking" become one entry.
std::set<std::string> lowerTags(const json& recipe) {
    std::set<std::string> out;
    for (const auto& t : recipe["tags"]) {
        auto s = t.get<std::string>();
        // The cast to unsigned char keeps tolower defined for bytes above 127.
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.insert(s);
    }
    return out;
}

std::set<int64_t> collectionIds(const json& recipe) {
    std::set<int64_t> out;
    for (const auto& c : recipe["collections"]) out.insert(c["id"].get<int64_t>());
    return out;
}

int64_t newCookbook(Api& api, const std::string& name) {
    auto r = api.post("collections", {{"name", name}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["collection"]["id"].get<int64_t>();
}

// This helper returns void, so a failing ASSERT ends only the helper, not the test that called it.
void putInCookbooks(Api& api, int64_t recipe, const std::vector<int64_t>& books) {
    auto r = api.post("recipes/" + std::to_string(recipe) + "/collections", {{"collection_ids", books}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
}

// rating is json, so a caller can pass null to log a cook with no rating.
void logCook(Api& api, int64_t recipe, const std::string& day, const json& rating, const std::string& note = "") {
    auto r = api.post("recipes/" + std::to_string(recipe) + "/log",
                      {{"cooked_at", day}, {"rating", rating}, {"note", note}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
}

// Runs a single-value query against the server's database file and returns -1 when no row comes
// back. The tests also use it to read one id, not only counts.
int64_t count(const ServerProcess& server, const std::string& sql, const std::vector<kw::db::Value>& params) {
    kw::db::Database db(server.dbPath());
    return db.scalarInt(sql, params).value_or(-1);
}

// One household's library with look-alikes of every kind, and another household's copies.
class Grouping : public ::testing::Test {
protected:
    // One server and two signed-in clients from different households for the whole suite. All its
    // tests share one library, so each test checks only the ids it made.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
    }
    // The clients are deleted before the server they talk to.
    static void TearDownTestSuite() {
        delete ada;
        delete olga;
        delete server;
    }
    static ServerProcess* server;
    static Api* ada;
    static Api* olga;
};
ServerProcess* Grouping::server = nullptr;
Api* Grouping::ada = nullptr;
Api* Grouping::olga = nullptr;

TEST_F(Grouping, CopiesGroupByLinkThenTitleThenLikeness) {
    struct Copy {
        std::string title;
        std::optional<std::string> url;
        std::vector<std::string> lines;
    };
    struct Expected {
        std::string reason, key;
        std::vector<size_t> members;  // indexes into the case's copies, oldest first
    };
    struct Case {
        std::string label;
        std::vector<Copy> copies;
        std::vector<Expected> groups;
        std::vector<size_t> alone;  // in no group at all
    };
    // Five lines shared by both stew copies. The second copy adds a sixth, so they share five of
    // six.
    const std::vector<std::string> stew = {"1 cup red lentils", "2 carrots", "1 onion", "2 cloves garlic",
                                           "1 tsp cumin"};
    // Takes the list by value, so stew itself stays unchanged and only the copy gets the extra
    // line.
    auto plus = [](std::vector<std::string> lines, const std::string& more) {
        lines.push_back(more);
        return lines;
    };
    const std::vector<Case> cases = {
        {"one link under two names",
         {{"Zucchini Fritters", "https://www.fritter.example/zucchini?utm_source=news", {"2 zucchini"}},
          {"Courgette Cakes", "http://fritter.example/zucchini/", {"1 egg"}}},
         {{"Same source link", "fritter.example/zucchini", {0, 1}}},
         {}},
        {"one name from three pages",
         {{"Pumpkin Soup", "https://a.example/pumpkin", {"1 pumpkin"}},
          {"pumpkin soup!", "https://b.example/soup", {"1 onion"}},
          {"Pumpkin  Soups", std::nullopt, {}}},
         {{"Same title", "Pumpkin Soup", {0, 1, 2}}},
         {}},
        {"a shared link claims its recipes before a shared title",
         {{"Quince Jelly", "https://q.example/jelly", {"1 kg quinces"}},
          {"Quince Preserve", "https://q.example/jelly", {"1 kg quinces"}},
          {"Quince Jelly", std::nullopt, {"1 kg quinces"}},
          {"quince jelly", std::nullopt, {"1 kg quinces"}}},
         {{"Same source link", "q.example/jelly", {0, 1}}, {"Same title", "Quince Jelly", {2, 3}}},
         {}},
        {"near titles with mostly the same lines",
         {{"The Best Easy Lentil Stew", std::nullopt, stew},
          {"Smoky Lentil Stew Recipe", std::nullopt, plus(stew, "1 tsp smoked paprika")}},
         {{"Similar recipes", "The Best Easy Lentil Stew", {0, 1}}},
         {}},
        {"near titles with other lines",
         {{"Carrot Cake", std::nullopt, {"200 g flour", "150 g sugar", "3 carrots", "2 eggs"}},
          {"Spiced Carrot Cake", std::nullopt, {"3 carrots", "200 g cream cheese", "1 tsp cinnamon", "100 g walnuts"}}},
         {},
         {0, 1}},
        {"the same lines under other titles",
         {{"Apple Crumble", std::nullopt, {"4 apples", "100 g oats", "80 g butter"}},
          {"Rhubarb Crisp", std::nullopt, {"4 apples", "100 g oats", "80 g butter"}}},
         {},
         {0, 1}},
        {"titles that share too few words",
         {{"Chicken Tortilla Soup with Lime", std::nullopt, {"2 chicken breasts", "1 lime", "4 tortillas"}},
          {"Chicken Soup", std::nullopt, {"2 chicken breasts", "1 lime", "4 tortillas"}}},
         {},
         {0, 1}},
    };

    // ids[n][i] is the id of copy i of case n, in save order, so a lower index means an older
    // copy.
    std::vector<std::vector<int64_t>> ids;
    for (const auto& c : cases) {
        ids.emplace_back();
        for (const auto& copy : c.copies) {
            json recipe = {{"title", copy.title}, {"ingredients", copy.lines}};
            // A copy with no link gets no source_url key at all.
            if (copy.url) recipe["source_url"] = *copy.url;
            ids.back().push_back(save(*ada, recipe));
        }
    }
    // Olga's copies of Ada's dishes are hers alone.
    const auto olgaSoup = save(*olga, {{"title", "Pumpkin Soup"}, {"ingredients", {"1 pumpkin"}}});
    const auto olgaSoupAgain = save(*olga, {{"title", "Pumpkin Soup"}, {"ingredients", {"1 pumpkin"}}});

    // One fetch after all the saves, and every case is checked against this same answer.
    const auto groups = duplicateGroups(*ada);
    for (size_t n = 0; n < cases.size(); ++n) {
        const auto& c = cases[n];
        for (const auto& want : c.groups) {
            // Finds the group through its first expected member, then compares that group's full
            // member list and order.
            auto g = groupOf(groups, ids[n][want.members.front()]);
            // groupOf returns null when no group holds the id.
            ASSERT_TRUE(g.is_object()) << c.label;
            EXPECT_EQ(g["reason"], want.reason) << c.label;
            EXPECT_EQ(g["key"], want.key) << c.label;
            std::vector<int64_t> members;
            for (auto i : want.members) members.push_back(ids[n][i]);
            EXPECT_EQ(idsIn(g), members) << c.label;
        }
        // Copies listed under "alone" must appear in no group.
        for (auto i : c.alone) EXPECT_TRUE(groupOf(groups, ids[n][i]).is_null()) << c.label << " #" << i;
    }

    // Surest reason first, and the bigger group first within a reason.
    const std::vector<std::string> reasons = {"Same source link", "Same title", "Similar recipes"};
    // Checks each neighbouring pair. rank is the reason's index in the list, and a reason not in
    // the list ranks 3, after all three.
    for (size_t i = 1; i < groups.size(); ++i) {
        auto rank = [&](const json& g) { return std::find(reasons.begin(), reasons.end(), g["reason"]) - reasons.begin(); };
        ASSERT_LE(rank(groups[i - 1]), rank(groups[i])) << groups.dump();
        if (rank(groups[i - 1]) == rank(groups[i])) {
            EXPECT_GE(groups[i - 1]["recipes"].size(), groups[i]["recipes"].size()) << groups.dump();
        }
    }

    // Another household's look-alikes never show, neither to Ada nor mixed into Olga's.
    std::set<int64_t> adaIds;
    for (const auto& g : groups)
        for (auto id : idsIn(g)) adaIds.insert(id);
    EXPECT_FALSE(adaIds.count(olgaSoup));
    EXPECT_FALSE(adaIds.count(olgaSoupAgain));
    auto olgaGroups = duplicateGroups(*olga);
    auto hers = groupOf(olgaGroups, olgaSoup);
    ASSERT_TRUE(hers.is_object()) << olgaGroups.dump();
    // The other household's two identical copies make a group of their own, in save order.
    EXPECT_EQ(idsIn(hers), (std::vector<int64_t>{olgaSoup, olgaSoupAgain}));
    for (const auto& g : olgaGroups)
        for (auto id : idsIn(g)) EXPECT_FALSE(adaIds.count(id)) << id;
}

// Each recipe in a group carries what the choice between copies needs.
TEST_F(Grouping, RecipesCarryWhatTheChoiceNeeds) {
    const auto book = newCookbook(*ada, "Tarts");
    const auto rich = save(*ada,
                           {{"title", "Fig Tart"},
                            {"source_url", "https://figs.example/tart"},
                            {"image_url", "/media/fig-tart.svg"},
                            {"notes", "Blind-bake the case."},
                            {"is_favorite", true},
                            {"ingredients", {"6 figs", "1 sheet puff pastry", "2 tbsp honey"}},
                            {"steps", {"Lay out the pastry.", "Bake."}}},
                           {"Dessert", "baking"});
    putInCookbooks(*ada, rich, {book});
    logCook(*ada, rich, "2026-01-04", 4);
    logCook(*ada, rich, "2026-01-11", 5);
    // Its title differs from the rich copy's only in case, and its notes are only spaces.
    const auto bare = save(*ada, {{"title", "Fig tart"}, {"notes", "   "}});

    auto g = groupOf(duplicateGroups(*ada), rich);
    ASSERT_TRUE(g.is_object());
    // The rich copy was saved first, so it comes first.
    ASSERT_EQ(idsIn(g), (std::vector<int64_t>{rich, bare}));
    const auto& a = g["recipes"][0];
    const auto& b = g["recipes"][1];
    EXPECT_EQ(a["title"], "Fig Tart");
    EXPECT_EQ(a["source_url"], "https://figs.example/tart");
    EXPECT_EQ(a["source_host"], "figs.example");
    // A relative image path comes back as an absolute URL on the server's own address and port.
    EXPECT_EQ(a["image_url"], "http://127.0.0.1:" + std::to_string(server->port()) + "/media/fig-tart.svg");
    EXPECT_EQ(a["ingredient_count"], 3);
    EXPECT_EQ(a["step_count"], 2);
    EXPECT_EQ(a["has_notes"], true);
    EXPECT_EQ(a["is_favorite"], true);
    EXPECT_EQ(a["cooked_count"], 2);
    // 4.5 is the mean of the two logged ratings, 4 and 5.
    EXPECT_EQ(a["rating"], 4.5);
    // The tags were given as "Dessert", "baking", and this array order is part of the check.
    EXPECT_EQ(a["tags"], (json{"baking", "Dessert"}));
    EXPECT_EQ(a["collections"], (json{{{"id", book}, {"name", "Tarts"}}}));
    EXPECT_TRUE(a["created_at"].is_string());

    EXPECT_TRUE(b["source_url"].is_null());
    EXPECT_TRUE(b["image_url"].is_null());
    EXPECT_EQ(b["ingredient_count"], 0);
    EXPECT_EQ(b["step_count"], 0);
    EXPECT_EQ(b["has_notes"], false);  // blank notes are none
    EXPECT_EQ(b["is_favorite"], false);
    EXPECT_EQ(b["cooked_count"], 0);
    EXPECT_TRUE(b["rating"].is_null());
    EXPECT_EQ(b["tags"], json::array());
    EXPECT_EQ(b["collections"], json::array());
    // Compared as text, the rich copy's created_at is not later than the bare one's, which matches
    // its first place.
    EXPECT_LE(a["created_at"].get<std::string>(), b["created_at"].get<std::string>());
}

// A big library answers quickly, and copies whose shared words are common ones are still found.
TEST(DuplicateSearch, FiveThousandRecipesAnswerQuickly) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // 10 styles × 25 mains × 20 dishes give 5,000 three-word titles.
    const std::vector<std::string> styles = {"Smoky", "Spicy", "Lemon", "Garlic", "Herb",
                                             "Ginger", "Maple", "Chili", "Sesame", "Pesto"};
    const std::vector<std::string> mains = {"Chicken", "Pork",   "Beef",    "Tofu",    "Salmon",  "Shrimp", "Lamb",
                                            "Turkey",  "Duck",   "Cod",     "Tempeh",  "Paneer",  "Halloumi",
                                            "Lentil",  "Bean",   "Mushroom", "Eggplant", "Squash", "Potato",
                                            "Cabbage", "Kale",   "Leek",    "Fennel",  "Chickpea", "Barley"};
    const std::vector<std::string> dishes = {"Curry",  "Stew",   "Skewers", "Salad",  "Tacos",  "Bake",   "Pie",
                                             "Soup",   "Noodles", "Risotto", "Burgers", "Wraps", "Gratin", "Hash",
                                             "Fritters", "Kebabs", "Tagine", "Chowder", "Casserole", "Dumplings"};
    // count reads a single value here: the household of the account, used for the rows inserted
    // below.
    const int64_t household = count(server, "SELECT household_id FROM users WHERE email = ?",
                                    {std::string("ada@kettlewise.test")});
    int64_t sameA = 0, sameB = 0, nearA = 0, nearB = 0;
    {
        kw::db::Database db(server.dbPath());
        // One transaction for all 5,002 recipe rows and their ingredient lines, committed only at
        // the end.
        kw::db::Transaction tx(db);
        // Stores canonical_title from kw::recipes::canonicalTitle, the function this test links in
        // from the recipe store. Each line goes in as both raw and item, numbered from 0, and
        // every recipe gets the same timestamps.
        auto add = [&](const std::string& title, const std::vector<std::string>& lines) {
            auto id = db.insert(
                "INSERT INTO recipes (household_id, title, canonical_title, created_at, updated_at) "
                "VALUES (?, ?, ?, '2026-02-01 10:00:00.000', '2026-02-01 10:00:00.000')",
                {household, title, kw::recipes::canonicalTitle(title)});
            int64_t pos = 0;
            for (const auto& l : lines)
                db.run("INSERT INTO ingredients (recipe_id, position, raw, item) VALUES (?, ?, ?, ?)",
                       {id, pos++, l, l});
            return id;
        };
        // Six lines per recipe: three built from its title words, plus onion, salt and oil, which
        // all 5,000 share.
        auto linesOf = [](const std::string& style, const std::string& main, const std::string& dish) {
            return std::vector<std::string>{style + " paste", main, dish + " base", "onion", "salt", "oil"};
        };
        for (const auto& s : styles)
            for (const auto& m : mains)
                for (const auto& d : dishes) {
                    auto id = add(s + " " + m + " " + d, linesOf(s, m, d));
                    // Keeps the ids of the two generated recipes that the extra rows are made to
                    // match.
                    if (s == "Smoky" && m == "Chicken" && d == "Curry") nearA = id;
                    if (s == "Lemon" && m == "Pork" && d == "Stew") sameA = id;
                }
        // "bowl" is rare; every word the two share is one of the library's most common.
        nearB = add("Smoky Chicken Curry Bowl", linesOf("Smoky", "Chicken", "Curry"));
        // The same title as one generated recipe but a single, different line, so only the title
        // links them.
        sameB = add("Lemon Pork Stew", {"lime"});
        tx.commit();
    }

    // Timing covers only the request, after the data is in place.
    auto started = std::chrono::steady_clock::now();
    auto r = ada.get("recipes/duplicates");
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.status, 200);
    // Under three seconds for 5,002 recipes.
    EXPECT_LT(ms, 3000.0);
    const auto& groups = r.body["groups"];
    auto same = groupOf(groups, sameA);
    ASSERT_TRUE(same.is_object());
    EXPECT_EQ(same["reason"], "Same title");
    EXPECT_EQ(idsIn(same), (std::vector<int64_t>{sameA, sameB}));
    auto near = groupOf(groups, nearA);
    ASSERT_TRUE(near.is_object());
    EXPECT_EQ(near["reason"], "Similar recipes");
    EXPECT_EQ(idsIn(near), (std::vector<int64_t>{nearA, nearB}));
    // Titles one word apart ("Smoky Chicken Curry", "Spicy Chicken Curry") are different dishes.
    EXPECT_EQ(groups.size(), 2u) << groups.dump().substr(0, 2000);
}

// A household with copies of one cake: the kept one, a copy with history, and a bare copy.
struct CakeCopies {
    int64_t keep = 0, rich = 0, bare = 0;
    // planEntry is the plan row pointing at the rich copy.
    int64_t bookA = 0, bookB = 0, planEntry = 0, groceryLine = 0;

    explicit CakeCopies(Api& api) {
        bookA = newCookbook(api, "Cakes");
        bookB = newCookbook(api, "Autumn bakes");
        // The kept cake has one tag, one cookbook and one cook rated 3.
        keep = save(api, {{"title", "Plum Cake"}, {"notes", "Use ripe plums."}, {"ingredients", {"6 plums"}}},
                    {"Baking"});
        // The rich copy has more: other notes, favorite, a tag differing only in case from keep's
        // plus one new tag, two cookbooks, and two cooks of which one is unrated. The steps below
        // add a version, a plan entry and grocery lines.
        rich = save(api,
                    {{"title", "Plum Cake"},
                     {"notes", "Less sugar next time."},
                     {"is_favorite", true},
                     {"ingredients", {"6 plums", "100 g sugar"}},
                     {"steps", {"Bake for 40 minutes."}}},
                    {"baking", "Autumn"});
        // Its notes are the same as the kept copy's, so merging adds nothing from them.
        bare = save(api, {{"title", "Plum cake (copy)"}, {"notes", "Use ripe plums."}});
        putInCookbooks(api, keep, {bookA});
        putInCookbooks(api, rich, {bookA, bookB});
        logCook(api, keep, "2026-01-10", 3);
        logCook(api, rich, "2026-02-01", 5, "Perfect with cream.");
        // nullptr becomes JSON null: a cook logged with no rating.
        logCook(api, rich, "2026-03-01", nullptr);
        // An edit keeps a version of the copy.
        EXPECT_EQ(api.patch("recipes/" + std::to_string(rich), {{"servings", 8}}).status, 200);
        auto planned = api.post("plan", {{"day", "2026-03-07"}, {"recipe_id", rich}});
        EXPECT_EQ(planned.status, 200) << planned.body.dump();
        planEntry = planned.body["entry"]["id"].get<int64_t>();
        // Puts the rich copy's lines on the grocery list; the grocery_sources rows counted below
        // are then asserted present.
        auto listed = api.post("grocery", {{"recipe_id", rich}, {"confirm", true}});
        EXPECT_EQ(listed.status, 200) << listed.body.dump();
    }
};

TEST(Merging, FoldsCopiesIntoTheKeptRecipe) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    CakeCopies cake(ada);
    {
        // A public share of the copy, which no route here writes.
        kw::db::Database db(server.dbPath());
        db.run("INSERT INTO hub_shares (recipe_id, user_id, handle, title, shared_at) "
               "VALUES (?, 1, 'ada', 'Plum Cake', '2026-03-01 10:00:00.000')",
               {cake.rich});
    }
    const auto sources = count(server, "SELECT COUNT(*) FROM grocery_sources WHERE recipe_id = ?", {cake.rich});
    ASSERT_GT(sources, 0);
    // The stamp is kept as text, so any change after the merge shows.
    const auto stampBefore = ada.get("grocery/stamp").body.dump();
    const auto recipesBefore = ada.get("recipes").body["total"].get<int64_t>();

    // Milo shares the household; a copy named twice counts once.
    auto r = milo.post("recipes/merge", {{"keep_id", cake.keep}, {"remove_ids", {cake.rich, cake.bare, cake.rich}}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // removed counts distinct copies: the rich copy named twice plus the bare one gives 2.
    EXPECT_EQ(r.body, (json{{"kept", cake.keep}, {"removed", 2}}));

    EXPECT_EQ(ada.get("recipes/" + std::to_string(cake.rich)).status, 404);
    EXPECT_EQ(ada.get("recipes/" + std::to_string(cake.bare)).status, 404);
    EXPECT_EQ(ada.get("recipes").body["total"], recipesBefore - 2);

    auto kept = fullRecipe(ada, cake.keep);
    // The bare copy's notes repeat the kept ones and are not added again.
    EXPECT_EQ(kept["notes"], "Use ripe plums.\n\nFrom \u201cPlum Cake\u201d:\nLess sugar next time.");
    // "Baking" and "baking" fold into one tag and "Autumn" is added, two tags in all.
    EXPECT_EQ(lowerTags(kept), (std::set<std::string>{"autumn", "baking"}));
    EXPECT_EQ(kept["tags"].size(), 2u);
    EXPECT_EQ(kept["is_favorite"], true);
    EXPECT_EQ(collectionIds(kept), (std::set<int64_t>{cake.bookA, cake.bookB}));
    // 3 cooks: one from the kept recipe and two from the rich copy.
    EXPECT_EQ(kept["cooked_count"], 3);
    // 4.0 is the mean of 3 and 5; the unrated cook is not counted.
    EXPECT_EQ(kept["rating"], 4.0);
    // The latest of the three cook dates.
    EXPECT_EQ(kept["last_cooked"], "2026-03-01");
    EXPECT_EQ(kept["hub_shared"], true);

    auto log = ada.get("recipes/" + std::to_string(cake.keep) + "/log");
    ASSERT_EQ(log.status, 200);
    // The log now holds all three cooks, and the entry at index 1 carries the rich copy's note.
    ASSERT_EQ(log.body["entries"].size(), 3u);
    EXPECT_EQ(log.body["entries"][1]["note"], "Perfect with cream.");

    // Each cookbook holds the dish once.
    for (auto book : {cake.bookA, cake.bookB})
        EXPECT_EQ(count(server, "SELECT COUNT(*) FROM collection_recipes WHERE collection_id = ?", {book}), 1) << book;
    // The plan entry now points at the kept recipe.
    EXPECT_EQ(count(server, "SELECT recipe_id FROM plan_entries WHERE id = ?", {cake.planEntry}), cake.keep);
    // The rich copy's grocery source rows move to the kept recipe, same count.
    EXPECT_EQ(count(server, "SELECT COUNT(*) FROM grocery_sources WHERE recipe_id = ?", {cake.keep}), sources);
    // The grocery stamp changes with the move.
    EXPECT_NE(ada.get("grocery/stamp").body.dump(), stampBefore);
    EXPECT_EQ(count(server, "SELECT COUNT(*) FROM hub_shares WHERE recipe_id = ?", {cake.keep}), 1);
    // What was the copies' own goes with them.
    for (const char* table : {"ingredients", "steps", "recipe_versions", "recipe_tags", "cook_log", "recipe_stats",
                              "collection_recipes", "plan_entries", "grocery_sources", "hub_shares"})
        EXPECT_EQ(count(server, std::string("SELECT COUNT(*) FROM ") + table + " WHERE recipe_id IN (?, ?)",
                        {cake.rich, cake.bare}),
                  0)
            << table;

    // The newest activity event is the merge, and it refers to the kept recipe.
    auto events = ada.get("activity").body["events"];
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]["kind"], "recipe_merge");
    EXPECT_EQ(events[0]["ref_id"], cake.keep);

    // After the merge, the kept recipe is in no group.
    auto left = groupOf(duplicateGroups(ada), cake.keep);
    EXPECT_TRUE(left.is_null()) << left.dump();
}

TEST(Merging, RefusalsChangeNothing) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    const auto keep = save(ada, {{"title", "Pear Tart"}, {"notes", "Mine."}}, {"pudding"});
    const auto copy = save(ada, {{"title", "Pear Tart"}, {"notes", "Copy."}}, {"fruit"});
    const auto theirs = save(olga, {{"title", "Pear Tart"}, {"notes", "Olga's."}});
    // Full snapshots of all three recipes, compared whole after every case.
    const auto before = std::vector<json>{fullRecipe(ada, keep), fullRecipe(ada, copy), fullRecipe(olga, theirs)};

    json fiftyOne = json::array();
    // Ids 1000 to 1050 above the copy's id, 51 in all, one more than fifty.
    for (int i = 0; i < 51; ++i) fiftyOne.push_back(copy + 1000 + i);
    struct Case {
        std::string label;
        Api* who;
        json body;
        int status;
    };
    // Each 404 case must carry the same message, so another household's recipe answers just like a
    // missing one.
    const std::vector<Case> cases = {
        {"another household's copy", &ada, {{"keep_id", keep}, {"remove_ids", {copy, theirs}}}, 404},
        {"another household's keeper", &ada, {{"keep_id", theirs}, {"remove_ids", {copy}}}, 404},
        {"from the other household", &olga, {{"keep_id", theirs}, {"remove_ids", {copy}}}, 404},
        {"no such recipe", &ada, {{"keep_id", keep}, {"remove_ids", {copy, 987654}}}, 404},
        {"the keeper among the copies", &ada, {{"keep_id", keep}, {"remove_ids", {copy, keep}}}, 400},
        {"no copies", &ada, {{"keep_id", keep}, {"remove_ids", json::array()}}, 400},
        {"copies not a list", &ada, {{"keep_id", keep}, {"remove_ids", copy}}, 400},
        {"no keeper", &ada, {{"remove_ids", {copy}}}, 400},
        {"a copy that is not an id", &ada, {{"keep_id", keep}, {"remove_ids", {"pear"}}}, 400},
        {"more than fifty copies", &ada, {{"keep_id", keep}, {"remove_ids", fiftyOne}}, 400},
    };
    for (const auto& c : cases) {
        auto r = c.who->post("recipes/merge", c.body);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r.body.dump();
        EXPECT_FALSE(r.error().empty()) << c.label;
        if (c.status == 404) {
            EXPECT_EQ(r.error(), "Recipe not found.") << c.label;
        }
    }
    EXPECT_EQ((std::vector<json>{fullRecipe(ada, keep), fullRecipe(ada, copy), fullRecipe(olga, theirs)}), before);
    // No merge became the newest activity event.
    EXPECT_NE(ada.get("activity").body["events"][0]["kind"], "recipe_merge");
}

// A merge that fails on its last copy, after the first was folded in, leaves every row as it was.
TEST(Merging, AFailureHalfWayLeavesEverythingAsItWas) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    CakeCopies cake(ada);
    // Everything a partial merge could touch: each recipe with its log, the plan entry's recipe,
    // the rich copy's grocery and version rows, and the newest event.
    auto state = [&] {
        json s = json::array();
        for (auto id : {cake.keep, cake.rich, cake.bare}) {
            s.push_back(fullRecipe(ada, id));
            s.push_back(ada.get("recipes/" + std::to_string(id) + "/log").body);
        }
        s.push_back(count(server, "SELECT recipe_id FROM plan_entries WHERE id = ?", {cake.planEntry}));
        s.push_back(count(server, "SELECT COUNT(*) FROM grocery_sources WHERE recipe_id = ?", {cake.rich}));
        s.push_back(count(server, "SELECT COUNT(*) FROM recipe_versions WHERE recipe_id = ?", {cake.rich}));
        s.push_back(ada.get("activity").body["events"][0]);
        return s;
    };
    const auto before = state();
    {
        kw::db::Database db(server.dbPath());
        // The trigger aborts any delete of the bare copy's row from recipes with the message
        // "refused".
        db.run("CREATE TRIGGER refuse_delete BEFORE DELETE ON recipes WHEN OLD.id = " + std::to_string(cake.bare) +
               " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    auto r = ada.post("recipes/merge", {{"keep_id", cake.keep}, {"remove_ids", {cake.rich, cake.bare}}});
    // 500, and a snapshot equal to the one from before shows that the rich copy's changes were
    // rolled back too.
    EXPECT_EQ(r.status, 500) << r.body.dump();
    EXPECT_EQ(state(), before);

    {
        kw::db::Database db(server.dbPath());
        // Without the trigger, the same request can now succeed.
        db.run("DROP TRIGGER refuse_delete");
    }
    r = ada.post("recipes/merge", {{"keep_id", cake.keep}, {"remove_ids", {cake.rich, cake.bare}}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    // 3 cooks after the retry: the rich copy's two were folded in once, not twice.
    EXPECT_EQ(fullRecipe(ada, cake.keep)["cooked_count"], 3);
}

}  // namespace

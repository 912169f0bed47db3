// What the library's indexes hold stays in step with the recipes and the cook log: search,
// statistics and the duplicate check after saves, edits and deletes.
#include <gtest/gtest.h>

#include <set>

#include "db/database.h"
#include "server_process.h"

namespace {

// Collects the titles a recipe list query returns into a set, so the cases compare without regard
// to order and fail with the query's answer when the status is not 200.
std::set<std::string> found(Api& api, const std::map<std::string, std::string>& query) {
    std::set<std::string> out;
    auto r = api.get("recipes", query);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    for (const auto& item : r.body["items"]) out.insert(item["title"].get<std::string>());
    return out;
}

// Saves a recipe that must be new: the answer must not flag it as a duplicate. The duplicate cases
// below post through their own helper instead.
int64_t save(Api& api, const json& recipe) {
    auto r = api.post("recipes", {{"recipe", recipe}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["duplicate"], false);
    return r.body["recipe"]["id"].get<int64_t>();
}

// Finds one recipe's card among a list of up to 500, so its statistics can be read; null when the
// id is not among them.
json card(Api& api, int64_t id) {
    auto r = api.get("recipes", {{"per_page", "500"}});
    for (const auto& item : r.body["items"])
        if (item["id"] == id) return item;
    return nullptr;
}

TEST(LibraryIndex, SearchFollowsSavesEditsAndDeletes) {
    ServerProcess server;
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto stew = save(olga, {{"title", "Zyx Ox Stew"}, {"ingredients", {"1 kg oxtail", "2 turnips"}}});
    auto pie = save(olga, {{"title", "Qwerty Pie"}, {"ingredients", {"1 pie crust"}}});

    struct Case {
        std::string q;
        std::set<std::string> expected;
    };
    // The stew and pie titles use made-up words so no other recipe in the library can match a
    // query by chance.
    for (const auto& c : std::vector<Case>{
             {"ox", {"Zyx Ox Stew"}},           // under three letters: scanned, not indexed
             {"xtai", {"Zyx Ox Stew"}},         // inside an ingredient line
             {"WERTY", {"Qwerty Pie"}},         // inside a title, any case
             {"turnip", {"Zyx Ox Stew"}},       // part of a word in a line
             {"turnips pie", {}},               // every word must be found
             {"crust qwerty", {"Qwerty Pie"}},  // words from the title and a line
         })
        EXPECT_EQ(found(olga, {{"q", c.q}}), c.expected) << c.q;

    // Renaming drops the old title's words from search at once: "werty" no longer finds the pie,
    // while "asdf" does.
    ASSERT_EQ(olga.patch("recipes/" + std::to_string(pie), {{"title", "Asdf Pie"}}).status, 200);
    EXPECT_EQ(found(olga, {{"q", "werty"}}), std::set<std::string>{});
    EXPECT_EQ(found(olga, {{"q", "asdf"}}), std::set<std::string>{"Asdf Pie"});

    // Replacing the ingredient list drops the oxtail line's words, and the ingredients filter
    // finds the new line.
    ASSERT_EQ(olga.patch("recipes/" + std::to_string(stew), {{"ingredients", {"3 parsnips"}}}).status, 200);
    EXPECT_EQ(found(olga, {{"q", "xtai"}}), std::set<std::string>{});
    EXPECT_EQ(found(olga, {{"ingredients", "parsnip"}}), std::set<std::string>{"Zyx Ox Stew"});

    ASSERT_EQ(olga.del("recipes/" + std::to_string(pie)).status, 200);
    EXPECT_EQ(found(olga, {{"q", "asdf"}}), std::set<std::string>{});
    // Another household's words are never found.
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    EXPECT_EQ(found(ada, {{"q", "parsnip"}}), std::set<std::string>{});
}

TEST(LibraryIndex, StatisticsFollowTheCookLog) {
    ServerProcess server;
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto stew = save(olga, {{"title", "Logged Stew"}, {"ingredients", {"1 onion"}}});
    // Writes the cook log straight into the database, past the API, so the statistics must follow
    // rows changed underneath them; each call opens and closes its own connection.
    auto cook = [&](const std::string& sql, const std::vector<kw::db::Value>& params) {
        kw::db::Database db(server.dbPath());
        db.run(sql, params);
    };
    const char* insert =
        "INSERT INTO cook_log (recipe_id, cooked_at, rating, created_at) VALUES (?, ?, ?, '2026-01-01 00:00:00.000')";
    // Three cooks, two rated: the count is 3, the rating averages only the rated ones, (4 + 5) / 2
    // = 4.5, and the row inserted last is not the latest cooked, so last_cooked must come from the
    // dates.
    cook(insert, {stew, std::string("2026-03-01"), int64_t(4)});
    cook(insert, {stew, std::string("2026-04-01"), int64_t(5)});
    cook(insert, {stew, std::string("2026-02-01"), nullptr});
    auto c = card(olga, stew);
    EXPECT_EQ(c["cooked_count"], 3);
    EXPECT_EQ(c["rating"], 4.5);
    EXPECT_EQ(c["last_cooked"], "2026-04-01");
    auto top = olga.get("recipes", {{"sort", "cooked"}});
    EXPECT_EQ(top.body["items"][0]["id"], stew);

    // Removing the cook rated 5 leaves two cooks, one unrated, so the rating falls to 4.0 and
    // last_cooked goes back to the next latest date.
    cook("DELETE FROM cook_log WHERE recipe_id = ? AND cooked_at = '2026-04-01'", {stew});
    c = card(olga, stew);
    EXPECT_EQ(c["cooked_count"], 2);
    EXPECT_EQ(c["rating"], 4.0);
    EXPECT_EQ(c["last_cooked"], "2026-03-01");

    // Deleting the recipe also removes its statistics row and its cook log rows.
    ASSERT_EQ(olga.del("recipes/" + std::to_string(stew)).status, 200);
    kw::db::Database db(server.dbPath());
    EXPECT_FALSE(db.scalarInt("SELECT 1 FROM recipe_stats WHERE recipe_id = ?", {stew}));
    EXPECT_FALSE(db.scalarInt("SELECT 1 FROM cook_log WHERE recipe_id = ?", {stew}));
}

TEST(LibraryIndex, DuplicateKeysFollowTitlesAndLinks) {
    ServerProcess server;
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto first = save(olga, {{"title", "Plum Tart"}, {"ingredients", {"6 plums"}},
                             {"source_url", "https://www.example.com/plum-tart?utm_source=x"}});
    auto again = [&](const json& recipe) { return olga.post("recipes", {{"recipe", recipe}}); };

    // The link differs from the first in scheme, "www", trailing slash and tracking query, yet
    // still finds the first recipe.
    auto sameLink = again({{"title", "Another name"}, {"source_url", "http://example.com/plum-tart/"}});
    EXPECT_EQ(sameLink.body["duplicate"], true);
    EXPECT_EQ(sameLink.body["recipe"]["id"], first);

    auto noLink = save(olga, {{"title", "Fig Jam"}, {"ingredients", {"1 kg figs", "500 g sugar"}}});
    // The title differs in case, outer spaces and punctuation, and the lines come in another
    // order, yet it matches the saved jam.
    auto sameTitle = again({{"title", "  fig JAM! "}, {"ingredients", {"500 g sugar", "1 kg figs"}}});
    EXPECT_EQ(sameTitle.body["duplicate"], true);
    EXPECT_EQ(sameTitle.body["recipe"]["id"], noLink);

    // After a rename and a new link, the old title and link no longer find them.
    ASSERT_EQ(olga.patch("recipes/" + std::to_string(noLink), {{"title", "Fig Chutney"}}).status, 200);
    ASSERT_EQ(olga.patch("recipes/" + std::to_string(first), {{"source_url", "https://example.org/tart"}}).status,
              200);
    // After the rename, the old title with the same lines is new again.
    EXPECT_EQ(again({{"title", "Fig Jam"}, {"ingredients", {"1 kg figs", "500 g sugar"}}}).body["duplicate"], false);
    EXPECT_EQ(again({{"title", "Plum Tart 2"}, {"source_url", "https://example.com/plum-tart"}}).body["duplicate"],
              false);
    // Only the link set by the edit finds the tart now.
    EXPECT_EQ(again({{"title", "Tart"}, {"source_url", "https://example.org/tart"}}).body["duplicate"], true);
}

}  // namespace

// Smart fix over HTTP: finding messy recipes, queueing proposals, applying and discarding them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server_process.h"

namespace {

// Exact titles of the two raw imports that the demo data treats as messy; tests compare against
// them byte for byte, including the escaped bytes at the end of the first.
const char* const kMuffins = "Blueberry Streusel Muffins Recipe | Morning Crumb \xF0\x9F\xAB\x90";
const char* const kBeans = "SESAME GARLIC GREEN BEANS (Video) - Side Dish Studio";

// Fetches the household's needs-fixing list. A non-200 status records a failure with the body
// dumped, but the body is still returned, so callers go on and fail on the keys they read.
json candidates(Api& api) {
    auto r = api.get("recipes/needs-fixing");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body;
}

// Finds a recipe id by exact title. The search sends only the first 20 characters (for the
// muffins, "Blueberry Streusel M") and asks for up to 50 hits, then requires a full-title match so
// a shared prefix can't pick the wrong recipe. If nothing matches, it records a failure and
// returns 0.
int64_t idByTitle(Api& api, const std::string& title) {
    auto r = api.get("recipes", {{"q", title.substr(0, 20)}, {"per_page", "50"}});
    for (const auto& item : r.body["items"])
        if (item["title"] == title) return item["id"].get<int64_t>();
    ADD_FAILURE() << "no recipe " << title;
    return 0;
}

// Builds route strings, e.g. path("recipes/", 7, "/tidy") gives "recipes/7/tidy".
std::string path(const char* prefix, int64_t id, const char* suffix = "") {
    return std::string(prefix) + std::to_string(id) + suffix;
}

// Returns only the "recipe" object of the detail response, so whole before and after states can be
// compared with ==.
json recipeOf(Api& api, int64_t id) { return api.get(path("recipes/", id)).body["recipe"]; }

// Keeps just the step texts in order, so comparisons ignore any other step fields.
std::vector<std::string> stepTexts(const json& recipe) {
    std::vector<std::string> out;
    for (const auto& s : recipe["steps"]) out.push_back(s["text"].get<std::string>());
    return out;
}

}  // namespace

TEST(FixQueue, FindsOnlyTheMessyRecipesOfTheHousehold) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");

    // The demo's hand-typed recipes are clean; only the two raw imports look broken.
    auto found = candidates(ada);
    // A set makes the title check independent of the order in which the server lists candidates.
    std::set<std::string> titles;
    for (const auto& c : found["items"]) {
        titles.insert(c["title"].get<std::string>());
        EXPECT_FALSE(c["reasons"].empty());
        EXPECT_EQ(c["queued"], false);
    }
    EXPECT_EQ(titles, (std::set<std::string>{kMuffins, kBeans}));
    EXPECT_EQ(found["pending"], 0);
    // Reasons are compared as a set, so their order doesn't matter. Only the muffins are checked
    // reason by reason.
    for (const auto& c : found["items"])
        if (c["title"] == kMuffins) {
            std::set<std::string> reasons(c["reasons"].begin(), c["reasons"].end());
            EXPECT_TRUE(reasons.count("cluttered title"));
            EXPECT_TRUE(reasons.count("9 unparsed ingredient lines"));
            EXPECT_TRUE(reasons.count("run-on steps"));
            EXPECT_TRUE(reasons.count("no times"));
        }
    // The second account belongs to another household, which has no messy recipes. Its empty list
    // also shows that one household's candidates don't leak to another.
    EXPECT_TRUE(candidates(olga)["items"].empty());
}

TEST(FixQueue, ATidyIsOnlyAProposalUntilSaved) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto muffins = idByTitle(ada, kMuffins);
    const auto before = recipeOf(ada, muffins);

    auto r = ada.post(path("recipes/", muffins, "/tidy"));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The tidied title drops everything from " | " onward.
    EXPECT_EQ(r.body["recipe"]["title"], "Blueberry Streusel Muffins");
    EXPECT_EQ(r.body["recipe"]["id"], muffins);
    EXPECT_EQ(r.body["recipe"]["total_min"], 25);
    // Ingredient counts stay 9 and 9 while step counts go from 2 to 4, which matches the "run-on
    // steps" reason.
    EXPECT_EQ(r.body["summary"]["ingredients"], json::array({9, 9}));
    EXPECT_EQ(r.body["summary"]["steps"], json::array({2, 4}));
    EXPECT_EQ(r.body["summary"]["title"], true);
    // The literal is split in two so the hex escape \xB0 can't swallow the following "C" as
    // another hex digit.
    EXPECT_EQ(stepTexts(r.body["recipe"]).front(), "Heat the oven to 200 \xC2\xB0" "C and line a 12-cup muffin tin.");
    EXPECT_GE(r.body["changes"].size(), 4u);
    // The stored recipe is unchanged after tidy: the response is only a proposal.
    EXPECT_EQ(recipeOf(ada, muffins), before);

    // Saved the way the program saves a one-off clean-up: the earlier state is kept as a version.
    json patch = {{"version_label", "Before Smart fix"}};
    // Copies every editable field from the proposal. value(k, json()) sends null for a missing key
    // instead of throwing.
    for (const char* k : {"title", "description", "servings", "yield_text", "prep_min", "cook_min", "total_min",
                          "ingredients", "steps", "extra"})
        patch[k] = r.body["recipe"].value(k, json());
    ASSERT_EQ(ada.patch(path("recipes/", muffins), patch).status, 200);
    auto versions = ada.get(path("recipes/", muffins, "/versions")).body["versions"];
    // Exactly one version exists, and it still holds the original cluttered title.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]["label"], "Before Smart fix");
    EXPECT_EQ(versions[0]["title"], kMuffins);
}

TEST(FixQueue, ProposalsWaitAreAppliedOnceAndLeaveNotesTagsAndCookbooksAlone) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto muffins = idByTitle(ada, kMuffins);
    const auto beans = idByTitle(ada, kBeans);

    // Queues proposals for the listed ids. "done" reports them in request order, and "pending"
    // counts the queue.
    auto run = ada.post("recipes/fix-queue", {{"ids", {muffins, beans}}, {"max", 5}});
    ASSERT_EQ(run.status, 200) << run.body.dump();
    EXPECT_EQ(run.body["done"], json::array({muffins, beans}));
    EXPECT_EQ(run.body["pending"], 2);
    // Running again on a recipe that is already queued reports it as skipped instead of adding a
    // second proposal.
    auto again = ada.post("recipes/fix-queue", {{"ids", {muffins}}, {"max", 5}});
    EXPECT_EQ(again.body["skipped"], json::array({muffins}));
    for (const auto& c : candidates(ada)["items"]) EXPECT_EQ(c["queued"], true) << c["title"];

    auto queue = ada.get("recipes/fix-queue").body["items"];
    ASSERT_EQ(queue.size(), 2u);
    int64_t muffinItem = 0, beanItem = 0;
    for (const auto& item : queue) {
        (item["recipe_id"] == muffins ? muffinItem : beanItem) = item["id"].get<int64_t>();
        // Each item carries a "before" snapshot of the recipe next to the proposed recipe, and the
        // proposal's title differs from it.
        EXPECT_EQ(item["before"]["id"], item["recipe_id"]);
        EXPECT_NE(item["before"]["title"], item["recipe"]["title"]);
    }

    // What the person adds meanwhile is not what a proposal changes: it still applies, and keeps it.
    ASSERT_EQ(ada.patch(path("recipes/", muffins), {{"notes", "Half the sugar."}, {"is_favorite", true}, {"tags", {"mine"}}}).status, 200);
    // The collection id stays a json value so it can be compared directly with the ids returned
    // later.
    auto book = ada.post("collections", {{"name", "Brunch"}}).body["collection"]["id"];
    ASSERT_EQ(ada.post(path("recipes/", muffins, "/collections"), {{"collection_ids", {book}}}).status, 200);
    // The proposal is applied after notes, favourite, tags and a collection were changed, to check
    // that those survive.
    auto applied = ada.post(path("fixqueue/", muffinItem, "/apply"));
    ASSERT_EQ(applied.status, 200) << applied.body.dump();
    const auto after = recipeOf(ada, muffins);
    EXPECT_EQ(after["title"], "Blueberry Streusel Muffins");
    EXPECT_EQ(after["notes"], "Half the sugar.");
    EXPECT_EQ(after["is_favorite"], true);
    EXPECT_EQ(after["tags"], json::array({"mine"}));
    ASSERT_EQ(after["collections"].size(), 1u);
    EXPECT_EQ(after["collections"][0]["id"], book);
    // The first ingredient comes back parsed, with a numeric quantity of 2.
    EXPECT_EQ(after["ingredients"][0]["qty"], 2);
    // Applying from the queue also keeps a version, with the same label that a manual save uses.
    EXPECT_EQ(ada.get(path("recipes/", muffins, "/versions")).body["versions"][0]["label"], "Before Smart fix");
    // An applied item is gone, so both fetching it and applying it again give 404.
    EXPECT_EQ(ada.get(path("fixqueue/", muffinItem)).status, 404);
    EXPECT_EQ(ada.post(path("fixqueue/", muffinItem, "/apply")).status, 404);

    // A proposal for a recipe whose method changed since would undo that change: refused.
    ASSERT_EQ(ada.patch(path("recipes/", beans), {{"steps", {"Just boil them."}}}).status, 200);
    // The bean steps were replaced after queueing, so applying is refused with 409 and the new
    // steps stay.
    auto stale = ada.post(path("fixqueue/", beanItem, "/apply"));
    EXPECT_EQ(stale.status, 409) << stale.body.dump();
    EXPECT_EQ(stepTexts(recipeOf(ada, beans)), std::vector<std::string>{"Just boil them."});
    // A refused proposal can still be discarded, which empties the queue.
    EXPECT_EQ(ada.post(path("fixqueue/", beanItem, "/discard")).status, 200);
    EXPECT_TRUE(ada.get("recipes/fix-queue").body["items"].empty());
}

TEST(FixQueue, WhatTheRulesCannotMendNeedsTheModelKey) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // A recipe the rules find nothing to mend, so tidying it needs the model.
    const auto clean = idByTitle(ada, "Banana Bread");
    const auto beans = idByTitle(ada, kBeans);

    auto one = ada.post(path("recipes/", clean, "/tidy"));
    // Without a model key, tidying answers 503 with not_configured set. A batch made up only of
    // such recipes answers the same way.
    EXPECT_EQ(one.status, 503);
    EXPECT_EQ(one.body["not_configured"], true) << one.body.dump();
    auto batch = ada.post("recipes/fix-queue", {{"ids", {clean}}, {"max", 5}});
    EXPECT_EQ(batch.status, 503);
    EXPECT_EQ(batch.body["not_configured"], true);

    // A mixed batch still succeeds: the rule-fixable recipe is done and the other is listed under
    // failed.
    auto mixed = ada.post("recipes/fix-queue", {{"ids", {clean, beans}}, {"max", 5}});
    ASSERT_EQ(mixed.status, 200) << mixed.body.dump();
    EXPECT_EQ(mixed.body["done"], json::array({beans}));
    ASSERT_EQ(mixed.body["failed"].size(), 1u);
    EXPECT_EQ(mixed.body["failed"][0]["id"], clean);

    // Six ids against a max of 5 get a 400.
    auto tooMany = ada.post("recipes/fix-queue", {{"ids", {1, 2, 3, 4, 5, 6}}, {"max", 5}});
    EXPECT_EQ(tooMany.status, 400);
}

TEST(FixQueue, AnotherHouseholdCannotSeeOrTouchProposals) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    const auto muffins = idByTitle(ada, kMuffins);
    ASSERT_EQ(ada.post("recipes/fix-queue", {{"ids", {muffins}}, {"max", 5}}).status, 200);
    const auto item = ada.get("recipes/fix-queue").body["items"][0]["id"].get<int64_t>();

    // For another household, an existing item answers 404, just as a missing one would.
    EXPECT_EQ(olga.get(path("fixqueue/", item)).status, 404);
    EXPECT_EQ(olga.post(path("fixqueue/", item, "/apply")).status, 404);
    EXPECT_EQ(olga.post(path("fixqueue/", item, "/discard")).status, 404);
    EXPECT_EQ(olga.post(path("recipes/", muffins, "/tidy")).status, 404);
    // A batch run by another household still answers 200, but the recipe is listed as failed and
    // nothing is queued for that household.
    auto run = olga.post("recipes/fix-queue", {{"ids", {muffins}}, {"max", 5}});
    ASSERT_EQ(run.status, 200);
    EXPECT_TRUE(run.body["done"].empty());
    EXPECT_EQ(run.body["failed"][0]["id"], muffins);
    EXPECT_TRUE(olga.get("recipes/fix-queue").body["items"].empty());
    // The owner's item and recipe are untouched by the other household's attempts.
    EXPECT_EQ(ada.get(path("fixqueue/", item)).status, 200);
    EXPECT_EQ(recipeOf(ada, muffins)["title"], kMuffins);
}

// The meal plan over HTTP: entries and their order, households kept apart, leftovers, people,
// nutrition, themes, the auto-planner and its apply, tonight, the dinner conductor, the household.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "core/clock.h"
#include "heuristics/day_key.h"
#include "server_process.h"

namespace {

using kw::heuristics::dayKey;

// The day number for today's date; the optional is dereferenced, so today's date must convert.
int64_t today() { return *kw::heuristics::dayNumber(kw::todayDate()); }
// Steps back to the Monday of the week, with weekdayOf counting Monday as 1. A Wednesday (3) gives
// day - 2.
int64_t mondayOf(int64_t day) { return day - (kw::heuristics::weekdayOf(day) - 1); }

// Finds a recipe by exact title among up to 500 sorted by title. When none matches, a failure is
// recorded and 0 is returned, which the server should then refuse.
int64_t recipeId(Api& api, const std::string& title) {
    auto r = api.get("recipes", {{"sort", "title"}, {"per_page", "500"}});
    for (const auto& item : r.body["items"])
        if (item["title"] == title) return item["id"].get<int64_t>();
    ADD_FAILURE() << "no recipe called " << title;
    return 0;
}

// Reads the plan over an inclusive range of days and returns the whole body, so callers can use
// its entries, nutrition or people.
json plannedWeek(Api& api, int64_t from, int64_t to) {
    auto r = api.get("plan", {{"from", dayKey(from)}, {"to", dayKey(to)}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body;
}

// Adds one meal, expects 200, and returns the stored entry as the server echoes it.
json addMeal(Api& api, const json& body) {
    auto r = api.post("plan", body);
    EXPECT_EQ(r.status, 200) << body.dump() << " -> " << r.body.dump();
    return r.body["entry"];
}

// Builds "plan/<id>" for an entry, with an optional tail such as "/leftovers".
std::string entryPath(const json& entry, const std::string& tail = "") {
    return "plan/" + std::to_string(entry["id"].get<int64_t>()) + tail;
}

// The titles of the entries, in the order the server listed them.
std::vector<std::string> titles(const json& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e["title"]);
    return out;
}

// The demo household (Ada, Milo) and the other one (Olga), on one server. Each test plans its
// own weeks, far from today and from one another.
class Plan : public ::testing::Test {
protected:
    // Three sessions on one server: two from the demo household and one from the other. They stay
    // open for every test.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        milo = new Api(Api::login(server->port(), "milo@kettlewise.test"));
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
    }
    static void TearDownTestSuite() {
        // The sessions are deleted before the server they talk to.
        delete ada;
        delete milo;
        delete olga;
        delete server;
    }
    // A Monday of its own for each test.
    static int64_t week(int n) { return mondayOf(today()) + 7 * 60 + 14 * n; }
    static ServerProcess* server;
    static Api *ada, *milo, *olga;
};
ServerProcess* Plan::server = nullptr;
Api* Plan::ada = nullptr;
Api* Plan::milo = nullptr;
Api* Plan::olga = nullptr;

TEST_F(Plan, EntriesComeByDaySlotAndPosition) {
    const auto mon = week(0);
    const auto pasta = recipeId(*ada, "Weeknight Tomato Basil Pasta");
    const auto curry = recipeId(*ada, "Chickpea and Spinach Curry");
    auto first = addMeal(*ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", nullptr}});
    addMeal(*ada, {{"day", dayKey(mon + 6)}, {"slot", "snack"}, {"title", "Popcorn"}, {"servings", nullptr}});
    // The title is sent with spaces around it and comes back trimmed, as the expected "Porridge"
    // shows.
    addMeal(*ada, {{"day", dayKey(mon)}, {"slot", "breakfast"}, {"title", "  Porridge "}, {"servings", nullptr}});
    addMeal(*ada, {{"day", dayKey(mon)}, {"slot", "lunch"}, {"recipe_id", curry}, {"title", "Double batch"},
                   {"servings", 6}});
    addMeal(*ada, {{"day", dayKey(mon + 1)}, {"title", "Bread and cheese"}, {"servings", nullptr}});
    auto last = addMeal(*ada, {{"day", dayKey(mon)}, {"slot", "dinner"}, {"title", "Ice cream"}, {"servings", 2}});

    auto plan = plannedWeek(*ada, mon, mon + 6);
    const auto& entries = plan["entries"];
    // Entries come by day, then by slot (breakfast, lunch, dinner, snack), then by position. The
    // pasta was added first but sorts after the Monday breakfast and lunch.
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"Porridge", "Chickpea and Spinach Curry",
                                                         "Weeknight Tomato Basil Pasta", "Ice cream",
                                                         "Bread and cheese", "Popcorn"}));
    // Positions count within the day in the order meals were added.
    std::vector<int> positions;
    for (const auto& e : entries) positions.push_back(e["position"]);
    // Monday's meals were added pasta, porridge, curry, ice cream, so they hold positions 0, 1, 2
    // and 3 whatever their slot. Tuesday's bread and Sunday's popcorn each start at 0.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 0, 3, 0, 0}));

    // A recipe meal carries its recipe's facts; a free-text meal only what it has.
    const auto& meal = entries[2];
    // The listed entry must be exactly the one the add returned.
    EXPECT_EQ(meal, first);
    EXPECT_EQ(meal["recipe_id"], pasta);
    EXPECT_EQ(meal["slot"], "dinner");  // no slot sent
    EXPECT_EQ(meal["recipe_servings"], 4);
    EXPECT_EQ(meal["total_min"], 25);
    EXPECT_EQ(meal["servings"], 4);  // the household's four people, as no servings were chosen
    EXPECT_EQ(meal["nutrition"]["calories"], 540);
    EXPECT_NE(meal["image_url"].get<std::string>().find("/media/"), std::string::npos);
    // A free-text meal sent with null servings has none of the recipe-derived keys.
    const auto& text = entries[0];
    for (const char* key : {"recipe_id", "image_url", "servings", "recipe_servings", "total_min", "note",
                            "leftover_of", "cook", "nutrition"})
        EXPECT_FALSE(text.contains(key)) << key;
    EXPECT_EQ(entries[3]["servings"], 2);
    // With a recipe, a text sent along is kept as the meal's note.
    EXPECT_EQ(entries[1]["note"], "Double batch");
    EXPECT_EQ(entries[1]["servings"], 6);
    // The last add gave no slot different from the pasta's day, and its day comes back as sent.
    EXPECT_EQ(last["day"], dayKey(mon));

    // A day read alone, as the conductor reads it.
    EXPECT_EQ(plannedWeek(*ada, mon + 1, mon + 1)["entries"].size(), 1u);

    // Milo sees Ada's planning in the household feed.
    auto feed = milo->get("activity", {{"limit", "10"}, {"others", "1"}});
    bool planned = false;
    for (const auto& e : feed.body["events"])
        planned |= e["kind"] == "plan_add" && e["ref_id"] == pasta && e["title"] == "Weeknight Tomato Basil Pasta";
    EXPECT_TRUE(planned) << feed.body.dump();
}

TEST_F(Plan, BadRequestsAreRefused) {
    const auto day = dayKey(week(1));
    const auto pasta = recipeId(*ada, "Weeknight Tomato Basil Pasta");
    const auto borscht = recipeId(*olga, "Olga's Beet Borscht");
    struct Case {
        const char* name;
        json body;
        int status;
    };
    // Each add names its fault and the status expected: 400 for a missing or invalid day, an
    // unknown slot, a blank title without a recipe, zero, negative or non-numeric servings, or a
    // 301-character title; 404 for a recipe that does not exist or belongs to the other household.
    const std::vector<Case> adds = {
        {"no day", {{"title", "Soup"}}, 400},
        {"no such date", {{"day", "2031-02-30"}, {"title", "Soup"}}, 400},
        {"a word for a day", {{"day", "tomorrow"}, {"title", "Soup"}}, 400},
        {"unknown slot", {{"day", day}, {"slot", "brunch"}, {"title", "Soup"}}, 400},
        {"neither recipe nor title", {{"day", day}, {"title", "   "}, {"servings", nullptr}}, 400},
        {"no servings", {{"day", day}, {"recipe_id", pasta}, {"servings", 0}}, 400},
        {"negative servings", {{"day", day}, {"recipe_id", pasta}, {"servings", -2}}, 400},
        {"servings in words", {{"day", day}, {"recipe_id", pasta}, {"servings", "lots"}}, 400},
        {"an overlong title", {{"day", day}, {"title", std::string(301, 'x')}}, 400},
        {"no such recipe", {{"day", day}, {"recipe_id", 999999}}, 404},
        {"another household's recipe", {{"day", day}, {"recipe_id", borscht}}, 404},
    };
    for (const auto& c : adds) {
        auto r = ada->post("plan", c.body);
        EXPECT_EQ(r.status, c.status) << c.name;
        // Every refusal carries an error message.
        EXPECT_FALSE(r.error().empty()) << c.name;
    }
    // None of the refused adds stored anything in that week.
    EXPECT_EQ(plannedWeek(*ada, week(1), week(1) + 6)["entries"].size(), 0u);

    // Reads that must be refused: no start, an impossible month, an end before the start, and a
    // range of 400 days.
    const std::vector<std::map<std::string, std::string>> reads = {
        {{"to", day}}, {{"from", day}, {"to", "2031-13-01"}}, {{"from", day}, {"to", dayKey(week(1) - 1)}},
        {{"from", day}, {"to", dayKey(week(1) + 400)}}};
    for (const auto& q : reads) EXPECT_EQ(ada->get("plan", q).status, 400) << q.begin()->first;
    // Clearing needs both ends of the range.
    EXPECT_EQ(ada->post("plan/clear", {{"from", day}}).status, 400);
    // A session that never logged in gets 401.
    EXPECT_EQ(Api(server->port()).get("plan", {{"from", day}, {"to", day}}).status, 401);
}

TEST_F(Plan, HouseholdsOnlyReachTheirOwnMeals) {
    const auto mon = week(2);
    auto meal = addMeal(*ada, {{"day", dayKey(mon)}, {"title", "Pizza night"}, {"servings", nullptr}});

    EXPECT_EQ(plannedWeek(*olga, mon, mon + 6)["entries"].size(), 0u);
    EXPECT_EQ(olga->patch(entryPath(meal), {{"servings", 3}}).status, 404);
    EXPECT_EQ(olga->post(entryPath(meal, "/leftovers"), {{"days", 1}}).status, 404);
    EXPECT_EQ(olga->del(entryPath(meal)).status, 404);
    // Clearing another household's days is not an error; it simply removes nothing.
    EXPECT_EQ(olga->post("plan/clear", {{"from", dayKey(mon)}, {"to", dayKey(mon)}}).body["removed"], 0);

    // A cook must be one of the household; Milo is, Olga is not.
    auto olgaMe = olga->get("me").body;
    // The "me" reply is read both with and without a "user" wrapper.
    const auto olgaId = olgaMe.contains("user") ? olgaMe["user"]["id"] : olgaMe["id"];
    EXPECT_EQ(ada->patch(entryPath(meal), {{"cook_id", olgaId}}).status, 404);
    // Id 2 is the demo household's second member, as the household listing further down shows.
    auto milosMeal = milo->patch(entryPath(meal), {{"cook_id", 2}});
    ASSERT_EQ(milosMeal.status, 200) << milosMeal.body.dump();
    EXPECT_EQ(milosMeal.body["entry"]["cook"], (json{{"id", 2}, {"name", "Milo"}}));
    // A null cook_id takes the cook off the entry.
    EXPECT_FALSE(ada->patch(entryPath(meal), {{"cook_id", nullptr}}).body["entry"].contains("cook"));

    EXPECT_EQ(plannedWeek(*ada, mon, mon)["entries"].size(), 1u);
    // Any member of the household may delete the meal; a second delete finds nothing.
    EXPECT_EQ(milo->del(entryPath(meal)).status, 200);
    EXPECT_EQ(ada->del(entryPath(meal)).status, 404);
    EXPECT_EQ(plannedWeek(*ada, mon, mon)["entries"].size(), 0u);
}

TEST_F(Plan, ChangesMoveAndRescaleAMeal) {
    const auto mon = week(3);
    const auto pasta = recipeId(*ada, "Weeknight Tomato Basil Pasta");
    addMeal(*ada, {{"day", dayKey(mon + 2)}, {"title", "Soup"}, {"servings", nullptr}});
    auto meal = addMeal(*ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", 2}});

    // One change moves the meal to Wednesday lunch and gives it fractional servings.
    auto moved = ada->patch(entryPath(meal), {{"day", dayKey(mon + 2)}, {"slot", "lunch"}, {"servings", 2.5}});
    ASSERT_EQ(moved.status, 200) << moved.body.dump();
    EXPECT_EQ(moved.body["entry"]["day"], dayKey(mon + 2));
    EXPECT_EQ(moved.body["entry"]["slot"], "lunch");
    EXPECT_EQ(moved.body["entry"]["servings"], 2.5);
    EXPECT_EQ(moved.body["entry"]["position"], 1);  // after the soup already there
    // The pasta, now at lunch with position 1, still lists before the soup at dinner with position
    // 0, because slot sorts before position.
    EXPECT_EQ(titles(plannedWeek(*ada, mon, mon + 6)["entries"]),
              (std::vector<std::string>{"Weeknight Tomato Basil Pasta", "Soup"}));

    // Back to the recipe's own yield.
    EXPECT_FALSE(ada->patch(entryPath(meal), {{"servings", nullptr}}).body["entry"].contains("servings"));

    // A change with one bad field changes nothing.
    for (const json& bad : {json{{"day", dayKey(mon + 4)}, {"servings", 0}}, json{{"slot", "tea"}},
                            json{{"day", "someday"}}, json{{"cook_id", "Milo"}}}) {
        EXPECT_EQ(ada->patch(entryPath(meal), bad).status, 400) << bad.dump();
    }
    // After the refused patches the meal is still first on Wednesday at lunch.
    auto after = plannedWeek(*ada, mon + 2, mon + 2)["entries"];
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["id"], meal["id"]);
    EXPECT_EQ(after[0]["slot"], "lunch");
}

TEST_F(Plan, LeftoversFillTheFollowingDaysOnce) {
    const auto mon = week(4);
    const auto curry = recipeId(*ada, "Chickpea and Spinach Curry");
    auto meal = addMeal(*ada, {{"day", dayKey(mon)}, {"recipe_id", curry}, {"servings", 3}});

    // Two days of leftovers land on the next two days at dinner. They point at the meal and copy
    // its recipe, title and servings.
    auto two = ada->post(entryPath(meal, "/leftovers"), {{"days", 2}});
    ASSERT_EQ(two.status, 200) << two.body.dump();
    ASSERT_EQ(two.body["entries"].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& e = two.body["entries"][i];
        EXPECT_EQ(e["day"], dayKey(mon + 1 + i));
        EXPECT_EQ(e["slot"], "dinner");
        EXPECT_EQ(e["leftover_of"], meal["id"]);
        EXPECT_EQ(e["recipe_id"], curry);
        EXPECT_EQ(e["servings"], 3);
        EXPECT_EQ(e["title"], "Chickpea and Spinach Curry");
    }
    // Only the day that has none yet gets one; then there is nothing left to add.
    auto three = ada->post(entryPath(meal, "/leftovers"), {{"days", 3}});
    ASSERT_EQ(three.body["entries"].size(), 1u);
    EXPECT_EQ(three.body["entries"][0]["day"], dayKey(mon + 3));
    EXPECT_EQ(ada->post(entryPath(meal, "/leftovers"), {{"days", 3}}).body["entries"], json::array());
    // Leftovers of leftovers belong to the meal that was cooked.
    auto more = ada->post(entryPath(two.body["entries"][1], "/leftovers"), {{"days", 2}});
    ASSERT_EQ(more.body["entries"].size(), 1u);
    EXPECT_EQ(more.body["entries"][0]["day"], dayKey(mon + 4));
    EXPECT_EQ(more.body["entries"][0]["leftover_of"], meal["id"]);

    // Zero, eight, a word and null are all refused as day counts.
    for (const json& days : {json(0), json(8), json("some"), json(nullptr)})
        EXPECT_EQ(ada->post(entryPath(meal, "/leftovers"), {{"days", days}}).status, 400) << days.dump();

    // Without the meal there are no leftovers of it.
    EXPECT_EQ(plannedWeek(*ada, mon, mon + 6)["entries"].size(), 5u);
    ASSERT_EQ(ada->del(entryPath(meal)).status, 200);
    EXPECT_EQ(plannedWeek(*ada, mon, mon + 6)["entries"].size(), 0u);
}

TEST_F(Plan, ClearEmptiesTheRangeOnly) {
    const auto mon = week(5);
    // Meals on Monday, Thursday, Sunday and the next Monday.
    for (int d : {0, 3, 6, 7})
        addMeal(*ada, {{"day", dayKey(mon + d)}, {"title", "Meal " + std::to_string(d)}, {"servings", nullptr}});
    // The range ends on Sunday and includes it, so three meals go and the next Monday's stays.
    auto r = ada->post("plan/clear", {{"from", dayKey(mon)}, {"to", dayKey(mon + 6)}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["removed"], 3);
    EXPECT_EQ(titles(plannedWeek(*ada, mon, mon + 13)["entries"]), std::vector<std::string>{"Meal 7"});
}

TEST_F(Plan, DayNutritionAddsUpMealsPerPerson) {
    const auto mon = week(6);
    const auto pasta = recipeId(*ada, "Weeknight Tomato Basil Pasta");  // 540 kcal, 18 g protein per serving
    const auto curry = recipeId(*ada, "Chickpea and Spinach Curry");    // no facts taken over
    // The salad makes 2 servings and carries nutrition with decimals, so its numbers show the
    // rounding.
    auto salad = ada->post("recipes", {{"recipe",
                                        {{"title", "Plan Test Salad"},
                                         {"servings", 2},
                                         {"ingredients", json::array({"1 head lettuce"})},
                                         {"nutrition", {{"calories", 300.4}, {"protein_g", 10.2}}}}},
                                       {"tags", json::array()}});
    ASSERT_EQ(salad.status, 200) << salad.body.dump();
    const auto saladId = salad.body["recipe"]["id"].get<int64_t>();

    auto dinner = addMeal(*ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", 4}});
    addMeal(*ada, {{"day", dayKey(mon)}, {"slot", "lunch"}, {"recipe_id", curry}, {"servings", nullptr}});
    addMeal(*ada, {{"day", dayKey(mon)}, {"slot", "breakfast"}, {"title", "Toast"}, {"servings", nullptr}});
    addMeal(*ada, {{"day", dayKey(mon)}, {"slot", "snack"}, {"recipe_id", saladId}, {"servings", nullptr}});
    // One day of leftovers from the dinner puts a pasta entry on Tuesday.
    ASSERT_EQ(ada->post(entryPath(dinner, "/leftovers"), {{"days", 1}}).status, 200);

    auto nutrition = plannedWeek(*ada, mon, mon + 6)["nutrition"];
    // The per-serving facts of each meal that has them are added up: 540 + 300.4 gives 840
    // calories, 18 + 10.2 gives 28.2 g protein. Carbs and fat come from the pasta alone, and the
    // four servings planned do not multiply anything. The pasta and salad are known; the curry and
    // the toast are unknown.
    EXPECT_EQ(nutrition[dayKey(mon)], (json{{"calories", 840}, {"protein_g", 28.2}, {"carbs_g", 78}, {"fat_g", 17},
                                            {"known", 2}, {"unknown", 2}, {"meals", 4}}));
    // Leftovers are eaten too.
    EXPECT_EQ(nutrition[dayKey(mon + 1)]["calories"], 540);
    EXPECT_EQ(nutrition[dayKey(mon + 1)]["known"], 1);
    // A day with no meals has no nutrition key at all.
    EXPECT_FALSE(nutrition.contains(dayKey(mon + 2)));
}

TEST_F(Plan, ADeletedRecipeStaysOnThePlanAsText) {
    const auto mon = week(7);
    auto saved = ada->post("recipes", {{"recipe",
                                        {{"title", "Short-Lived Stew"},
                                         {"total_min", 30},
                                         {"ingredients", json::array({"1 lb beef"})},
                                         {"nutrition", {{"calories", 500}}}}},
                                       {"tags", json::array()}});
    ASSERT_EQ(saved.status, 200);
    const auto id = saved.body["recipe"]["id"].get<int64_t>();
    auto meal = addMeal(*ada, {{"day", dayKey(mon)}, {"recipe_id", id}, {"servings", 2}});
    // One leftover day, so the deleted recipe leaves two entries behind.
    ada->post(entryPath(meal, "/leftovers"), {{"days", 1}});
    // A renamed recipe shows under its new title.
    ASSERT_EQ(ada->patch("recipes/" + std::to_string(id), {{"title", "Long-Lived Stew"}}).status, 200);
    // Entries show the recipe's current title.
    EXPECT_EQ(plannedWeek(*ada, mon, mon)["entries"][0]["title"], "Long-Lived Stew");

    // After the recipe is deleted, both entries keep its last title and their servings, lose every
    // recipe fact, and the leftover still points at the meal.
    ASSERT_EQ(ada->del("recipes/" + std::to_string(id)).status, 200);
    auto plan = plannedWeek(*ada, mon, mon + 6);
    ASSERT_EQ(plan["entries"].size(), 2u);
    for (const auto& e : plan["entries"]) {
        EXPECT_EQ(e["title"], "Long-Lived Stew");
        EXPECT_EQ(e["servings"], 2);
        for (const char* key : {"recipe_id", "image_url", "total_min", "recipe_servings", "nutrition"})
            EXPECT_FALSE(e.contains(key)) << key;
    }
    EXPECT_EQ(plan["entries"][1]["leftover_of"], meal["id"]);
    // The meal whose recipe is gone counts as one of unknown nutrition.
    EXPECT_EQ(plan["nutrition"][dayKey(mon)]["unknown"], 1);
    EXPECT_EQ(plan["nutrition"][dayKey(mon)]["known"], 0);
    // The meal can still be changed and removed.
    EXPECT_EQ(ada->patch(entryPath(meal), {{"slot", "lunch"}}).status, 200);
    EXPECT_EQ(ada->del(entryPath(meal)).status, 200);
}

TEST_F(Plan, ThemesAreKeptWithTheirLabels) {
    // The demo household is seeded with one theme; the other household has none.
    auto seeded = ada->get("plan/rules");
    ASSERT_EQ(seeded.status, 200);
    EXPECT_EQ(seeded.body["rules"], json::array({{{"weekday", 2}, {"slot", "dinner"}, {"kind", "tag"},
                                                  {"value", "mexican"}, {"label", "#mexican"}}}));
    EXPECT_EQ(olga->get("plan/rules").body["rules"], json::array());

    // The id of the demo cookbook called "Weeknight dinners", or 0 if it is not found.
    const auto weeknight = [&] {
        const auto books = ada->get("collections").body;
        for (const auto& c : books["collections"])
            if (c["name"] == "Weeknight dinners") return c["id"].get<int64_t>();
        return int64_t(0);
    }();
    // A save replaces every rule. A rule without a slot becomes dinner and one without a kind
    // becomes a tag. A leading "#" is taken off a tag's value. A sent label is ignored and built
    // from the value, e.g. "#Mexican" or the cookbook's name.
    auto set = ada->post("plan/rules", {{"rules", json::array({
                                                      {{"weekday", 5}, {"kind", "collection"},
                                                       {"value", std::to_string(weeknight)}, {"label", "ignored"}},
                                                      {{"weekday", 2}, {"slot", "dinner"}, {"value", "#Mexican"}},
                                                      {{"weekday", 6}, {"slot", "lunch"}, {"kind", "tag"},
                                                       {"value", "brunch"}},
                                                      {{"weekday", 7}, {"kind", "collection"}, {"value", "999999"}},
                                                  })}});
    ASSERT_EQ(set.status, 200) << set.body.dump();
    const json expected = json::array({
        {{"weekday", 5}, {"slot", "dinner"}, {"kind", "collection"}, {"value", std::to_string(weeknight)},
         {"label", "📖 Weeknight dinners"}},
        {{"weekday", 2}, {"slot", "dinner"}, {"kind", "tag"}, {"value", "Mexican"}, {"label", "#Mexican"}},
        {{"weekday", 6}, {"slot", "lunch"}, {"kind", "tag"}, {"value", "brunch"}, {"label", "#brunch"}},
        // A cookbook since deleted is kept, so that a save that did not touch it gives it back.
        {{"weekday", 7}, {"slot", "dinner"}, {"kind", "collection"}, {"value", "999999"},
         {"label", "📖 (deleted cookbook)"}},
    });
    EXPECT_EQ(set.body["rules"], expected);
    EXPECT_EQ(ada->get("plan/rules").body["rules"], expected);

    // Each body is refused: rules not a list, a rule that is not an object, weekday 0 or 8, an
    // unknown kind, a blank value, a cookbook value that is not a number, an unknown slot.
    const std::vector<json> bad = {
        json{{"rules", "all"}},
        json{{"rules", json::array({"Monday"})}},
        json{{"rules", json::array({{{"weekday", 0}, {"value", "x"}}})}},
        json{{"rules", json::array({{{"weekday", 8}, {"value", "x"}}})}},
        json{{"rules", json::array({{{"weekday", 1}, {"kind", "cuisine"}, {"value", "x"}}})}},
        json{{"rules", json::array({{{"weekday", 1}, {"value", "  "}}})}},
        json{{"rules", json::array({{{"weekday", 1}, {"kind", "collection"}, {"value", "abc"}}})}},
        json{{"rules", json::array({{{"weekday", 1}, {"slot", "brunch"}, {"value", "x"}}})}},
    };
    for (const auto& b : bad) EXPECT_EQ(ada->post("plan/rules", b).status, 400) << b.dump();
    // The refused saves left the stored rules as they were.
    EXPECT_EQ(ada->get("plan/rules").body["rules"], expected);

    // An empty list clears every theme, so no other test sees them.
    EXPECT_EQ(ada->post("plan/rules", {{"rules", json::array()}}).body["rules"], json::array());
}

TEST_F(Plan, TonightOffersUnmadeMainsThatFitTheTime) {
    auto r = ada->get("plan/tonight", {{"max_min", "45"}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const auto& options = r.body["options"];
    ASSERT_GT(options.size(), 0u);
    // Between one and three options, each a main of known time within 45 minutes, not cooked in
    // the last two weeks. The first reason names its time.
    EXPECT_LE(options.size(), 3u);
    const auto twoWeeksAgo = dayKey(today() - 14);
    for (const auto& o : options) {
        auto recipe = ada->get("recipes/" + std::to_string(o["id"].get<int64_t>())).body["recipe"];
        EXPECT_EQ(recipe["course"], "main") << o["title"];
        EXPECT_EQ(o["title"], recipe["title"]);
        EXPECT_LE(o["total_min"].get<int>(), 45);
        EXPECT_EQ(o["total_min"], recipe["total_min"]);
        if (recipe["last_cooked"].is_string()) {
            // Day keys compare as text here, so this relies on dayKey giving strings that sort in
            // date order.
            EXPECT_LT(recipe["last_cooked"].get<std::string>(), twoWeeksAgo);
        }
        ASSERT_GT(o["why"].size(), 0u);
        EXPECT_EQ(o["why"][0], "ready in " + std::to_string(o["total_min"].get<int>()) + " min");
    }
    // Once planned for tonight, it is not offered again.
    const auto first = options[0]["id"].get<int64_t>();
    // Once the first option is planned for tonight's dinner, it is not offered again.
    addMeal(*ada, {{"day", dayKey(today())}, {"recipe_id", first}, {"slot", "dinner"}});
    const auto later = ada->get("plan/tonight", {{"max_min", "45"}}).body;
    for (const auto& o : later["options"]) EXPECT_NE(o["id"], first);

    // Twenty minutes leave only the quickest; nothing without a known time.
    const auto quick = ada->get("plan/tonight", {{"max_min", "20"}}).body;
    for (const auto& o : quick["options"])
        EXPECT_LE(o["total_min"].get<int>(), 20);
    // A max_min that is not a number is refused.
    EXPECT_EQ(ada->get("plan/tonight", {{"max_min", "soon"}}).status, 400);
}

TEST_F(Plan, ConductorLandsEverythingTogether) {
    const auto chicken = recipeId(*ada, "Sheet Pan Chicken Thighs with Potatoes");
    const auto salad = recipeId(*ada, "Crunchy Apple Fennel Salad");
    const auto risotto = recipeId(*ada, "Mushroom Risotto");
    // The salad is listed twice but forms one track.
    auto r = ada->post("cook/conduct", {{"recipe_ids", json::array({chicken, salad, risotto, salad})}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const auto& s = r.body;
    ASSERT_EQ(s["tracks"].size(), 3u);  // the salad once
    int longest = 0;
    std::map<int64_t, int> ends, offsets;
    for (const auto& t : s["tracks"]) {
        longest = std::max(longest, t["minutes"].get<int>());
        offsets[t["recipe_id"]] = t["start_offset"];
        // Every track starts late enough to end at total_min, so all dishes finish together. The
        // longest track is the chicken, so it starts at offset 0.
        EXPECT_EQ(t["start_offset"].get<int>() + t["minutes"].get<int>(), s["total_min"].get<int>()) << t["title"];
    }
    EXPECT_EQ(s["total_min"], longest);
    EXPECT_EQ(s["tracks"][0]["title"], "Sheet Pan Chicken Thighs with Potatoes");
    EXPECT_EQ(offsets[chicken], 0);  // the longest starts right away
    int lastStart = -1;
    // Timeline steps come in start order. Each recipe's first step starts at its track's offset,
    // and its last step ends at total_min.
    for (const auto& step : s["timeline"]) {
        EXPECT_GE(step["start"].get<int>(), lastStart);
        lastStart = step["start"];
        const auto id = step["recipe_id"].get<int64_t>();
        if (!ends.count(id)) {
            EXPECT_EQ(step["start"], offsets[id]) << step["text"];
        }
        ends[id] = step["start"].get<int>() + step["minutes"].get<int>();
        for (const char* key : {"start", "minutes", "passive", "title", "step", "text"})
            EXPECT_TRUE(step.contains(key)) << key;
        const auto text = step["text"].get<std::string>();
        // A step that roasts for 40 minutes takes 40 minutes and is passive; heating the oven is
        // not passive.
        if (text.rfind("Roast for 40 minutes", 0) == 0) {
            EXPECT_EQ(step["minutes"], 40);
            EXPECT_EQ(step["passive"], true);
        }
        if (text.rfind("Heat the oven", 0) == 0) {
            EXPECT_EQ(step["passive"], false);
        }
    }
    for (const auto& [id, end] : ends) EXPECT_EQ(end, s["total_min"].get<int>()) << id;

    const auto borscht = recipeId(*olga, "Olga's Beet Borscht");
    struct Case {
        json body;
        int status;
    };
    // An empty or missing list and a non-numeric id are refused with 400; the other household's
    // recipe or an id that does not exist gives 404.
    for (const auto& c : std::vector<Case>{{{{"recipe_ids", json::array()}}, 400},
                                           {json::object(), 400},
                                           {{{"recipe_ids", json::array({"soup"})}}, 400},
                                           {{{"recipe_ids", json::array({chicken, borscht})}}, 404},
                                           {{{"recipe_ids", json::array({999999})}}, 404}})
        EXPECT_EQ(ada->post("cook/conduct", c.body).status, c.status) << c.body.dump();
}

TEST_F(Plan, HouseholdShowsItsMembersAndTheCodeToItsOwner) {
    auto owner = ada->get("household");
    ASSERT_EQ(owner.status, 200);
    const auto& h = owner.body["household"];
    EXPECT_EQ(h["name"], "The Demo Kitchen");
    EXPECT_EQ(h["is_owner"], true);
    // Only the owner sees the invite code; a member gets the same member list without it.
    EXPECT_EQ(h["invite_code"], "DEMO-KTCH");
    EXPECT_EQ(h["owner_id"], h["members"][0]["id"]);
    EXPECT_EQ(h["members"], json::array({
                                {{"id", 1}, {"name", "Ada"}, {"email", "ada@kettlewise.test"}, {"is_owner", true}},
                                {{"id", 2}, {"name", "Milo"}, {"email", "milo@kettlewise.test"}, {"is_owner", false}},
                                {{"id", 3}, {"name", "Tess"}, {"email", "tess@kettlewise.test"}, {"is_owner", false}},
                            }));

    auto member = milo->get("household").body["household"];
    EXPECT_EQ(member["is_owner"], false);
    EXPECT_FALSE(member.contains("invite_code"));
    EXPECT_EQ(member["members"], h["members"]);

    auto other = olga->get("household").body["household"];
    EXPECT_EQ(other["name"], "Other House");
    ASSERT_EQ(other["members"].size(), 1u);
    EXPECT_EQ(other["members"][0]["email"], "olga@kettlewise.test");
    // Without a login, the household is refused with 401.
    EXPECT_EQ(Api(server->port()).get("household").status, 401);
}

// People eating change the household's default, so they get a server of their own.
TEST(PlanPeople, NewMealsFollowThePeopleAndDaysRescale) {
    // Changing the household's default number of people would change servings for the other tests,
    // so this one runs on a server of its own.
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto mon = mondayOf(today()) + 7 * 30;
    const auto pasta = recipeId(ada, "Weeknight Tomato Basil Pasta");
    // The servings of each entry on one day, or a null json when an entry has none.
    auto servingsOn = [&](int64_t day) {
        std::vector<json> out;
        const auto plan = plannedWeek(ada, day, day);
        for (const auto& e : plan["entries"]) out.push_back(e.value("servings", json()));
        return out;
    };

    auto before = addMeal(ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", nullptr}});
    EXPECT_EQ(before["servings"], 4);  // the demo's default

    // A new default changes no meal already planned, even with apply set.
    auto set = ada.post("plan/people", {{"day", "default"}, {"people", 3}, {"apply", true}});
    ASSERT_EQ(set.status, 200) << set.body.dump();
    EXPECT_EQ(set.body["rescaled"], 0);  // a new default leaves what is planned
    addMeal(ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", nullptr}});
    addMeal(ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", 1.5}});
    addMeal(ada, {{"day", dayKey(mon)}, {"title", "Salad bar"}, {"servings", nullptr}});
    addMeal(ada, {{"day", dayKey(mon + 1)}, {"recipe_id", pasta}, {"servings", nullptr}});
    // The meal planned before the change keeps 4, the new one gets the default 3, explicit 1.5
    // stays, and the free-text meal has none.
    EXPECT_EQ(servingsOn(mon), (std::vector<json>{4, 3, 1.5, json()}));

    // One day for six: its recipe meals follow, free text and other days do not.
    auto day = ada.post("plan/people", {{"day", dayKey(mon)}, {"people", 6}, {"apply", true}});
    EXPECT_EQ(day.body["rescaled"], 3);
    EXPECT_EQ(servingsOn(mon), (std::vector<json>{6, 6, 6, json()}));
    EXPECT_EQ(servingsOn(mon + 1), std::vector<json>{3});
    auto people = plannedWeek(ada, mon, mon + 6)["people"];
    // The plan reports the default and each day that differs from it, and only days inside the
    // range read.
    EXPECT_EQ(people, (json{{"default", 3}, {"days", {{dayKey(mon), 6}}}}));
    EXPECT_EQ(plannedWeek(ada, mon + 1, mon + 6)["people"]["days"], json::object());
    // A new meal that day is planned for six.
    EXPECT_EQ(addMeal(ada, {{"day", dayKey(mon)}, {"recipe_id", pasta}, {"servings", nullptr}})["servings"], 6);

    // Back to the default: the day's meals follow it again.
    EXPECT_EQ(ada.post("plan/people", {{"day", dayKey(mon)}, {"people", nullptr}, {"apply", true}}).status, 200);
    EXPECT_EQ(servingsOn(mon), (std::vector<json>{3, 3, 3, json(), 3}));
    EXPECT_EQ(plannedWeek(ada, mon, mon + 6)["people"]["days"], json::object());
    // Without apply, only the number changes.
    ada.post("plan/people", {{"day", dayKey(mon + 1)}, {"people", 2}, {"apply", false}});
    EXPECT_EQ(servingsOn(mon + 1), std::vector<json>{3});

    // Each is refused: 0, 51 or a word for people, no people, a day that is not a date, or no day.
    for (const json& bad : {json{{"day", "default"}, {"people", 0}}, json{{"day", "default"}, {"people", 51}},
                            json{{"day", "default"}, {"people", "many"}}, json{{"day", "default"}},
                            json{{"day", "someday"}, {"people", 2}}, json{{"people", 2}}})
        EXPECT_EQ(ada.post("plan/people", bad).status, 400) << bad.dump();

    // The household with no default plans new meals at the recipe's own yield.
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto borscht = addMeal(olga, {{"day", dayKey(mon)}, {"recipe_id", recipeId(olga, "Olga's Beet Borscht")},
                                  {"servings", nullptr}});
    // The other household has no default, so a meal sent with null servings gets none and shows
    // the recipe's 6.
    EXPECT_FALSE(borscht.contains("servings"));
    EXPECT_EQ(borscht["recipe_servings"], 6);
    EXPECT_FALSE(plannedWeek(olga, mon, mon)["people"].contains("default"));
}

// The auto-planner over Olga's household, filled with recipes whose course, time, size, tags and
// cookbook are known, so that every answer can be checked.
class AutoPlan : public ::testing::Test {
protected:
    // One recipe to seed. Minutes is json so that null can stand for an unknown time; favorite
    // sets is_favorite.
    struct Dish {
        std::string title, course;
        json minutes;
        int servings;
        std::vector<std::string> lines, tags;
        bool favorite;
    };

    // Each dish is saved with its tags, then given its course by a separate patch. Its id is kept
    // under its title.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        const std::vector<Dish> dishes = {
            {"Beef Stew", "main", 150, 8, {"2 lb beef", "3 carrots", "4 potatoes"}, {}, false},
            {"Tofu Stir-Fry", "main", 20, 2, {"1 block tofu", "1 head broccoli", "2 tbsp soy sauce"}, {"quick"},
             false},
            {"Lasagne", "main", 90, 4, {"1 lb beef mince", "6 tomatoes", "12 lasagne sheets"}, {}, false},
            {"Fish Tacos", "main", 30, 4, {"1 lb white fish", "8 tortillas", "2 limes"}, {"mexican"}, false},
            {"Bean Chili", "main", 40, 4, {"2 cans black beans", "4 tomatoes", "1 onion"}, {"Mexican"}, true},
            {"Lentil Soup", "main", nullptr, 4, {"1 cup lentils", "2 carrots", "1 onion"}, {}, false},
            {"Green Salad", "side", 10, 4, {"1 head lettuce", "1 cucumber"}, {}, false},
            {"Garlic Green Beans", "side", 15, 4, {"1 lb green beans", "2 cloves garlic"}, {}, false},
            {"Blueberry Pancakes", "breakfast", 25, 4, {"2 cups flour", "1 cup blueberries"}, {}, false},
        };
        for (const auto& s : dishes) {
            json recipe = {{"title", s.title},
                           {"total_min", s.minutes},
                           {"servings", s.servings},
                           {"ingredients", s.lines},
                           {"steps", json::array({"Cook it."})},
                           {"is_favorite", s.favorite}};
            auto saved = olga->post("recipes", {{"recipe", recipe}, {"tags", s.tags}});
            ASSERT_EQ(saved.status, 200) << saved.body.dump();
            auto id = saved.body["recipe"]["id"].get<int64_t>();
            ASSERT_EQ(olga->patch("recipes/" + std::to_string(id), {{"course", s.course}}).status, 200);
            ids[s.title] = id;
        }
        // The other household's seeded recipe joins the map under its title.
        ids["Olga's Beet Borscht"] = recipeId(*olga, "Olga's Beet Borscht");  // a favourite made 3 days ago
        // A new cookbook holding the Bean Chili and the Lentil Soup, used by the cookbook and
        // theme tests.
        auto book = olga->post("collections", {{"name", "Pantry meals"}});
        pantryBook = book.body["collection"]["id"].get<int64_t>();
        ASSERT_EQ(olga->post("recipes/" + std::to_string(ids["Bean Chili"]) + "/collections",
                             {{"collection_ids", {pantryBook}}})
                      .status,
                  200);
        olga->post("recipes/" + std::to_string(ids["Lentil Soup"]) + "/collections", {{"collection_ids", {pantryBook}}});
    }
    static void TearDownTestSuite() {
        delete olga;
        delete ada;
        delete server;
    }

    // Weeks far enough ahead that nothing made lately counts as a repeat, and far enough apart
    // that what one test stores is no repeat for another.
    static int64_t week(int n) { return mondayOf(today()) + 7 * 6 + 28 * n; }

    // A week from the given Monday, dinners only and no sides. Any key in extra replaces or adds
    // to these.
    static json request(int64_t monday, json extra = json::object()) {
        json body = {{"from", dayKey(monday)}, {"to", dayKey(monday + 6)}, {"slots", {"dinner"}}, {"sides", false}};
        for (auto& [k, v] : extra.items()) body[k] = v;
        return body;
    }
    // Every auto-plan request goes through the other household's session.
    static Reply autoPlan(const json& body) { return olga->post("plan/auto", body); }

    // Finds a title by id in the map, or "#<id>" when the id is not there.
    static std::string titleOf(int64_t id) {
        for (const auto& [title, i] : ids)
            if (i == id) return title;
        return "#" + std::to_string(id);
    }
    // "day slot: main + side" for each proposal's first option.
    static std::vector<std::string> firstOptions(const json& answer) {
        std::vector<std::string> out;
        for (const auto& p : answer["proposals"]) {
            const auto& o = p["options"][0];
            std::string line = p["day"].get<std::string>() + " " + p["slot"].get<std::string>() + ": " +
                               o["recipe"]["title"].get<std::string>();
            if (o.contains("side")) line += " + " + o["side"]["title"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }
    // Collects the titles of every option in every proposal, keeping only days that onDay accepts
    // when one is given.
    static std::set<std::string> mains(const json& answer, std::function<bool(int64_t day)> onDay = nullptr) {
        std::set<std::string> out;
        for (const auto& p : answer["proposals"]) {
            if (onDay && !onDay(*kw::heuristics::dayNumber(p["day"].get<std::string>()))) continue;
            for (const auto& o : p["options"]) out.insert(o["recipe"]["title"].get<std::string>());
        }
        return out;
    }

    static ServerProcess* server;
    static Api *olga, *ada;
    static std::map<std::string, int64_t> ids;
    static int64_t pantryBook;
};
ServerProcess* AutoPlan::server = nullptr;
Api* AutoPlan::olga = nullptr;
Api* AutoPlan::ada = nullptr;
std::map<std::string, int64_t> AutoPlan::ids;
int64_t AutoPlan::pantryBook = 0;

// Monday (1) to Friday (5) count as weekdays.
bool weekday(int64_t day) { return kw::heuristics::weekdayOf(day) <= 5; }
bool weekend(int64_t day) { return !weekday(day); }

TEST_F(AutoPlan, RequestsShapeTheProposals) {
    const auto mon = week(0);
    using Set = std::set<std::string>;
    struct Case {
        const char* name;
        json extra;
        std::function<void(const json&)> check;
    };
    // Each case adds options to the plain week request and checks the answer it gets.
    const std::vector<Case> cases = {
        {"a weekday time limit",
         {{"max_min", 30}, {"weekend_max_min", 0}},
         [&](const json& a) {
             // Two quick mains and the one of unknown time for five weekdays; the weekend takes longer ones.
             EXPECT_EQ(mains(a, weekday), (Set{"Tofu Stir-Fry", "Fish Tacos", "Lentil Soup"}));
             // With a 30-minute limit only two mains and the one of unknown time fit the five
             // weekdays, and none may repeat, so two weekdays are skipped. The pool and the mains
             // both count the seven mains.
             EXPECT_EQ(a["skipped"], 2);
             EXPECT_EQ(a["proposals"].size(), 5u);
             EXPECT_EQ(a["pool"], 7);
             EXPECT_EQ(a["mains"], 7);
         }},
        {"a weekend time limit",
         {{"weekend_max_min", 45}},
         [&](const json& a) {
             // On the weekend only mains within 45 minutes or of unknown time are used, which
             // leaves out the stew, the lasagne and the borscht.
             for (const auto& t : mains(a, weekend))
                 EXPECT_TRUE((Set{"Tofu Stir-Fry", "Fish Tacos", "Bean Chili", "Lentil Soup"}.count(t))) << t;
             EXPECT_EQ(a["proposals"].size(), 7u);
         }},
        {"one cookbook",
         {{"collection_ids", {pantryBook}}},
         [&](const json& a) {
             EXPECT_EQ(mains(a), (Set{"Bean Chili", "Lentil Soup"}));
             EXPECT_EQ(a["pool"], 2);
             // The cookbook holds two mains, so two days get one and five are skipped.
             EXPECT_EQ(a["skipped"], 5);
         }},
        {"favourites only",
         {{"favorites_only", true}},
         [&](const json& a) {
             EXPECT_EQ(mains(a), (Set{"Olga's Beet Borscht", "Bean Chili"}));
             EXPECT_EQ(a["pool"], 2);
         }},
        {"excluded recipes",
         {{"exclude_ids", {ids["Tofu Stir-Fry"], ids["Fish Tacos"], ids["Green Salad"]}}, {"sides", true}},
         [&](const json& a) {
             // With two mains and one side excluded, five mains fill five days, and every dinner
             // gets the remaining side.
             EXPECT_EQ(a["proposals"].size(), 5u);
             for (const auto& p : a["proposals"]) {
                 EXPECT_NE(p["options"][0]["recipe"]["title"], "Tofu Stir-Fry");
                 EXPECT_NE(p["options"][0]["recipe"]["title"], "Fish Tacos");
                 EXPECT_EQ(p["options"][0]["side"]["title"], "Garlic Green Beans");
             }
             EXPECT_EQ(a["sides"], 1);
         }},
        {"alternatives for one day",
         {{"days", {dayKey(mon + 2), dayKey(mon + 40)}}, {"alternatives", 3}},
         [&](const json& a) {
             // A requested day outside the week is dropped, so only Wednesday is proposed, with
             // three different mains.
             ASSERT_EQ(a["proposals"].size(), 1u);
             EXPECT_EQ(a["proposals"][0]["day"], dayKey(mon + 2));
             EXPECT_EQ(mains(a).size(), 3u);
             EXPECT_EQ(a["proposals"][0]["options"].size(), 3u);
         }},
        {"breakfast and dinner with sides",
         {{"slots", {"dinner", "breakfast"}}, {"sides", true}, {"days", {dayKey(mon), dayKey(mon + 1)}}},
         [&](const json& a) {
             // Two mornings and two evenings make four slots. The single breakfast recipe fills
             // one morning without a side, and the other morning is skipped. The breakfast lists
             // first.
             ASSERT_EQ(a["proposals"].size(), 3u);  // one breakfast recipe for two mornings
             EXPECT_EQ(a["skipped"], 1);
             const auto& breakfast = a["proposals"][0];
             EXPECT_EQ(breakfast["slot"], "breakfast");
             EXPECT_EQ(breakfast["options"][0]["recipe"]["title"], "Blueberry Pancakes");
             EXPECT_FALSE(breakfast["options"][0].contains("side"));
             EXPECT_EQ(a["proposals"][1]["slot"], "dinner");
             for (int i : {1, 2}) {
                 const auto& side = a["proposals"][i]["options"][0]["side"];
                 EXPECT_TRUE(side["title"] == "Green Salad" || side["title"] == "Garlic Green Beans");
                 EXPECT_EQ(side["course"], "side");
             }
             // Sides vary before they repeat.
             EXPECT_NE(a["proposals"][1]["options"][0]["side"]["id"], a["proposals"][2]["options"][0]["side"]["id"]);
         }},
        {"big batches",
         {{"batch", true},
          {"exclude_ids", {ids["Olga's Beet Borscht"], ids["Lasagne"], ids["Fish Tacos"], ids["Bean Chili"],
                           ids["Lentil Soup"]}}},
         [&](const json& a) {
             // The stew feeds Monday and Tuesday; Wednesday gets the last main; the rest stay empty.
             EXPECT_EQ(firstOptions(a), (std::vector<std::string>{dayKey(mon) + " dinner: Beef Stew",
                                                                  dayKey(mon + 2) + " dinner: Tofu Stir-Fry"}));
             // With five mains excluded only the stew and the stir-fry are left. The stew's batch
             // covers Tuesday, the stir-fry takes Wednesday, and Thursday to Sunday are skipped.
             EXPECT_EQ(a["proposals"][0]["options"][0]["leftover_next"], true);
             EXPECT_EQ(a["proposals"][1]["options"][0]["leftover_next"], false);
             EXPECT_EQ(a["skipped"], 4);
         }},
        {"a budget without prices",
         {{"budget", 120}, {"sales", true}, {"max_fresh_promos", 0}},
         [&](const json& a) {
             // Without prices no cost is estimated and nothing is marked on sale, but the budget
             // is echoed back.
             EXPECT_EQ(a["budget"], 120);
             EXPECT_FALSE(a.contains("estimated_cost"));
             for (const auto& p : a["proposals"]) EXPECT_EQ(p["options"][0]["recipe"]["on_sale"], false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = autoPlan(request(mon, c.extra));
        ASSERT_EQ(r.status, 200) << r.body.dump();
        // By default nothing is stored: dry_run is true and added is empty.
        EXPECT_EQ(r.body["dry_run"], true);
        EXPECT_EQ(r.body["added"], json::array());
        EXPECT_EQ(r.body["from"], dayKey(mon));
        // The budget appears in the answer only when the request sent one.
        if (!c.extra.contains("budget")) {
            EXPECT_FALSE(r.body.contains("budget"));
        }
        // Never the same main twice in one proposal.
        std::vector<std::string> firsts;
        for (const auto& p : r.body["proposals"]) firsts.push_back(p["options"][0]["recipe"]["title"]);
        EXPECT_EQ(std::set<std::string>(firsts.begin(), firsts.end()).size(), firsts.size());
        c.check(r.body);
    }
    // After all these dry runs the week is still empty.
    EXPECT_EQ(plannedWeek(*olga, mon, mon + 6)["entries"].size(), 0u);
}

TEST_F(AutoPlan, PicksCarryWhatTheCardShowsAndRepeatExactly) {
    const auto mon = week(0);
    // The same request is sent three times; for a given week and store the answer must be
    // identical.
    const json body = request(mon, {{"slots", {"lunch", "dinner"}}, {"sides", true}, {"seasonal", true},
                                    {"overlap", 0.5}, {"alternatives", 2}, {"weekend_max_min", 100}});
    auto a = autoPlan(body);
    ASSERT_EQ(a.status, 200);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(autoPlan(body).body, a.body);  // the same week every time

    EXPECT_EQ(a.body["distinct_items"].get<int>() > 0, true);
    // Both sides are in use.
    EXPECT_EQ(a.body["sides"], 2);
    std::map<std::string, json> picks;
    for (const auto& p : a.body["proposals"])
        for (const auto& o : p["options"]) picks[o["recipe"]["title"]] = o["recipe"];
    ASSERT_TRUE(picks.count("Olga's Beet Borscht"));
    const auto& borscht = picks["Olga's Beet Borscht"];
    // The card's facts match the recipe: its 80 minutes, 6 servings, rating 5, one cooking three
    // days ago, and a /media/ picture.
    EXPECT_EQ(borscht["id"], ids["Olga's Beet Borscht"]);
    EXPECT_EQ(borscht["total_min"], 80);
    EXPECT_EQ(borscht["servings"], 6);
    EXPECT_EQ(borscht["course"], "main");
    EXPECT_EQ(borscht["rating"], 5);
    EXPECT_EQ(borscht["cooked_count"], 1);
    EXPECT_EQ(borscht["last_cooked"], dayKey(today() - 3));
    EXPECT_NE(borscht["image_url"].get<std::string>().find("/media/"), std::string::npos);
    EXPECT_EQ(borscht["on_sale"], false);
    ASSERT_TRUE(picks.count("Lentil Soup"));
    // The soup has no time, rating, cooking or picture, so those keys are absent and the count is
    // 0.
    for (const char* key : {"total_min", "rating", "last_cooked", "image_url"})
        EXPECT_FALSE(picks["Lentil Soup"].contains(key)) << key;
    EXPECT_EQ(picks["Lentil Soup"]["cooked_count"], 0);
    EXPECT_TRUE(picks["Lentil Soup"]["in_season"].is_boolean());
}

TEST_F(AutoPlan, ThePantryLiftsWhatItCovers) {
    const auto mon = week(0);
    // Ranks all seven mains for Monday by asking for seven alternatives, with the pantry counted
    // or not.
    auto order = [&](bool pantry) {
        auto a = autoPlan(request(mon, {{"days", {dayKey(mon)}}, {"alternatives", 7}, {"pantry", pantry}})).body;
        std::vector<std::string> out;
        for (const auto& o : a["proposals"][0]["options"]) out.push_back(o["recipe"]["title"]);
        return out;
    };
    auto position = [](const std::vector<std::string>& list, const std::string& title) {
        return std::find(list.begin(), list.end(), title) - list.begin();
    };
    // Unmade and unrated, the tacos come after the stew only by their id.
    auto before = order(true);
    EXPECT_GT(position(before, "Fish Tacos"), position(before, "Beef Stew"));
    // A pantry holding the tacos' ingredients lifts them above the stew.
    ASSERT_EQ(olga->post("pantry", {{"text", "white fish, tortillas, limes"}}).status, 200);
    auto after = order(true);
    EXPECT_LT(position(after, "Fish Tacos"), position(after, "Beef Stew"));
    EXPECT_EQ(order(false), before);  // only when asked for
    // The pantry is emptied so that later requests rank as before.
    ASSERT_EQ(olga->post("pantry/clear").status, 200);
}

TEST_F(AutoPlan, BadRequestsAreRefused) {
    const auto mon = week(0);
    // Each is refused: no start, an end before the start, a 41-day range, an unknown slot, slots
    // not a list, a day that is not a date, exclusions not a list, a cookbook given by name, and a
    // time in words.
    const std::vector<json> bad = {
        json{{"to", dayKey(mon)}},
        json{{"from", dayKey(mon)}, {"to", dayKey(mon - 1)}},
        json{{"from", dayKey(mon)}, {"to", dayKey(mon + 40)}},
        request(mon, {{"slots", {"brunch"}}}),
        request(mon, {{"slots", "dinner"}}),
        request(mon, {{"days", {"someday"}}}),
        request(mon, {{"exclude_ids", "all"}}),
        request(mon, {{"collection_ids", {"Pantry meals"}}}),
        request(mon, {{"max_min", "quick"}}),
    };
    for (const auto& b : bad) EXPECT_EQ(autoPlan(b).status, 400) << b.dump();
}

TEST_F(AutoPlan, ThemesNarrowTheirDayAndFallBack) {
    const auto mon = week(0);
    ASSERT_EQ(olga->post("plan/rules", {{"rules", json::array({
                                                      {{"weekday", 2}, {"kind", "tag"}, {"value", "mexican"}},
                                                      {{"weekday", 3}, {"kind", "collection"},
                                                       {"value", std::to_string(pantryBook)}},
                                                      {{"weekday", 4}, {"kind", "tag"}, {"value", "thai"}},
                                                  })}})
                  .status,
              200);
    // Tuesday is themed with the mexican tag, Wednesday with the cookbook, and Thursday with a tag
    // no recipe has.
    auto a = autoPlan(request(mon)).body;
    std::map<std::string, std::string> byDay;
    for (const auto& p : a["proposals"]) byDay[p["day"]] = p["options"][0]["recipe"]["title"];
    // Tuesday: the best Mexican dinner (the favourite); Wednesday: the cookbook's other recipe.
    EXPECT_EQ(byDay[dayKey(mon + 1)], "Bean Chili");
    EXPECT_EQ(byDay[dayKey(mon + 2)], "Lentil Soup");
    // Thursday's theme has nothing: anything goes rather than an empty day.
    EXPECT_TRUE(byDay.count(dayKey(mon + 3)));
    EXPECT_EQ(a["proposals"].size(), 7u);

    // The themes are cleared so that other tests plan without them. The plain week must then
    // differ from the themed one.
    ASSERT_EQ(olga->post("plan/rules", {{"rules", json::array()}}).status, 200);
    auto plain = autoPlan(request(mon)).body;
    EXPECT_NE(firstOptions(plain), firstOptions(a));
}

TEST_F(AutoPlan, RecentMealsAreAvoidedUnlessRepeatsAreAllowed) {
    // The coming week: the borscht was made three days ago.
    const auto from = today() + 1;
    auto avoid = [&](int days) {
        json body = {{"from", dayKey(from)}, {"to", dayKey(from + 6)}, {"slots", {"dinner"}}, {"sides", false},
                     {"avoid_days", days}};
        auto r = autoPlan(body);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return mains(r.body);
    };
    EXPECT_FALSE(avoid(14).count("Olga's Beet Borscht"));
    EXPECT_TRUE(avoid(0).count("Olga's Beet Borscht"));
    // The stir-fry is the only main of 25 minutes or less, so it heads tonight's list.
    EXPECT_EQ(olga->get("plan/tonight", {{"max_min", "25"}}).body["options"][0]["title"], "Tofu Stir-Fry");

    // A meal already planned in the week is not proposed again either, nor offered for tonight.
    addMeal(*olga, {{"day", dayKey(from + 2)}, {"slot", "lunch"}, {"recipe_id", ids["Tofu Stir-Fry"]}});
    EXPECT_FALSE(avoid(14).count("Tofu Stir-Fry"));
    EXPECT_TRUE(avoid(0).count("Tofu Stir-Fry"));
    // With the stir-fry planned in the week, nothing else fits 25 minutes, so tonight has no
    // options.
    EXPECT_EQ(olga->get("plan/tonight", {{"max_min", "25"}}).body["options"], json::array());
    // Tonight never offers a recipe without a known time.
    const auto any = olga->get("plan/tonight", {{"max_min", "0"}}).body;
    for (const auto& o : any["options"])
        EXPECT_NE(o["title"], "Lentil Soup");
}

TEST_F(AutoPlan, TakenSlotsStayUnlessReplacedOrIgnored) {
    const auto mon = week(1);
    // Monday holds free text and Tuesday the stir-fry, both at dinner.
    addMeal(*olga, {{"day", dayKey(mon)}, {"title", "Takeaway"}});
    addMeal(*olga, {{"day", dayKey(mon + 1)}, {"recipe_id", ids["Tofu Stir-Fry"]}});
    auto days = [](const json& a) {
        std::set<std::string> out;
        for (const auto& p : a["proposals"]) out.insert(p["day"]);
        return out;
    };

    auto empty = autoPlan(request(mon)).body;
    // The two taken days are left alone. Five free days get five of the six other mains, so
    // nothing is skipped.
    EXPECT_EQ(empty["proposals"].size(), 5u);
    EXPECT_FALSE(days(empty).count(dayKey(mon)));
    EXPECT_FALSE(days(empty).count(dayKey(mon + 1)));
    EXPECT_FALSE(mains(empty).count("Tofu Stir-Fry"));  // already in the week
    EXPECT_EQ(empty["skipped"], 0);

    // Asking about taken slots (the single-slot swaps) leaves their meals in the week.
    auto ignored = autoPlan(request(mon, {{"ignore_taken", true}})).body;
    // Ignoring taken slots plans all seven days, but the stir-fry still counts as in the week. Six
    // mains for seven days leaves one skipped.
    EXPECT_EQ(ignored["proposals"].size(), 6u);
    EXPECT_EQ(ignored["skipped"], 1);
    EXPECT_FALSE(mains(ignored).count("Tofu Stir-Fry"));

    // Redoing them frees the tofu too, and storing it replaces what was there.
    auto replaced = autoPlan(request(mon, {{"replace", true}, {"dry_run", false}}));
    ASSERT_EQ(replaced.status, 200) << replaced.body.dump();
    EXPECT_EQ(replaced.body["dry_run"], false);
    EXPECT_EQ(replaced.body["proposals"].size(), 7u);
    EXPECT_EQ(replaced.body["removed"], 2);
    ASSERT_EQ(replaced.body["added"].size(), 7u);
    auto entries = plannedWeek(*olga, mon, mon + 6)["entries"];
    // What was stored is exactly what the week now lists.
    EXPECT_EQ(entries, replaced.body["added"]);
    auto stored = titles(entries);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "Takeaway"), 0);
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), 7u);

    // The week is full now.
    auto full = autoPlan(request(mon, {{"dry_run", false}}));
    EXPECT_EQ(full.body["proposals"], json::array());
    EXPECT_EQ(full.body["added"], json::array());
    EXPECT_EQ(full.body["skipped"], 0);
    EXPECT_GT(full.body["pool"].get<int>(), 0);

    auto feed = olga->get("activity", {{"limit", "1"}});
    // The stored plan is recorded as one event named by its count of meals.
    EXPECT_EQ(feed.body["events"][0]["kind"], "plan_add");
    EXPECT_EQ(feed.body["events"][0]["title"], "7 meals");
}

TEST_F(AutoPlan, ApplyStoresTheReviewedMeals) {
    const auto mon = week(2);
    // A dinner with a side and its leftover; side_id 0 in the next meal means no side.
    const json stewMeal = {{"day", dayKey(mon)}, {"slot", "dinner"}, {"recipe_id", ids["Beef Stew"]},
                           {"side_id", ids["Green Salad"]}, {"leftover", true}};
    const json tofuLunch = {{"day", dayKey(mon + 2)}, {"slot", "lunch"}, {"recipe_id", ids["Tofu Stir-Fry"]},
                            {"side_id", 0}};
    auto first = olga->post("plan/auto/apply", {{"entries", {stewMeal, tofuLunch}},
                                                {"from", dayKey(mon)}, {"to", dayKey(mon + 6)}});
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body["removed"], 0);
    const auto& added = first.body["added"];
    // The side becomes its own entry in the same slot right after its main, and the leftover lands
    // on the next day linked to the stew.
    EXPECT_EQ(titles(added), (std::vector<std::string>{"Beef Stew", "Green Salad", "Beef Stew", "Tofu Stir-Fry"}));
    EXPECT_EQ(added[2]["day"], dayKey(mon + 1));
    EXPECT_EQ(added[2]["leftover_of"], added[0]["id"]);
    EXPECT_EQ(added[1]["slot"], "dinner");
    EXPECT_EQ(added[3]["slot"], "lunch");

    // Replacing Monday's dinner takes the stew, its side and its leftovers away.
    auto again = olga->post("plan/auto/apply", {{"entries", {{{"day", dayKey(mon)}, {"slot", "dinner"},
                                                               {"recipe_id", ids["Bean Chili"]}, {"side_id", 0}}}},
                                                {"replace", true}});
    ASSERT_EQ(again.status, 200) << again.body.dump();
    EXPECT_EQ(again.body["removed"], 2);
    EXPECT_EQ(titles(plannedWeek(*olga, mon, mon + 6)["entries"]),
              (std::vector<std::string>{"Bean Chili", "Tofu Stir-Fry"}));

    const auto adaRecipe = recipeId(*ada, "Weeknight Tomato Basil Pasta");
    struct Case {
        const char* name;
        json body;
        int status;
    };
    // Each application is refused: a main or a side from the other household gives 404; a missing
    // main, a day outside the given range, an unknown slot, entries that are not a list, and a bad
    // meal after a good one give 400.
    const std::vector<Case> cases = {
        {"another household's main", {{"entries", {{{"day", dayKey(mon)}, {"recipe_id", adaRecipe}}}}}, 404},
        {"another household's side",
         {{"entries", {{{"day", dayKey(mon)}, {"recipe_id", ids["Lasagne"]}, {"side_id", adaRecipe}}}}}, 404},
        {"no main", {{"entries", {{{"day", dayKey(mon)}, {"side_id", ids["Green Salad"]}}}}}, 400},
        {"outside the week",
         {{"entries", {{{"day", dayKey(mon + 9)}, {"recipe_id", ids["Lasagne"]}}}},
          {"from", dayKey(mon)},
          {"to", dayKey(mon + 6)}},
         400},
        {"a bad slot", {{"entries", {{{"day", dayKey(mon)}, {"slot", "tea"}, {"recipe_id", ids["Lasagne"]}}}}}, 400},
        {"no list", {{"entries", "all"}}, 400},
        // The good meal before the bad one is not stored either.
        {"one bad meal among good ones",
         {{"entries", {{{"day", dayKey(mon + 3)}, {"recipe_id", ids["Lasagne"]}}, {{"day", "later"}}}}}, 400},
    };
    for (const auto& c : cases) EXPECT_EQ(olga->post("plan/auto/apply", c.body).status, c.status) << c.name;
    // The refused applications stored nothing, so the two weeks hold just the chili and the
    // stir-fry.
    EXPECT_EQ(plannedWeek(*olga, mon, mon + 13)["entries"].size(), 2u);
}

TEST(AutoPlanWithoutMains, SaysThereAreNone) {
    // A server of its own, since the only main is turned into a side.
    ServerProcess server;
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    const auto borscht = recipeId(olga, "Olga's Beet Borscht");
    ASSERT_EQ(olga.patch("recipes/" + std::to_string(borscht), {{"course", "side"}}).status, 200);
    const auto mon = mondayOf(today()) + 7 * 8;
    auto r = olga.post("plan/auto", {{"from", dayKey(mon)}, {"to", dayKey(mon + 6)}, {"slots", {"dinner", "lunch"}}});
    ASSERT_EQ(r.status, 200);
    // No main is left, so seven days of dinner and lunch give 14 skipped slots and no proposals,
    // while the one side is still counted.
    EXPECT_EQ(r.body["mains"], 0);
    EXPECT_EQ(r.body["pool"], 0);
    EXPECT_EQ(r.body["sides"], 1);
    EXPECT_EQ(r.body["proposals"], json::array());
    EXPECT_EQ(r.body["skipped"], 14);
    // Tonight offers only mains, so its list is empty too.
    EXPECT_EQ(olga.get("plan/tonight").body["options"], json::array());
}

}  // namespace

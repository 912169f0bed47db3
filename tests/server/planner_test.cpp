// The planner, the conductor's step timing and schedule, and day keys, on small hand-made inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "heuristics/conductor.h"
#include "heuristics/day_key.h"
#include "heuristics/planner.h"

namespace planner = kw::heuristics::planner;
namespace conductor = kw::heuristics::conductor;
using kw::heuristics::dayKey;
using kw::heuristics::dayNumber;

namespace {

// 2030-06-03 is a Monday in June.
const int64_t kMonday = *dayNumber("2030-06-03");

// Day keys must be exact zero-padded year-month-day strings; a trailing space, a one-digit month,
// slashes, an impossible date such as 2023-02-29, and 1999-12-31 are all expected to fail, and
// weekdays run from 1 for Monday (2030-06-03) to 7 for Sunday (2030-06-09).
TEST(DayKeys, ReadWriteAndWeekdays) {
    struct Case {
        std::string key;
        bool valid;
        int weekday;  // when valid
    };
    const std::vector<Case> cases = {
        {"2030-06-03", true, 1},  {"2030-06-09", true, 7},  {"2024-02-29", true, 4}, {"2000-01-01", true, 6},
        {"2026-12-31", true, 4},  {"2023-02-29", false, 0}, {"2026-02-30", false, 0}, {"2026-13-01", false, 0},
        {"2026-00-10", false, 0}, {"2026-1-05", false, 0},  {"1999-12-31", false, 0}, {"2026-01-05 ", false, 0},
        {"tomorrow", false, 0},   {"", false, 0},           {"2026/01/05", false, 0},
    };
    for (const auto& c : cases) {
        auto n = dayNumber(c.key);
        // ASSERT rather than EXPECT, so a case that should parse but does not stops the test
        // before the empty optional is dereferenced below.
        ASSERT_EQ(n.has_value(), c.valid) << c.key;
        if (!c.valid) continue;
        // Formatting the day number again must give back the same string, so each valid key has
        // exactly one spelling.
        EXPECT_EQ(dayKey(*n), c.key);
        EXPECT_EQ(kw::heuristics::weekdayOf(*n), c.weekday) << c.key;
    }
    // Arithmetic crosses months and years on calendar days.
    EXPECT_EQ(dayKey(*dayNumber("2025-12-29") + 6), "2026-01-04");
    // 2024 is a leap year, so the day after February 28 is the 29th rather than March 1.
    EXPECT_EQ(dayKey(*dayNumber("2024-02-28") + 1), "2024-02-29");
    EXPECT_EQ(kw::heuristics::monthOf(*dayNumber("2024-02-29")), 2);
}

// stepMinutes is expected to take the upper end of a range, sum every duration in a step, and
// round seconds up to whole minutes: 3-4 minutes plus 30 seconds gives 4 + 1 = 5. "Overnight"
// counts as 480. Temperatures, quantities and days give no time, and 30 hours is capped at
// kMaxStepMinutes.
TEST(StepTiming, MinutesFoundInStepText) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"Bake for 25-30 minutes until golden.", 30},  // a range waits for its upper end
        {"Bake for 45 to 50 minutes.", 50},
        {"Roast for 40 minutes until the skin is crisp.", 40},
        {"Bake 20 minutes covered, then 25 minutes uncovered.", 45},  // every time named is added
        {"Roast 1 hr 20 min", 80},
        {"Simmer for an hour and a half.", 90},
        {"Chill half an hour.", 30},
        {"Rise for 1 ½ hours.", 90},
        {"Rise for 1½ hours.", 90},
        {"Cook 1,5 hours", 90},
        {"Fry for a minute.", 1},
        {"Cook 90 seconds", 2},  // part of a minute rounds up
        {"Stir-fry for 3-4 minutes, add the garlic for 30 seconds.", 5},
        {"Marinate for two hours.", 120},
        {"Refrigerate overnight and top with the berries.", 480},
        {"Heat the oven to 220 °C.", std::nullopt},
        {"Add 2 cups of stock and 4 cloves of garlic.", std::nullopt},
        {"Chop the onion.", std::nullopt},
        {"Leave for 3 days.", std::nullopt},
        {"Prove for 30 hours.", conductor::kMaxStepMinutes},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(conductor::stepMinutes(text), want) << text;
}

// A step counts as hands-off only when it has both a waiting verb (roast, simmer, rest,
// refrigerate, let sit) and a duration; stirring or frying for a time keeps the cook busy.
TEST(StepTiming, HandsOffNeedsAPassiveVerbAndATime) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Roast for 40 minutes.", true},
        {"Simmer for 15 minutes.", true},
        {"Rest the dough for 1 hour.", true},
        {"Refrigerate overnight.", true},
        {"Let it sit for 10 minutes before serving.", true},
        {"Stir for 18-20 minutes, adding stock a ladle at a time.", false},
        {"Fry the paste for 8 minutes, stirring often.", false},
        {"Rub the chicken with the rest of the oil.", false},  // "rest" without a time is no resting
        {"Heat the oven to 220 °C and bake.", false},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(conductor::handsOff(text), want) << text;
}

// The schedule starts each recipe late enough that all of them end at the longest chain's total.
// Untimed steps get the default, which works out to 5 here: the chicken is 5 + 60 + 10 = 75 and
// the salad is 5 + 2 = 7. Bread has no steps and uses its total time of 20, while Mystery, with
// neither, takes the default.
TEST(Conductor, ChainsFinishTogether) {
    std::vector<conductor::Recipe> recipes = {
        {"Roast chicken", {"Heat the oven.", "Roast for 60 minutes.", "Rest for 10 minutes."}, std::nullopt},
        {"Salad", {"Whisk the dressing.", "Toss for 2 minutes."}, std::nullopt},
        {"Bread", {}, 20},     // no steps: its total time stands in
        {"Mystery", {}, std::nullopt},
    };
    auto s = conductor::schedule(recipes);
    EXPECT_EQ(s.totalMin, 75);
    ASSERT_EQ(s.tracks.size(), 4u);
    // With a total of 75, the salad starts at 75 - 7 = 68 and the bread at 55.
    const std::vector<int> minutes = {75, 7, 20, conductor::kDefaultStepMinutes};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.tracks[i].minutes, minutes[i]);
        EXPECT_EQ(s.tracks[i].startOffset, s.totalMin - minutes[i]);
    }
    // Every chain ends at the total, and its steps follow one another.
    std::map<size_t, int> end;
    std::map<size_t, int> lastNumber;
    for (const auto& step : s.timeline) {
        if (end.count(step.recipe)) {
            EXPECT_EQ(step.start, end[step.recipe]) << step.text;
        }
        EXPECT_EQ(step.number, lastNumber[step.recipe] + 1);
        end[step.recipe] = step.start + step.minutes;
        lastNumber[step.recipe] = step.number;
    }
    // Every recipe that appears in the timeline has its last step finish at the common total of
    // 75.
    for (const auto& [recipe, at] : end) EXPECT_EQ(at, 75) << recipe;
    // The timeline is ordered by start minute, and steps starting at the same minute are ordered
    // by recipe index.
    EXPECT_TRUE(std::is_sorted(s.timeline.begin(), s.timeline.end(), [](const auto& a, const auto& b) {
        return a.start != b.start ? a.start < b.start : a.recipe < b.recipe;
    }));
    // Only the chicken starts at 0, so its untimed oven step comes first; the roast follows at
    // minute 5, before the bread at 55.
    EXPECT_EQ(s.timeline.front().text, "Heat the oven.");
    EXPECT_TRUE(s.timeline[1].passive);  // the roast
    EXPECT_EQ(s.timeline.back().start + s.timeline.back().minutes, 75);
    // An empty recipe list gives a total of zero.
    EXPECT_EQ(conductor::schedule({}).totalMin, 0);
}

// Builds a candidate with only id, title, course and an optional total time; every other field
// keeps its default.
planner::Candidate recipe(int64_t id, const std::string& course, std::optional<int64_t> minutes = std::nullopt) {
    planner::Candidate c;
    c.id = id;
    c.title = "Recipe " + std::to_string(id);
    c.course = course;
    c.totalMin = minutes;
    return c;
}

// Makes one open target per consecutive day starting at first. The last field is nextOpen, true
// for every day but the last, which has no following target.
std::vector<planner::Target> dinners(int days, int64_t first = kMonday, const std::string& slot = "dinner") {
    std::vector<planner::Target> t;
    for (int i = 0; i < days; ++i) t.push_back({first + i, slot, true, i + 1 < days});
    return t;
}

// Collects each proposal's first-choice main in proposal order; it assumes every proposal has at
// least one option.
std::vector<int64_t> mains(const planner::Result& r) {
    std::vector<int64_t> ids;
    for (const auto& p : r.proposals) ids.push_back(p.options.front().main);
    return ids;
}

// With a 30-minute weekday limit, only recipe 1 (20 min) and recipe 3 (unknown time) fit Monday to
// Friday, so three of the five weekdays go empty. A weekend limit of 0 leaves the weekend
// unlimited, so 2 and 4 fill it. pool and mains count the four main-course recipes, and sides
// counts the one side.
TEST(Planner, TimeLimitsSplitWeekdaysFromTheWeekend) {
    // 1: quick, 2: long, 3: unknown time, 4: long.
    std::vector<planner::Candidate> all = {recipe(1, "main", 20), recipe(2, "main", 120), recipe(3, "main"),
                                           recipe(4, "main", 90), recipe(5, "side", 60)};
    planner::Options o;
    o.maxMin = 30;
    o.weekendMaxMin = 0;
    o.sides = false;
    auto r = planner::plan(all, dinners(7), o);
    // Two weekdays fit (the quick one and the one of unknown time); three are left empty.
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(r.pool, 4);
    EXPECT_EQ(r.mains, 4);
    EXPECT_EQ(r.sides, 1);
    for (const auto& p : r.proposals) {
        const auto id = p.options.front().main;
        if (kw::heuristics::weekdayOf(p.day) <= 5) {
            EXPECT_TRUE(id == 1 || id == 3) << dayKey(p.day) << " got " << id;
        }
    }
    // Never the same recipe twice.
    auto ids = mains(r);
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(ids.size(), 4u);

    // A weekend limit holds the weekend back the same way.
    o.maxMin = 0;
    o.weekendMaxMin = 60;
    r = planner::plan(all, dinners(7), o);
    for (const auto& p : r.proposals) {
        if (kw::heuristics::weekdayOf(p.day) >= 6) {
            EXPECT_TRUE(p.options.front().main == 1 || p.options.front().main == 3);
        }
    }
}

// The dessert is never a main, so mains stays 3 in every case while pool counts only the mains
// that pass the filter. Recently made ids stay in the pool but are not proposed, so "made lately"
// has a pool of 3 yet proposes only 1 and 3.
TEST(Planner, FiltersDecideThePool) {
    auto a = recipe(1, "main", 20), b = recipe(2, "main", 20), c = recipe(3, "main", 20), d = recipe(4, "dessert", 20);
    a.favorite = true;
    b.collections = {7};
    c.collections = {7, 8};
    struct Case {
        const char* name;
        planner::Options options;
        std::set<int64_t> proposed;
        int pool;
    };
    planner::Options favourites, book, excluded, recent;
    favourites.favoritesOnly = true;
    book.collectionIds = {7};
    excluded.excluded = {1, 3};
    recent.recent = {2};
    const std::vector<Case> cases = {
        {"favourites only", favourites, {1}, 1},
        {"one cookbook", book, {2, 3}, 2},
        {"excluded ids", excluded, {2}, 1},
        {"made lately", recent, {1, 3}, 3},  // still in the pool: only repeats are kept out
    };
    // Copied by value so sides can be switched off without changing the const case list.
    for (auto c2 : cases) {
        c2.options.sides = false;
        auto r = planner::plan({a, b, c, d}, dinners(3), c2.options);
        auto ids = mains(r);
        EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()), c2.proposed) << c2.name;
        EXPECT_EQ(r.pool, c2.pool) << c2.name;
        // No recipe repeats, so each of the three days beyond the number of proposed recipes is
        // skipped.
        EXPECT_EQ(r.skipped, 3 - static_cast<int>(c2.proposed.size())) << c2.name;
        EXPECT_EQ(r.mains, 3) << c2.name;
    }
}

// Breakfast slots take breakfast recipes, lunch and dinner take mains, and snack slots take a
// snack and then a dessert; side and drink courses are never proposed as the main dish. These
// targets set only day and slot and rely on the other fields' defaults.
TEST(Planner, CoursesFitTheirSlots) {
    std::vector<planner::Candidate> all = {recipe(1, "main"), recipe(2, "breakfast"), recipe(3, "snack"),
                                           recipe(4, "dessert"), recipe(5, "side"), recipe(6, "drink")};
    std::vector<planner::Target> targets = {{kMonday, "breakfast"}, {kMonday, "lunch"}, {kMonday, "dinner"},
                                            {kMonday, "snack"}, {kMonday + 1, "snack"}, {kMonday + 1, "breakfast"}};
    planner::Options o;
    // Targets are filled in list order, so lunch claims the only main before dinner is reached.
    auto r = planner::plan(all, targets, o);
    std::map<std::string, int64_t> got;
    for (const auto& p : r.proposals) got[dayKey(p.day) + " " + p.slot] = p.options.front().main;
    EXPECT_EQ(got, (std::map<std::string, int64_t>{{"2030-06-03 breakfast", 2},
                                                   {"2030-06-03 lunch", 1},
                                                   {"2030-06-03 snack", 3},
                                                   {"2030-06-04 snack", 4}}));
    EXPECT_EQ(r.skipped, 2);  // dinner (the one main went to lunch) and the second breakfast
    // Sides come with lunch and dinner only.
    for (const auto& p : r.proposals) EXPECT_EQ(p.options.front().side.has_value(), p.slot == "lunch") << p.slot;
}

// Recipes cooked long ago rank above recent ones, a favourite with five stars lifts a recent
// recipe above a long-unmade one rated 1, and equal scores fall back to the lower id: 2 before its
// twin 4. The input list is given in reverse so that input order cannot explain the result.
TEST(Planner, ScoresStaleWellRatedAndFavouriteFirstWithTiesById) {
    auto fresh = recipe(1, "main"), stale = recipe(2, "main"), loved = recipe(3, "main"), twin = recipe(4, "main"),
         disliked = recipe(5, "main");
    fresh.lastCooked = kMonday - 2;
    stale.lastCooked = kMonday - 90;
    loved.lastCooked = kMonday - 2;
    loved.favorite = true;
    loved.rating = 5;
    twin.lastCooked = kMonday - 90;  // the same as 2 in every way
    disliked.lastCooked = kMonday - 90;
    disliked.rating = 1;
    planner::Options o;
    o.sides = false;
    o.alternatives = 5;
    auto r = planner::plan({disliked, twin, loved, stale, fresh}, dinners(1), o);
    ASSERT_EQ(r.proposals.size(), 1u);
    std::vector<int64_t> order;
    for (const auto& opt : r.proposals[0].options) order.push_back(opt.main);
    EXPECT_EQ(order, (std::vector<int64_t>{2, 4, 3, 5, 1}));
    // The same inputs always give the same answer.
    for (int i = 0; i < 3; ++i) {
        auto again = planner::plan({disliked, twin, loved, stale, fresh}, dinners(1), o);
        std::vector<int64_t> o2;
        for (const auto& opt : again.proposals[0].options) o2.push_back(opt.main);
        EXPECT_EQ(o2, order);
    }
}

// Five equal mains with three alternatives each: Monday offers 1, 2, 3 but uses only 1, so Tuesday
// leads with 2, and Wednesday still has three unused recipes (3, 4 and 5) to offer.
TEST(Planner, AlternativesAreDistinctAndLeaveTheRestForLaterDays) {
    std::vector<planner::Candidate> all;
    for (int64_t id = 1; id <= 5; ++id) all.push_back(recipe(id, "main"));
    planner::Options o;
    o.sides = false;
    o.alternatives = 3;
    auto r = planner::plan(all, dinners(3), o);
    ASSERT_EQ(r.proposals.size(), 3u);
    EXPECT_EQ(r.proposals[0].options.size(), 3u);
    // Only a first option is taken: the second day may offer what the first day had as an alternative.
    EXPECT_EQ(r.proposals[1].options.front().main, 2);
    EXPECT_EQ(r.proposals[2].options.size(), 3u);
    for (const auto& p : r.proposals) {
        std::set<int64_t> ids;
        for (const auto& opt : p.options) ids.insert(opt.main);
        EXPECT_EQ(ids.size(), p.options.size());
    }
}

TEST(Planner, ThemesNarrowADayAndFallBack) {
    auto plain = recipe(1, "main"), other = recipe(2, "main"), taco = recipe(3, "main"), book = recipe(4, "main");
    taco.tags = {"mexican"};
    book.collections = {12};
    const std::vector<planner::Candidate> all = {plain, other, taco, book};
    planner::Options o;
    o.sides = false;
    // Each theme names a weekday, a slot, a kind and a value. Tuesday takes the Mexican-tagged 3,
    // Wednesday the cookbook recipe 4, Thursday's Thai theme matches nothing and falls back to the
    // lowest remaining id, 2, and the lunch theme leaves Monday dinner to recipe 1.
    o.themes = {{2, "dinner", "tag", "Mexican"},     // Tuesday: tags compare without case
                {3, "dinner", "collection", "12"},   // Wednesday: a cookbook
                {4, "dinner", "tag", "thai"},        // Thursday: nothing fits, anything goes
                {1, "lunch", "tag", "mexican"}};     // another slot: no effect on Monday dinner
    auto r = planner::plan(all, dinners(4), o);
    ASSERT_EQ(r.proposals.size(), 4u);
    EXPECT_EQ(mains(r), (std::vector<int64_t>{1, 3, 4, 2}));
    // Without the themes the lowest ids come first.
    o.themes.clear();
    EXPECT_EQ(mains(planner::plan(all, dinners(4), o)), (std::vector<int64_t>{1, 2, 3, 4}));
    // A theme's recipes lead a day's alternatives; the rest follow.
    o.themes = {{1, "dinner", "tag", "#mexican"}};
    o.alternatives = 3;
    auto monday = planner::plan(all, dinners(1), o);
    std::vector<int64_t> order;
    for (const auto& opt : monday.proposals[0].options) order.push_back(opt.main);
    EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2}));
}

// An eight-serving recipe is marked to cover the next day, so Tuesday is neither proposed nor
// counted as skipped, and the four-serving recipe on Wednesday is not marked.
TEST(Planner, BigBatchesCoverTheNextDay) {
    auto stew = recipe(1, "main"), small = recipe(2, "main"), other = recipe(3, "main");
    stew.servings = 8;
    small.servings = 4;
    planner::Options o;
    o.sides = false;
    o.batch = true;
    auto r = planner::plan({stew, small, other}, dinners(3), o);
    ASSERT_EQ(r.proposals.size(), 2u);
    EXPECT_TRUE(r.proposals[0].options[0].leftoverNext);
    EXPECT_EQ(r.proposals[1].day, kMonday + 2);  // Tuesday eats the leftovers
    EXPECT_FALSE(r.proposals[1].options[0].leftoverNext);
    EXPECT_EQ(r.skipped, 0);

    // Not when the next day is closed to it, nor without the batch option.
    auto closed = dinners(3);
    // Monday's next day is closed, so no leftovers are planned from it.
    closed[0].nextOpen = false;
    EXPECT_FALSE(planner::plan({stew, small, other}, closed, o).proposals[0].options[0].leftoverNext);
    o.batch = false;
    // Without the batch option every one of the three days gets its own proposal.
    EXPECT_EQ(planner::plan({stew, small, other}, dinners(3), o).proposals.size(), 3u);
}

// The closed Tuesday is not filled and not counted, so the single main goes to Monday and only
// Wednesday counts as skipped.
TEST(Planner, ClosedSlotsAreNeitherFilledNorCountedAsSkipped) {
    auto targets = dinners(3);
    targets[1].open = false;
    planner::Options o;
    auto r = planner::plan({recipe(1, "main")}, targets, o);
    ASSERT_EQ(r.proposals.size(), 1u);
    EXPECT_EQ(r.proposals[0].day, kMonday);
    EXPECT_EQ(r.skipped, 1);  // Wednesday: nothing left
    // No mains at all.
    auto none = planner::plan({recipe(1, "side"), recipe(2, "dessert")}, dinners(2), o);
    EXPECT_EQ(none.mains, 0);
    EXPECT_EQ(none.pool, 0);
    EXPECT_TRUE(none.proposals.empty());
}

// The time limit also applies to sides, so the 90-minute side is left out; the 5-star salad comes
// first, then the beans, and the salad repeats only once every fitting side has been used.
TEST(Planner, SidesVaryBeforeTheyRepeat) {
    auto salad = recipe(10, "side", 10), beans = recipe(11, "side", 15), slow = recipe(12, "side", 90);
    salad.rating = 5;
    std::vector<planner::Candidate> all = {recipe(1, "main"), recipe(2, "main"), recipe(3, "main"), salad, beans, slow};
    planner::Options o;
    o.maxMin = 30;
    auto r = planner::plan(all, dinners(3), o);
    std::vector<int64_t> sides;
    for (const auto& p : r.proposals) sides.push_back(*p.options.front().side);
    // The best side first, then the other that fits the time, then the best again.
    EXPECT_EQ(sides, (std::vector<int64_t>{10, 11, 10}));
    // Excluded ids apply to sides too; with both quick sides excluded and the limit lifted, the
    // slow side is the one left.
    o.excluded = {10, 11};
    o.maxMin = 0;
    EXPECT_EQ(planner::plan(all, dinners(1), o).proposals[0].options[0].side, 12);
    o.sides = false;
    EXPECT_FALSE(planner::plan(all, dinners(1), o).proposals[0].options[0].side.has_value());
}

// Without overlap the order follows staleness and then id: 1 and 2 are both 60 days old, so 2
// beats 3. With overlap on, 3 wins the second day because it shares chicken thigh with 1. That
// leaves three distinct items among four listed, one of them a repeat, for an overlap of 0.25.
TEST(Planner, OverlapPantryAndSeasonTipTheBalance) {
    // 2 is a little fresher than 3, but 3 shares its grocery items with the week.
    auto a = recipe(1, "main"), b = recipe(2, "main"), c = recipe(3, "main");
    a.items = {"chicken thigh", "lemon"};
    b.items = {"beef", "broccoli"};
    b.lastCooked = kMonday - 60;
    c.items = {"chicken thigh", "potato"};
    c.lastCooked = kMonday - 50;
    a.lastCooked = kMonday - 60;
    planner::Options o;
    o.sides = false;
    EXPECT_EQ(mains(planner::plan({a, b, c}, dinners(2), o)), (std::vector<int64_t>{1, 2}));
    o.overlap = 1;
    auto r = planner::plan({a, b, c}, dinners(2), o);
    EXPECT_EQ(mains(r), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(r.distinctItems, 3);
    EXPECT_NEAR(r.overlap, 0.25, 1e-9);

    o.overlap = 0;
    // Full pantry coverage is enough to put 3 ahead of the staler 2.
    o.pantry = true;
    c.pantryCoverage = 1;
    EXPECT_EQ(mains(planner::plan({b, c}, dinners(1), o)), (std::vector<int64_t>{3}));

    // June: fresh strawberries are in season, canned tomatoes never are.
    o.pantry = false;
    o.seasonal = true;
    b.items = {"canned tomato"};
    c.items = {"strawberry"};
    // Pantry coverage is reset and pantry scoring is off, so only the season separates the two
    // recipes.
    c.pantryCoverage = 0;
    EXPECT_EQ(mains(planner::plan({b, c}, dinners(1), o)), (std::vector<int64_t>{3}));
}

// The expected keys show groceryKey lowercasing, dropping descriptive words and anything after a
// comma, and reducing plurals to the singular, while salt, pepper and water give an empty key.
TEST(Planner, GroceryKeysAndSeasons) {
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Ripe Tomatoes", "tomato"},
        {"cherry tomatoes, halved", "cherry tomato"},
        {"fresh basil leaves", "basil"},
        {"extra virgin olive oil", "olive oil"},
        {"bone-in chicken thighs", "chicken thigh"},
        {"Salt and pepper", ""},
        {"cold water", ""},
        {"red pepper flakes", "red pepper flake"},
    };
    for (const auto& [item, key] : keys) EXPECT_EQ(planner::groceryKey(item), key) << item;

    // inSeason is judged only from a candidate's items and the month, so the helper fills in
    // nothing else.
    auto withItems = [](std::vector<std::string> items) {
        planner::Candidate c;
        c.items = std::move(items);
        return c;
    };
    struct Case {
        std::vector<std::string> items;
        int month;
        bool inSeason;
    };
    // Preserved forms (canned, paste, dried, flakes, juice) are never in season even when the
    // fresh item is, and onion with garlic is not seasonal in June.
    const std::vector<Case> cases = {
        {{"cherry tomato"}, 8, true},     {{"cherry tomato"}, 1, false}, {{"canned tomato"}, 8, false},
        {{"tomato paste"}, 8, false},     {{"red pepper flake"}, 8, false}, {{"red pepper"}, 8, true},
        {{"brussels sprout"}, 12, true},  {{"onion", "garlic"}, 6, false}, {{"dried porcini"}, 9, false},
        {{"butternut squash"}, 10, true}, {{"lemon juice"}, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planner::inSeason(withItems(c.items), c.month), c.inSeason) << c.items.front() << " " << c.month;
}

// tonight is called with a 45-minute limit and a list of ids to leave out ({4}). Recipe 2 has no
// known time, 3 takes 90 minutes, 4 is listed and 6 is a side, so only 1, 5 and 7 remain, with the
// favourite first.
TEST(Planner, TonightPicksKnownTimesAndSaysWhy) {
    const int64_t today = *dayNumber("2030-06-12");
    auto quick = recipe(1, "main", 25), untimed = recipe(2, "main"), slow = recipe(3, "main", 90),
         recent = recipe(4, "main", 20), loved = recipe(5, "main", 30), side = recipe(6, "side", 5),
         old = recipe(7, "main", 40);
    quick.rating = 4.5;
    loved.favorite = true;
    loved.rating = 4;
    loved.lastCooked = today - 40;
    loved.items = {"strawberry"};
    old.lastCooked = today - 130;
    old.rating = 3.67;
    auto picks = planner::tonight({quick, untimed, slow, recent, loved, side, old}, today, 45, {4});
    std::map<int64_t, std::vector<std::string>> why;
    for (const auto& p : picks) why[p.id] = p.why;
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0].id, 5);
    // Ratings show without a trailing .0 and with one decimal at most (3.67 shows as 3.7); 40 days
    // since cooking reads as 5 weeks and 130 days as 4 months.
    EXPECT_EQ(why[5], (std::vector<std::string>{"ready in 30 min", "★ 4", "not made in 5 weeks", "favourite",
                                                "in season"}));
    EXPECT_EQ(why[1], (std::vector<std::string>{"ready in 25 min", "★ 4.5", "never made"}));
    EXPECT_EQ(why[7], (std::vector<std::string>{"ready in 40 min", "★ 3.7", "not made in 4 months"}));
    // A limit of 0 means no limit, so the 90-minute recipe now qualifies, but a recipe of unknown
    // time still never does.
    EXPECT_EQ(planner::tonight({quick, untimed, slow}, today, 0, {}).size(), 2u);  // no limit, still no unknown time
}

}  // namespace

// The fixed clean-up rules: titles, ingredient lines, steps and times of messy recipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heuristics/ingredient_parser.h"
#include "heuristics/recipe_extract.h"
#include "heuristics/recipe_tidy.h"

using namespace kw::heuristics;

namespace {

// A line as saving stores it: parsed from its text.
TidyIngredient stored(const std::string& raw) {
    // The parser's fields fill the stored line, so the tidier sees it as already read.
    auto p = parseIngredientLine(raw);
    // If the parser finds no item, the whole raw text stands in as the item. The last field, the
    // section, starts empty.
    return {raw, p.item.empty() ? raw : p.item, p.qty, p.qtyHigh, p.unit, p.note, std::nullopt};
}

// Prep, cook and total are all set and the default title is already tidy, so tests that don't
// override them get no time or title changes.
TidyRecipe recipe(std::vector<std::string> lines, std::vector<std::string> steps, std::string title = "Plum Cake") {
    TidyRecipe r;
    r.title = std::move(title);
    r.prepMin = 10;
    r.cookMin = 20;
    r.totalMin = 30;
    for (auto& l : lines) r.ingredients.push_back(stored(l));
    for (auto& s : steps) r.steps.push_back({s, std::nullopt});
    return r;
}

// Pulls out only the step texts, so whole step lists can be compared with EXPECT_EQ.
std::vector<std::string> texts(const std::vector<TidyStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.text);
    return out;
}

}  // namespace

TEST(TidyTitle, DropsWhatPagesAddAndKeepsDishNames) {
    struct Case {
        const char* title;
        const char* host;
        const char* expected;
    };
    // Each case gives the page title, the page's host (possibly empty) and the expected result.
    const Case cases[] = {
        {"Blueberry Muffins Recipe | Morning Crumb \xF0\x9F\xAB\x90", "morningcrumb.example", "Blueberry Muffins"},
        {"SESAME GARLIC GREEN BEANS (Video) - Side Dish Studio", "sidedishstudio.example", "Sesame Garlic Green Beans"},
        {"Mac &amp; Cheese \xE2\x80\x93 Crumbs & Co", "www.crumbsandco.example", "Mac & Cheese"},
        {"Recipe: lemon tart", "", "Lemon tart"},
        {"How to Make Pad Thai - Allrecipes.com", "", "Pad Thai"},
        {"Soup \xC2\xBB Dinner \xC2\xBB Site", "", "Soup"},
        // A dash that joins a dish's name stays when the tail is not the site.
        {"Salt-and-Pepper Tofu - Two Ways", "tofutown.example", "Salt-and-Pepper Tofu - Two Ways"},
        {"Chicken Tikka Masala", "spiceroute.example", "Chicken Tikka Masala"},
        {"BLT", "", "BLT"},
        // Nothing sensible left: the title stays.
        {"| \xF0\x9F\x8D\xB0 |", "", "| \xF0\x9F\x8D\xB0 |"},
        {"Recipe", "", "Recipe"},
    };
    // Streaming the input title names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(tidyTitle(c.title, c.host), c.expected) << c.title;
}

TEST(TidyIngredients, CleansLinesAndReadsTheirAmounts) {
    // Eight lines go in. "Advertisement" and the heading "For the glaze:" are expected to
    // disappear, leaving six.
    auto r = recipe({"\xE2\x96\xA2 2 cups flour", "Ice and lemon slices", "1 cup milk ($0.35)", "Salt &amp; pepper",
                     "Advertisement", "For the glaze:", "1 cup icing sugar", "2 tbsp lemon juice"},
                    {"Mix.", "Bake."});
    auto out = tidyRecipe(r);
    const auto& lines = out.recipe.ingredients;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].raw, "2 cups flour");
    EXPECT_EQ(lines[0].qty, 2.0);
    EXPECT_EQ(lines[0].unit, "cup");
    EXPECT_EQ(lines[0].item, "flour");
    // A clean line is left exactly as it was.
    EXPECT_EQ(lines[1], r.ingredients[1]);
    EXPECT_EQ(lines[2].raw, "1 cup milk");
    EXPECT_EQ(lines[3].raw, "Salt & pepper");
    // The dropped heading lives on, without its colon, as the section of each line after it.
    EXPECT_EQ(lines[4].section, "For the glaze");
    EXPECT_EQ(lines[5].section, "For the glaze");
    EXPECT_EQ(lines[5].qty, 2.0);
    EXPECT_FALSE(out.changes.empty());
    // Reasons are computed from the untidied recipe r, not from the output.
    auto reasons = tidyReasons(r);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons[0], "5 unparsed ingredient lines");
}

TEST(TidyIngredients, LinesStoredWithoutAmountsGetThem) {
    TidyRecipe r = recipe({}, {"Mix."});
    // Raw and item both hold the full text and every parsed field is empty, like a line saved
    // without being read.
    r.ingredients.push_back({"3 tbsp butter", "3 tbsp butter", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    auto out = tidyRecipe(r);
    ASSERT_EQ(out.recipe.ingredients.size(), 1u);
    EXPECT_EQ(out.recipe.ingredients[0].qty, 3.0);
    EXPECT_EQ(out.recipe.ingredients[0].item, "butter");
    // Only the amount reading is reported, because the stored raw text itself needs no cleaning.
    EXPECT_EQ(out.changes, std::vector<std::string>{"Read the amounts of 1 ingredient line"});
}

TEST(TidySteps, SplitsNumberedAndLongStepsAndDropsHeadings) {
    const std::string longStep =
        "Bring a large pot of salted water to a boil and blanch the beans for 3 minutes. Drain them and plunge "
        "them into ice water so they keep their colour, then drain again. Warm the oil in a wide pan over a high "
        "heat, approx. two minutes. Add the garlic and fry for 30 seconds until fragrant but not brown. Toss in "
        "the beans and the soy sauce and cook for 2-3 minutes, tossing often. Serve straight away.";
    // The steps hold a heading to drop, one step with three numbered parts, a section heading and
    // a long run-on step.
    auto r = recipe({"1 cup flour"}, {"Instructions", "1. Heat the oven to 200 \xC2\xB0" "C and line a 12-cup tin. 2. Whisk. 3. Bake.",
                                      "For the sauce:", longStep});
    auto out = tidyRecipe(r);
    auto steps = texts(out.recipe.steps);
    // The three numbered parts plus a long step split into at least two pieces give at least five.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(steps[0], "Heat the oven to 200 \xC2\xB0" "C and line a 12-cup tin.");
    EXPECT_EQ(steps[1], "Whisk.");
    EXPECT_EQ(steps[2], "Bake.");
    EXPECT_EQ(out.recipe.steps[3].section, "For the sauce");
    // Nothing lost, nothing cut mid-sentence, and "approx." did not end a sentence.
    std::string joined;
    // From index 3 on, the pieces are rejoined with single spaces. This checks that no text is
    // lost, every piece ends on a full stop, and no piece exceeds 300 characters.
    for (size_t i = 3; i < steps.size(); ++i) {
        joined += (joined.empty() ? "" : " ") + steps[i];
        EXPECT_EQ(steps[i].back(), '.') << steps[i];
        EXPECT_LE(steps[i].size(), 300u) << steps[i];
    }
    EXPECT_EQ(joined, longStep);
    // Times are preset, so "run-on steps" is the only reason expected.
    EXPECT_EQ(tidyReasons(r), std::vector<std::string>{"run-on steps"});
}

TEST(TidyTimes, FillsTheTotalWhereTheRecipeOrItsStepsTellIt) {
    struct Case {
        std::optional<int64_t> prep, cook, total;
        std::vector<std::string> steps;
        std::optional<int64_t> expectedTotal;
        bool noTimesReason;
    };
    // Case 1: 10 + 20 = 30. Case 2: the range counts its high end, 12, plus 60 + 5, giving 77.
    // Case 3: "350 F" and "2 m" are not durations, so the total stays empty. Case 4: an existing
    // total of 45 is kept even though a step says 20.
    const Case cases[] = {
        {10, 20, std::nullopt, {"Mix."}, 30, false},
        {std::nullopt, std::nullopt, std::nullopt, {"Simmer for 10-12 minutes.", "Chill 1 hour, then rest 5 mins."}, 77, true},
        {std::nullopt, std::nullopt, std::nullopt, {"Heat the oven to 350 F.", "Mix 2 m of ribbon."}, std::nullopt, true},
        {std::nullopt, std::nullopt, 45, {"Bake 20 minutes."}, 45, false},
    };
    for (const auto& c : cases) {
        auto r = recipe({"1 cup flour"}, c.steps);
        r.prepMin = c.prep;
        r.cookMin = c.cook;
        r.totalMin = c.total;
        auto out = tidyRecipe(r);
        EXPECT_EQ(out.recipe.totalMin, c.expectedTotal) << c.steps[0];
        auto reasons = tidyReasons(r);
        // Expects "no times" exactly when prep, cook and total all start out empty.
        EXPECT_EQ(std::find(reasons.begin(), reasons.end(), "no times") != reasons.end(), c.noTimesReason) << c.steps[0];
    }
}

TEST(Tidy, ACleanRecipeIsLeftAloneAndATidiedOneStaysTidy) {
    auto clean = recipe({"2 cups flour", "1 egg"}, {"Mix the flour and egg.", "Bake for 20 minutes."}, "Plain Scones");
    auto out = tidyRecipe(clean);
    EXPECT_TRUE(out.changes.empty());
    EXPECT_TRUE(tidyReasons(clean).empty());

    auto messy = recipe({"\xE2\x96\xA2 2 cups flour", "Ingredients", "&frac12; cup sugar"},
                        {"Directions", "1. Mix. 2. Bake for 20 minutes."}, "SCONES RECIPE | Bake Site");
    // Tidying twice must be a fixed point. The first pass changes the title and lines, and the
    // second pass must report nothing.
    auto once = tidyRecipe(messy);
    EXPECT_TRUE(once.titleChanged);
    EXPECT_EQ(once.recipe.title, "Scones");
    auto twice = tidyRecipe(once.recipe);
    // The message is evaluated only on failure, which is when changes is non-empty, so front() is
    // valid there.
    EXPECT_TRUE(twice.changes.empty()) << twice.changes.front();
    EXPECT_TRUE(tidyReasons(once.recipe).empty());
}

TEST(DurationsInText, ReadsWrittenDurations) {
    // The range 20-25 gives 25, the hours phrase gives 90, "1h" gives 60, and the 30 seconds adds
    // no entry.
    EXPECT_EQ(durationsInText("Bake 20-25 minutes, rest 1\xC2\xBD hours and 30 seconds; 1h more"), (std::vector<int>{25, 90, 60}));
    // A length in metres and an oven temperature must not be read as durations.
    EXPECT_TRUE(durationsInText("Cut into 2 m strips at 350 F").empty());
}

// Table-driven checks of the ingredient-line parser, the course classifier, name matching and TOTP.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/crypto.h"
#include "heuristics/course_classifier.h"
#include "heuristics/ingredient_parser.h"
#include "heuristics/text_match.h"

using kw::heuristics::classifyCourse;
using kw::heuristics::parseIngredientLine;

namespace {

// One expected parse per row: the raw line, the low quantity, the range's upper bound, the
// canonical unit, the item name and the note. An empty optional means the parser must leave that
// field unset.
struct LineCase {
    std::string line;
    std::optional<double> qty, high;
    std::optional<std::string> unit;
    std::string item;
    std::optional<std::string> note;
};

// Shared empty optionals let rows such as {"3 eggs", 3, none, noText, ...} say "no value" for the
// numeric columns and the text columns.
const std::optional<double> none;
const std::optional<std::string> noText;

// Quantities are compared within 1e-9 rather than exactly, so a row such as "⅓ cup" is checked
// against 1.0 / 3. Units are expected in canonical form: "Tablespoons" and "T" both become "tbsp",
// "t" becomes "tsp", "lbs" and "pound" become "lb", and "fl. oz." becomes "fl oz".
TEST(IngredientParser, CommonEnglishLines) {
    // Mixed numbers add up: "1 1/2" gives 1.5 and "2 ¼" gives 2.25. The word "a" counts as a
    // quantity of 1. Parenthesised and comma notes are joined in the order written, so "2 (15 oz)
    // cans chickpeas, drained and rinsed" gives the note "15 oz, drained and rinsed". The last row
    // keeps the whole line as the item when nothing follows the unit.
    const std::vector<LineCase> cases = {
        {"2 cups flour", 2, none, "cup", "flour", noText},
        {"1/2 cup sugar", 0.5, none, "cup", "sugar", noText},
        {"½ tsp salt", 0.5, none, "tsp", "salt", noText},
        {"1 1/2 cups milk", 1.5, none, "cup", "milk", noText},
        {"1½ cups milk", 1.5, none, "cup", "milk", noText},
        {"2 ¼ cups all-purpose flour", 2.25, none, "cup", "all-purpose flour", noText},
        {"⅓ cup grated parmesan (plus more for serving)", 1.0 / 3, none, "cup", "grated parmesan",
         "plus more for serving"},
        {".5 cup water", 0.5, none, "cup", "water", noText},
        {"1.5 kg chicken wings", 1.5, none, "kg", "chicken wings", noText},
        // ranges
        {"2-3 cloves garlic", 2, 3, "clove", "garlic", noText},
        {"2 to 3 tbsp olive oil", 2, 3, "tbsp", "olive oil", noText},
        {"2 – 3 carrots", 2, 3, noText, "carrots", noText},
        {"10-12 cherry tomatoes", 10, 12, noText, "cherry tomatoes", noText},
        {"1/2-1 tsp chilli flakes", 0.5, 1, "tsp", "chilli flakes", noText},
        {"1 or 2 limes", 1, 2, noText, "limes", noText},
        // unit words and abbreviations
        {"3 Tablespoons butter, melted", 3, none, "tbsp", "butter", "melted"},
        {"1 T honey", 1, none, "tbsp", "honey", noText},
        {"1 t vanilla", 1, none, "tsp", "vanilla", noText},
        {"200g flour", 200, none, "g", "flour", noText},
        {"500 ml vegetable stock", 500, none, "ml", "vegetable stock", noText},
        {"1 l water", 1, none, "l", "water", noText},
        {"2 lbs potatoes, peeled", 2, none, "lb", "potatoes", "peeled"},
        {"1 pound ground beef", 1, none, "lb", "ground beef", noText},
        {"8 fl. oz. cream", 8, none, "fl oz", "cream", noText},
        {"4 oz cheddar (grated)", 4, none, "oz", "cheddar", "grated"},
        {"2 cups of chopped kale", 2, none, "cup", "chopped kale", noText},
        {"2 large eggs", 2, none, "large", "eggs", noText},
        {"3 eggs", 3, none, noText, "eggs", noText},
        {"1 cinnamon stick", 1, none, noText, "cinnamon stick", noText},
        {"Two onions, diced", 2, none, noText, "onions", "diced"},
        {"a pinch of salt", 1, none, "pinch", "salt", noText},
        // notes after commas and in parentheses, in the order they are written
        {"2 (15 oz) cans chickpeas, drained and rinsed", 2, none, "can", "chickpeas", "15 oz, drained and rinsed"},
        {"1 can (400g) coconut milk", 1, none, "can", "coconut milk", "400g"},
        {"1 cup (2 sticks, softened) butter", 1, none, "cup", "butter", "2 sticks, softened"},
        {"3 tbsp butter, melted (plus more for the pan)", 3, none, "tbsp", "butter",
         "melted (plus more for the pan)"},
        {"Salt and pepper to taste", none, none, noText, "Salt and pepper", "to taste"},
        {"Cooked rice, for serving", none, none, noText, "Cooked rice", "for serving"},
        {"- 1 tbsp oil", 1, none, "tbsp", "oil", noText},
        // words that look like units but are part of the name
        {"Clove of garlic", 1, none, "clove", "garlic", noText},
        {"Pinch of salt", 1, none, "pinch", "salt", noText},
        {"Large onion, diced", none, none, noText, "Large onion", "diced"},
        {"4 cans", 4, none, "can", "4 cans", noText},
    };
    for (const auto& c : cases) {
        auto p = parseIngredientLine(c.line);
        // The trace is set inside the loop, so every failure below prints the input line that
        // caused it.
        SCOPED_TRACE(c.line);
        // Presence is asserted before *p.qty is read, so a missing quantity never gets
        // dereferenced. A fatal assert here also ends the whole test, which means later rows go
        // unchecked.
        ASSERT_EQ(p.qty.has_value(), c.qty.has_value());
        if (c.qty) {
            EXPECT_NEAR(*p.qty, *c.qty, 1e-9);
        }
        // The same guard applies to the upper bound, which is set only for ranges such as "2-3" or
        // "1 or 2".
        ASSERT_EQ(p.qtyHigh.has_value(), c.high.has_value());
        if (c.high) {
            EXPECT_NEAR(*p.qtyHigh, *c.high, 1e-9);
        }
        // Optionals are compared whole. An unset expected unit passes only if the parser also left
        // the unit unset, and a set one must match exactly.
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.item, c.item);
        EXPECT_EQ(p.note, c.note);
    }
}

// Malformed fractions, "1/0", a bare fraction sign, an overflowing number, emoji, invalid UTF-8
// and unbalanced parentheses must each still give a non-empty item. Any quantity the parser does
// report must be strictly positive.
TEST(IngredientParser, OddInputNeverLosesTheLine) {
    for (std::string line : {"(((", "1/", "1/0 cup sugar", "½", "-", "9999999999999999999 cups rice", "🥕🥕",
                             "2-", "2 to", "a", "of", "\xff\xfe broken bytes", ")", "1 (14 oz"}) {
        auto p = parseIngredientLine(line);
        EXPECT_FALSE(p.item.empty()) << line;
        if (p.qty) {
            EXPECT_GT(*p.qty, 0) << line;
        }
    }
    // Empty input is the one case where the item may stay empty.
    EXPECT_EQ(parseIngredientLine("").item, "");
}

// Title words usually decide: "Apple Pie" is a dessert but "Chicken Pot Pie" is a main. A title
// with no signal and no telling ingredients falls back to "main", and this includes an empty
// title.
TEST(CourseClassifier, KeywordsTagsAndIngredients) {
    struct Case {
        std::string title;
        std::vector<std::string> ingredients, tags;
        std::string course;
    };
    const std::vector<Case> cases = {
        {"Chocolate Chip Cookies", {}, {}, "dessert"},
        {"Apple Pie", {"apples", "flour", "butter", "sugar"}, {}, "dessert"},
        {"Chicken Pot Pie", {"chicken", "flour", "butter", "peas"}, {}, "main"},
        {"Buttermilk Pancakes", {"flour", "sugar", "buttermilk"}, {}, "breakfast"},
        {"Fresh Mint Lemonade", {"lemons", "sugar", "water"}, {}, "drink"},
        {"Green Salad", {"lettuce", "cucumber"}, {}, "side"},
        {"Chicken Caesar Salad", {"chicken breast", "romaine"}, {}, "main"},
        {"Buffalo Chicken Wings", {"chicken wings", "hot sauce"}, {}, "snack"},
        {"Basil Pesto", {"basil", "pine nuts"}, {}, "sauce"},
        {"Quick Pickled Red Onions", {"red onion", "vinegar"}, {}, "sauce"},
        {"Rustic Sourdough Bread", {"flour", "water", "salt"}, {}, "bread"},
        {"Banana Bread", {"bananas", "flour", "sugar"}, {"baking"}, "bread"},
        {"Garlic Bread", {"baguette", "butter", "garlic"}, {}, "side"},
        {"Honey Roasted Carrots", {"carrots", "honey"}, {}, "side"},
        {"Classic Hummus", {"chickpeas", "tahini"}, {}, "snack"},
        {"Mushroom Risotto", {"arborio rice", "mushrooms"}, {}, "main"},
        // no title words: the ingredients decide
        {"Grandma's Special", {"yeast", "flour", "water"}, {}, "bread"},
        {"Grandma's Other Special", {"sugar", "flour", "butter", "eggs"}, {}, "dessert"},
        // a course tag outweighs the title
        {"Frittata", {"eggs"}, {"Dinner"}, "main"},
        {"Black Bean Soup", {}, {"appetizer"}, "snack"},
        {"", {}, {}, "main"},
        {"Untitled", {"mystery"}, {}, "main"},
    };
    for (const auto& c : cases) {
        // CourseInput is filled by aggregate initialisation in title, ingredients, tags order.
        kw::heuristics::CourseInput in{c.title, c.ingredients, c.tags};
        EXPECT_EQ(classifyCourse(in), c.course) << c.title;
        // Each result must also be a recognised course key, so the classifier's outputs and
        // isCourseKey have to agree.
        EXPECT_TRUE(kw::heuristics::isCourseKey(classifyCourse(in)));
    }
}

// Matching ignores case, plural endings and extra words in either direction, as with "ripe
// tomatoes" against "Tomato". A leading modifier on the pantry side blocks it ("coconut milk"
// against "milk", "butter" against "peanut butter"). An extra trailing word still matches ("rice"
// against "rice vinegar"). An empty ingredient never matches.
TEST(NameMatching, PantryNamesAgainstIngredientNames) {
    struct Case {
        std::string ingredient, pantry;
        bool match;
    };
    const std::vector<Case> cases = {
        {"boneless chicken thighs", "chicken thighs", true},
        {"flour", "plain flour", true},
        {"ripe tomatoes", "Tomato", true},
        {"cherries", "cherry", true},
        {"fudgy brownies", "brownie", true},
        {"coconut milk", "milk", false},
        {"butter", "peanut butter", false},
        {"rice", "rice vinegar", true},
        {"olive oil", "butter", false},
        {"", "butter", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kw::heuristics::namesMatch(c.ingredient, c.pantry), c.match) << c.ingredient << " / " << c.pantry;
    // Plain water counts as free in any case, but water with extra words after it does not.
    EXPECT_TRUE(kw::heuristics::isFreeIngredient("Cold water"));
    EXPECT_FALSE(kw::heuristics::isFreeIngredient("sparkling water with lime"));
}

TEST(Totp, MatchesTheReferenceVectors) {
    // The crypto layer must initialise before any TOTP call; the test stops here otherwise.
    ASSERT_TRUE(kw::crypto::init());
    // RFC 6238 appendix B (SHA1 key "12345678901234567890"), last six digits.
    std::string seed = "12345678901234567890";
    // The key is the seed's raw character bytes, with no decoding.
    std::vector<uint8_t> key(seed.begin(), seed.end());
    // Pairs of Unix time in seconds and the expected code. The codes are kept as strings so that
    // leading zeros such as "005924" survive.
    const std::vector<std::pair<int64_t, std::string>> vectors = {
        {59, "287082"}, {1111111109, "081804"}, {1111111111, "050471"}, {1234567890, "005924"},
        {2000000000, "279037"}};
    // The time step is found by integer division by 30: 59 / 30 = 1 and 1111111109 / 30 =
    // 37037036.
    for (const auto& [t, code] : vectors) EXPECT_EQ(kw::crypto::totpCode(key, uint64_t(t / 30)), code) << t;

    // The same key in base32, checked with one step of drift either way.
    const std::string b32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    // totpVerify takes a base32 secret, the typed code and a time in seconds, and works out the
    // step itself.
    EXPECT_TRUE(kw::crypto::totpVerify(b32, "287082", 59));
    // 89 s is step 2, one step after the code's step 1, and it is still accepted.
    EXPECT_TRUE(kw::crypto::totpVerify(b32, "287082", 59 + 30));
    // 119 s is step 3, two steps away, and it is refused.
    EXPECT_FALSE(kw::crypto::totpVerify(b32, "287082", 59 + 60));
    // A five-digit prefix of a valid code is refused.
    EXPECT_FALSE(kw::crypto::totpVerify(b32, "28708", 59));
    // A secret that will not decode gives false instead of matching.
    EXPECT_FALSE(kw::crypto::totpVerify("not base32!", "287082", 59));
    // Decoding ignores letter case and embedded spaces.
    EXPECT_EQ(kw::crypto::base32Decode("jbsw y3dp"), kw::crypto::base32Decode("JBSWY3DP"));
}

}  // namespace

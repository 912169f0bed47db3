// Table-driven checks of the aisle sorter and the grocery line rules: kitchen amounts, typed
// lines, merge keys, staples and implausible amounts.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "heuristics/aisles.h"
#include "heuristics/grocery_lines.h"

namespace aisles = kw::heuristics::aisles;
namespace hg = kw::heuristics::grocery;

namespace {

// Empty optionals shared by the tables below, so a row can say "no amount" or "no unit" without
// spelling out the optional type each time.
const std::optional<double> none;
const std::optional<std::string> noUnit;

// Each row gives a name and the section key that categorize must return for it. The rows are
// grouped by the rule they probe: a phrase beats the single words inside it, the last word names
// the thing, a preparation word such as frozen or dried moves the item, and plural and singular
// land alike. Unknown, empty and punctuation-only names fall back to "other".
TEST(Aisles, TrickyNamesLandInTheirSection) {
    struct Case {
        const char* name;
        const char* section;
    };
    // Pairs such as "garlic cloves" and "ground cloves", or "fresh ginger" and "ground ginger",
    // share a word but must land in different sections. A change that settles one of them on its
    // shared word alone breaks the other.
    const std::vector<Case> cases = {
        // several words beat the words inside them
        {"soy sauce", "condiments"},
        {"sour cream", "dairy"},
        {"ice cream", "frozen"},
        {"vanilla ice cream", "frozen"},
        {"peanut butter", "condiments"},
        {"butter", "dairy"},
        {"coconut milk", "canned"},
        {"almond milk", "dairy"},
        {"baking soda", "baking"},
        {"club soda", "beverages"},
        {"garlic cloves", "produce"},
        {"ground cloves", "spices"},
        {"black pepper", "spices"},
        {"red bell peppers", "produce"},
        {"jalapeño peppers", "produce"},
        {"ground ginger", "spices"},
        {"fresh ginger", "produce"},
        {"lemon juice", "produce"},
        {"orange juice", "beverages"},
        {"mac and cheese", "pantry"},
        {"cheddar cheese", "dairy"},
        {"cream of tartar", "baking"},
        {"half and half", "dairy"},
        // the last word names the thing
        {"chicken broth", "canned"},
        {"low-sodium chicken stock", "canned"},
        {"chicken thighs", "meat"},
        {"bone-in chicken thighs", "meat"},
        {"hot dogs", "meat"},
        {"hot dog buns", "bakery"},
        {"peanut butter cookies", "snacks"},
        {"apple cider vinegar", "condiments"},
        {"egg noodles", "pantry"},
        {"tortilla chips", "snacks"},
        {"corn tortillas", "bakery"},
        {"tomato paste", "canned"},
        {"cherry tomatoes", "produce"},
        {"olive oil", "pantry"},
        {"kalamata olives", "condiments"},
        {"salmon fillets", "seafood"},
        {"smoked paprika", "spices"},
        {"paper towels", "household"},
        {"Greek Yogurt", "dairy"},
        // what the food has become
        {"frozen peas", "frozen"},
        {"frozen mixed berries", "frozen"},
        {"canned corn", "canned"},
        {"tinned tomatoes", "canned"},
        {"dried oregano", "spices"},
        {"dried thyme", "spices"},
        {"fresh oregano", "produce"},
        {"dried apricots", "pantry"},
        {"sun-dried tomatoes", "condiments"},
        // plural and singular both
        {"tomato", "produce"},
        {"tomatoes", "produce"},
        {"potatoes", "produce"},
        {"berries", "produce"},
        {"peaches", "produce"},
        {"radishes", "produce"},
        {"anchovies", "canned"},
        {"bay leaves", "spices"},
        {"brussels sprouts", "produce"},
        {"chickpeas", "canned"},
        {"eggs", "dairy"},
        // nothing known, nothing at all
        {"unobtainium", "other"},
        {"", "other"},
        {"!!!", "other"},
    };
    // EXPECT_EQ keeps going after a mismatch, and the streamed name labels the failing row, so one
    // failure does not hide the rows after it.
    for (const auto& c : cases) EXPECT_EQ(aisles::categorize(c.name), c.section) << c.name;
}

// Checks the section table against itself: no key repeats, no label is empty, sixteen named keys
// are known, "other" comes last, and an unknown key still gets the label "Other".
TEST(Aisles, SectionsOrderAndTable) {
    const auto& sections = aisles::sections();
    std::set<std::string> keys;
    for (const auto& s : sections) {
        // insert(...).second is false when the key is already in the set, so a duplicated section
        // key fails here with its name.
        EXPECT_TRUE(keys.insert(s.key).second) << s.key;
        EXPECT_FALSE(s.label.empty()) << s.key;
    }
    for (const char* key : {"produce", "meat", "seafood", "dairy", "bakery", "deli", "frozen", "pantry", "spices",
                            "canned", "baking", "condiments", "snacks", "beverages", "household", "other"})
        EXPECT_TRUE(aisles::isSection(key)) << key;
    // The fallback section sits at the end, after every real aisle in the default walking order.
    EXPECT_EQ(sections.back().key, "other");
    EXPECT_EQ(aisles::label("meat"), "Meat & poultry");
    // An unknown key gets the fallback label rather than an empty string.
    EXPECT_EQ(aisles::label("nonsense"), "Other");
    // Only a lower bound, so adding keywords never breaks this check, while losing a large part of
    // the table does. The loop below then checks that categorize only ever answers keys that
    // isSection accepts.
    EXPECT_GE(aisles::keywordCount(), 400u);
    // Every section the sorter can answer is a real section.
    for (const char* name : {"milk", "rice", "salt", "beer", "foil", "pretzels", "cake", "salami", "shrimp"})
        EXPECT_TRUE(aisles::isSection(aisles::categorize(name))) << name;
}

// walkingOrder puts the saved keys first, in the given order. It drops the unknown "nonsense",
// keeps the repeated "frozen" once, and then appends every remaining section in table order.
// Traced here: {"frozen", "dairy", "nonsense", "frozen"} gives "frozen", "dairy", then the table's
// first key and onward, one entry per section.
TEST(Aisles, WalkingOrderKeepsSavedKeysThenTheRest) {
    const auto all = aisles::sections().size();
    auto order = aisles::walkingOrder({"frozen", "dairy", "nonsense", "frozen"});
    ASSERT_EQ(order.size(), all);
    EXPECT_EQ(order[0], "frozen");
    // order[2] is compared with the table's first key below, which only holds while that first key
    // is neither of the two saved ones.
    EXPECT_EQ(order[1], "dairy");
    // the rest in the default order
    EXPECT_EQ(order[2], aisles::sections()[0].key);
    // A set as large as the section count proves that no key appears twice and none is missing.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), all);
    // An empty saved order gives the default, and its first key is "produce".
    EXPECT_EQ(aisles::walkingOrder({}).front(), "produce");
}

// fmtQty prints amounts near a kitchen fraction as a glyph and others as short decimals. From the
// rows: 1.5 gives "1 ½", 2.66 gives "2 ⅔" and 0.15 gives "⅙", but 0.3 stays "0.3" and 1.98 stays
// "1.98". 1.99 and 2.01 both print "2", 0.01 prints "0", and zero or a negative amount prints
// nothing.
TEST(GroceryLines, KitchenAmounts) {
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {{0.5, "½"},   {1.5, "1 ½"},  {2, "2"},       {0.333, "⅓"},  {2.66, "2 ⅔"},
                                     {3.75, "3 ¾"}, {0.15, "⅙"},   {0.3, "0.3"},   {0.7, "0.7"},  {0.45, "0.45"},
                                     {1.98, "1.98"}, {1.99, "2"},  {2.01, "2"},    {0.01, "0"},   {0, ""},
                                     {-1, ""},      {1200, "1200"}};
    // The failing value is streamed, so a broken row names its input.
    for (const auto& c : cases) EXPECT_EQ(hg::fmtQty(c.value), c.text) << c.value;

    // qtyText pluralises the unit unless the amount is exactly 1: 1.5 cups and 2 pinches, but "lb"
    // stays "lb". With no unit only the number is printed, and with no amount the text is empty
    // even when a unit is given.
    EXPECT_EQ(hg::qtyText(1.5, std::string("cup")), "1 ½ cups");
    EXPECT_EQ(hg::qtyText(1, std::string("cup")), "1 cup");
    EXPECT_EQ(hg::qtyText(2, std::string("lb")), "2 lb");
    EXPECT_EQ(hg::qtyText(2, std::string("pinch")), "2 pinches");
    EXPECT_EQ(hg::qtyText(3, noUnit), "3");
    EXPECT_EQ(hg::qtyText(none, std::string("cup")), "");
}

// Each row gives the text, the parsed amount, unit and name, and the pack size in buy. A range
// "1-2" buys its upper end, 2. "a pinch of" counts as 1 pinch. "3 x 400 g tins tomatoes" becomes 3
// cans with buy "400 g can". "3 x 400 g minced beef" has no container word, so 3 × 400 multiplies
// out to 1200 g. A container with no thing after it keeps the container as the name, with the size
// in brackets.
TEST(GroceryLines, TypedLinesParseWithoutGarbage) {
    struct Case {
        const char* text;
        std::optional<double> qty;
        std::optional<std::string> unit;
        const char* name;
        const char* buy;
    };
    // "2 large eggs" keeps "large" in the name. The padded "  - 2 cans chickpeas  " shows that
    // outer spaces and a leading dash bullet are dropped before parsing.
    const std::vector<Case> cases = {
        {"2 lb chicken thighs", 2, "lb", "chicken thighs", ""},
        {"½ cup sugar", 0.5, "cup", "sugar", ""},
        {"1 ½ cups flour", 1.5, "cup", "flour", ""},
        // a range buys its upper end
        {"1-2 onions", 2, noUnit, "onions", ""},
        {"a pinch of salt", 1, "pinch", "salt", ""},
        {"3 x 400 g tins tomatoes", 3, "can", "tomatoes", "400 g can"},
        {"2 × 400g cans chopped tomatoes", 2, "can", "chopped tomatoes", "400 g can"},
        {"3 x 400 g minced beef", 1200, "g", "minced beef", ""},
        {"3 x 400 g tins", 3, noUnit, "tins (400 g)", ""},
        {"2x chicken breasts", 2, noUnit, "chicken breasts", ""},
        {"2 large eggs", 2, noUnit, "large eggs", ""},
        {"milk", none, noUnit, "milk", ""},
        {"  - 2 cans chickpeas  ", 2, "can", "chickpeas", ""},
    };
    for (const auto& c : cases) {
        auto line = hg::parseLine(c.text);
        // ASSERT returns from the whole test on the first row that does not parse, because the
        // checks after it dereference the optional line.
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(line->name, c.name) << c.text;
        EXPECT_EQ(line->unit, c.unit) << c.text;
        // Parsed amounts such as ½ are doubles, so they are compared within 1e-9. A row without an
        // amount, like "milk", requires the parsed line to have none.
        if (c.qty) {
            ASSERT_TRUE(line->qty) << c.text;
            EXPECT_NEAR(*line->qty, *c.qty, 1e-9) << c.text;
        } else {
            EXPECT_FALSE(line->qty) << c.text;
        }
        // buy stays empty unless the text named a pack size on a container.
        EXPECT_EQ(line->buy, c.buy) << c.text;
    }
    // Blank text, a bare number, a bare fraction, punctuation, or an unfinished "3 x" gives no
    // line at all rather than a line with an empty name.
    for (const char* nothing : {"", "   ", "5", "1/2", "---", "3 x"}) EXPECT_FALSE(hg::parseLine(nothing)) << nothing;
}

TEST(GroceryLines, MergeKeysStaplesAndFlags) {
    // The same thing in the same unit is one line; another unit is another line.
    EXPECT_EQ(hg::mergeKey("ripe tomatoes", noUnit), hg::mergeKey("Tomato", noUnit));
    // The two mergeKey checks above show that case, plurals and words like "ripe" or "boneless" do
    // not split a line. The two checks below show that a different unit or a different item always
    // gives a different key, so cups of flour and grams of flour stay apart.
    EXPECT_EQ(hg::mergeKey("chicken thighs", std::string("lb")), hg::mergeKey("boneless chicken thigh", std::string("lb")));
    EXPECT_NE(hg::mergeKey("flour", std::string("cup")), hg::mergeKey("flour", std::string("g")));
    EXPECT_NE(hg::mergeKey("salt", noUnit), hg::mergeKey("pepper", noUnit));
    // itemKey gives a non-empty key for a plain name.
    EXPECT_FALSE(hg::itemKey("salt").empty());

    struct StapleCase {
        const char* name;
        bool staple;
    };
    // Seasonings, oil, flour, sugar and baking soda count as staples, including "salt and pepper"
    // and a long "freshly ground black pepper". "red pepper", "bell peppers" and "cayenne pepper"
    // do not, and neither does "salted butter", although it begins with "salt". The empty name is
    // no staple.
    const std::vector<StapleCase> staples = {
        {"salt", true},         {"kosher salt", true},     {"black pepper", true}, {"salt and pepper", true},
        {"freshly ground black pepper", true}, {"olive oil", true}, {"all-purpose flour", true},
        {"brown sugar", true},  {"baking soda", true},     {"red pepper", false},  {"bell peppers", false},
        {"cayenne pepper", false}, {"chicken thighs", false}, {"salted butter", false}, {"", false}};
    for (const auto& c : staples) EXPECT_EQ(hg::isStaple(c.name), c.staple) << c.name;

    struct FlagCase {
        std::optional<double> qty;
        std::optional<std::string> unit;
        const char* category;
        bool flagged;
    };
    // Most pairs straddle a limit for one unit and section: 5 kg in pantry passes and 6 kg is
    // flagged, 10 lb of meat passes and 12 lb is flagged, 40 cups pass and 41 are flagged, and a
    // bare count of 60 produce passes while 61 is flagged. Spices have lower limits: 2.5 kg
    // passes, while 3.5 kg, 5 cups and 300 tbsp are flagged. No amount is never flagged, and
    // neither are 100 of the unit "inch".
    const std::vector<FlagCase> flags = {
        {5, "kg", "pantry", false},     {6, "kg", "pantry", true},   {10, "lb", "meat", false},
        {12, "lb", "meat", true},       {40, "cup", "dairy", false}, {41, "cup", "dairy", true},
        {10, "l", "beverages", true},   {60, noUnit, "produce", false}, {61, noUnit, "produce", true},
        {70, "can", "canned", true},    {2.5, "kg", "spices", false}, {3.5, "kg", "spices", true},
        {5, "cup", "spices", true},     {300, "tbsp", "spices", true}, {none, noUnit, "produce", false},
        {100, "inch", "produce", false}};
    for (const auto& c : flags) {
        auto flag = hg::amountFlag(c.qty, c.unit, c.category);
        // A missing amount or unit is printed as 0 or an empty string in the failure message.
        EXPECT_EQ(flag.has_value(), c.flagged) << c.qty.value_or(0) << " " << c.unit.value_or("") << " " << c.category;
        if (flag) {
            // Every flagged row in this table expects the same warning text.
            EXPECT_EQ(*flag, "That is a lot — check the amount");
        }
    }
    // A can of something fresh goes with the cans.
    EXPECT_EQ(hg::lineCategory("tomatoes", std::string("can")), "canned");
    // The line above shows that a canned unit moves "tomatoes" to the canned section. Without a
    // unit they stay in produce, where their name puts them.
    EXPECT_EQ(hg::lineCategory("tomatoes", noUnit), "produce");
    // A name whose own section already fits cans keeps that section: soda in cans stays with
    // beverages rather than moving to canned.
    EXPECT_EQ(hg::lineCategory("soda", std::string("can")), "beverages");
}

}  // namespace

// Lines read off labels in photos, turned into pantry things.
#include <gtest/gtest.h>

#include <sstream>

#include "heuristics/pantry_lines.h"

using kw::heuristics::pantryThings;
using kw::heuristics::PantryThing;
using kw::heuristics::ReadLine;

namespace {

// One line as the text recognition gives it: its words, all at one confidence, and a box when
// the case is about where lines are.
ReadLine line(const std::string& text, double confidence = 92, int top = 0, int left = 0, int height = 0,
              int width = 0) {
    ReadLine l;
    std::istringstream in(text);
    std::string w;
    while (in >> w) l.words.push_back({w, confidence});
    if (height > 0) {
        l.left = left;
        l.top = top;
        l.right = left + (width > 0 ? width : int(text.size()) * height * 6 / 10);
        l.bottom = top + height;
    }
    return l;
}

std::string describe(const std::vector<PantryThing>& things) {
    std::string out;
    for (const auto& t : things) {
        if (!out.empty()) out += "; ";
        out += t.name;
        if (t.qty != 1) out += " x" + std::to_string(int(t.qty));
        if (t.size) out += " [" + *t.size + "]";
        if (t.unsure) out += " ?";
    }
    return out;
}

struct Case {
    const char* what;
    std::vector<ReadLine> lines;
    const char* expected;  // as describe() writes it
};

TEST(PantryLines, LabelsBecomeThings) {
    const std::vector<Case> cases = {
        {"a can's front", {line("CHICKPEAS 400g")}, "chickpeas [400 g]"},
        {"spaced size and a litre", {line("Whole Milk 1 L")}, "whole milk [1 L]"},
        {"size glued to the name", {line("Whole Milk1L")}, "whole milk [1 L]"},
        {"ounces and pounds", {line("Peanut Butter 16 oz"), line("Jasmine Rice 2 lbs")},
         "peanut butter [16 oz]; jasmine rice [2 lb]"},
        {"fluid ounces", {line("Coconut Milk 13.5 FL OZ")}, "coconut milk [13.5 fl oz]"},
        {"decimal comma", {line("Plain Flour 1,5 kg")}, "plain flour [1.5 kg]"},
        {"a multipack", {line("Chopped Tomatoes 4 x 400g")}, "chopped tomatoes x4 [400 g]"},
        {"a pack count", {line("Free Range Eggs 6 pack")}, "free range eggs x6"},
        {"pack of", {line("Pack of 4 Bagels")}, "bagels x4"},
        {"the size on a line of its own", {line("Tomato Passata"), line("500g")}, "tomato passata [500 g]"},
        {"net weight line under the name", {line("Peanut Butter"), line("NET WT 16 OZ (454g)")},
         "peanut butter [16 oz]"},
        {"a word broken at the line's end", {line("PEANUT BUT-"), line("TER 340g")}, "peanut butter [340 g]"},
        {"letters read for digits: a guess, so unsure", {line("Basmati Rice Ikg"), line("Tomato Passata 4O0g")},
         "basmati rice [1 kg] ?; tomato passata [400 g] ?"},
        {"slogans come off the name", {line("NEW! Organic Chickpeas"), line("Gluten Free Penne Pasta 500g")},
         "chickpeas; penne pasta [500 g]"},
        {"specks around the words", {line("_ CHICKPEAS ~"), line("| Peanut Butter |")}, "chickpeas; peanut butter"},
        {"typographic quotes kept plain", {line("Hellmann\u2019s Mayonnaise")}, "hellmann's mayonnaise"},
        {"a claim is not a kind", {line("Low Fat Natural Yogurt"), line("High Protein Granola")},
         "low fat yogurt; granola"},
        {"a salt pack is not a nutrient row", {line("Sea Salt 500g"), line("Salt 0.5g")}, "sea salt [500 g]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(pantryThings(c.lines)), c.expected) << c.what;
    }
}

// What a photo of a pack shows besides its name: none of it is a thing to keep.
TEST(PantryLines, PackTextThatNamesNothingIsLeftOut) {
    const std::vector<const char*> noise = {
        "Nutrition Facts", "Calories 120", "Calories.120", "Sodium 300mg", "% Daily Value*", "Total Fat 3g 5%",
        "Sugars 2.1g", "Protein 5 g", "Energy 1046kJ / 250kcal", "Serving size 1/2 cup (130g)",
        "5 012345 678900", "0 12345 67890 5", "NEW!", "ORGANIC", "Gluten Free", "New Look Same Great Taste",
        "| ~ _ .", "ee ae", "Ingredients: water, salt", "Best before: see lid", "Keep refrigerated",
        "$3.99", "£1.50 per kg", "2 for $5", "www.example.com", "Made in Italy",
        "in tomato sauce", "with sea salt", "Low in fat", "Rich in fibre", "Source of protein", "Serve with rice and vegetables for a tasty family meal",
        "400 g", "NET WT 16 OZ (454g)", "e 500g", "x", "12", "Fresh Pasteurised", "Crunchy", "Free Range"};
    for (const char* text : noise) EXPECT_EQ(describe(pantryThings({line(text)})), "") << text;
}

TEST(PantryLines, TheSameThingTwiceIsCountedOnce) {
    EXPECT_EQ(describe(pantryThings({line("CHICKPEAS 400g"), line("Peanut Butter"), line("Chickpeas 400 g")})),
              "chickpeas x2 [400 g]; peanut butter");
    // Singular and plural, and a multipack beside a single pack.
    EXPECT_EQ(describe(pantryThings({line("Chickpea"), line("CHICKPEAS 2 x 400g")})), "chickpea x3 [400 g]");
    auto things = pantryThings({line("Chickpeas 400g"), line("Chickpeas 400g")});
    ASSERT_EQ(things.size(), 1u);
    EXPECT_EQ(things[0].detail, "2 \u00d7 400 g");
}

TEST(PantryLines, DoubtfulReadingsAreKeptAsUnsure) {
    // Clear words: sure, with the pack size as the detail.
    auto sure = pantryThings({line("Tomato Passata 500g", 91)});
    ASSERT_EQ(sure.size(), 1u);
    EXPECT_FALSE(sure[0].unsure);
    EXPECT_EQ(sure[0].detail, "500 g");

    // Middling confidence: kept, marked, and the detail says what was read.
    auto middling = pantryThings({line("CHICK PEAS 400g", 62)});
    ASSERT_EQ(middling.size(), 1u);
    EXPECT_TRUE(middling[0].unsure);
    EXPECT_EQ(middling[0].name, "chick peas");
    EXPECT_EQ(middling[0].size, "400 g");
    EXPECT_EQ(middling[0].detail, "Read as \u201cCHICK PEAS 400g\u201d");

    // One weak word among clear ones is enough to doubt the name; a weak size too.
    ReadLine weakWord = line("Basmati Rice 1kg", 93);
    weakWord.words[0].confidence = 41;
    EXPECT_TRUE(pantryThings({weakWord}).at(0).unsure);
    ReadLine weakSize = line("Basmati Rice 1lkg", 93);
    weakSize.words[2].confidence = 48;
    EXPECT_TRUE(pantryThings({weakSize}).at(0).unsure);

    // A size guessed from look-alike letters on a line of its own: the detail shows both lines.
    auto guessed = pantryThings({line("Basmati Rice", 95), line("Ikg", 90)});
    ASSERT_EQ(guessed.size(), 1u);
    EXPECT_TRUE(guessed[0].unsure);
    EXPECT_EQ(guessed[0].size, "1 kg");
    EXPECT_EQ(guessed[0].detail, "Read as \u201cBasmati Rice Ikg\u201d");

    // Specks read beside a clear name do not make it doubtful.
    ReadLine specks = line("Peanut Butter a eS", 95);
    specks.words[2].confidence = 5;
    specks.words[3].confidence = 11;
    auto clear = pantryThings({specks});
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear[0].name, "peanut butter");
    EXPECT_FALSE(clear[0].unsure);

    // Garbage read with little confidence is dropped, not offered; so is a short word that is
    // not clearly read, the usual shape of a speck.
    EXPECT_EQ(describe(pantryThings({line("Sens aoe mirt", 24), line("Whole Milk", 30), line("bee", 62)})), "");
    EXPECT_EQ(describe(pantryThings({line("Rice", 93)})), "rice");

    // Sure beats unsure when the same thing is read twice.
    auto both = pantryThings({line("Chickpeas", 60), line("Chickpeas", 94)});
    ASSERT_EQ(both.size(), 1u);
    EXPECT_FALSE(both[0].unsure);
}

// Where the lines stand on the photo decides which belong to one label.
TEST(PantryLines, LinesOfOneLabelGoTogether) {
    // A name set on two lines of the same lettering, and its size under it.
    EXPECT_EQ(describe(pantryThings({line("TOMATO", 95, 100, 50, 60), line("PASSATA", 95, 170, 40, 60),
                                     line("500g", 95, 250, 60, 30)})),
              "tomato passata [500 g]");
    // Two labels side by side: each size goes to the name above it, not to the nearest line in
    // the order they were read.
    EXPECT_EQ(describe(pantryThings({line("Chickpeas", 95, 100, 50, 50), line("Lentils", 95, 100, 700, 50),
                                     line("1kg", 95, 170, 720, 30), line("400g", 95, 170, 60, 30)})),
              "chickpeas [400 g]; lentils [1 kg]");
    // A pack's weight printed at its foot, far under the name, and a slogan beside it.
    EXPECT_EQ(describe(pantryThings({line("Baked Beans", 95, 200, 100, 50), line("Whole Milk", 95, 110, 610, 55),
                                     line("Fresh Pasteurised", 95, 200, 610, 34), line("415g", 95, 560, 90, 30),
                                     line("2 L", 95, 565, 600, 32)})),
              "baked beans [415 g]; whole milk [2 L]");
    // Names far apart are different things, even one above the other.
    EXPECT_EQ(describe(pantryThings({line("Rice", 95, 100, 50, 50), line("Pasta", 95, 400, 50, 50)})),
              "rice; pasta");
    // Small print under a big name is not part of it.
    EXPECT_EQ(describe(pantryThings({line("Oats", 95, 100, 50, 120), line("Porridge", 95, 230, 50, 40)})),
              "oats; porridge");
}

}  // namespace

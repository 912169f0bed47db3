// The recipe extractor, fed small hand-written pages and texts.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "heuristics/recipe_extract.h"

using kw::heuristics::extractFromHtml;
using kw::heuristics::extractFromText;
using kw::heuristics::isoDurationMinutes;
using kw::heuristics::json;
using kw::heuristics::writtenDurationMinutes;

namespace {

const std::string kUrl = "https://www.example.com/recipes/soup.html";

// Collects each ingredient's raw text in order. get<std::string>() throws if a raw is not a
// string.
std::vector<std::string> raws(const json& recipe) {
    std::vector<std::string> out;
    for (const auto& i : recipe["ingredients"]) out.push_back(i["raw"].get<std::string>());
    return out;
}

std::vector<std::string> stepTexts(const json& recipe) {
    std::vector<std::string> out;
    for (const auto& s : recipe["steps"]) out.push_back(s["text"].get<std::string>());
    return out;
}

// A page around one JSON-LD script, for cases that differ only in one field.
std::string ldPage(const std::string& recipeFields) {
    // The prefix ends with a comma after recipeIngredient, so recipeFields must be one or more
    // JSON members with no leading comma; an empty argument would leave ",}" and an unparseable
    // script. The fixed "1 onion" gives each page the ingredient a recipe needs.
    return "<html><head><script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
           "\"@type\":\"Recipe\",\"name\":\"Test Soup\",\"recipeIngredient\":[\"1 onion\"]," +
           recipeFields + "}</script></head><body></body></html>";
}

// ---------------------------------------------------------------- JSON-LD

const char* const kFullRecipe = R"html(<!doctype html>
<html><head><title>Tomato Soup | Example Kitchen</title>
<meta property="og:image" content="https://cdn.example.com/og.jpg">
<script type="application/ld+json">
{
  "@context": "https://schema.org",
  "@type": "Recipe",
  "name": "Roast Tomato &amp; Basil Soup",
  "description": "<p>A <b>silky</b> soup&nbsp;for cold days.</p>",
  "author": {"@type": "Person", "name": "Ana Ruiz"},
  "image": "/img/soup.jpg",
  "prepTime": "PT15M",
  "cookTime": "PT1H",
  "recipeYield": ["4", "4 bowls"],
  "recipeCategory": "Soup",
  "recipeCuisine": ["Italian"],
  "keywords": "tomato, basil, Soup, vegetarian",
  "recipeIngredient": ["1 ½ kg ripe tomatoes, halved", "2 tbsp olive oil", "Salt to taste"],
  "recipeInstructions": [
    {"@type": "HowToStep", "text": "Roast the tomatoes for 40 minutes."},
    {"@type": "HowToStep", "name": "Blend", "text": "Blend with the basil until smooth."}
  ],
  "nutrition": {"@type": "NutritionInformation", "calories": "210 kcal", "fatContent": "9 g"},
  "aggregateRating": {"@type": "AggregateRating", "ratingValue": "4.6", "ratingCount": "87"}
}
</script></head><body><h1>Something else</h1></body></html>)html";

// Every field of one complete recipe, and the record's shape. The page's <h1> differs from the
// name, to show that JSON-LD wins.
TEST(RecipeExtractJsonLd, ReadsEveryFieldIntoTheRecordSavingAccepts) {
    auto got = extractFromHtml(kFullRecipe, kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->via, "jsonld");
    const json& r = got->recipe;
    EXPECT_EQ(r["title"], "Roast Tomato & Basil Soup");
    // Markup is stripped and the no-break space entity becomes a plain space.
    EXPECT_EQ(r["description"], "A silky soup for cold days.");
    EXPECT_EQ(r["source_url"], kUrl);
    EXPECT_EQ(r["source_host"], "example.com");
    EXPECT_EQ(r["image_url"], "https://www.example.com/img/soup.jpg");  // relative, resolved; beats og:image
    EXPECT_EQ(r["prep_min"], 15);
    EXPECT_EQ(r["cook_min"], 60);
    EXPECT_EQ(r["total_min"], 75);  // saving would add them up too
    // Of the yield list, the entry with words is kept as text, while servings comes from the
    // number.
    EXPECT_EQ(r["yield_text"], "4 bowls");
    EXPECT_EQ(r["servings"], 4);
    // Category comes first, then cuisine, then keywords. The keyword "Soup" repeats the category
    // and is dropped; the rest keep their case.
    EXPECT_EQ(r["tags"], json::array({"Soup", "Italian", "tomato", "basil", "vegetarian"}));
    EXPECT_EQ(r["notes"], nullptr);

    ASSERT_EQ(r["ingredients"].size(), 3u);
    const json& first = r["ingredients"][0];
    EXPECT_EQ(first["raw"], "1 ½ kg ripe tomatoes, halved");
    // "1 ½" adds up to 1.5. The unit is split off, and the text after the comma becomes the note.
    EXPECT_EQ(first["qty"], 1.5);
    EXPECT_EQ(first["unit"], "kg");
    EXPECT_EQ(first["item"], "ripe tomatoes");
    EXPECT_EQ(first["note"], "halved");
    // "Salt to taste" has no number, so its quantity is null, not zero.
    EXPECT_EQ(r["ingredients"][2]["qty"], nullptr);

    EXPECT_EQ(stepTexts(r), (std::vector<std::string>{"Roast the tomatoes for 40 minutes.",
                                                      "Blend with the basil until smooth."}));
    EXPECT_EQ(r["extra"]["author"], "Ana Ruiz");
    EXPECT_EQ(r["extra"]["nutrition"], json({{"calories", "210 kcal"}, {"fatContent", "9 g"}}));
    // The rating's string values come back as numbers.
    EXPECT_EQ(r["extra"]["rating"], json({{"value", 4.6}, {"count", 87}}));
    // A record from a page has no id; the id is assigned on saving.
    EXPECT_FALSE(r.contains("id"));
}

const char* const kAsList = R"html(<script type="application/ld+json">
[{"@type": "Organization", "name": "Example"},
 {"@type": "Recipe", "name": "List Soup", "recipeIngredient": ["1 leek"], "recipeInstructions": "Cook it."}]
</script>)html";

// The image is an @id reference to the ImageObject node elsewhere in the graph.
const char* const kAsGraph = R"html(<script type="application/ld+json">
{"@context": "https://schema.org", "@graph": [
  {"@type": "WebPage", "@id": "https://example.com/#page", "name": "Graph Soup - Example"},
  {"@type": "ImageObject", "@id": "https://example.com/#img", "url": "https://example.com/graph.jpg"},
  {"@type": "Recipe", "name": "Graph Soup", "image": {"@id": "https://example.com/#img"},
   "recipeIngredient": ["1 leek"], "recipeInstructions": [{"@type": "HowToStep", "text": "Cook it."}]}
]}
</script>)html";

// Both the @type list and the upper-case script type must match. "ingredients" is read like
// recipeIngredient.
const char* const kTypeList = R"html(<SCRIPT TYPE="Application/LD+JSON">
{"@type": ["Recipe", "NewsArticle"], "name": "Typed Soup", "ingredients": ["1 leek"],
 "recipeInstructions": ["Cook it."]}
</SCRIPT>)html";

// The recipe sits inside mainEntity with a full-URL type, and its ingredient and step are single
// values rather than arrays.
const char* const kNested = R"html(<script type="application/ld+json">
{"@type": "WebPage", "name": "Page", "mainEntity": {"@type": "http://schema.org/Recipe", "name": "Nested Soup",
 "recipeIngredient": "1 leek", "recipeInstructions": {"@type": "HowToStep", "text": "Cook it."}}}
</script>)html";

// The first script cannot be parsed; the second still counts.
const char* const kBrokenThenGood = R"html(<html><head>
<script type="application/ld+json">{"@type": "Recipe", "name": "Broken", "recipeIngredient": [</script>
<script type="application/ld+json">{"@type": "Recipe", "name": "Good Soup", "recipeIngredient": ["1 leek"],
 "recipeInstructions": "Cook it."}</script>
</head></html>)html";

// A teaser without ingredients comes first; the full recipe is the one wanted.
const char* const kSeveralRecipes = R"html(<script type="application/ld+json">
[{"@type": "Recipe", "name": "Teaser Soup", "description": "See below"},
 {"@type": "Recipe", "name": "Full Soup", "recipeIngredient": ["1 leek"], "recipeInstructions": "Cook it."},
 {"@type": "Recipe", "name": "Later Soup", "recipeIngredient": ["1 leek"], "recipeInstructions": "Cook it."}]
</script>)html";

// Line breaks inside a string are invalid JSON but common in pages.
const char* const kRawLineBreak = "<script type=\"application/ld+json\"><!--\n{\"@type\": \"Recipe\", \"name\": "
                                  "\"Wrapped\nSoup\", \"recipeIngredient\": [\"1 leek\"], \"recipeInstructions\": "
                                  "\"Cook it.\"};\n--></script>";

// Each shape must yield the same one-leek, one-step recipe read through JSON-LD.
TEST(RecipeExtractJsonLd, FindsTheRecipeInEveryCommonShape) {
    struct Case {
        const char* name;
        const char* page;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"bare list", kAsList, "List Soup"},
        {"@graph", kAsGraph, "Graph Soup"},
        {"@type list, upper-case script type", kTypeList, "Typed Soup"},
        {"inside mainEntity", kNested, "Nested Soup"},
        {"broken script before a good one", kBrokenThenGood, "Good Soup"},
        {"several recipes", kSeveralRecipes, "Full Soup"},
        {"raw line break, comment wrapper", kRawLineBreak, "Wrapped Soup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = extractFromHtml(c.page, kUrl);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->via, "jsonld");
        EXPECT_EQ(got->recipe["title"], c.title);
        EXPECT_EQ(raws(got->recipe), std::vector<std::string>{"1 leek"});
        EXPECT_EQ(stepTexts(got->recipe), std::vector<std::string>{"Cook it."});
    }
    // What could not be read is told, and the image reference in the graph is followed.
    auto broken = extractFromHtml(kBrokenThenGood, kUrl);
    // The broken script gives exactly one note, which names it as "script 1", counting from one.
    ASSERT_EQ(broken->notes.size(), 1u);
    EXPECT_NE(broken->notes[0].find("script 1"), std::string::npos);
    EXPECT_EQ(extractFromHtml(kAsGraph, kUrl)->recipe["image_url"], "https://example.com/graph.jpg");
}

// Ingredient lines ending in a colon head the lines after them. One section's step list is a
// single object rather than an array.
const char* const kSections = R"html(<script type="application/ld+json">
{"@type": "Recipe", "name": "Layered Cake",
 "recipeIngredient": ["For the sponge:", "200 g flour", "4 eggs", "For the icing:", "100 g sugar"],
 "recipeInstructions": [
   {"@type": "HowToSection", "name": "Sponge", "itemListElement": [
      {"@type": "HowToStep", "text": "Whisk the eggs."}, {"@type": "HowToStep", "name": "Fold in the flour."}]},
   {"@type": "HowToSection", "name": "Icing", "itemListElement": {"@type": "HowToStep", "text": "Beat the sugar."}}
 ]}
</script>)html";

TEST(RecipeExtractJsonLd, KeepsSectionNamesOfStepsAndIngredients) {
    auto got = extractFromHtml(kSections, kUrl);
    ASSERT_TRUE(got);
    const json& r = got->recipe;
    // The second step has only a "name", which serves as its text.
    EXPECT_EQ(stepTexts(r), (std::vector<std::string>{"Whisk the eggs.", "Fold in the flour.", "Beat the sugar."}));
    EXPECT_EQ(r["steps"][0]["section"], "Sponge");
    EXPECT_EQ(r["steps"][1]["section"], "Sponge");
    EXPECT_EQ(r["steps"][2]["section"], "Icing");
    // The header lines are not ingredients, and their sections lose the colon.
    EXPECT_EQ(raws(r), (std::vector<std::string>{"200 g flour", "4 eggs", "100 g sugar"}));
    EXPECT_EQ(r["ingredients"][1]["section"], "For the sponge");
    EXPECT_EQ(r["ingredients"][2]["section"], "For the icing");
}

// One text is split on line breaks, on numbers such as "1." or "3)", on "Step n:", and on list and
// paragraph markup. Empty steps are dropped, and a lone unnumbered sentence stays whole.
TEST(RecipeExtractJsonLd, SplitsInstructionTextsIntoSteps) {
    struct Case {
        const char* name;
        std::string instructions;  // the JSON value
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"lines", R"("Chop the onion.\nFry it.\n\nServe.")", {"Chop the onion.", "Fry it.", "Serve."}},
        {"numbered in one line", R"("1. Heat the oven to 200. 2. Roast for 20 min. 3) Serve.")",
         {"Heat the oven to 200.", "Roast for 20 min.", "Serve."}},
        {"step words", R"("Step 1: Chop. Step 2: Fry.")", {"Chop.", "Fry."}},
        {"markup", R"("<ol><li>Chop &amp; fry.</li><li>Serve<br>hot.</li></ol>")", {"Chop & fry.", "Serve", "hot."}},
        {"escaped markup", R"("&lt;p&gt;Chop.&lt;/p&gt;&lt;p&gt;Fry.&lt;/p&gt;")", {"Chop.", "Fry."}},
        {"list of texts, numbered", R"(["1. Chop.", "2. Fry."])", {"Chop.", "Fry."}},
        {"one unnumbered sentence", R"("Mix everything, 2 minutes.")", {"Mix everything, 2 minutes."}},
        {"empty steps dropped", R"(["", {"@type": "HowToStep", "text": "  "}, "Fry."])", {"Fry."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = extractFromHtml(ldPage("\"recipeInstructions\":" + c.instructions), kUrl);
        ASSERT_TRUE(got);
        EXPECT_EQ(stepTexts(got->recipe), c.steps);
    }
}

// "Serves 4-6" takes the lower end, 4. Number words count, so "four" gives 4 and "one" gives 1. "a
// big pot" keeps its text with null servings, 2.5 stays fractional, and an empty list gives null
// for both.
TEST(RecipeExtractJsonLd, ReadsYieldsAsShownTextAndServings) {
    struct Case {
        std::string yield;  // the JSON value
        json text, servings;
    };
    const std::vector<Case> cases = {
        {"4", "4", 4},
        {"\"4\"", "4", 4},
        {"\"4 servings\"", "4 servings", 4},
        {"[\"4\", \"4 servings\"]", "4 servings", 4},
        {"\"Makes 12 cookies\"", "Makes 12 cookies", 12},
        {"\"Serves 4-6\"", "Serves 4-6", 4},
        {"\"Serves four\"", "Serves four", 4},
        {"\"one loaf\"", "one loaf", 1},
        {"\"a big pot\"", "a big pot", nullptr},
        {"2.5", "2.5", 2.5},
        {"[]", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yield);
        auto got = extractFromHtml(ldPage("\"recipeYield\":" + c.yield), kUrl);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->recipe["yield_text"], c.text);
        EXPECT_EQ(got->recipe["servings"], c.servings);
    }
}

// The first usable URL wins, so an empty string is skipped. A protocol-relative URL gains https.
// "pics/g.jpg" resolves against the page's folder, /recipes/. Entities are decoded, and a data URI
// or an object without a URL gives null.
TEST(RecipeExtractJsonLd, ReadsImagesOfEveryShape) {
    struct Case {
        std::string image;  // the JSON value
        json url;
    };
    const std::vector<Case> cases = {
        {R"("https://img.example.com/a.jpg")", "https://img.example.com/a.jpg"},
        {R"({"@type": "ImageObject", "url": "https://img.example.com/b.jpg", "width": 800})",
         "https://img.example.com/b.jpg"},
        {R"([{"url": "https://img.example.com/c.jpg"}, "https://img.example.com/d.jpg"])",
         "https://img.example.com/c.jpg"},
        {R"(["", "https://img.example.com/e.jpg"])", "https://img.example.com/e.jpg"},
        {R"({"contentUrl": "//img.example.com/f.jpg"})", "https://img.example.com/f.jpg"},
        {R"("pics/g.jpg")", "https://www.example.com/recipes/pics/g.jpg"},
        {R"("https://img.example.com/h.jpg?w=1&amp;h=2")", "https://img.example.com/h.jpg?w=1&h=2"},
        {R"("data:image/png;base64,AAAA")", nullptr},
        {R"({"width": 800})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        auto got = extractFromHtml(ldPage("\"image\":" + c.image), kUrl);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->recipe["image_url"], c.url);
    }
}

// "PT0H20M" reads as ISO and "1 hr 10 mins" as written text. The unreadable total leaves one note
// naming totalTime and is replaced by 20 + 70 = 90.
TEST(RecipeExtractJsonLd, ReadsTimesAndNotesTheOnesItCannot) {
    auto got = extractFromHtml(ldPage(R"("prepTime": "PT0H20M", "cookTime": "1 hr 10 mins", "totalTime": "soon")"), kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->recipe["prep_min"], 20);
    EXPECT_EQ(got->recipe["cook_min"], 70);
    EXPECT_EQ(got->recipe["total_min"], 90);  // the unreadable total is replaced by the sum
    ASSERT_EQ(got->notes.size(), 1u);
    EXPECT_NE(got->notes[0].find("totalTime"), std::string::npos);
}

// Seconds round up to a whole minute: 30 s gives 1, and 1 h 0 m 30 s gives 61. Days count 1440, so
// P1DT2H = 1560. Zero, negative, unitless, month and year values, malformed strings and an
// overflowing 99999999 minutes give no value.
TEST(RecipeExtractDurations, IsoDurations) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    const std::vector<Case> cases = {
        {"PT1H30M", 90}, {"PT90M", 90},   {"P0DT1H", 60},     {"pt45m", 45},      {"PT1H0M30S", 61},
        {"P1D", 1440},   {"PT0.5H", 30},  {"PT30S", 1},       {" PT10M ", 10},    {"P1DT2H", 1560},
        {"PT0M", {}},    {"PT", {}},      {"P", {}},          {"PT-5M", {}},      {"PT10", {}},
        {"PT10X", {}},   {"P1M", {}},     {"P1Y", {}},        {"PTT10M", {}},     {"10M", {}},
        {"", {}},        {"PT99999999M", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(isoDurationMinutes(c.text), c.minutes) << c.text;
}

// A range takes its lower end, and words like "about", "half an hour" and "an hour" are read. A
// bare number, trailing words such as "or so", and a unit followed by a loose number give nothing.
TEST(RecipeExtractDurations, WrittenDurations) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    const std::vector<Case> cases = {
        {"45 min", 45},          {"45 mins.", 45},          {"1 hour", 60},          {"1 hr 30 mins", 90},
        {"1h30", 90},            {"2 hours and 15 minutes", 135}, {"1½ hours", 90}, {"10-15 minutes", 10},
        {"10 to 15 min", 10},    {"about 20 minutes", 20},  {"half an hour", 30},    {"an hour", 60},
        {"1 day", 1440},         {"30", {}},                {"soon", {}},            {"20 minutes or so", {}},
        {"30m20", {}},           {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(writtenDurationMinutes(c.text), c.minutes) << c.text;
}

// Entities in every field: doubly encoded ones, numeric ones, named fractions, no-break spaces.
const char* const kEntities = R"html(<script type="application/ld+json">
{"@type": "Recipe", "name": "Grandma&amp;#39;s &quot;Best&quot;&nbsp;&nbsp;Pie &#8211; &#x1F967;",
 "recipeIngredient": ["&frac12; cup sugar", "2&nbsp;cups flour", "1 pinch of salt &amp; pepper"],
 "recipeInstructions": "Bake at 180&deg;C &amp; cool.",
 "keywords": ["<b>pie</b>", "#dessert", "dessert"]}
</script>)html";

// Doubly encoded, numeric and named entities are all decoded, and the ½ entity still parses to qty
// 0.5.
TEST(RecipeExtractJsonLd, DecodesEntitiesAndStripsTags) {
    auto got = extractFromHtml(kEntities, kUrl);
    ASSERT_TRUE(got);
    const json& r = got->recipe;
    // Two no-break spaces collapse into one plain space.
    EXPECT_EQ(r["title"], "Grandma's \"Best\" Pie – 🥧");
    EXPECT_EQ(raws(r), (std::vector<std::string>{"½ cup sugar", "2 cups flour", "1 pinch of salt & pepper"}));
    EXPECT_EQ(r["ingredients"][0]["qty"], 0.5);
    EXPECT_EQ(r["ingredients"][1]["qty"], 2);
    EXPECT_EQ(r["ingredients"][1]["unit"], "cup");
    EXPECT_EQ(stepTexts(r), std::vector<std::string>{"Bake at 180°C & cool."});
    // Tag markup and a leading "#" are removed, and the second "dessert" is dropped as a
    // duplicate.
    EXPECT_EQ(r["tags"], json::array({"pie", "dessert"}));
}

// A recipe whose name is only white space is no recipe of JSON-LD's; the page's headings still are.
const char* const kBlankName = R"html(<html><head>
<script type="application/ld+json">{"@type": "Recipe", "name": " &nbsp; ", "recipeIngredient": ["1 egg"]}</script>
</head><body><h1>Boiled Egg</h1>
<h2>Ingredients</h2><ul><li>1 egg</li><li>Water</li></ul>
<h2>Method</h2><ol><li>Boil the egg for 7 minutes.</li></ol>
</body></html>)html";

// The blank name disqualifies the JSON-LD, so the page's headings and lists are read instead.
TEST(RecipeExtractJsonLd, ABlankTitleFallsThrough) {
    auto got = extractFromHtml(kBlankName, kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->via, "readable");
    EXPECT_EQ(got->recipe["title"], "Boiled Egg");
    EXPECT_EQ(raws(got->recipe), (std::vector<std::string>{"1 egg", "Water"}));
}

// ---------------------------------------------------------------- microdata

// The author's nested item, and an unrelated one, carry a "name" of their own before the
// recipe's; neither may become the title. Times come from content and datetime attributes, the picture from src.
const char* const kMicrodata = R"html(<html><body>
<div itemscope itemtype="http://schema.org/Recipe">
  <div itemprop="author" itemscope itemtype="https://schema.org/Person"><span itemprop="name">Mo Patel</span></div>
  <div itemscope itemtype="https://schema.org/Organization"><span itemprop="name">Spice Co</span></div>
  <h1 itemprop="name">Dal  Tadka</h1>
  <img itemprop="image" src="/pics/dal.jpg" alt="">
  <p itemprop="description">Comforting &amp; quick.</p>
  <meta itemprop="prepTime" content="PT10M">
  <time itemprop="cookTime" datetime="PT35M">35 minutes</time>
  <span itemprop="recipeYield">Serves 4</span>
  <span itemprop="recipeCuisine">Indian</span>
  <ul>
    <li itemprop="recipeIngredient">1 cup red lentils</li>
    <li itemprop="recipeIngredient">1 tsp <a href="/turmeric">turmeric</a></li>
    <li itemprop="ingredients">2 cloves garlic</li>
  </ul>
  <div itemprop="recipeInstructions"><ol><li>Rinse the lentils.</li><li>Simmer until soft.</li></ol></div>
  <div itemprop="nutrition" itemscope itemtype="https://schema.org/NutritionInformation">
    <span itemprop="calories">320 kcal</span></div>
</div>
<ul><li itemprop="recipeIngredient">not in the recipe</li></ul>
</body></html>)html";

// Names inside nested itemscope blocks belong to those items. Only the Recipe's own properties are
// read, and the list item outside the recipe's div is ignored.
TEST(RecipeExtractMicrodata, ReadsTheRecipeItemAndOnlyItsOwnProperties) {
    auto got = extractFromHtml(kMicrodata, kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->via, "microdata");
    const json& r = got->recipe;
    // The double space inside the name collapses to one.
    EXPECT_EQ(r["title"], "Dal Tadka");
    EXPECT_EQ(r["description"], "Comforting & quick.");
    EXPECT_EQ(r["image_url"], "https://www.example.com/pics/dal.jpg");
    EXPECT_EQ(r["prep_min"], 10);
    // Times come from the meta's content and the time element's datetime, not from the visible "35
    // minutes".
    EXPECT_EQ(r["cook_min"], 35);
    EXPECT_EQ(r["total_min"], 45);
    EXPECT_EQ(r["yield_text"], "Serves 4");
    EXPECT_EQ(r["servings"], 4);
    EXPECT_EQ(r["tags"], json::array({"Indian"}));
    // The link's markup goes but its text stays. The older "ingredients" property counts as an
    // ingredient.
    EXPECT_EQ(raws(r), (std::vector<std::string>{"1 cup red lentils", "1 tsp turmeric", "2 cloves garlic"}));
    EXPECT_EQ(stepTexts(r), (std::vector<std::string>{"Rinse the lentils.", "Simmer until soft."}));
    EXPECT_EQ(r["extra"]["author"], "Mo Patel");
    EXPECT_EQ(r["extra"]["nutrition"]["calories"], "320 kcal");
}

// ---------------------------------------------------------------- headings and lists

// No structured data. Subheadings head ingredient sections; the method is paragraphs; the
// related links, comments and footer after the method are not part of the recipe.
const char* const kReadable = R"html(<html><head><title>Lemon Bars | Sunny Bakes</title>
<meta name="description" content="Sharp and sweet.">
<meta property="og:image" content="https://sunny.example/bars.jpg"></head>
<body><nav><ul><li>Home</li><li>Recipes</li></ul></nav>
<article>
  <h1>  </h1>
  <p>My favourite bars.</p>
  <div class="ingredients">
    <h2>Ingredients</h2>
    <h3>Base</h3>
    <ul><li>200g flour<li>100g butter, cold</ul>
    <p><strong>Topping</strong></p>
    <ul><li>3 eggs</li><li>2 lemons, juiced <ul><li>zest of one</li></ul></li></ul>
  </div>
  <div class="method">
    <h2>Directions:</h2>
    <p>Rub the butter into the flour and press into a tin.</p>
    <p>Whisk the topping, pour over and bake for 25 minutes.</p>
  </div>
  <div class="related"><ul><li>More lemon recipes</li></ul></div>
  <h2>Comments</h2>
  <p>Lovely!</p>
</article>
<footer><ul><li>About</li><li>Contact</li></ul></footer>
</body></html>)html";

// No structured data, so the result comes from headings, lists and paragraphs, and the navigation
// list above the recipe is ignored.
TEST(RecipeExtractReadable, ReadsHeadingsListsAndParagraphs) {
    auto got = extractFromHtml(kReadable, kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->via, "readable");
    const json& r = got->recipe;
    EXPECT_EQ(r["title"], "Lemon Bars");  // the h1 is blank, the <title> loses its site name
    EXPECT_EQ(r["description"], "Sharp and sweet.");
    EXPECT_EQ(r["image_url"], "https://sunny.example/bars.jpg");
    // The unclosed <li> items still split, and the nested list joins onto its parent line: "2
    // lemons, juiced" + " zest of one".
    EXPECT_EQ(raws(r), (std::vector<std::string>{"200g flour", "100g butter, cold", "3 eggs",
                                                 "2 lemons, juiced zest of one"}));
    EXPECT_EQ(r["ingredients"][0]["section"], "Base");
    EXPECT_EQ(r["ingredients"][1]["section"], "Base");
    // A bold paragraph heads a section just as the <h3> does.
    EXPECT_EQ(r["ingredients"][2]["section"], "Topping");
    // The steps stop before the related list, the comments and the footer.
    EXPECT_EQ(stepTexts(r), (std::vector<std::string>{"Rub the butter into the flour and press into a tin.",
                                                      "Whisk the topping, pour over and bake for 25 minutes."}));
}

TEST(RecipeExtractReadable, TitleFromTheDocumentLosesTheSiteName) {
    const std::string body =
        "<h2>Ingredients</h2><ul><li>1 egg</li></ul><h2>Method</h2><ol><li>Boil it.</li></ol></body></html>";
    struct Case {
        std::string head;
        std::string title;
    };
    // Only the last separated part is removed, so "Egg – Site – Recipes" keeps "Egg – Site".
    // og:title wins over <title>.
    const std::vector<Case> cases = {
        {"<title>Egg | Site</title>", "Egg"},
        {"<title>Boiled Egg - The Egg Site</title>", "Boiled Egg"},
        {"<title>Egg – Site – Recipes</title>", "Egg – Site"},
        {"<title>Egg</title>", "Egg"},
        {"<title>Egg</title><meta property=\"og:title\" content=\"Soft Egg\">", "Soft Egg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        // The body string brings its own closing tags, so each case adds only the head.
        auto got = extractFromHtml("<html><head>" + c.head + "</head><body>" + body, kUrl);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->recipe["title"], c.title);
    }
}

// Lists and a "Steps" heading without an ingredients heading do not make a recipe.
const char* const kArticle = R"html(<html><head><title>Ten tips for a tidy kitchen | Blog</title></head>
<body><h1>Ten tips for a tidy kitchen</h1>
<h2>Why it matters</h2><p>Because.</p>
<ol><li>Wipe as you go.</li><li>Put things back.</li></ol>
<h2>Steps</h2><ol><li>Start small.</li></ol>
</body></html>)html";

const char* const kIngredientsOnly = R"html(<h1>Pantry list</h1>
<h2>Ingredients</h2><ul><li>Flour</li><li>Sugar</li></ul>)html";

// Headings inside a script's string are not read as page content.
const char* const kRecipeInJsOnly = R"html(<h1>Soup</h1><script>var h = "<h2>Ingredients</h2><ul><li>1 leek</li></ul>
<h2>Method</h2><ol><li>Cook.</li></ol>";</script>)html";

TEST(RecipeExtractReadable, PagesWithoutARecipeGiveNothing) {
    struct Case {
        const char* name;
        std::string page;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"article with lists and a steps heading", kArticle},
        {"ingredients without a method", kIngredientsOnly},
        {"the recipe only inside a script", kRecipeInJsOnly},
        {"JSON-LD of another type", "<script type=\"application/ld+json\">{\"@type\":\"Article\",\"name\":\"x\"}</script>"},
        {"plain text", "Just some words, 2 cups of them."},
        {"cut off in a tag", "<html><h2>Ingredients</h2><ul><li>1 egg</li></ul><h2>Method</h2><ol><li"},
        {"cut off in a script", "<script type=\"application/ld+json\">{\"@type\": \"Recipe\", \"name\": \"A"},
        {"unclosed quote", "<div class=\"a><h1>x</h1>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case, including input cut off or unbalanced, must give no result rather than throw.
        EXPECT_FALSE(extractFromHtml(c.page, kUrl));
    }
}

// ---------------------------------------------------------------- robustness

TEST(RecipeExtractRobustness, ATwoMegabytePageIsReadQuickly) {
    std::string page = "<html><head><title>Big</title></head><body>";
    const std::string noise =
        "<div class=\"row\"><p>Lorem ipsum <a href=\"/x?a=1&amp;b=2\">dolor</a> sit <b>amet</b>, 3 cups of &lt;noise&gt;.</p>"
        "<ul><li>1 item</li><li>2 items</li></ul><script>if (a < b && c > d) { x = '<div>'; }</script>"
        "<!-- a comment with <h2>Ingredients</h2> --><img src=\"/a.png\" alt='a \"quoted\" alt'></div>\n";
    while (page.size() < 2 * 1024 * 1024) page += noise;
    // The recipe comes after more than 2 MiB of markup noise, scripts with angle brackets and
    // comments hiding headings.
    page += std::string(kAsGraph) + "</body></html>";

    auto start = std::chrono::steady_clock::now();
    auto got = extractFromHtml(page, kUrl);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(got);
    EXPECT_EQ(got->recipe["title"], "Graph Soup");
    // The whole reading must take under a second on this page.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);

    // The same noise without any recipe: every fallback scans it all, still quickly.
    std::string plain = page.substr(0, page.size() - std::string(kAsGraph).size() - 14);
    start = std::chrono::steady_clock::now();
    // plain drops the appended graph and the 14 characters of "</body></html>", so it ends in
    // noise and every fallback reads it through to the end.
    EXPECT_FALSE(extractFromHtml(plain, kUrl));
    took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

// The expected values show stray single bytes taken as single-byte characters rather than dropped.
// The ingredient's last byte, for example, comes back as "€".
TEST(RecipeExtractRobustness, InvalidBytesAreReplacedAndTheRecordStaysValidUtf8) {
    // Latin-1 "è" and "û" in a UTF-8 page, a lone continuation byte and a truncated sequence.
    const std::string page = "<script type=\"application/ld+json\">{\"@type\": \"Recipe\", \"name\": \"Cr\xE8me br\xFBl\xC3\xA9"
                             "e\", \"recipeIngredient\": [\"\xBD cup cream \x80\", \"1 egg \xE2\x82\"], "
                             "\"recipeInstructions\": \"Bake.\"}</script>";
    auto got = extractFromHtml(page, kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->recipe["title"], "Crème brûlée");
    EXPECT_EQ(got->recipe["ingredients"][0]["raw"], "½ cup cream €");
    EXPECT_NO_THROW(got->recipe.dump());  // dumping throws on invalid UTF-8

    // The plain-text path must also give a record that serialises without throwing.
    auto text = extractFromText("Cr\xE8me\nIngredients\n\xFF 2 eggs\nMethod\nWhisk.");
    ASSERT_TRUE(text);
    EXPECT_NO_THROW(text->recipe.dump());
}

// The 400-character title is cut to 300. The 70-character tag is dropped, keeping "short", and
// 1200 ingredients are cut to the first 1000.
TEST(RecipeExtractRobustness, TheRecordStaysWithinWhatSavingAccepts) {
    const std::string longTitle(400, 'a');
    const std::string longTag(70, 't');
    std::string many;
    // Builds 1200 quoted JSON strings, the first without a leading comma.
    for (int i = 0; i < 1200; ++i) many += (i ? ",\"" : "\"") + std::to_string(i + 1) + " eggs\"";
    const std::string page = "<script type=\"application/ld+json\">{\"@type\": \"Recipe\", \"name\": \"" + longTitle +
                             "\", \"keywords\": \"" + longTag + ", short\", \"recipeIngredient\": [" + many +
                             "]}</script>";
    auto got = extractFromHtml(page, kUrl);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->recipe["title"].get<std::string>().size(), 300u);
    EXPECT_EQ(got->recipe["tags"], json::array({"short"}));
    EXPECT_EQ(got->recipe["ingredients"].size(), 1000u);
}

// ---------------------------------------------------------------- plain text

const char* const kHeadedText = R"(Chocolate Chip Cookies
Chewy in the middle.
Serves 4
Prep: 15 min | Cook: 12 mins

Ingredients:
- 1 ½ cups flour
* ½ tsp salt
For the dough:
• 2 eggs

Method
1. Cream the butter and sugar.
2. Add the eggs and
beat well.
3) Bake 12 minutes.
Cook: 1 hour

Notes
Keeps a week in a tin.
)";

// Without headings, ingredient lines and sentence-like step lines are told apart by their form.
const char* const kHeadlessText = R"(Quick Omelette
2 eggs
1 tbsp butter
pinch of salt
Beat the eggs with the salt.
Melt the butter and cook the eggs for 2 minutes.
)";

const char* const kNumberedText = R"(Tea

1 tea bag
250 ml water
1. Boil the water.
2. Steep for 3 minutes.
Makes 1 mug
)";

const char* const kMethodHeadingOnly = R"(Toast
2 slices bread
Butter
Directions
Toast the bread.
Butter it.
)";

// Bullets ("-", "*", "•") and step numbers are stripped. A step broken over two lines is joined,
// and "For the dough:" heads the ingredient after it.
TEST(RecipeExtractText, ReadsTitleBlocksServingsAndTimes) {
    struct Case {
        const char* name;
        const char* text;
        std::string title;
        std::vector<std::string> ingredients, steps;
        json servings;
    };
    const std::vector<Case> cases = {
        {"with headings", kHeadedText, "Chocolate Chip Cookies",
         {"1 ½ cups flour", "½ tsp salt", "2 eggs"},
         {"Cream the butter and sugar.", "Add the eggs and beat well.", "Bake 12 minutes."},
         4},
        {"without headings", kHeadlessText, "Quick Omelette",
         {"2 eggs", "1 tbsp butter", "pinch of salt"},
         {"Beat the eggs with the salt.", "Melt the butter and cook the eggs for 2 minutes."},
         nullptr},
        {"numbered steps", kNumberedText, "Tea", {"1 tea bag", "250 ml water"},
         {"Boil the water.", "Steep for 3 minutes."}, 1},
        {"only a method heading", kMethodHeadingOnly, "Toast", {"2 slices bread", "Butter"},
         {"Toast the bread.", "Butter it."}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = extractFromText(c.text);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->via, "text");
        EXPECT_EQ(got->recipe["title"], c.title);
        EXPECT_EQ(raws(got->recipe), c.ingredients);
        EXPECT_EQ(stepTexts(got->recipe), c.steps);
        EXPECT_EQ(got->recipe["servings"], c.servings);
        EXPECT_EQ(got->recipe["source_url"], nullptr);
    }

    auto headed = extractFromText(kHeadedText);
    const json& r = headed->recipe;
    EXPECT_EQ(r["description"], "Chewy in the middle.");
    // "Serves 4" leaves only "4" as the yield text, while "Makes 1 mug" keeps "1 mug".
    EXPECT_EQ(r["yield_text"], "4");
    EXPECT_EQ(r["prep_min"], 15);
    EXPECT_EQ(r["cook_min"], 60);  // "Cook: 1 hour" among the steps is a time, not a step
    EXPECT_EQ(r["notes"], "Keeps a week in a tin.");
    EXPECT_EQ(r["ingredients"][2]["section"], "For the dough");
    EXPECT_EQ(r["ingredients"][0]["qty"], 1.5);
    EXPECT_EQ(extractFromText(kNumberedText)->recipe["yield_text"], "1 mug");
}

TEST(RecipeExtractText, ServingAndTimeLines) {
    struct Case {
        const char* line;
        json servings, prep, cook, total;
    };
    const std::vector<Case> cases = {
        {"Serves 4", 4, nullptr, nullptr, nullptr},
        {"Servings: 6-8", 6, nullptr, nullptr, nullptr},
        {"Makes 12 cookies", 12, nullptr, nullptr, nullptr},
        {"4 servings", 4, nullptr, nullptr, nullptr},
        {"Prep 10 min", nullptr, 10, nullptr, nullptr},
        {"Cook: 1 hour", nullptr, nullptr, 60, nullptr},
        {"Prep time: 5 minutes, Cook time: 1 hour, 30 minutes", nullptr, 5, 90, 95},
        {"Ready in 45 minutes", nullptr, nullptr, nullptr, 45},
        {"Cooking the rice properly", nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line sits between the title and the headings, where serving and time lines are
        // read.
        auto got = extractFromText(std::string("Rice\n") + c.line + "\nIngredients\n1 cup rice\nMethod\nCook it.");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->recipe["servings"], c.servings);
        EXPECT_EQ(got->recipe["prep_min"], c.prep);
        // With both prep and cook, the total is their sum, 5 + 90 = 95. "Ready in" sets the total
        // alone, and a sentence starting with "Cooking" is no time.
        EXPECT_EQ(got->recipe["cook_min"], c.cook);
        EXPECT_EQ(got->recipe["total_min"], c.total);
    }
}

TEST(RecipeExtractText, TextsWithoutARecipeGiveNothing) {
    const std::vector<std::string> cases = {
        "",
        "   \n\n  ",
        "Dear Sam,\nThanks for dinner last night.\nSee you soon.",
        "Shopping\nMilk\nBread",
        "Ingredients\n2 eggs\n1 cup milk",  // no title line to name it
        "Pancakes",
    };
    // A letter, a bare list, ingredients with no title line and a lone title each give no recipe.
    for (const auto& text : cases) EXPECT_FALSE(extractFromText(text)) << text;
}

}  // namespace

// The demo households' recipes, cookbooks, cook log and a little recent activity.
#include <chrono>
#include <string>
#include <vector>

#include "core/clock.h"
#include "db/database.h"
#include "seed/demo_seed.h"
#include "seed/dish_picture.h"
#include "store/pictures.h"
#include "store/recipe_store.h"

namespace kw::seed {

namespace {

// One past cooking of a recipe: how many days back it happened and the rating given. insertRecipe
// turns each into a cook_log row.
struct Cooked {
    int daysAgo;
    int rating;  // 0: not rated
};

// A seeded recipe in compact form. insertRecipe stores each null pointer and each count that is
// not above 0 as NULL, so the app sees "unknown" rather than an empty string or zero. The trailing
// members have defaults, so entries may stop after the favourite flag or the cook list.
struct DemoRecipe {
    const char* title;
    const char* url;  // nullptr: typed in by hand
    // A null description is stored as NULL.
    const char* description;
    // Free-text yield such as "1 loaf"; a null pointer stores NULL.
    const char* yield;
    double servings;  // 0: unknown
    int prep, cook, total;  // minutes; 0: unknown
    // Passed unchanged, as a JSON array of strings, to recipes::readIngredients.
    std::vector<const char*> ingredients;  // "For the sauce:" lines head the lines below them
    // Passed as a JSON array to recipes::readSteps. An entry may be a bare heading or one long
    // paragraph holding several numbered steps, as the last two recipes show.
    std::vector<const char*> steps;
    std::vector<const char*> tags;
    // Sets created_at and, when the recipe was never cooked, updated_at as well.
    int addedDaysAgo;
    // Stored as is_favorite 1 or 0.
    bool favorite = false;
    // Listed with the smallest daysAgo first, because insertRecipe takes front() as the latest
    // cooking for updated_at. The i-th entry is credited to cooks[i % cooks.size()].
    std::vector<Cooked> cooked = {};
    // A null pointer stores NULL notes.
    const char* notes = nullptr;
    // When null, insertRecipe lets recipes::refreshAutoCourse choose the course instead of pinning
    // one.
    const char* pinnedCourse = nullptr;  // a course chosen by hand
};

// Builds the demo household's recipes once, as a function-local static, and shares them with later
// calls. The order matters: seedDemoRecipes picks each recipe's author by its index, and findId
// maps titles to ids by the same index.
const std::vector<DemoRecipe>& demoRecipes() {
    static const std::vector<DemoRecipe> recipes = {
        {"Weeknight Tomato Basil Pasta", "https://www.hearthandpan.example/tomato-basil-pasta",
         "Bright, garlicky tomatoes tossed with spaghetti while the pasta water does the work.", nullptr, 4, 10, 15, 25,
         {"12 oz spaghetti", "3 tbsp olive oil", "4 cloves garlic, thinly sliced", "1 pint cherry tomatoes, halved",
          "½ tsp red pepper flakes", "1 large handful fresh basil leaves", "Salt to taste",
          "⅓ cup grated parmesan (plus more for serving)"},
         {"Bring a large pot of well-salted water to a boil and cook the spaghetti until just shy of tender.",
          "Meanwhile warm the olive oil in a wide pan and fry the garlic gently for 2 minutes until pale gold.",
          "Add the tomatoes and pepper flakes and cook for 5-6 minutes until they slump.",
          "Move the pasta into the pan with a splash of its water, toss with the parmesan and basil, and serve."},
         {"pasta", "quick", "vegetarian"}, 40, true, {{3, 5}, {12, 4}, {30, 5}, {61, 0}}},
        {"Chickpea and Spinach Curry", "https://spiceroute.example/recipes/chickpea-spinach-curry",
         "A weeknight curry that tastes like it simmered all afternoon.", nullptr, 4, 15, 25, 40,
         {"For the paste:", "1 medium onion, roughly chopped", "2-3 cloves garlic", "1 inch piece ginger (peeled)",
          "2 tsp garam masala", "1 tsp ground cumin", "½ tsp turmeric", "For the curry:", "2 tbsp vegetable oil",
          "2 (15 oz) cans chickpeas, drained and rinsed", "1 can coconut milk", "1 cup crushed tomatoes",
          "5 oz baby spinach", "1 lime, juiced", "Cooked rice, for serving"},
         {"Blend the onion, garlic, ginger and spices into a rough paste.",
          "Fry the paste in the oil over medium heat for 8 minutes, stirring often, until it darkens.",
          "Add the chickpeas, coconut milk and tomatoes and simmer for 15 minutes.",
          "Stir in the spinach until wilted, finish with lime juice and serve over rice."},
         {"curry", "vegan", "make-ahead"}, 35, true, {{5, 5}, {19, 5}, {40, 4}, {75, 5}},
         "Double the spinach if it looks thin — it cooks down to nothing."},
        {"Roasted Red Pepper Soup", nullptr, "Smoky, silky and happy to sit in the fridge for days.", "6 bowls", 6,
         15, 45, 60,
         {"4 red bell peppers", "1 large onion, quartered", "1 head garlic", "2 tbsp olive oil",
          "4 cups vegetable stock", "1 tsp smoked paprika", "¼ cup cream (optional)"},
         {"Roast the peppers, onion and garlic at 220 °C for 35 minutes until charred at the edges.",
          "Peel the peppers, squeeze the garlic from its skins and put everything in a pot with the stock.",
          "Simmer for 10 minutes, then blend until smooth and stir in the paprika and cream."},
         {"soup", "vegetarian", "freezer"}, 90, false, {{44, 4}}},
        {"Crunchy Apple Fennel Salad", "https://greenplate.example/apple-fennel-salad", nullptr, nullptr, 4, 15, 0,
         15,
         {"1 fennel bulb, shaved thin", "2 crisp apples, cut into matchsticks", "½ cup toasted walnuts",
          "For the dressing:", "3 tbsp olive oil", "1 tbsp cider vinegar", "1 tsp honey", "Salt and pepper to taste"},
         {"Whisk the dressing ingredients together in the bottom of a bowl.",
          "Add the fennel and apples, toss well and scatter the walnuts on top just before serving."},
         {"salad", "quick"}, 20, false, {{8, 4}}},
        {"Buttermilk Pancakes", nullptr, "Tall, tender pancakes for slow weekend mornings.", "12 pancakes", 4, 10, 20,
         30,
         {"1 ½ cups all-purpose flour", "2 tbsp sugar", "1 tsp baking powder", "½ tsp baking soda", "¼ tsp salt",
          "1 ¼ cups buttermilk", "1 large egg", "3 tbsp butter, melted (plus more for the pan)"},
         {"Whisk the dry ingredients in one bowl and the buttermilk, egg and butter in another.",
          "Stir the wet into the dry until just combined; lumps are fine. Rest the batter for 5 minutes.",
          "Cook ¼-cup scoops on a buttered pan over medium heat for 2-3 minutes a side."},
         {"breakfast", "weekend"}, 120, true, {{2, 5}, {9, 5}, {16, 4}, {23, 5}, {37, 5}, {58, 4}}},
        {"Overnight Oats with Berries", nullptr, "Five minutes the night before, breakfast is done.", nullptr, 2, 5, 0,
         5,
         {"1 cup rolled oats", "1 cup milk", "½ cup plain yogurt", "1 tbsp maple syrup", "1 tbsp chia seeds",
          "1 cup mixed berries"},
         {"Stir the oats, milk, yogurt, maple syrup and chia together and divide between two jars.",
          "Refrigerate overnight and top with the berries in the morning."},
         {"breakfast", "make-ahead", "quick"}, 15, false, {{1, 0}, {6, 3}}},
        {"Lemon Drizzle Cake", "https://sundayoven.example/lemon-drizzle", "A loaf cake with a crackly lemon top.",
         "1 loaf", 8, 20, 45, 65,
         {"For the cake:", "225 g butter, softened", "225 g caster sugar", "4 eggs", "225 g self-raising flour",
          "2 lemons, zested", "For the drizzle:", "2 lemons, juiced", "85 g granulated sugar"},
         {"Heat the oven to 180 °C and line a loaf tin.",
          "Beat the butter and sugar until pale, then beat in the eggs one at a time.",
          "Fold in the flour and zest, spoon into the tin and bake for 45-50 minutes.",
          "Mix the lemon juice and sugar and spoon it over the cake while it is still hot."},
         {"baking", "cake"}, 60, false, {{27, 5}, {88, 4}}},
        {"Everyday Sourdough Loaf", nullptr, "A forgiving loaf built around a lazy overnight rise.", "1 loaf", 10, 30,
         45, 1440,
         {"100 g active sourdough starter", "375 g water", "500 g bread flour", "10 g salt"},
         {"Mix the starter and water, then the flour, and rest for 1 hour.",
          "Add the salt and do four sets of stretch and folds over 2 hours.",
          "Shape, place in a floured basket and refrigerate overnight.",
          "Bake in a preheated Dutch oven at 250 °C for 20 minutes covered, then 25 minutes uncovered."},
         {"baking", "bread"}, 200, false, {{13, 4}, {48, 4}, {110, 5}}},
        {"Fresh Mint Lemonade", nullptr, nullptr, "1 jug", 6, 10, 0, 10,
         {"1 cup fresh lemon juice", "¾ cup sugar", "5 cups cold water", "1 small bunch mint", "Ice"},
         {"Stir the lemon juice and sugar until the sugar dissolves.",
          "Add the water and bruised mint, chill, and pour over ice."},
         {"drinks", "summer"}, 75, false, {}},
        {"Five-Minute Garlic Yogurt Sauce", nullptr, "For kebabs, roast vegetables and anything fried.", "1 cup", 0, 5,
         0, 5,
         {"1 cup Greek yogurt", "1 clove garlic, grated", "1 tbsp lemon juice", "2 tbsp chopped dill",
          "Pinch of salt"},
         {"Stir everything together and let it sit for 10 minutes before serving."}, {"quick"}, 18, false,
         {{4, 0}}},
        {"Sheet Pan Chicken Thighs with Potatoes", "https://www.hearthandpan.example/sheet-pan-chicken",
         "One tray, crisp skin, no washing up to speak of.", nullptr, 4, 10, 40, 50,
         {"8 bone-in chicken thighs", "1 ½ lb baby potatoes, halved", "1 red onion, cut into wedges",
          "3 tbsp olive oil", "1 tbsp dried oregano", "1 lemon, sliced", "Salt and pepper to taste"},
         {"Heat the oven to 220 °C.", "Toss the potatoes and onion with half the oil, oregano and seasoning on a tray.",
          "Nestle the chicken skin-side up among them, rub with the rest of the oil and lay the lemon on top.",
          "Roast for 40 minutes until the skin is crisp and the potatoes are golden."},
         {"chicken", "one-pan"}, 50, true, {{6, 5}, {20, 4}, {34, 5}}},
        {"Beef and Broccoli Stir-Fry", nullptr, nullptr, nullptr, 3, 15, 10, 25,
         {"1 lb flank steak, thinly sliced", "1 tbsp cornstarch", "For the sauce:", "¼ cup soy sauce",
          "2 tbsp oyster sauce", "1 tbsp brown sugar", "1 tsp sesame oil", "For the stir-fry:",
          "2 tbsp neutral oil", "1 large head broccoli, cut into florets", "2 cloves garlic, minced",
          "1 tbsp grated ginger"},
         {"Toss the beef with the cornstarch. Stir the sauce ingredients together.",
          "Sear the beef in half the oil in a very hot wok for 2 minutes; set aside.",
          "Stir-fry the broccoli for 3-4 minutes, add garlic and ginger for 30 seconds.",
          "Return the beef with the sauce and toss until glossy."},
         {"quick", "stir-fry"}, 28, false, {{11, 3}}},
        {"Smoky Black Bean Tacos", "https://tacotuesday.example/black-bean-tacos", nullptr, "8 tacos", 4, 10, 10, 20,
         {"2 (15 oz) cans black beans, drained", "1 tsp chipotle powder", "1 tsp ground cumin", "8 corn tortillas",
          "1 avocado, sliced", "½ cup crumbled feta", "Quick pickled red onions, for serving", "1 lime, cut into wedges"},
         {"Warm the beans with the spices and a splash of water, mashing about half of them.",
          "Char the tortillas over a gas flame or in a dry pan.",
          "Fill with beans, avocado, feta and pickled onions; squeeze over lime."},
         {"vegetarian", "quick", "mexican"}, 10, false, {{10, 4}, {24, 4}}},
        {"Classic Hummus", nullptr, "Smoother than it has any right to be, thanks to a little baking soda.", "2 cups",
         0, 15, 20, 35,
         {"1 (15 oz) can chickpeas", "½ tsp baking soda", "⅓ cup tahini", "3 tbsp lemon juice",
          "1 small clove garlic", "2-4 tbsp ice water", "Olive oil and paprika, to serve"},
         {"Simmer the chickpeas with the baking soda for 20 minutes until very soft; drain.",
          "Blend the tahini, lemon and garlic, then add the chickpeas and blend, adding ice water until silky.",
          "Serve with a pool of olive oil and a pinch of paprika."},
         {"vegan", "party"}, 150, false, {{33, 5}}},
        {"Honey Roasted Carrots", nullptr, nullptr, nullptr, 4, 5, 30, 35,
         {"2 lb carrots, halved lengthwise", "2 tbsp olive oil", "2 tbsp honey", "1 tsp thyme leaves",
          "Flaky salt"},
         {"Toss the carrots with oil and salt and roast at 200 °C for 20 minutes.",
          "Drizzle with honey and thyme and roast 10 minutes more."},
         {"vegetarian"}, 65, false, {{52, 4}}},
        {"Chocolate Chip Cookies", "https://sundayoven.example/chocolate-chip-cookies",
         "Brown butter, dark chocolate and a sprinkle of salt.", "24 cookies", 0, 20, 12, 32,
         {"1 cup (2 sticks) butter, browned and cooled", "1 cup brown sugar", "½ cup granulated sugar", "2 eggs",
          "2 tsp vanilla extract", "2 ¼ cups all-purpose flour", "1 tsp baking soda", "1 tsp salt",
          "8 oz dark chocolate, chopped"},
         {"Whisk the browned butter with both sugars, then the eggs and vanilla.",
          "Stir in the flour, soda and salt, then the chocolate.",
          "Scoop onto lined trays and bake at 180 °C for 10-12 minutes."},
         {"baking", "cookies"}, 180, true, {{7, 5}, {21, 4}, {49, 5}, {95, 4}}},
        {"Salmon with Dill Butter", nullptr, nullptr, nullptr, 2, 5, 12, 17,
         {"2 salmon fillets (about 6 oz each)", "2 tbsp butter, softened", "1 tbsp chopped dill",
          "½ lemon, zested", "Salt and pepper"},
         {"Season the salmon and roast at 200 °C for 10-12 minutes.",
          "Mash the butter with dill and lemon zest and melt a spoonful over each fillet."},
         {"fish", "quick"}, 5, false, {}},
        {"Shakshuka", "https://spiceroute.example/recipes/shakshuka",
         "Eggs poached in a peppery tomato sauce; we eat it for dinner.", nullptr, 3, 10, 25, 35,
         {"2 tbsp olive oil", "1 onion, diced", "1 red pepper, diced", "3 cloves garlic, sliced", "1 tsp cumin",
          "1 tsp sweet paprika", "1 (28 oz) can whole tomatoes", "6 eggs", "Chopped parsley, to serve"},
         {"Soften the onion and pepper in the oil for 8 minutes; add garlic and spices for 1 minute.",
          "Add the tomatoes, crush them and simmer for 10 minutes.",
          "Make six wells, crack in the eggs, cover and cook for 6-8 minutes until the whites set."},
         {"eggs", "vegetarian"}, 45, false, {{15, 4}, {66, 5}}, nullptr, "main"},
        {"Banana Bread", nullptr, "The reason we let bananas go brown.", "1 loaf", 10, 15, 60, 75,
         {"3 very ripe bananas, mashed", "⅓ cup melted butter", "¾ cup sugar", "1 egg, beaten", "1 tsp vanilla",
          "1 tsp baking soda", "Pinch of salt", "1 ½ cups all-purpose flour"},
         {"Heat the oven to 175 °C and butter a loaf tin.",
          "Mix the bananas and butter, then the sugar, egg and vanilla.",
          "Stir in the soda, salt and flour and bake for 55-65 minutes."},
         {"baking"}, 100, false, {{17, 5}, {80, 4}}},
        {"Iced Ginger Green Tea", nullptr, nullptr, "4 glasses", 4, 5, 5, 10,
         {"4 green tea bags", "1 thumb ginger, sliced", "4 cups hot water (not boiling)", "2 tbsp honey",
          "Ice and lemon slices"},
         {"Steep the tea and ginger in the hot water for 3 minutes, then remove the bags.",
          "Stir in the honey, cool, and serve over ice with lemon."},
         {"drinks"}, 30, false, {}},
        {"Mushroom Risotto", nullptr, "Stir, sip, stir; worth every minute.", nullptr, 4, 10, 35, 45,
         {"1 oz dried porcini", "6 cups hot chicken or vegetable stock", "2 tbsp butter", "1 shallot, finely diced",
          "1 ½ cups arborio rice", "½ cup dry white wine", "8 oz cremini mushrooms, sliced",
          "½ cup grated parmesan"},
         {"Soak the porcini in a cup of the stock for 15 minutes, then chop them.",
          "Soften the shallot in the butter, add the rice and toast for 2 minutes, then the wine.",
          "Add the stock a ladle at a time, stirring, for 18-20 minutes, with the fresh and dried mushrooms.",
          "Take off the heat and beat in the parmesan."},
         {"vegetarian", "comfort"}, 300, false, {{140, 4}, {230, 5}}},
        {"Quick Pickled Red Onions", nullptr, "Bright pink and good on nearly everything.", "1 jar", 0, 10, 0, 0,
         {"1 large red onion, thinly sliced", "½ cup cider vinegar", "½ cup water", "1 tbsp sugar",
          "1 ½ tsp salt"},
         {"Pack the onion into a jar.",
          "Heat the vinegar, water, sugar and salt until dissolved, pour over the onions and cool."},
         {"make-ahead"}, 12, false, {}},
        // Two imports as pages often deliver them, for the clean-up pages to work on.
        {"Blueberry Streusel Muffins Recipe | Morning Crumb 🫐", "https://morningcrumb.example/blueberry-muffins",
         "Tender muffins under a crunchy cinnamon crumb.", "12 muffins", 12, 0, 0, 0,
         {"▢ 2 cups all-purpose flour", "▢ ¾ cup sugar", "▢ 2 tsp baking powder",
          "▢ ½ tsp salt", "▢ 1 cup milk ($0.35)", "▢ ⅓ cup vegetable oil",
          "▢ 1 large egg", "▢ 1 ½ cups blueberries", "Butter &amp; cinnamon crumb, to top"},
         {"Instructions",
          "1. Heat the oven to 200 °C and line a 12-cup muffin tin. 2. Whisk the flour, sugar, baking powder and "
          "salt. 3. Beat the milk, oil and egg, pour into the dry mix and stir until just combined, then fold in the "
          "blueberries. 4. Fill the cups, scatter the crumb over and bake for 20-25 minutes until golden."},
         {"baking", "breakfast"}, 210, false, {}, nullptr, "breakfast"},
        {"SESAME GARLIC GREEN BEANS (Video) - Side Dish Studio", "https://sidedishstudio.example/sesame-green-beans",
         nullptr, nullptr, 4, 5, 8, 0,
         {"1 lb green beans, trimmed", "1 tbsp sesame oil", "3 cloves garlic, minced", "1 tbsp soy sauce",
          "1 tsp toasted sesame seeds"},
         {"Bring a large pot of salted water to a boil and blanch the green beans for 3 minutes, until bright green "
          "and just tender. Drain them and plunge them into ice water so they keep their colour, then drain again "
          "and pat dry. Warm the sesame oil in a wide pan over medium-high heat. Add the garlic and fry for 30 "
          "seconds until fragrant but not brown. Toss in the beans and the soy sauce and cook for 2-3 minutes, "
          "tossing often. Scatter over the sesame seeds and serve straight away."},
         {"vegetarian", "quick"}, 260, false, {}, nullptr, "side"},
    };
    // Returned by reference. The static lives until program exit, so callers may keep the
    // reference.
    return recipes;
}

// The second household's recipes, built once like demoRecipes. The hub seeding finds "Classic
// Hummus" per household, since this title also appears in the demo list.
const std::vector<DemoRecipe>& otherHouseRecipes() {
    static const std::vector<DemoRecipe> recipes = {
        {"Olga's Beet Borscht", nullptr, "Deep red, sour and sweet.", nullptr, 6, 20, 60, 80,
         {"3 beets, grated", "1 carrot, grated", "1 onion, diced", "2 potatoes, cubed", "8 cups beef stock",
          "2 tbsp tomato paste", "1 tbsp vinegar", "Sour cream and dill, to serve"},
         {"Simmer the potatoes in the stock for 15 minutes.",
          "Fry the onion, carrot and beets with the tomato paste for 10 minutes, add to the pot with the vinegar.",
          "Simmer for 30 minutes and serve with sour cream and dill."},
         {"soup"}, 20, true, {{3, 5}}},
        {"Classic Hummus", nullptr, "Olga's own version, with extra garlic.", nullptr, 0, 10, 0, 10,
         {"1 can chickpeas", "¼ cup tahini", "2 cloves garlic", "1 lemon, juiced"},
         {"Blend everything until smooth."}, {"party"}, 10, false, {}},
    };
    return recipes;
}

// Epoch milliseconds for a moment that lies days days plus minutesOffset minutes before now, read
// fresh from the system clock on each call. For example, days 3 and offset 30 give now minus
// 259,200,000 minus 1,800,000, that is now minus 261,000,000 ms.
int64_t daysAgoMillis(int days, int minutesOffset = 0) {
    using namespace std::chrono;
    auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The values are widened to int64_t before multiplying. For 300 days the product is
    // 25,920,000,000, which would not fit in a 32-bit int.
    return now - int64_t(days) * 86400000 - int64_t(minutesOffset) * 60000;
}

// Draws the recipe's picture and keeps it; returns its name.
std::string addPicture(db::Database& db, const DemoRecipe& r) {
    // Dish receives its own lists, built from the recipe's pointer ranges for ingredients and
    // tags.
    Dish dish{r.title, {r.ingredients.begin(), r.ingredients.end()}, {r.tags.begin(), r.tags.end()}};
    auto svg = dishPicture(dish);
    // The name is computed from both the title and the drawn SVG. It is the same name insertRecipe
    // puts after "/media/".
    auto name = pictureName(r.title, svg);
    // Saved with the image/svg+xml type under that name.
    pictures::add(db, name, "image/svg+xml", svg);
    return name;
}

// What some recipes' own pages said (schema.org nutrition and author), kept in "extra" as an
// import keeps it. The pasta's facts were already taken over; the others wait for "Estimate".
struct PageFacts {
    // Compared with the whole recipe title; only an exact match applies the facts.
    const char* title;
    // JSON text written verbatim into recipes.extra.
    const char* extra;
    // When present, it is handed to recipes::setNutrition.
    const char* nutrition;  // nullptr: not taken over yet
};
// Built once as a static. insertRecipe scans the whole list for every recipe, so a title listed
// twice would apply both entries in order.
const std::vector<PageFacts>& pageFacts() {
    static const std::vector<PageFacts> facts = {
        {"Weeknight Tomato Basil Pasta",
         R"({"author":"Hearth & Pan","nutrition":{"servingSize":"1 bowl","calories":"540 kcal","proteinContent":"18 g","carbohydrateContent":"78 g","fatContent":"17 g","fiberContent":"6 g","sodiumContent":"420 mg"}})",
         R"({"calories":540,"protein_g":18,"carbs_g":78,"fat_g":17,"source":"site"})"},
        {"Chickpea and Spinach Curry",
         R"({"author":"Priya at Spice Route","rating":{"value":4.8,"count":212},"nutrition":{"servingSize":"1 cup","calories":"430 kcal","proteinContent":"14 g","carbohydrateContent":"45 g","fatContent":"23 g","saturatedFatContent":"15 g"}})",
         nullptr},
        {"Crunchy Apple Fennel Salad",
         R"({"nutrition":{"calories":"260 kcal","proteinContent":"4 g","carbohydrateContent":"21 g","fatContent":"19 g"}})",
         nullptr},
    };
    return facts;
}

// Inserts one recipe row and everything hanging off it: picture, page facts, ingredients, steps,
// tags, course, cook log and a recipe_add activity. Returns the new id. cooks must not be empty
// whenever r.cooked is not, because of the modulo below.
int64_t insertRecipe(db::Database& db, int64_t household, int64_t author, const DemoRecipe& r,
                     const std::vector<int64_t>& cooks) {
    // created_at lies addedDaysAgo before now.
    auto created = stampAt(daysAgoMillis(r.addedDaysAgo));
    // Recipes cooked lately were touched lately too, so "recently updated" differs from "added".
    auto updated = r.cooked.empty() ? created : stampAt(daysAgoMillis(r.cooked.front().daysAgo, 30));
    // Only recipes with a URL get a host; an empty host is stored as NULL below.
    auto host = r.url ? recipes::hostOf(r.url) : std::string();
    // Stored as a path: answers turn it into an address on whatever host and port the client used.
    auto image = "/media/" + addPicture(db, r);
    // The sixteen values follow the column order. Optional fields become NULL when their pointer
    // is null or their number is not above 0. For Fresh Mint Lemonade, cook 0 stores cook_min NULL
    // while total 10 is kept. Servings go in as a double, and the counts as int64_t.
    auto id = db.insert(
        "INSERT INTO recipes (household_id, title, source_url, source_host, image_url, description, yield_text, "
        "servings, prep_min, cook_min, total_min, notes, is_favorite, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {household, std::string(r.title), r.url ? db::Value(std::string(r.url)) : db::Value(nullptr),
         host.empty() ? db::Value(nullptr) : db::Value(host), image,
         r.description ? db::Value(std::string(r.description)) : db::Value(nullptr),
         r.yield ? db::Value(std::string(r.yield)) : db::Value(nullptr),
         r.servings > 0 ? db::Value(r.servings) : db::Value(nullptr),
         r.prep > 0 ? db::Value(int64_t(r.prep)) : db::Value(nullptr),
         r.cook > 0 ? db::Value(int64_t(r.cook)) : db::Value(nullptr),
         r.total > 0 ? db::Value(int64_t(r.total)) : db::Value(nullptr),
         r.notes ? db::Value(std::string(r.notes)) : db::Value(nullptr), int64_t(r.favorite ? 1 : 0), author,
         created, updated});

    // For the pasta, extra and nutrition are both written. For the curry and the salad, only extra
    // is written, since their nutrition is null. Every other recipe matches nothing and keeps no
    // extra.
    for (const auto& f : pageFacts()) {
        if (std::string(f.title) != r.title) continue;
        db.run("UPDATE recipes SET extra = ? WHERE id = ?", {std::string(f.extra), id});
        if (f.nutrition) recipes::setNutrition(db, id, f.nutrition);
    }

    // Ingredient strings are wrapped in a JSON array, parsed by readIngredients and stored by
    // writeIngredients. Heading lines such as "For the sauce:" reach the parser like every other
    // line.
    recipes::json lines = recipes::json::array();
    for (auto* l : r.ingredients) lines.push_back(l);
    recipes::writeIngredients(db, id, recipes::readIngredients(lines));
    // Steps take the same path through readSteps and writeSteps.
    recipes::json steps = recipes::json::array();
    for (auto* s : r.steps) steps.push_back(s);
    recipes::writeSteps(db, id, recipes::readSteps(steps));
    // Tags are copied into std::string for writeTags.
    std::vector<std::string> tags(r.tags.begin(), r.tags.end());
    recipes::writeTags(db, id, tags);
    // This comes after the ingredients, steps and tags are written, so whatever refreshAutoCourse
    // reads for this recipe is already stored.
    if (r.pinnedCourse)
        recipes::pinCourse(db, id, r.pinnedCourse);
    else
        recipes::refreshAutoCourse(db, id);

    // Cookings are spread round-robin over cooks. With Ada, Milo and Tess, the pasta's four
    // cookings go to Ada, Milo, Tess, then Ada again. For the other household, cooks holds one id,
    // so i % 1 is always 0.
    for (size_t i = 0; i < r.cooked.size(); ++i) {
        const auto& c = r.cooked[i];
        // cooked_at is a date from todayDate(-daysAgo), while created_at is a millisecond stamp
        // the same number of days back. A rating above 0 is stored; otherwise NULL is stored, so
        // the pasta's {61, 0} is an unrated cooking.
        db.run("INSERT INTO cook_log (recipe_id, user_id, cooked_at, rating, created_at) VALUES (?, ?, ?, ?, ?)",
               {id, cooks[i % cooks.size()], todayDate(-c.daysAgo),
                c.rating > 0 ? db::Value(int64_t(c.rating)) : db::Value(nullptr), stampAt(daysAgoMillis(c.daysAgo))});
    }
    // Each seeded recipe gets one recipe_add activity by its author, stamped with its created
    // time.
    db.run("INSERT INTO activity (household_id, user_id, kind, ref_id, title, created_at) VALUES (?, ?, ?, ?, ?, ?)",
           {household, author, std::string("recipe_add"), id, std::string(r.title), created});
    return id;
}

}  // namespace

// Seeds the demo household's recipes in list order, then two cookbooks, then two recent "cooked"
// activity entries. Ada, Milo and Tess rotate as authors and cooks.
void seedDemoRecipes(db::Database& db, long long householdId, long long adaId, long long miloId, long long tessId) {
    std::vector<int64_t> cooks = {adaId, miloId, tessId};
    // Authors rotate by index modulo 5. Recipe 0 (pasta) goes to Ada, 1 (curry) to Ada, 2 (soup)
    // to Milo, 3 (salad) to Ada, 4 (pancakes) to Tess, and 5 (oats) starts over with Ada.
    std::vector<int64_t> authors = {adaId, adaId, miloId, adaId, tessId};
    // Kept parallel to list: ids[i] is the row inserted for list[i], which findId relies on.
    std::vector<int64_t> ids;
    const auto& list = demoRecipes();
    for (size_t i = 0; i < list.size(); ++i)
        ids.push_back(insertRecipe(db, householdId, authors[i % authors.size()], list[i], cooks));

    // Linear search over the demo titles by whole-string comparison. A title not in the list
    // yields 0.
    auto findId = [&](const std::string& title) {
        for (size_t i = 0; i < list.size(); ++i)
            if (title == list[i].title) return ids[i];
        return int64_t(0);
    };
    // A cookbook's name, optional description and member titles.
    struct Book {
        const char* name;
        const char* description;
        std::vector<const char*> titles;
    };
    // The titles must match demoRecipes exactly, because findId compares whole strings.
    std::vector<Book> books = {
        {"Weeknight dinners", "On the table in under an hour.",
         {"Weeknight Tomato Basil Pasta", "Chickpea and Spinach Curry", "Sheet Pan Chicken Thighs with Potatoes",
          "Beef and Broccoli Stir-Fry", "Smoky Black Bean Tacos", "Salmon with Dill Butter"}},
        {"Sunday baking", nullptr,
         {"Lemon Drizzle Cake", "Everyday Sourdough Loaf", "Chocolate Chip Cookies", "Banana Bread"}},
    };
    for (const auto& b : books) {
        // A null description is stored as NULL. Each book is stamped as created 120 days ago and
        // each member as added 60 days ago.
        auto cid = db.insert("INSERT INTO collections (household_id, name, description, created_at) VALUES (?, ?, ?, ?)",
                             {int64_t(householdId), std::string(b.name),
                              b.description ? db::Value(std::string(b.description)) : db::Value(nullptr),
                              stampAt(daysAgoMillis(120))});
        // One collection_recipes row per listed title, in list order.
        for (auto* t : b.titles)
            db.run("INSERT INTO collection_recipes (collection_id, recipe_id, added_at) VALUES (?, ?, ?)",
                   {cid, findId(t), stampAt(daysAgoMillis(60))});
    }

    // A couple of things the others did lately, for the household feed.
    db.run("INSERT INTO activity (household_id, user_id, kind, ref_id, title, created_at) VALUES (?, ?, ?, ?, ?, ?)",
           {int64_t(householdId), int64_t(tessId), std::string("cooked"), findId("Buttermilk Pancakes"),
            std::string("Buttermilk Pancakes"), stampAt(daysAgoMillis(2))});
    // Like the pancake entry above, this writes only a feed row. No cook_log entry is added, so
    // these cookings are not counted in the recipes' histories.
    db.run("INSERT INTO activity (household_id, user_id, kind, ref_id, title, created_at) VALUES (?, ?, ?, ?, ?, ?)",
           {int64_t(householdId), int64_t(miloId), std::string("cooked"), findId("Overnight Oats with Berries"),
            std::string("Overnight Oats with Berries"), stampAt(daysAgoMillis(1))});
}

// Seeds the second household's recipes with Olga as author and only cook. The returned ids are not
// kept.
void seedOtherHouseRecipes(db::Database& db, long long householdId, long long olgaId) {
    // The single-element cooks list sends every cook_log row to Olga.
    for (const auto& r : otherHouseRecipes()) insertRecipe(db, householdId, olgaId, r, {olgaId});
}

}  // namespace kw::seed

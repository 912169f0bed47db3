/*
 * Sorts grocery item names into store sections and orders those sections for a shopping walk. A
 * keyword table grouped by section is normalised once, through nameWords(), into a static index
 * that maps space-joined word sequences to section keys and records the most words any key has.
 * categorize() normalises a name the same way and lets a few words override the table. It then
 * searches the index for the longest key ending at the rightmost possible word, and adjusts the
 * result for peppers and for dried or fresh herbs. sections() is the fixed list of section keys
 * and labels; isSection(), label() and walkingOrder() check and order keys against it.
 */
#include "heuristics/aisles.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "heuristics/text_match.h"

namespace kw::heuristics::aisles {

namespace {

// One section's keywords as written in the table; every section named in the table is also a key
// in sections(), which adds only "other".
struct Entry {
    const char* section;
    std::vector<const char*> words;
};

// Keywords by section, written as a shopper would; each is read through nameWords(), so plural
// and singular forms land on the same key. A key of several words beats the words inside it.
const std::vector<Entry>& keywordTable() {
    // Built on first call and kept for the program's life; C++ makes that first initialisation
    // happen once even when several threads call at the same moment.
    static const std::vector<Entry> table = {
        {"produce",
         {"apple", "apricot", "artichoke", "arugula", "rocket", "asparagus", "avocado", "banana", "basil",
          "bean sprout", "beet", "beetroot", "bell pepper", "red pepper", "green pepper", "yellow pepper",
          "orange pepper", "sweet pepper", "jalapeno", "jalapeño", "jalapeno pepper", "poblano", "poblano pepper",
          "serrano", "serrano pepper", "habanero", "chili pepper", "chile pepper", "hot pepper", "banana pepper",
          "red chili", "green chili", "fresh chili", "chili", "chile", "chilli", "blackberry", "blueberry",
          "bok choy", "pak choi", "broccoli", "broccolini", "brussels sprout", "butternut squash", "cabbage",
          "red cabbage", "cantaloupe", "carrot", "cauliflower", "celery", "celeriac", "chard", "swiss chard",
          "cherry", "chive", "cilantro", "coriander", "clementine", "collard", "collard green", "corn",
          "sweetcorn", "corn on the cob", "cranberry", "cucumber", "daikon", "dill", "eggplant", "aubergine",
          "endive", "fennel", "fig", "garlic", "garlic clove", "garlic bulb", "ginger", "ginger root", "grape",
          "grapefruit", "green bean", "string bean", "green onion", "scallion", "spring onion", "herb",
          "fresh herb", "honeydew", "kale", "kiwi", "kiwifruit", "leek", "lemon", "lemon juice", "lemon zest",
          "lemongrass", "lettuce", "romaine", "iceberg", "lime", "lime juice", "lime zest", "orange zest", "mango",
          "melon", "mint", "mushroom", "portobello", "shiitake", "cremini", "nectarine", "okra", "onion",
          "red onion", "shallot", "orange", "papaya", "parsley", "parsnip", "pea", "snap pea", "snow pea",
          "peach", "pear", "persimmon", "pineapple", "plantain", "plum", "pomegranate", "potato", "sweet potato",
          "yam", "pumpkin", "radish", "raspberry", "rhubarb", "rosemary", "thyme", "sage", "tarragon",
          "rutabaga", "salad", "salad green", "mixed green", "spring mix", "spinach", "squash", "zucchini",
          "courgette", "strawberry", "tangerine", "mandarin", "tomatillo", "tomato", "cherry tomato",
          "grape tomato", "turnip", "watercress", "cress", "watermelon", "microgreen", "sprout", "tofu", "tempeh",
          "berry", "fruit", "vegetable", "veggie", "kohlrabi", "jicama", "galangal", "guacamole", "coleslaw mix",
          "lemon grass", "fresh turmeric", "horseradish root", "edible flower"}},
        {"bakery",
         {"bread", "baguette", "bagel", "bun", "hamburger bun", "hot dog bun", "roll", "dinner roll", "brioche",
          "ciabatta", "croissant", "english muffin", "muffin", "focaccia", "naan", "pita", "flatbread",
          "tortilla", "wrap", "sourdough", "rye bread", "loaf", "cake", "donut", "doughnut", "danish", "pastry",
          "scone", "biscuit", "breadstick", "challah", "crumpet", "pretzel roll", "pizza dough", "pizza base",
          "sandwich bread", "sub roll", "croissant dough", "pie", "tart", "brownie"}},
        {"deli",
         {"ham", "salami", "prosciutto", "pastrami", "pepperoni", "mortadella", "hummus", "houmous", "deli meat",
          "lunch meat", "cold cut", "deli turkey", "sliced turkey", "roast beef", "rotisserie chicken",
          "coleslaw", "potato salad", "pasta salad", "bresaola", "capicola", "soppressata", "pate", "pâté",
          "antipasto", "sushi", "dip", "spinach dip", "fresh pasta", "fresh salsa"}},
        {"meat",
         {"beef", "steak", "sirloin", "ribeye", "rib eye", "brisket", "chuck", "ground beef", "minced beef",
          "mince", "veal", "pork", "pork chop", "pork loin", "tenderloin", "bacon", "pancetta", "sausage",
          "bratwurst", "hot dog", "frankfurter", "chorizo", "ham hock", "lamb", "mutton", "goat", "chicken",
          "chicken breast", "chicken thigh", "drumstick", "chicken wing", "wing", "thigh", "breast", "turkey",
          "ground turkey", "duck", "venison", "bison", "rabbit", "meatball", "rib", "short rib", "spare rib",
          "oxtail", "liver", "kielbasa", "andouille", "prime rib", "roast", "pork belly", "pork shoulder",
          "lamb chop", "lamb shank", "cutlet", "schnitzel", "burger", "patty", "ground pork", "ground chicken",
          "ground lamb", "quail", "goose", "cornish hen", "hen", "flank", "skirt steak", "pot roast", "pork rib",
          "chop", "giblet", "bone marrow", "veal shank"}},
        {"seafood",
         {"fish", "salmon", "tuna", "tuna steak", "cod", "halibut", "haddock", "tilapia", "trout", "sea bass",
          "bass", "snapper", "mahi mahi", "swordfish", "sardine", "mackerel", "catfish", "pollock", "sole",
          "flounder", "shrimp", "prawn", "scallop", "crab", "crabmeat", "lobster", "clam", "mussel", "oyster",
          "squid", "calamari", "octopus", "crawfish", "crayfish", "roe", "caviar", "smoked salmon", "lox",
          "white fish", "whitefish", "fish fillet", "monkfish", "hake", "seafood", "langoustine", "sea bream"}},
        {"dairy",
         {"milk", "whole milk", "skim milk", "buttermilk", "cream", "heavy cream", "whipping cream",
          "double cream", "single cream", "light cream", "half and half", "sour cream", "creme fraiche",
          "crème fraîche", "butter", "margarine", "cheese", "cheddar", "mozzarella", "parmesan", "parmigiano",
          "pecorino", "romano", "feta", "goat cheese", "chevre", "ricotta", "cottage cheese", "cream cheese",
          "mascarpone", "brie", "camembert", "gouda", "gruyere", "gruyère", "swiss", "swiss cheese", "provolone",
          "monterey jack", "pepper jack", "colby", "halloumi", "paneer", "blue cheese", "gorgonzola", "stilton",
          "manchego", "emmental", "queso", "queso fresco", "cotija", "yogurt", "yoghurt", "greek yogurt", "kefir",
          "egg", "egg white", "egg yolk", "almond milk", "oat milk", "soy milk", "custard", "pudding",
          "whipped cream", "string cheese", "american cheese", "burrata", "labneh", "skyr", "quark", "creamer",
          "coffee creamer", "tzatziki", "dairy", "cheese slice", "shredded cheese"}},
        {"frozen",
         {"ice cream", "gelato", "sorbet", "ice pop", "popsicle", "pizza", "frozen pizza", "waffle",
          "tater tot", "french fry", "fries", "fish stick", "fish finger", "puff pastry", "phyllo", "filo",
          "phyllo dough", "pie shell", "edamame", "hash brown", "dumpling", "pot sticker", "potsticker", "gyoza",
          "pierogi", "burrito", "frozen meal", "tv dinner", "ice cream sandwich", "frozen yogurt", "ice lolly"}},
        {"pantry",
         {"rice", "brown rice", "basmati", "jasmine rice", "arborio", "wild rice", "quinoa", "couscous", "bulgur",
          "barley", "farro", "millet", "polenta", "grits", "oats", "oatmeal", "rolled oats", "porridge oats",
          "cereal", "granola", "muesli", "pasta", "spaghetti", "penne", "fusilli", "rigatoni", "linguine",
          "fettuccine", "macaroni", "orzo", "lasagna", "lasagne", "noodle", "egg noodle", "rice noodle", "ramen",
          "udon", "soba", "vermicelli", "gnocchi", "tortellini", "ravioli", "lentil", "red lentil", "split pea",
          "breadcrumb", "bread crumb", "panko", "stuffing", "crouton", "oil", "olive oil", "vegetable oil",
          "canola oil", "sesame oil", "coconut oil", "sunflower oil", "avocado oil", "peanut oil", "cooking spray",
          "ghee", "chia seed", "flaxseed", "flax seed", "sunflower seed", "pumpkin seed", "pepita", "raisin",
          "sultana", "dried fruit", "date", "prune", "dried cranberry", "dried apricot", "nori", "seaweed",
          "rice paper", "wonton wrapper", "mac and cheese", "macaroni and cheese", "instant noodle",
          "soup mix", "taco shell", "tostada", "dried bean", "dried mushroom", "textured vegetable protein",
          "cornflake", "pasta shell", "angel hair", "tagliatelle", "pappardelle", "bucatini", "ziti",
          "farfalle", "risotto rice", "sushi rice", "wheat berry", "buckwheat", "freekeh", "semolina pasta"}},
        {"canned",
         {"canned tomato", "tomato paste", "tomato puree", "tomato sauce", "passata", "crushed tomato",
          "whole peeled tomato", "broth", "stock", "chicken broth", "beef broth", "vegetable broth", "bone broth",
          "bouillon", "stock cube", "soup", "bean", "black bean", "kidney bean", "pinto bean", "cannellini",
          "cannellini bean", "navy bean", "white bean", "butter bean", "garbanzo", "chickpea", "refried bean",
          "baked bean", "coconut milk", "coconut cream", "evaporated milk", "anchovy", "artichoke heart",
          "roasted red pepper", "water chestnut", "bamboo shoot", "green chile", "diced green chile",
          "chipotle", "chipotle in adobo", "enchilada sauce", "pumpkin puree", "cranberry sauce", "pie filling",
          "fruit cocktail", "mandarin orange", "pasta sauce", "marinara", "marinara sauce", "sauerkraut",
          "applesauce", "apple sauce", "pizza sauce", "canned corn", "creamed corn", "canned tuna",
          "canned salmon", "spaghetti sauce", "chili beans", "lima bean", "hearts of palm", "jackfruit"}},
        {"baking",
         {"flour", "all purpose flour", "plain flour", "bread flour", "whole wheat flour", "almond flour",
          "cake flour", "self raising flour", "self rising flour", "cornmeal", "cornstarch", "corn starch",
          "cornflour", "arrowroot", "sugar", "brown sugar", "powdered sugar", "icing sugar", "confectioners sugar",
          "caster sugar", "granulated sugar", "demerara", "baking powder", "baking soda", "bicarbonate of soda",
          "yeast", "vanilla", "vanilla extract", "vanilla bean", "almond extract", "extract", "cocoa",
          "cocoa powder", "chocolate", "chocolate chip", "dark chocolate", "white chocolate", "milk chocolate",
          "baking chocolate", "sprinkles", "food coloring", "gelatin", "gelatine", "pectin", "molasses",
          "corn syrup", "golden syrup", "condensed milk", "sweetened condensed milk", "shortening", "lard",
          "marshmallow", "cake mix", "brownie mix", "frosting", "icing", "pie crust", "graham cracker",
          "coconut flake", "shredded coconut", "desiccated coconut", "cream of tartar", "agar", "xanthan gum",
          "baking mix", "pancake mix", "semolina", "rye flour", "spelt flour", "oat flour", "coconut flour",
          "muffin mix", "cookie dough", "candied peel", "glace cherry", "baking chip"}},
        {"spices",
         {"salt", "sea salt", "kosher salt", "table salt", "flaky salt", "pepper", "black pepper",
          "white pepper", "peppercorn", "red pepper flake", "pepper flake", "chili flake", "chilli flake",
          "crushed red pepper", "chili powder", "chilli powder", "paprika", "smoked paprika", "cayenne",
          "cayenne pepper", "cumin", "cumin seed", "coriander seed", "ground coriander", "turmeric", "cinnamon",
          "cinnamon stick", "nutmeg", "clove", "ground clove", "whole clove", "allspice", "cardamom",
          "ground ginger", "ginger powder", "garlic powder", "onion powder", "garlic salt", "celery salt",
          "onion salt", "seasoning", "italian seasoning", "taco seasoning", "cajun seasoning", "old bay",
          "curry powder", "garam masala", "five spice", "chinese five spice", "star anise", "anise",
          "fennel seed", "mustard seed", "dry mustard", "mustard powder", "caraway", "caraway seed", "saffron",
          "sumac", "za'atar", "zaatar", "bay leaf", "oregano", "marjoram", "herbes de provence", "mixed herbs",
          "sesame seed", "poppy seed", "celery seed", "dill seed", "spice", "lemon pepper", "ras el hanout",
          "berbere", "chipotle powder", "ancho chile powder", "ancho powder", "steak seasoning",
          "poultry seasoning", "pumpkin pie spice", "pumpkin spice", "apple pie spice", "mixed spice", "mace",
          "fenugreek", "asafoetida", "nigella seed", "juniper berry", "annatto", "achiote", "msg",
          "everything bagel seasoning", "powder", "chili seasoning", "jerk seasoning", "dukkah", "shichimi",
          "vanilla powder", "smoked salt", "peppercorn blend"}},
        {"condiments",
         {"ketchup", "mustard", "dijon", "dijon mustard", "mayonnaise", "mayo", "relish", "hot sauce",
          "sriracha", "tabasco", "soy sauce", "tamari", "fish sauce", "oyster sauce", "hoisin", "hoisin sauce",
          "teriyaki", "teriyaki sauce", "worcestershire", "worcestershire sauce", "bbq sauce", "barbecue sauce",
          "sauce", "salsa", "pesto", "vinegar", "balsamic", "balsamic vinegar", "red wine vinegar", "rice vinegar",
          "apple cider vinegar", "white vinegar", "sherry vinegar", "salad dressing", "dressing", "vinaigrette",
          "olive", "kalamata olive", "caper", "pickle", "gherkin", "cornichon", "honey", "maple syrup", "syrup",
          "agave", "jam", "jelly", "preserves", "marmalade", "peanut butter", "almond butter", "nut butter",
          "cashew butter", "nutella", "tahini", "miso", "gochujang", "harissa", "chutney", "horseradish",
          "wasabi", "curry paste", "red curry paste", "green curry paste", "sambal", "sambal oelek", "chili sauce",
          "sweet chili sauce", "aioli", "tartar sauce", "cocktail sauce", "steak sauce", "mirin",
          "cooking wine", "liquid smoke", "marinade", "glaze", "chimichurri", "tapenade", "anchovy paste",
          "ponzu", "black bean sauce", "chili oil", "chili crisp", "ranch", "ranch dressing", "caesar dressing",
          "sun dried tomato", "pickled jalapeno", "banana pepper ring", "lemon curd", "fruit spread"}},
        {"snacks",
         {"chip", "potato chip", "tortilla chip", "crisp", "pretzel", "popcorn", "cracker", "cookie",
          "granola bar", "protein bar", "cereal bar", "chocolate bar", "candy", "gummy", "gummies", "trail mix",
          "nut", "mixed nut", "almond", "walnut", "pecan", "cashew", "peanut", "pistachio", "hazelnut",
          "macadamia", "pine nut", "brazil nut", "rice cake", "jerky", "beef jerky", "fruit snack", "cheese puff",
          "snack", "biscotti", "wafer", "licorice", "mint candy", "chewing gum", "gum", "pork rind",
          "veggie straw", "seaweed snack", "sunflower kernel"}},
        {"beverages",
         {"sparkling water", "mineral water", "soda water", "club soda", "tonic", "tonic water", "soda", "cola",
          "juice", "orange juice", "apple juice", "cranberry juice", "grape juice", "lemonade", "coffee",
          "coffee bean", "ground coffee", "instant coffee", "espresso", "tea", "tea bag", "green tea",
          "black tea", "herbal tea", "iced tea", "kombucha", "beer", "wine", "red wine", "white wine",
          "rose wine", "sparkling wine", "prosecco", "champagne", "cider", "hard cider", "vodka", "rum", "gin",
          "whiskey", "whisky", "bourbon", "tequila", "mezcal", "brandy", "cognac", "liqueur", "vermouth",
          "sake", "port", "sherry", "sports drink", "energy drink", "ginger ale", "ginger beer", "root beer",
          "coconut water", "hot chocolate", "drink", "smoothie", "matcha", "chai", "seltzer", "bitters",
          "triple sec", "amaretto", "kahlua", "marsala", "shaoxing wine", "drinking chocolate", "cordial"}},
        {"household",
         {"paper towel", "kitchen roll", "toilet paper", "tissue", "napkin", "dish soap", "washing up liquid",
          "detergent", "laundry detergent", "dishwasher tablet", "dishwasher detergent", "sponge", "trash bag",
          "garbage bag", "bin bag", "aluminum foil", "aluminium foil", "foil", "tin foil", "plastic wrap",
          "cling film", "parchment", "parchment paper", "baking paper", "wax paper", "zip bag", "ziploc",
          "sandwich bag", "freezer bag", "bleach", "cleaner", "soap", "hand soap", "shampoo", "conditioner",
          "toothpaste", "toothbrush", "deodorant", "razor", "battery", "light bulb", "candle", "match",
          "charcoal", "diaper", "nappy", "wipe", "baby wipe", "cat food", "dog food", "pet food", "cat litter",
          "litter", "vitamin", "medicine", "bandage", "cotton ball", "floss", "lotion", "sunscreen",
          "fabric softener", "paper plate", "plastic cup", "straw", "muffin liner", "cupcake liner"}},
    };
    return table;
}

// The lookup form of the keyword table. longest starts at 1 and becomes the most words in any key;
// it caps the window categorize() tries at each position. count goes up for every table word that
// normalises to at least one word, even when its key already existed, so it can exceed
// keys.size().
struct Index {
    std::unordered_map<std::string, std::string> keys;  // normalised words -> section
    size_t longest = 1;
    size_t count = 0;
};

// Joins words[from, to) with single spaces, the form index keys are stored in; to must not exceed
// words.size(), and from == to gives an empty string. Example: {"hot", "dog", "bun"} with from 1
// and to 3 gives "dog bun".
std::string joinWords(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string key;
    for (size_t i = from; i < to; ++i) {
        if (i > from) key += ' ';
        key += words[i];
    }
    return key;
}

// Keys are normalised and re-joined with the same helpers categorize() applies to a name, so a
// table phrase and a typed name that normalise alike produce identical strings.
const Index& index() {
    static const Index idx = [] {
        Index out;
        for (const auto& entry : keywordTable())
            for (const char* word : entry.words) {
                auto words = nameWords(word);
                // A table word that normalises to nothing would give an empty key, which no lookup
                // could reach, so it is skipped and not counted.
                if (words.empty()) continue;
                // emplace leaves an existing key alone, so if two table entries normalise to the
                // same words, the section listed earlier in the table wins.
                out.keys.emplace(joinWords(words, 0, words.size()), entry.section);
                out.longest = std::max(out.longest, words.size());
                ++out.count;
            }
        return out;
    }();
    return idx;
}

// Herbs that the table files under spices because they are mostly bought dried.
const std::unordered_set<std::string>& driedHerbs() {
    // Consulted only when the name contains "fresh" and the match fell under spices; entries are
    // compared with the matched index key, so they must be spelled the way the index stores them.
    static const std::unordered_set<std::string> herbs = {"oregano", "marjoram", "bay leaf", "mixed herb"};
    return herbs;
}

// Fresh herbs the table files under produce: dried, they are spice-rack jars.
const std::unordered_set<std::string>& freshHerbs() {
    // Consulted only when the name contains "dried" and the match fell under produce: these go to
    // spices, and any other dried produce goes to pantry. Example: "dried basil" becomes spices,
    // while "dried mango" becomes pantry.
    static const std::unordered_set<std::string> herbs = {"basil",    "parsley",  "cilantro", "coriander", "dill",
                                                          "mint",     "rosemary", "thyme",    "sage",      "tarragon",
                                                          "chive",    "herb",     "lemongrass", "ginger", "chili",
                                                          "chile",    "chilli"};
    return herbs;
}

// Exact whole-word test on the normalised words, so "frozenberries" does not count as "frozen".
bool has(const std::vector<std::string>& words, const char* w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

}  // namespace

// The order here is the default walking order that walkingOrder() fills in after a household's
// saved order, with "other" last.
const std::vector<Section>& sections() {
    static const std::vector<Section> list = {
        {"produce", "Produce"},
        {"bakery", "Bakery"},
        {"deli", "Deli"},
        {"meat", "Meat & poultry"},
        {"seafood", "Seafood"},
        {"dairy", "Dairy & eggs"},
        {"pantry", "Pantry & dry goods"},
        {"canned", "Canned & jarred"},
        {"baking", "Baking"},
        {"spices", "Spices & seasonings"},
        {"condiments", "Condiments & sauces"},
        {"snacks", "Snacks"},
        {"beverages", "Beverages"},
        {"frozen", "Frozen"},
        {"household", "Household"},
        {"other", "Other"},
    };
    return list;
}

// A linear scan over the sixteen entries; keys are case-sensitive, so "Dairy" is not a section.
bool isSection(const std::string& key) {
    const auto& list = sections();
    return std::any_of(list.begin(), list.end(), [&](const Section& s) { return s.key == key; });
}

std::string label(const std::string& key) {
    for (const auto& s : sections())
        if (s.key == key) return s.label;
    // Any unknown key gets the same label as the "other" section.
    return "Other";
}

// Builds a complete order from a saved one: saved keys come first in their saved order, with
// unknown keys and repeats dropped, then every section not yet placed follows in default order.
// The result always holds each section key exactly once. Example: {"dairy", "bogus", "produce",
// "dairy"} gives dairy, produce, then bakery, deli, meat, seafood and the rest through "other",
// sixteen keys in all.
std::vector<std::string> walkingOrder(const std::vector<std::string>& saved) {
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (const auto& key : saved)
        if (isSection(key) && seen.insert(key).second) order.push_back(key);
    for (const auto& s : sections())
        if (seen.insert(s.key).second) order.push_back(s.key);
    return order;
}

std::string categorize(const std::string& name) {
    const auto words = nameWords(name);
    // A name that normalises to no words has nothing to match.
    if (words.empty()) return "other";
    // What the food has become matters more than what it is.
    if (has(words, "frozen")) return "frozen";
    // "frozen" is checked before "canned", so a name holding both words goes to frozen; both
    // checks run before any keyword lookup, so "frozen peas" never reaches produce.
    if (has(words, "canned") || has(words, "tinned")) return "canned";

    // The head of an English name is its last word: the match that ends furthest right wins, and
    // of those the longest ("hot dog buns" are bread, "vanilla ice cream" is frozen).
    const auto& idx = index();
    std::string section = "other", matched;
    // Scans right to left and stops at the first end position with any match. Example: for "lemon
    // wedge", end 2 tries "lemon wedge" and then "wedge", finds neither, and end 1 matches "lemon"
    // as produce.
    for (size_t end = words.size(); end > 0 && section == "other"; --end) {
        // Capping the window at end keeps end - len from going below zero; near the start of a
        // short name only the words present are tried.
        const size_t maxLen = std::min(idx.longest, end);
        // Lengths go from longest down, so the first hit is the longest key ending here. Example:
        // for "vanilla ice cream", "vanilla ice cream" misses and "ice cream" hits, giving frozen.
        // The loop stops after len 1, since len then becomes 0.
        for (size_t len = maxLen; len >= 1; --len) {
            auto key = joinWords(words, end - len, end);
            auto it = idx.keys.find(key);
            if (it != idx.keys.end()) {
                section = it->second;
                // Remembered so the pepper and herb rules below can look at which key decided the
                // section, not just at the section.
                matched = key;
                break;
            }
        }
    }
    // "Jalapeño peppers", "banana peppers": a pepper named after a vegetable is one.
    if (matched == "pepper" && words.size() >= 2 && words.back() == "pepper") {
        // The word before "pepper" is looked up on its own, not joined with anything before it.
        auto before = idx.keys.find(words[words.size() - 2]);
        if (before != idx.keys.end() && before->second == "produce") section = "produce";
    }
    // The "dried" rule runs before the "fresh" rule, so a name holding both words is treated as
    // dried. Dried produce splits by herb; an unmatched dried item goes to pantry; a match in any
    // other section is kept as it is.
    if (has(words, "dried")) {
        if (section == "produce") return freshHerbs().count(matched) ? "spices" : "pantry";
        // Example: "dried porcini", if no key matches, becomes pantry rather than other.
        return section == "other" ? "pantry" : section;
    }
    // Example: "fresh oregano" matches oregano under spices and moves to produce, while "fresh
    // cinnamon" stays in spices because cinnamon is not listed in driedHerbs().
    if (has(words, "fresh") && section == "spices" && driedHerbs().count(matched)) return "produce";
    return section;
}

// Counts table words that normalised to something, repeats included, not distinct keys; the first
// call also builds the index.
size_t keywordCount() { return index().count; }

}  // namespace kw::heuristics::aisles

/*
 * Picks a course key for a recipe by scoring each course and taking the highest. classifyCourse
 * adds weights from title phrases in titleRules, a fixed bonus for each tag found in tagCourses,
 * and small hints from ingredient words through anyIngredient. The title and ingredients are split
 * into words by nameWords. The tables are built once as function-local statics and only read
 * afterward. courseKeys gives both the set of valid keys and the tie-break order, with "main" as
 * the answer when nothing scores.
 */
#include "heuristics/course_classifier.h"

#include <algorithm>
#include <map>

#include "heuristics/text_match.h"

namespace kw::heuristics {

namespace {

// One title rule: when the phrase appears as consecutive title words, its weight is added to its
// course's score.
struct Rule {
    const char* phrase;  // one or more words, compared after singular()
    const char* course;
    // Higher weights mark more telling phrases, so a dish name such as "pot pie" (9) outweighs the
    // word "pie" (4) and the main ingredients (1 or 2).
    int weight;
};

// Title phrases. Dish names weigh more than main ingredients, so "chicken wings" is a snack
// and "chicken salad" a main, while a plain "green salad" is a side.
const std::vector<Rule>& titleRules() {
    // Several phrases share words across courses ("pie" is dessert but "pot pie" is main; "roll"
    // is bread but "spring roll" is snack). classifyCourse resolves these by letting the longer
    // phrase claim its words first.
    static const std::vector<Rule> rules = {
        // drinks
        {"smoothie", "drink", 6}, {"lemonade", "drink", 6}, {"cocktail", "drink", 6}, {"latte", "drink", 6},
        {"tea", "drink", 4}, {"coffee", "drink", 3}, {"punch", "drink", 5}, {"milkshake", "drink", 6},
        {"shake", "drink", 4}, {"spritz", "drink", 6}, {"margarita", "drink", 6}, {"mojito", "drink", 6},
        {"juice", "drink", 4}, {"cordial", "drink", 6}, {"chai", "drink", 5}, {"cocoa", "drink", 4},
        {"hot chocolate", "drink", 7}, {"sangria", "drink", 6}, {"lassi", "drink", 6}, {"horchata", "drink", 6},
        {"eggnog", "drink", 6}, {"mulled wine", "drink", 7}, {"iced", "drink", 2}, {"drink", "drink", 6},
        // sauces and condiments
        {"sauce", "sauce", 5}, {"dressing", "sauce", 6}, {"vinaigrette", "sauce", 7}, {"pesto", "sauce", 6},
        {"salsa", "sauce", 5}, {"chutney", "sauce", 6}, {"relish", "sauce", 6}, {"gravy", "sauce", 6},
        {"aioli", "sauce", 6}, {"mayonnaise", "sauce", 6}, {"marinade", "sauce", 6}, {"ketchup", "sauce", 6},
        {"jam", "sauce", 5}, {"compote", "sauce", 5}, {"syrup", "sauce", 4}, {"glaze", "sauce", 4},
        {"spice rub", "sauce", 6}, {"spice mix", "sauce", 6}, {"condiment", "sauce", 6}, {"pickle", "sauce", 4},
        {"harissa", "sauce", 5}, {"pickled", "sauce", 5}, {"tahini sauce", "sauce", 7}, {"curd", "sauce", 3},
        // bread
        {"bread", "bread", 5}, {"loaf", "bread", 4}, {"focaccia", "bread", 6}, {"baguette", "bread", 6},
        {"roll", "bread", 3}, {"bun", "bread", 4}, {"bagel", "bread", 5}, {"brioche", "bread", 6},
        {"sourdough", "bread", 6}, {"naan", "bread", 6}, {"flatbread", "bread", 6}, {"pita", "bread", 5},
        {"ciabatta", "bread", 6}, {"cornbread", "bread", 6}, {"challah", "bread", 6}, {"pretzel", "bread", 4},
        {"soda bread", "bread", 7}, {"tortilla", "bread", 3}, {"biscuit", "bread", 3},
        // desserts
        {"cake", "dessert", 6}, {"cookie", "dessert", 6}, {"brownie", "dessert", 6}, {"blondie", "dessert", 6},
        {"pie", "dessert", 4}, {"tart", "dessert", 4}, {"pudding", "dessert", 5}, {"ice cream", "dessert", 7},
        {"sorbet", "dessert", 6}, {"cheesecake", "dessert", 7}, {"crumble", "dessert", 6}, {"cobbler", "dessert", 6},
        {"mousse", "dessert", 6}, {"custard", "dessert", 5}, {"fudge", "dessert", 6}, {"truffle", "dessert", 4},
        {"macaron", "dessert", 6}, {"cupcake", "dessert", 7}, {"tiramisu", "dessert", 7}, {"panna cotta", "dessert", 7},
        {"meringue", "dessert", 6}, {"pavlova", "dessert", 7}, {"frosting", "dessert", 5}, {"sundae", "dessert", 6},
        {"trifle", "dessert", 6}, {"shortbread", "dessert", 7}, {"biscotti", "dessert", 6}, {"dessert", "dessert", 6},
        {"crisp", "dessert", 3}, {"galette", "dessert", 3}, {"cinnamon roll", "dessert", 4},
        // breakfast
        {"pancake", "breakfast", 7}, {"waffle", "breakfast", 7}, {"omelette", "breakfast", 6}, {"omelet", "breakfast", 6},
        {"granola", "breakfast", 7}, {"porridge", "breakfast", 7}, {"oatmeal", "breakfast", 6},
        {"overnight oats", "breakfast", 8}, {"french toast", "breakfast", 8}, {"breakfast", "breakfast", 7},
        {"scrambled egg", "breakfast", 7}, {"shakshuka", "breakfast", 6}, {"muffin", "breakfast", 5},
        {"crepe", "breakfast", 5}, {"hash brown", "breakfast", 6}, {"eggs benedict", "breakfast", 8},
        {"frittata", "breakfast", 4}, {"brunch", "breakfast", 6}, {"smoothie bowl", "breakfast", 9},
        {"bircher", "breakfast", 7}, {"fried egg", "breakfast", 5}, {"poached egg", "breakfast", 5},
        // snacks and starters
        {"dip", "snack", 5}, {"hummus", "snack", 6}, {"guacamole", "snack", 6}, {"nacho", "snack", 6},
        {"popcorn", "snack", 7}, {"cracker", "snack", 5}, {"chip", "snack", 4}, {"bite", "snack", 4},
        {"energy ball", "snack", 7}, {"bruschetta", "snack", 6}, {"crostini", "snack", 6}, {"spring roll", "snack", 6},
        {"samosa", "snack", 6}, {"wing", "snack", 5}, {"deviled egg", "snack", 7}, {"devilled egg", "snack", 7},
        {"canape", "snack", 7}, {"appetizer", "snack", 7}, {"appetiser", "snack", 7}, {"snack", "snack", 7},
        {"starter", "snack", 5}, {"trail mix", "snack", 7}, {"roasted nut", "snack", 6}, {"tapenade", "snack", 6},
        {"pakora", "snack", 6}, {"fritter", "snack", 4}, {"edamame", "snack", 5},
        // sides
        {"salad", "side", 3}, {"slaw", "side", 6}, {"coleslaw", "side", 7}, {"mashed potato", "side", 7},
        {"mash", "side", 5}, {"fries", "side", 6}, {"wedge", "side", 4}, {"pilaf", "side", 5}, {"side", "side", 7},
        {"gratin", "side", 5}, {"roasted vegetable", "side", 6}, {"roast potato", "side", 6},
        {"roasted potato", "side", 6}, {"green bean", "side", 5}, {"corn on the cob", "side", 7},
        {"steamed", "side", 2}, {"sauteed", "side", 2}, {"glazed carrot", "side", 6}, {"rice", "side", 2},
        {"couscous", "side", 3}, {"potato salad", "side", 8}, {"garlic bread", "side", 3}, {"raita", "side", 6},
        {"greens", "side", 3}, {"stuffing", "side", 6}, {"dauphinoise", "side", 6},
        {"carrot", "side", 3}, {"potato", "side", 2}, {"broccoli", "side", 2}, {"cauliflower", "side", 3},
        {"asparagus", "side", 3}, {"sprout", "side", 3}, {"roasted", "side", 1},
        // mains
        {"curry", "main", 5}, {"pasta", "main", 5}, {"spaghetti", "main", 5}, {"lasagna", "main", 6},
        {"lasagne", "main", 6}, {"stew", "main", 5}, {"chili", "main", 5}, {"chilli", "main", 5},
        {"casserole", "main", 5}, {"roast", "main", 3}, {"steak", "main", 4}, {"burger", "main", 5},
        {"taco", "main", 5}, {"stir fry", "main", 6}, {"stir-fry", "main", 6}, {"soup", "main", 4},
        {"pizza", "main", 5}, {"noodle", "main", 4}, {"risotto", "main", 5}, {"paella", "main", 6},
        {"pot pie", "main", 9}, {"shepherd's pie", "main", 9}, {"shepherd pie", "main", 9},
        {"cottage pie", "main", 9}, {"fish pie", "main", 9}, {"chicken pie", "main", 9},
        {"quiche", "main", 4}, {"enchilada", "main", 6}, {"burrito", "main", 6}, {"fajita", "main", 6},
        {"kebab", "main", 4}, {"meatball", "main", 5}, {"dinner", "main", 6}, {"bolognese", "main", 6},
        {"ragu", "main", 6}, {"dal", "main", 4}, {"dahl", "main", 4}, {"tagine", "main", 6}, {"bowl", "main", 2},
        {"sandwich", "main", 4}, {"wrap", "main", 3}, {"traybake", "main", 5}, {"sheet pan", "main", 4},
        {"chowder", "main", 5}, {"gnocchi", "main", 5}, {"mac and cheese", "main", 6}, {"pho", "main", 6},
        {"ramen", "main", 6},
        // main ingredients: weak on their own
        {"chicken", "main", 2}, {"beef", "main", 2}, {"pork", "main", 2}, {"lamb", "main", 2},
        {"salmon", "main", 2}, {"cod", "main", 2}, {"fish", "main", 2}, {"prawn", "main", 2}, {"shrimp", "main", 2},
        {"tofu", "main", 2}, {"turkey", "main", 2}, {"sausage", "main", 2}, {"duck", "main", 2}, {"tuna", "main", 2},
        {"mince", "main", 2}, {"chickpea", "main", 1}, {"lentil", "main", 2}, {"halloumi", "main", 1},
    };
    return rules;
}

// Tags that name a course outright.
const std::map<std::string, std::string>& tagCourses() {
    // Keys are lowercase and are compared whole against each lowercased tag. Tags are not split or
    // singularized, which is why both "snack" and "snacks" are listed.
    static const std::map<std::string, std::string> tags = {
        {"main", "main"},           {"mains", "main"},         {"dinner", "main"},     {"lunch", "main"},
        {"side", "side"},           {"sides", "side"},         {"side dish", "side"},  {"breakfast", "breakfast"},
        {"brunch", "breakfast"},    {"dessert", "dessert"},    {"desserts", "dessert"},
        {"snack", "snack"},         {"snacks", "snack"},       {"appetizer", "snack"}, {"appetiser", "snack"},
        {"starter", "snack"},       {"drink", "drink"},        {"drinks", "drink"},    {"cocktail", "drink"},
        {"beverage", "drink"},      {"sauce", "sauce"},        {"sauces", "sauce"},    {"condiment", "sauce"},
        {"dressing", "sauce"},      {"bread", "bread"},        {"breads", "bread"},
    };
    return tags;
}

// True when any ingredient has the word as one of its whole words, so "active dry yeast" counts
// for "yeast". A word inside a longer word does not count.
bool anyIngredient(const std::vector<std::vector<std::string>>& items, const char* word) {
    for (const auto& w : items)
        if (std::find(w.begin(), w.end(), word) != w.end()) return true;
    return false;
}

}  // namespace

// This order is also the tie-break order in classifyCourse: an earlier key keeps a tied score.
const std::vector<std::string>& courseKeys() {
    static const std::vector<std::string> keys = {"main", "side", "breakfast", "dessert",
                                                  "snack", "drink", "sauce", "bread"};
    return keys;
}

// Exact, case-sensitive match against courseKeys.
bool isCourseKey(const std::string& key) {
    const auto& k = courseKeys();
    return std::find(k.begin(), k.end(), key) != k.end();
}

// Example: "Chicken Pot Pie" matches "pot pie" for main 9. That match claims "pot" and "pie", so
// "pie" adds no dessert points, and "chicken" adds main 2 for a total of 11.
std::string classifyCourse(const CourseInput& recipe) {
    std::map<std::string, int> score;
    auto title = nameWords(recipe.title);

    // Longer phrases win over the words inside them: "pot pie" is matched, then "pie" is not.
    std::vector<bool> used(title.size(), false);
    // Pointers into the static table, so sorting does not copy the rules. The stable sort keeps
    // table order among phrases of equal length.
    std::vector<const Rule*> rules;
    for (const auto& r : titleRules()) rules.push_back(&r);
    std::stable_sort(rules.begin(), rules.end(), [](const Rule* a, const Rule* b) {
        return nameWords(a->phrase).size() > nameWords(b->phrase).size();
    });
    // Each rule adds its weight at most once, at the first free occurrence in the title.
    for (const auto* r : rules) {
        auto phrase = nameWords(r->phrase);
        for (size_t i = 0; i + phrase.size() <= title.size(); ++i) {
            if (!std::equal(phrase.begin(), phrase.end(), title.begin() + static_cast<long>(i))) continue;
            // An occurrence that overlaps words already claimed by a longer phrase is passed over,
            // and later occurrences are still tried.
            bool free = std::none_of(used.begin() + static_cast<long>(i),
                                     used.begin() + static_cast<long>(i + phrase.size()), [](bool u) { return u; });
            if (!free) continue;
            // Dish words may repeat ingredients ("chicken"), but only phrases of 2+ words claim them.
            if (phrase.size() > 1)
                std::fill(used.begin() + static_cast<long>(i), used.begin() + static_cast<long>(i + phrase.size()),
                          true);
            score[r->course] += r->weight;
            break;
        }
    }

    // Each tag that names a course adds 8, more than most single title phrases, so a tag usually
    // decides the course. Tags naming the same course add up, so "dessert" and "desserts" together
    // give 16.
    for (const auto& tag : recipe.tags) {
        std::string t;
        for (char c : tag) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = tagCourses().find(t);
        if (it != tagCourses().end()) score[it->second] += 8;
    }

    std::vector<std::vector<std::string>> items;
    for (const auto& i : recipe.ingredients) items.push_back(nameWords(i));
    // Yeast hints at bread and also rules out the sweet-baked dessert hint below, so a sweet yeast
    // dough is not pushed toward dessert.
    if (anyIngredient(items, "yeast")) score["bread"] += 2;
    bool sweet = anyIngredient(items, "sugar") || anyIngredient(items, "honey") || anyIngredient(items, "chocolate");
    bool baked = anyIngredient(items, "flour") || anyIngredient(items, "cocoa");
    if (sweet && baked && !anyIngredient(items, "yeast")) score["dessert"] += 2;
    // Counts the distinct protein words found across the ingredients, capped at 2 so a meat-heavy
    // list only nudges toward main: chicken, bacon and beef add 2, not 3.
    int protein = 0;
    for (const char* p : {"chicken", "beef", "pork", "lamb", "salmon", "fish", "prawn", "shrimp", "tofu", "turkey",
                          "sausage", "mince", "bacon", "chorizo"})
        if (anyIngredient(items, p)) ++protein;
    score["main"] += std::min(protein, 2);

    // Starts from "main" at score 0, and only a strictly higher score replaces it. With no
    // positive score the answer is "main", and in a tie such as side 3 against main 3 the key
    // earlier in courseKeys wins.
    std::string best = "main";
    int bestScore = 0;
    for (const auto& key : courseKeys()) {
        // operator[] reads a course that nothing scored as 0.
        int s = score[key];
        if (s > bestScore) {
            best = key;
            bestScore = s;
        }
    }
    return best;
}

}  // namespace kw::heuristics

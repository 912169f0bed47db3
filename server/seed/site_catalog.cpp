// The catalogue of well-known recipe sites the program offers to add. A search address is given
// only where the site's own search is known to take the words that way; the rest can still be
// opened and imported from.
#include "store/recipe_sites.h"

namespace kw::sites {

namespace {

// Group labels for the catalogue. Every entry below ends with one of these six, and the entries
// are listed together by group in the order the labels are declared here.
constexpr const char* kEveryday = "Everyday cooking";
constexpr const char* kBaking = "Baking";
constexpr const char* kVeg = "Vegetarian & vegan";
constexpr const char* kWorld = "World cuisines";
constexpr const char* kHealthy = "Healthy";
constexpr const char* kPress = "Magazines & newspapers";

}  // namespace

// Builds the list once, on the first call, as a function-local static (C++ makes that
// initialisation thread-safe) and returns the same vector on every later call. Each entry gives,
// in order: the site's name, its home address, a search address (or null), a note, and its group.
// In a search address, %s marks where the words go; nothing here encodes them. The note is null
// except for the two entries marked "Subscription".
const std::vector<CatalogSite>& catalog() {
    // There are 42 entries: 10, 6, 6, 7, 5 and 8 for the six groups in declaration order. Entries
    // with a null search address still carry a home address, so they can still be opened.
    static const std::vector<CatalogSite> sites = {
        {"Allrecipes", "https://www.allrecipes.com/", "https://www.allrecipes.com/search?q=%s", nullptr, kEveryday},
        {"BBC Good Food", "https://www.bbcgoodfood.com/", "https://www.bbcgoodfood.com/search?q=%s", nullptr, kEveryday},
        {"Simply Recipes", "https://www.simplyrecipes.com/", "https://www.simplyrecipes.com/search?q=%s", nullptr,
         kEveryday},
        {"Serious Eats", "https://www.seriouseats.com/", "https://www.seriouseats.com/search?q=%s", nullptr, kEveryday},
        {"Food Network", "https://www.foodnetwork.com/", nullptr, nullptr, kEveryday},
        {"Tasty", "https://tasty.co/", "https://tasty.co/search?q=%s", nullptr, kEveryday},
        {"Food.com", "https://www.food.com/", "https://www.food.com/search/%s", nullptr, kEveryday},
        {"RecipeTin Eats", "https://www.recipetineats.com/", "https://www.recipetineats.com/?s=%s", nullptr, kEveryday},
        {"Budget Bytes", "https://www.budgetbytes.com/", "https://www.budgetbytes.com/?s=%s", nullptr, kEveryday},
        {"Pinch of Yum", "https://pinchofyum.com/", "https://pinchofyum.com/?s=%s", nullptr, kEveryday},

        {"King Arthur Baking", "https://www.kingarthurbaking.com/", nullptr, nullptr, kBaking},
        {"Sally's Baking Addiction", "https://sallysbakingaddiction.com/", "https://sallysbakingaddiction.com/?s=%s",
         nullptr, kBaking},
        {"Smitten Kitchen", "https://smittenkitchen.com/", "https://smittenkitchen.com/?s=%s", nullptr, kBaking},
        {"Preppy Kitchen", "https://preppykitchen.com/", "https://preppykitchen.com/?s=%s", nullptr, kBaking},
        {"Handle the Heat", "https://handletheheat.com/", "https://handletheheat.com/?s=%s", nullptr, kBaking},
        {"Joy of Baking", "https://www.joyofbaking.com/", nullptr, nullptr, kBaking},

        {"Cookie and Kate", "https://cookieandkate.com/", "https://cookieandkate.com/?s=%s", nullptr, kVeg},
        {"Minimalist Baker", "https://minimalistbaker.com/", "https://minimalistbaker.com/?s=%s", nullptr, kVeg},
        {"Love and Lemons", "https://www.loveandlemons.com/", "https://www.loveandlemons.com/?s=%s", nullptr, kVeg},
        {"Oh She Glows", "https://ohsheglows.com/", "https://ohsheglows.com/?s=%s", nullptr, kVeg},
        {"Rainbow Plant Life", "https://rainbowplantlife.com/", "https://rainbowplantlife.com/?s=%s", nullptr, kVeg},
        {"Connoisseurus Veg", "https://www.connoisseurusveg.com/", "https://www.connoisseurusveg.com/?s=%s", nullptr,
         kVeg},

        {"Just One Cookbook", "https://www.justonecookbook.com/", "https://www.justonecookbook.com/?s=%s", nullptr,
         kWorld},
        {"The Woks of Life", "https://thewoksoflife.com/", "https://thewoksoflife.com/?s=%s", nullptr, kWorld},
        {"Maangchi", "https://www.maangchi.com/", "https://www.maangchi.com/?s=%s", nullptr, kWorld},
        {"Hot Thai Kitchen", "https://hot-thai-kitchen.com/", "https://hot-thai-kitchen.com/?s=%s", nullptr, kWorld},
        {"Swasthi's Recipes", "https://www.indianhealthyrecipes.com/", "https://www.indianhealthyrecipes.com/?s=%s",
         nullptr, kWorld},
        {"The Mediterranean Dish", "https://www.themediterraneandish.com/",
         "https://www.themediterraneandish.com/?s=%s", nullptr, kWorld},
        {"Omnivore's Cookbook", "https://omnivorescookbook.com/", "https://omnivorescookbook.com/?s=%s", nullptr,
         kWorld},

        {"EatingWell", "https://www.eatingwell.com/", "https://www.eatingwell.com/search?q=%s", nullptr, kHealthy},
        {"Skinnytaste", "https://www.skinnytaste.com/", "https://www.skinnytaste.com/?s=%s", nullptr, kHealthy},
        {"Well Plated", "https://www.wellplated.com/", "https://www.wellplated.com/?s=%s", nullptr, kHealthy},
        {"Downshiftology", "https://downshiftology.com/", "https://downshiftology.com/?s=%s", nullptr, kHealthy},
        {"Ambitious Kitchen", "https://www.ambitiouskitchen.com/", "https://www.ambitiouskitchen.com/?s=%s", nullptr,
         kHealthy},

        {"NYT Cooking", "https://cooking.nytimes.com/", "https://cooking.nytimes.com/search?q=%s", "Subscription",
         kPress},
        {"Bon Appétit", "https://www.bonappetit.com/", "https://www.bonappetit.com/search?q=%s", nullptr, kPress},
        {"Epicurious", "https://www.epicurious.com/", "https://www.epicurious.com/search?q=%s", nullptr, kPress},
        {"Food & Wine", "https://www.foodandwine.com/", "https://www.foodandwine.com/search?q=%s", nullptr, kPress},
        {"Southern Living", "https://www.southernliving.com/", "https://www.southernliving.com/search?q=%s", nullptr,
         kPress},
        {"Martha Stewart", "https://www.marthastewart.com/", "https://www.marthastewart.com/search?q=%s", nullptr,
         kPress},
        {"Delish", "https://www.delish.com/", "https://www.delish.com/search/?q=%s", nullptr, kPress},
        {"America's Test Kitchen", "https://www.americastestkitchen.com/", nullptr, "Subscription", kPress},
    };
    // The reference stays valid for the rest of the program, so callers may keep pointers into the
    // vector or its strings.
    return sites;
}

}  // namespace kw::sites

#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The meal planner's choices, over records loaded beforehand: no database, no clock, no
// randomness. The same inputs always give the same week; ties go to the lower recipe id.
namespace kw::heuristics::planner {

// One recipe of the household as the planner sees it.
struct Candidate {
    int64_t id = 0;
    std::string title;
    std::string course = "main";        // a recipe without a guessed course counts as a main
    std::optional<int64_t> totalMin;
    std::optional<double> servings;
    std::optional<double> rating;
    int64_t cookedCount = 0;
    std::optional<int64_t> lastCooked;  // day number (see day_key.h)
    bool favorite = false;
    std::vector<std::string> items;     // groceryKey() of its lines, distinct, staples left out
    std::vector<std::string> tags;      // lower case
    std::vector<int64_t> collections;
    double pantryCoverage = 0;          // 0 to 1
    std::optional<std::string> imageUrl;  // carried for the answer, not weighed
};

// A weekly theme: on that weekday the slot only takes recipes with the tag, or from the
// cookbook (value is its id), unless nothing there fits.
struct Theme {
    int weekday = 1;  // 1 = Monday
    std::string slot = "dinner";
    std::string kind = "tag";  // "tag" or "collection"
    std::string value;
};

// One slot of one day that the request asks about, in the order they are filled (day, then
// the canonical slot order).
struct Target {
    int64_t day = 0;        // day number
    std::string slot = "dinner";
    bool open = true;       // empty, or its meal is to be replaced or ignored
    bool nextOpen = false;  // the same slot the next day, inside the week, may take leftovers
};

struct Options {
    int64_t maxMin = 0;          // Monday to Friday; 0: any
    int64_t weekendMaxMin = 0;   // Saturday and Sunday; 0: any
    std::vector<int64_t> collectionIds;
    bool favoritesOnly = false;
    bool pantry = false;
    bool seasonal = false;
    bool sides = true;
    bool batch = false;
    double overlap = 0;          // 0 to 1
    int alternatives = 1;
    std::set<int64_t> excluded;  // never proposed, not even as a side
    std::set<int64_t> recent;    // made or planned within the avoid window: no mains from here
    std::vector<Theme> themes;
    std::vector<std::string> weekItems;  // grocery keys of the meals that stay planned in the week
};

struct Option {
    int64_t main = 0;
    std::optional<int64_t> side;
    bool leftoverNext = false;
};

struct Proposal {
    int64_t day = 0;
    std::string slot;
    std::vector<Option> options;  // best first, never empty
};

struct Result {
    std::vector<Proposal> proposals;  // only the slots that got something
    int skipped = 0;        // open slots left empty
    int pool = 0;           // recipes that fit a slot and pass the time, cookbook, favourite and
                            // exclusion filters for one of them, whether or not made lately
    int mains = 0;          // recipes whose course is main
    int sides = 0;          // side recipes that may be offered
    int distinctItems = 0;  // distinct grocery keys of the first options
    double overlap = 0;     // share of those options' ingredient mentions that repeat another
};

Result plan(const std::vector<Candidate>& candidates, const std::vector<Target>& targets, const Options& options);

// Courses that a slot takes: mains at lunch and dinner, breakfasts at breakfast, snacks and
// desserts as a snack.
bool fitsSlot(const std::string& course, const std::string& slot);
// The weekday limit Monday to Friday, the weekend limit on Saturday and Sunday; a recipe
// without a known total time fits any limit (most imported recipes lack one, and leaving them
// all out would empty the planner for many households).
bool fitsTime(const Candidate& c, int64_t day, const Options& options);

// The grocery item a line's item names, for comparing recipes: singular words without the
// preparation words ("2 ripe tomatoes, diced" and "tomato" give "tomato"). Empty for what every
// kitchen has (water, salt, pepper).
std::string groceryKey(const std::string& item);
// Some fresh produce of the recipe is at its best in that month (1 = January), by a small
// table for a temperate northern climate.
bool inSeason(const Candidate& c, int month);

// What "Tonight" offers: up to count mains with a known total time within maxMin (0: any) and
// not in recent, best first, each with the reasons it was picked.
struct TonightPick {
    int64_t id = 0;
    std::vector<std::string> why;
};
std::vector<TonightPick> tonight(const std::vector<Candidate>& candidates, int64_t today, int64_t maxMin,
                                 const std::set<int64_t>& recent, size_t count = 3);

// "4" for a whole rating, else one decimal ("4.5", "3.7").
std::string ratingText(double rating);

}  // namespace kw::heuristics::planner

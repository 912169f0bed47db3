#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The dinner conductor's schedule: each recipe's steps one after another, the recipes started
// at different times so that they all finish together.
namespace kw::heuristics::conductor {

// A step that names no time is given this many minutes: most such steps are quick hands-on
// work (chop, stir in, serve), and a zero would put them all on top of one another.
constexpr int kDefaultStepMinutes = 5;
// No single step is taken to last longer than a day.
constexpr int kMaxStepMinutes = 24 * 60;

// The minutes a step's text says it takes: every time it names is added up ("20 minutes
// covered, then 25 uncovered" is 45), a range counts its upper end ("45-50 minutes" is 50),
// seconds count as part of a minute and the sum is rounded up; "overnight" is eight hours when
// no other time is given. None when the text names no time.
std::optional<int> stepMinutes(const std::string& text);

// Hands-off time: baking, roasting, simmering, resting, chilling, marinating, rising and the like,
// when the step also says how long.
bool handsOff(const std::string& text);

struct Recipe {
    std::string title;
    std::vector<std::string> steps;
    std::optional<int64_t> totalMin;  // stands in for the steps when there are none
};

struct Step {
    int start = 0;    // minutes after the start
    int minutes = 0;
    bool passive = false;
    size_t recipe = 0;  // index into the recipes given
    int number = 1;     // 1-based within its recipe
    std::string text;
};

struct Track {
    size_t recipe = 0;
    int startOffset = 0;
    int minutes = 0;
};

struct Schedule {
    int totalMin = 0;
    std::vector<Track> tracks;    // in the order given
    std::vector<Step> timeline;   // by start, then recipe order, then step number
};

Schedule schedule(const std::vector<Recipe>& recipes);

}  // namespace kw::heuristics::conductor

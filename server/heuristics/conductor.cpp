/*
 * Turns recipe step text into minutes and lays several recipes out on one timeline. stepMinutes
 * first runs prepare on the text so that fractions and dashes take the forms the pattern expects,
 * then reads each number-and-unit match through amount. handsOff reuses stepMinutes, so a step
 * counts as hands-off only when it names a time. schedule calls both for every step, chains each
 * recipe's steps back to back, then shifts each chain so that all recipes end at the latest
 * finish. Nothing is shared between calls apart from the function-local static tables and regex.
 */
#include "heuristics/conductor.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

#include "heuristics/text_match.h"

namespace kw::heuristics::conductor {

namespace {

// Vulgar fractions read as " n/d" and dashes as "-", so "1½ hours" is "1 1/2 hours".
std::string prepare(const std::string& text) {
    // Each source is a multi-byte UTF-8 sequence. The fractions gain a leading space, so "1½"
    // splits into the separate parts "1" and "1/2" that amount later adds together.
    static const std::pair<const char*, const char*> table[] = {
        {"½", " 1/2"}, {"¼", " 1/4"}, {"¾", " 3/4"}, {"⅓", " 1/3"}, {"⅔", " 2/3"}, {"–", "-"}, {"—", "-"}};
    std::string out;
    // Scans byte by byte. At each position the first table entry that matches there is replaced
    // and skipped whole; any other byte, including bytes of other UTF-8 characters, is copied
    // unchanged.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : table) {
            const std::string f(from);
            if (text.compare(i, f.size(), f) == 0) {
                out += to;
                i += f.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::optional<double> amount(std::string s) {
    static const std::pair<const char*, double> words[] = {
        {"a", 1},       {"an", 1},      {"one", 1},      {"two", 2},         {"three", 3},   {"four", 4},
        {"five", 5},    {"six", 6},     {"seven", 7},    {"eight", 8},       {"nine", 9},    {"ten", 10},
        {"twelve", 12}, {"fifteen", 15}, {"twenty", 20}, {"thirty", 30},     {"forty", 40},  {"forty-five", 45},
        {"sixty", 60},  {"ninety", 90}, {"half a", 0.5}, {"half an", 0.5}};
    // Lowercased first so "Half an" and "TWO" hit the word table, which only matches the entire
    // string.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [w, v] : words)
        if (s == w) return v;
    std::replace(s.begin(), s.end(), ',', '.');
    double total = 0;
    size_t start = 0;
    bool any = false;
    // "1 1/2" is a whole number and a fraction.
    while (start < s.size()) {
        auto space = s.find(' ', start);
        auto part = s.substr(start, space == std::string::npos ? std::string::npos : space - start);
        start = space == std::string::npos ? s.size() : space + 1;
        // Runs of spaces leave empty parts, which are skipped rather than parsed.
        if (part.empty()) continue;
        try {
            if (auto slash = part.find('/'); slash != std::string::npos) {
                double d = std::stod(part.substr(slash + 1));
                if (d == 0) return std::nullopt;
                total += std::stod(part.substr(0, slash)) / d;
            } else {
                total += std::stod(part);
            }
            any = true;
        } catch (...) {
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    return total;
}

}  // namespace

std::optional<int> stepMinutes(const std::string& raw) {
    // Group 1 is the amount, group 2 the upper end of a range, group 3 the unit and group 4 a
    // trailing "and a half". In the alternation, "forty-five" comes before "forty" and "half an?"
    // before "an?", so the longer wording is tried first.
    static const std::regex pattern(
        R"(\b(\d+(?:[.,]\d+)?(?:\s+\d+/\d+)?|\d+/\d+|half an?|an?|one|two|three|four|five|six|seven|eight|nine|ten|twelve|fifteen|twenty|thirty|forty-five|forty|sixty|ninety)\s*(?:(?:to|-|or)\s*(\d+(?:[.,]\d+)?(?:\s+\d+/\d+)?|\d+/\d+)\s*)?(hours?|hrs?|h\b|minutes?|mins?|min\b|seconds?|secs?|sec\b)(\s+and\s+a\s+half)?)",
        std::regex::icase | std::regex::ECMAScript);
    const std::string text = prepare(raw);
    double minutes = 0;
    bool found = false;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        // A range counts its upper end: the cook waits until the longer time is up.
        auto value = amount(m[2].matched ? m[2].str() : m[1].str());
        // A zero or unreadable amount adds nothing, and the scan moves on to the next match.
        if (!value || *value <= 0) continue;
        // The extra half is in the matched unit: "2 hours and a half" is 2.5 hours, 150 minutes.
        if (m[4].matched) *value += 0.5;
        // Only the unit's first letter decides. h means hours and s means seconds; anything else
        // (the min forms) means minutes, so "30 seconds" adds 0.5.
        const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(m[3].str()[0])));
        minutes += unit == 'h' ? *value * 60 : unit == 's' ? *value / 60 : *value;
        found = true;
    }
    // With no timed match, "overnight" as a word of the text stands for eight hours. It never adds
    // to a stated time.
    if (!found) {
        auto words = nameWords(text);
        if (std::find(words.begin(), words.end(), "overnight") == words.end()) return std::nullopt;
        minutes = 8 * 60;
    }
    // The small epsilon keeps a floating-point sum that lands a hair above a whole number from
    // rounding up a minute. A total below one minute, such as 30 seconds, still becomes 1.
    return std::clamp(static_cast<int>(std::ceil(minutes - 1e-9)), 1, kMaxStepMinutes);
}

bool handsOff(const std::string& text) {
    static const std::set<std::string> words = {
        "bake",      "baked",      "baking",     "roast",     "roasted",     "roasting",    "simmer",
        "simmered",  "simmering",  "rest",       "rested",    "resting",     "chill",       "chilled",
        "chilling",  "marinate",   "marinated",  "marinating", "rise",       "rising",      "risen",
        "proof",     "proofed",    "proofing",   "prove",     "proved",      "proving",     "refrigerate",
        "refrigerated", "soak",    "soaked",     "soaking",   "steep",       "steeped",     "steeping",
        "cool",      "cooled",     "cooling",    "freeze",    "braise",      "braised",     "braising",
        "stand",     "standing",   "ferment",    "fermenting", "overnight",  "sit",         "sitting",
        "slow"};
    // A step with no stated time is never hands-off, so "bake until golden" is false while "bake
    // 25 minutes" is true.
    if (!stepMinutes(text)) return false;
    for (const auto& w : nameWords(text))
        if (words.count(w)) return true;
    return false;
}

// Tracks follow the input order, and the timeline holds every step once. An empty recipe list
// gives a zero total and nothing else.
Schedule schedule(const std::vector<Recipe>& recipes) {
    Schedule s;
    std::vector<std::vector<Step>> chains;
    for (size_t r = 0; r < recipes.size(); ++r) {
        std::vector<Step> chain;
        int at = 0;
        auto add = [&](const std::string& text, int minutes, bool passive) {
            // Each step starts where the previous one ended and is numbered from 1 by its position
            // in the chain.
            chain.push_back({at, minutes, passive, r, static_cast<int>(chain.size()) + 1, text});
            at += minutes;
        };
        if (recipes[r].steps.empty()) {
            // Without steps the recipe's own total time is the one thing known about it.
            const auto total = recipes[r].totalMin.value_or(kDefaultStepMinutes);
            // Clamped while still 64-bit, so a huge or negative total becomes a value from 1 to
            // kMaxStepMinutes before the cast to int.
            add("Make " + recipes[r].title + ".", static_cast<int>(std::clamp<int64_t>(total, 1, kMaxStepMinutes)),
                false);
        }
        // Untimed steps take kDefaultStepMinutes. Hands-off is judged on the raw text, which
        // stepMinutes prepares again itself.
        for (const auto& text : recipes[r].steps)
            add(text, stepMinutes(text).value_or(kDefaultStepMinutes), handsOff(text));
        s.tracks.push_back({r, 0, at});
        // totalMin ends as the length of the longest chain, which is how long the whole dinner
        // takes.
        s.totalMin = std::max(s.totalMin, at);
        chains.push_back(std::move(chain));
    }
    for (size_t r = 0; r < chains.size(); ++r) {
        // The shorter chains start later, so every recipe is ready at the same moment.
        auto& track = s.tracks[r];
        // Recipes of 60 and 20 minutes get offsets 0 and 40, so both end at minute 60.
        track.startOffset = s.totalMin - track.minutes;
        for (auto& step : chains[r]) {
            step.start += track.startOffset;
            s.timeline.push_back(std::move(step));
        }
    }
    // Stable sort on a full key: steps that start at the same minute go in recipe order, then by
    // step number.
    std::stable_sort(s.timeline.begin(), s.timeline.end(), [](const Step& a, const Step& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.recipe != b.recipe) return a.recipe < b.recipe;
        return a.number < b.number;
    });
    return s;
}

}  // namespace kw::heuristics::conductor

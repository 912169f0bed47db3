/*
 * Compares ingredient and pantry names as lists of words. nameWords splits text on anything other
 * than ASCII letters, digits, bytes at or above 0x80 and apostrophes, lower-cases it and passes
 * each word through singular. namesMatch and isFreeIngredient then compare those lists.
 * stripEdgeJunk stands apart and only trims punctuation from a word's two ends. No function keeps
 * state beyond its constant word tables.
 */
#include "heuristics/text_match.h"

#include <string_view>

#include <algorithm>
#include <cctype>

namespace kw::heuristics {

namespace {
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool containsAll(const std::vector<std::string>& haystack, const std::vector<std::string>& needles) {
    if (needles.empty()) return false;
    return std::all_of(needles.begin(), needles.end(), [&](const std::string& n) {
        return std::find(haystack.begin(), haystack.end(), n) != haystack.end();
    });
}
}  // namespace

std::string singular(const std::string& w) {
    // Words of up to three bytes come back unchanged, so "bus" keeps its s.
    if (w.size() <= 3) return w;
    static const char* keep[] = {"asparagus", "couscous", "hummus", "molasses", "swiss", "brussels", "grits",
                                 "oats", "series", "species", "chickpeas"};
    // Listed words end in s but are not plurals to be cut, so they come back as they are;
    // "chickpeas" is the one entry that still loses its s.
    for (auto* k : keep)
        if (w == k) return w == "chickpeas" ? "chickpea" : w;
    if (w == "leaves") return "leaf";
    if (endsWith(w, "ies")) {
        static const char* ieWords[] = {"cookie", "pie", "brownie", "smoothie", "veggie", "calorie", "goodie",
                                        "hoagie", "rookie", "movie", "tie", "prairie", "zombie", "birdie"};
        // stem drops only the final s: "cookies" becomes "cookie", matches the list and is
        // returned, while "berries" falls through to "berry".
        auto stem = w.substr(0, w.size() - 1);
        for (auto* ie : ieWords)
            if (stem == ie) return stem;
        return w.substr(0, w.size() - 3) + "y";
    }
    // These endings drop "es": "tomatoes" -> "tomato", "peaches" -> "peach", "dishes" -> "dish",
    // "glasses" -> "glass".
    if (endsWith(w, "oes") || endsWith(w, "ches") || endsWith(w, "shes") || endsWith(w, "xes") ||
        endsWith(w, "sses"))
        return w.substr(0, w.size() - 2);
    // Checked after the "es" endings, so "glasses" is already handled above while "glass" and
    // "citrus" stay whole here.
    if (endsWith(w, "ss") || endsWith(w, "us") || endsWith(w, "is")) return w;
    if (endsWith(w, "s")) return w.substr(0, w.size() - 1);
    return w;
}

std::vector<std::string> nameWords(const std::string& text) {
    std::vector<std::string> words;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) words.push_back(singular(cur));
        cur.clear();
    };
    // An apostrophe is skipped without ending the word, so "baker's" becomes "bakers" and then
    // "baker"; bytes at or above 0x80 join the word, which keeps UTF-8 letters inside it.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c >= 0x80)
            cur += static_cast<char>(std::tolower(c));
        else if (c != '\'')
            flush();
    }
    // Flushes the last word, which no separator ends.
    flush();
    return words;
}

bool namesMatch(const std::string& ingredient, const std::string& pantryName) {
    auto a = nameWords(ingredient);
    auto b = nameWords(pantryName);
    // Words that make a different food of the same noun: "peanut butter" is not butter.
    static const std::vector<std::string> otherFood = {"peanut", "coconut", "almond", "soy", "oat", "cashew",
                                                       "sesame", "rice", "corn", "chocolate", "cream"};
    // True when the longer list holds a word the shorter lacks and that word is in otherFood: for
    // a = {"peanut", "butter"} and b = {"butter"}, "peanut" is found and the match is refused.
    auto extraIsOtherFood = [&](const std::vector<std::string>& longer, const std::vector<std::string>& shorter) {
        for (const auto& w : longer)
            if (std::find(shorter.begin(), shorter.end(), w) == shorter.end() &&
                std::find(otherFood.begin(), otherFood.end(), w) != otherFood.end())
                return true;
        return false;
    };
    // containsAll is false for an empty list, so a name with no words never matches; when both
    // lists hold the same words, the first test decides.
    if (containsAll(a, b)) return !extraIsOtherFood(a, b);
    if (containsAll(b, a)) return !extraIsOtherFood(b, a);
    return false;
}

bool isFreeIngredient(const std::string& ingredient) {
    auto w = nameWords(ingredient);
    // Whole word lists are compared, so "water" and "cold water" count but "sparkling water" does
    // not.
    return w == std::vector<std::string>{"water"} || w == std::vector<std::string>{"ice"} ||
           w == std::vector<std::string>{"cold", "water"} || w == std::vector<std::string>{"warm", "water"} ||
           w == std::vector<std::string>{"hot", "water"} || w == std::vector<std::string>{"boiling", "water"};
}

std::string stripEdgeJunk(const std::string& word) {
    // Only the two ends are trimmed and inner characters stay, so "(half-and-half)" becomes
    // "half-and-half"; a word made only of these characters comes back empty.
    static constexpr std::string_view junk = "|_~=-.,:;'\"!*()[]{}<>/\\?`^#+";
    size_t b = 0, e = word.size();
    while (b < e && junk.find(word[b]) != std::string_view::npos) ++b;
    while (e > b && junk.find(word[e - 1]) != std::string_view::npos) --e;
    return word.substr(b, e - b);
}

}  // namespace kw::heuristics

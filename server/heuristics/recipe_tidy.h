#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Clean-up of messy recipes by fixed rules: what looks broken, and a tidier version with one line
// per change. What the rules cannot mend (a method with no times in it, a line no rule can read) is
// left for a language model.
namespace kw::heuristics {

struct TidyIngredient {
    std::string raw;
    std::string item;
    std::optional<double> qty, qtyHigh;
    std::optional<std::string> unit, note, section;
    bool operator==(const TidyIngredient&) const = default;
};

struct TidyStep {
    std::string text;
    std::optional<std::string> section;
    bool operator==(const TidyStep&) const = default;
};

struct TidyRecipe {
    std::string title;
    std::optional<int64_t> prepMin, cookMin, totalMin;
    std::vector<TidyIngredient> ingredients;
    std::vector<TidyStep> steps;
    std::string sourceHost;  // a site's name stuck to the title is recognised by it
};

// What looks broken, as short phrases for a list ("2 unparsed ingredient lines", "run-on steps",
// "cluttered title", "no times"); empty when nothing does.
std::vector<std::string> tidyReasons(const TidyRecipe& recipe);

struct TidyOutcome {
    TidyRecipe recipe;                 // the proposal; equal to the input when nothing changed
    std::vector<std::string> changes;  // one line per kind of change
    bool titleChanged = false;
};

TidyOutcome tidyRecipe(const TidyRecipe& recipe);

// The title alone, as tidyRecipe makes it.
std::string tidyTitle(const std::string& title, const std::string& sourceHost);

}  // namespace kw::heuristics

#pragma once

#include <optional>
#include <string>

namespace kw::heuristics {

struct ParsedIngredient {
    std::optional<double> qty;
    std::optional<double> qtyHigh;     // upper end of a range such as "2-3"
    std::optional<std::string> unit;   // normalised, singular: "cup", "tbsp", "fl oz", "clove"
    std::string item;
    std::optional<std::string> note;   // from a comma tail, parentheses or "to taste"
};

// Splits one English ingredient line ("1 ½ cups flour, sifted") into its parts.
ParsedIngredient parseIngredientLine(const std::string& line);

// The normalised unit for a word ("Tablespoons" -> "tbsp"); none when it is not a unit.
std::optional<std::string> normaliseUnit(const std::string& word);

}  // namespace kw::heuristics

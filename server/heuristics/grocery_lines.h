#pragma once

#include <optional>
#include <string>

// Grocery lines as a shopper reads them: kitchen amounts, what makes two lines the same thing,
// cupboard staples and amounts too large to be meant. No database, no clock.
namespace kw::heuristics::grocery {

// An amount written the way a cook writes it: 1.5 -> "1 ½", 0.333 -> "⅓", 2 -> "2", 0.3 -> "0.3".
// Empty for anything not above 0.
std::string fmtQty(double value);
// The unit in singular or plural for the amount: cup/cups, pinch/pinches; tbsp, g, lb never change.
std::string unitLabel(const std::string& unit, double amount);
// "1 ½ cups", "2 lb", "3" (a count); "" without an amount.
std::string qtyText(const std::optional<double>& qty, const std::optional<std::string>& unit);

// One thing to buy, read from a typed line or a recipe's line.
struct Line {
    std::string name;
    std::optional<double> qty;
    std::optional<std::string> unit;
    std::string buy;  // a pack suggestion, "400 g can" from "3 x 400 g tins tomatoes"
};

// A typed line: "2 lb chicken thighs", "½ cup sugar", "1-2 onions" (the upper end is bought),
// "a pinch of salt", "3 x 400 g tins tomatoes". None when the line names nothing.
std::optional<Line> parseLine(const std::string& text);
// A recipe's parsed line scaled by factor; a range buys its upper end.
Line fromIngredient(const std::string& item, std::optional<double> qty, std::optional<double> qtyHigh,
                    const std::optional<std::string>& unit, double factor);

// The item a name stands for, for matching lines, prices and sales: "2 ripe tomatoes, diced" and
// "tomato" give "tomato"; cupboard basics keep their words ("salt").
std::string itemKey(const std::string& name);
// Lines with the same item and unit are one line on the list.
std::string mergeKey(const std::string& name, const std::optional<std::string>& unit);
// The section of a line: a can of something fresh belongs with the cans.
std::string lineCategory(const std::string& name, const std::optional<std::string>& unit);

// Salt, pepper, oil, flour, sugar and the like: what most kitchens keep in the cupboard.
bool isStaple(const std::string& name);

// A warning for an amount far beyond what a household buys at once (over 5 kg, 40 cups or 60
// of a count; over 3 kg or 4 cups of a spice); none when the amount is plausible or unknown.
std::optional<std::string> amountFlag(const std::optional<double>& qty, const std::optional<std::string>& unit,
                                      const std::string& category);

}  // namespace kw::heuristics::grocery

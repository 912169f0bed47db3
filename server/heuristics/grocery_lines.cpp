/*
 * Turns typed shopping lines and scaled recipe lines into Line values, writes their amounts the
 * way a cook writes them, and supplies the keys, sections, staple test and size warning the list
 * works with. parseLine trims the text, peels off a leading multiplier, hands the rest to
 * parseIngredientLine, then reworks pack sizes, size words and missing amounts; fromIngredient
 * applies the same size-word and no-amount rules to a line that is already parsed. mergeKey is
 * built on itemKey, which prefers planner::groceryKey, so two lines merge exactly when both give
 * the same item and the same unit.
 */
#include "heuristics/grocery_lines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "heuristics/aisles.h"
#include "heuristics/ingredient_parser.h"
#include "heuristics/planner.h"
#include "heuristics/text_match.h"

namespace kw::heuristics::grocery {

namespace {

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A name needs two letters at least: "3 x" or "5" name nothing.
bool hasLetter(const std::string& s) {
    // Counts bytes, not characters: a single two-byte non-ASCII letter already passes, while "5"
    // or "3 x" has fewer than two letters and fails.
    return std::count_if(s.begin(), s.end(), [](char c) {
               auto u = static_cast<unsigned char>(c);
               return std::isalpha(u) || u >= 0x80;
           }) >= 2;
}

// Sizes a recipe writes as units ("2 large onions") are counts of that kind of thing.
bool isSizeWord(const std::string& unit) {
    return unit == "large" || unit == "medium" || unit == "small" || unit == "whole";
}

// Words for a container that a typed line may put before the item: "tins", "jar of".
std::optional<std::string> containerUnit(const std::string& word) {
    // Singular and plural spellings map to one unit, so "tins" and "can" both give "can"; the word
    // is lowered first, so "Tins" matches too.
    static const std::map<std::string, std::string> words = {
        {"tin", "can"},       {"tins", "can"},      {"can", "can"},         {"cans", "can"},
        {"jar", "jar"},       {"jars", "jar"},      {"pack", "package"},    {"packs", "package"},
        {"packet", "package"}, {"packets", "package"}, {"package", "package"}, {"packages", "package"},
        {"bottle", "bottle"}, {"bottles", "bottle"}, {"box", "box"},        {"boxes", "box"},
        {"bag", "bag"},       {"bags", "bag"},      {"carton", "carton"},   {"cartons", "carton"}};
    std::string low;
    for (char c : word) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = words.find(low);
    if (it == words.end()) return std::nullopt;
    return it->second;
}

// Only these mass and volume units make a container word that follows them a pack size rather than
// the item itself.
bool isMeasure(const std::string& unit) {
    static const std::set<std::string> measures = {"g",  "kg",   "mg",   "oz",    "lb",    "ml",     "cl",
                                                   "dl", "l",    "cup",  "tbsp",  "tsp",   "fl oz",  "pint",
                                                   "quart", "gallon"};
    return measures.count(unit) > 0;
}

// "3 x ", "3x ", "3 × " before a line: that many of what follows.
std::optional<double> takeMultiplier(std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // The multiplier is one to four leading digits; no digits, or five and more, means the line
    // has none.
    if (i == 0 || i > 4) return std::nullopt;
    size_t j = i;
    while (j < text.size() && text[j] == ' ') ++j;
    size_t after = 0;
    if (j < text.size() && (text[j] == 'x' || text[j] == 'X'))
        after = j + 1;
    else if (text.compare(j, 2, "\xC3\x97") == 0)
        after = j + 2;
    // A space and more text must follow the marker, so "3 xylophones" and a bare "3 x" are left
    // whole.
    if (after == 0 || after >= text.size() || text[after] != ' ') return std::nullopt;
    double n = std::stod(text.substr(0, i));
    if (n <= 0) return std::nullopt;
    // On success the text loses its prefix: "3 x 400 g tins" goes on as "400 g tins".
    text = trimmed(text.substr(after));
    return n;
}

// Mass in grams, volume in cups; none for other units.
std::optional<double> grams(double qty, const std::string& unit) {
    static const std::map<std::string, double> factor = {
        {"g", 1}, {"kg", 1000}, {"mg", 0.001}, {"oz", 28.35}, {"lb", 453.6}};
    auto it = factor.find(unit);
    if (it == factor.end()) return std::nullopt;
    return qty * it->second;
}

std::optional<double> cups(double qty, const std::string& unit) {
    // Volumes are converted at 236.6 ml to the cup, so 1 l counts as about 4.2 cups.
    static const std::map<std::string, double> factor = {
        {"cup", 1},          {"tbsp", 1.0 / 16},     {"tsp", 1.0 / 48},     {"ml", 1 / 236.6},
        {"cl", 10 / 236.6},  {"dl", 100 / 236.6},    {"l", 1000 / 236.6},   {"fl oz", 1.0 / 8},
        {"pint", 2},         {"quart", 4},           {"gallon", 16}};
    auto it = factor.find(unit);
    if (it == factor.end()) return std::nullopt;
    return qty * it->second;
}

}  // namespace

// Tries three forms in turn: within 0.02 of a whole number it prints that number; otherwise a
// fractional part within 0.025 of a table entry prints as the glyph after the whole part; else two
// decimals with trailing zeros cut. Example 1.5: it is 0.5 from 2, so the table is searched, part
// 0.5 matches ½ exactly, and whole 1 gives "1 ½".
std::string fmtQty(double value) {
    // Zero, negative values, NaN and infinities all give an empty string.
    if (!(value > 0) || !std::isfinite(value)) return {};
    const double n = std::round(value);
    char buf[64];
    if (std::fabs(value - n) < 0.02) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return buf;
    }
    struct Fraction {
        double value;
        const char* text;
    };
    static const Fraction table[] = {{1.0 / 2, "½"}, {1.0 / 3, "⅓"}, {2.0 / 3, "⅔"}, {1.0 / 4, "¼"}, {3.0 / 4, "¾"},
                                     {1.0 / 8, "⅛"}, {3.0 / 8, "⅜"}, {5.0 / 8, "⅝"}, {7.0 / 8, "⅞"}, {1.0 / 6, "⅙"},
                                     {5.0 / 6, "⅚"}, {1.0 / 5, "⅕"}, {2.0 / 5, "⅖"}, {3.0 / 5, "⅗"}, {4.0 / 5, "⅘"}};
    const double whole = std::floor(value);
    const double part = value - whole;
    double best = 1;
    const char* found = nullptr;
    for (const auto& f : table) {
        double d = std::fabs(part - f.value);
        if (d < best) {
            best = d;
            found = f.text;
        }
    }
    // Example 0.3: the nearest entry is ⅓ at 0.033, farther than 0.025, so it falls through to
    // "0.30", trimmed to "0.3".
    if (found && best < 0.025) {
        if (whole == 0) return found;
        std::snprintf(buf, sizeof buf, "%.0f %s", whole, found);
        return buf;
    }
    const double two = std::round(value * 100) / 100;
    if (two == std::round(two)) {
        std::snprintf(buf, sizeof buf, "%.0f", two);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.2f", two);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string unitLabel(const std::string& unit, double amount) {
    if (unit.empty()) return {};
    static const std::set<std::string> fixed = {"tbsp", "tsp", "oz", "fl oz", "lb", "g", "kg", "mg",
                                                "ml", "l", "cm", "large", "medium", "small", "whole"};
    // Units in the fixed set never change, and an amount of 1 or less keeps the singular: 0.5 cup
    // stays "cup", while 2 gives "cups".
    if (fixed.count(unit) || amount <= 1) return unit;
    if (unit == "pinch" || unit == "dash" || unit == "bunch" || unit == "box") return unit + "es";
    if (unit == "leaf") return "leaves";
    if (unit == "inch") return "inches";
    return unit + "s";
}

std::string qtyText(const std::optional<double>& qty, const std::optional<std::string>& unit) {
    // A missing or non-positive amount gives empty text even when a unit is known.
    if (!qty || !(*qty > 0)) return {};
    auto amount = fmtQty(*qty);
    if (!unit || unit->empty()) return amount;
    return amount + " " + unitLabel(*unit, *qty);
}

// Example: "3 x 400 g tins chopped tomatoes" loses "3 x" to takeMultiplier; if the parser then
// reads 400, "g" and "tins chopped tomatoes", the container branch below yields name "chopped
// tomatoes", unit "can", buy "400 g can" and qty 3.
std::optional<Line> parseLine(const std::string& input) {
    std::string text = trimmed(input);
    if (text.empty()) return std::nullopt;
    auto multiplier = takeMultiplier(text);
    auto p = parseIngredientLine(text);
    Line line;
    line.name = trimmed(p.item);
    auto qty = p.qtyHigh ? p.qtyHigh : p.qty;
    // An amount that is not finite and above zero is dropped, which also drops the unit further
    // down.
    if (qty && !(*qty > 0 && std::isfinite(*qty))) qty.reset();
    line.unit = p.unit;

    // "400 g tins chopped tomatoes": the measure is the pack's size, the container the unit.
    if (line.unit && isMeasure(*line.unit) && qty) {
        const auto space = line.name.find(' ');
        const auto word = line.name.substr(0, space);
        if (auto container = containerUnit(word)) {
            const auto size = fmtQty(*qty) + " " + unitLabel(*line.unit, *qty);
            std::string rest = space == std::string::npos ? "" : trimmed(line.name.substr(space + 1));
            // "jar of honey" loses its "of" so the name becomes "honey".
            if (rest.rfind("of ", 0) == 0) rest = trimmed(rest.substr(3));
            if (hasLetter(rest)) {
                line.buy = size + " " + *container;
                line.name = rest;
                line.unit = *container;
            } else {
                // The line names only the pack: "3 x 400 g tins" is three tins of 400 g.
                line.name = word + " (" + size + ")";
                line.unit.reset();
            }
            // The amount becomes the number of packs: the multiplier if one was given, else one.
            // The multiplier is cleared so it is not applied a second time below.
            qty = multiplier.value_or(1);
            multiplier.reset();
        }
    }
    // With no parsed amount the multiplier itself becomes the amount; otherwise the two are
    // multiplied.
    if (multiplier) qty = qty ? *qty * *multiplier : *multiplier;
    // A size word moves back into the name: unit "large" with name "onions" gives "large onions"
    // and no unit, which reads as a count.
    if (line.unit && isSizeWord(*line.unit)) {
        line.name = *line.unit + " " + line.name;
        line.unit.reset();
    }
    if (!qty) line.unit.reset();  // a unit without an amount says nothing to buy
    line.qty = qty;
    // The check runs last, on the reworked name, so a line that names only an amount is refused
    // even after the pack handling.
    if (!hasLetter(line.name)) return std::nullopt;
    return line;
}

// Example: qty 1, qtyHigh 2, factor 1.5 gives 3. A non-positive or non-finite amount leaves qty
// empty, and the unit is then dropped as well.
Line fromIngredient(const std::string& item, std::optional<double> qty, std::optional<double> qtyHigh,
                    const std::optional<std::string>& unit, double factor) {
    Line line;
    line.name = trimmed(item);
    auto amount = qtyHigh ? qtyHigh : qty;
    if (amount && *amount > 0 && std::isfinite(*amount)) line.qty = *amount * factor;
    line.unit = unit;
    if (line.unit && isSizeWord(*line.unit)) {
        line.name = *line.unit + " " + line.name;
        line.unit.reset();
    }
    if (!line.qty) line.unit.reset();
    return line;
}

std::string itemKey(const std::string& name) {
    auto key = planner::groceryKey(name);
    if (!key.empty()) return key;
    // What the planner leaves out as every kitchen's (salt, pepper) is still a line of its own.
    for (const auto& w : nameWords(name)) key += (key.empty() ? "" : " ") + w;
    return key;
}

std::string mergeKey(const std::string& name, const std::optional<std::string>& unit) {
    // The key is the item key, "|", then the unit; with no unit the key ends in "|", so one item
    // bought in cups and in grams stays as two lines.
    return itemKey(name) + "|" + unit.value_or("");
}

std::string lineCategory(const std::string& name, const std::optional<std::string>& unit) {
    auto section = aisles::categorize(name);
    // A can is filed under "canned" only when the name alone would land in a fresh section or
    // "other"; a can of something already placed elsewhere keeps that section.
    if (unit && *unit == "can" &&
        (section == "produce" || section == "meat" || section == "seafood" || section == "other"))
        return "canned";
    return section;
}

bool isStaple(const std::string& name) {
    auto words = nameWords(name);
    if (words.empty()) return false;
    static const std::set<std::string> heads = {"salt", "oil", "flour", "sugar", "cornstarch", "cornflour"};
    // The last word decides for plain staples: "olive oil" and "brown sugar" both end in a head
    // word.
    if (heads.count(words.back())) return true;
    if (words.size() >= 2) {
        auto last2 = words[words.size() - 2] + " " + words.back();
        if (last2 == "baking soda" || last2 == "baking powder" || last2 == "cooking spray" ||
            last2 == "corn starch")
            return true;
    }
    // Pepper from the grinder, not peppers from the vegetable shelf.
    static const std::set<std::string> grinder = {"pepper", "peppercorn", "black", "white", "ground", "cracked",
                                                  "freshly", "fresh", "and", "salt", "coarse", "coarsely"};
    // Every word must be in the grinder set and one of them must be pepper: "freshly ground black
    // pepper" passes, "red pepper" fails on "red", and "black" alone fails for want of pepper.
    bool pepper = false;
    for (const auto& w : words) {
        if (!grinder.count(w)) return false;
        pepper |= w == "pepper" || w == "peppercorn";
    }
    return pepper;
}

std::optional<std::string> amountFlag(const std::optional<double>& qty, const std::optional<std::string>& unit,
                                      const std::string& category) {
    // Example: 6 kg is 6000 g, over 5000, so it is flagged; 2 tbsp of a spice is ⅛ cup, well under
    // 4. Other units are compared as a plain count against 60, and inch or cm lengths are never
    // flagged.
    if (!qty || !(*qty > 0)) return std::nullopt;
    const std::string u = unit.value_or("");
    const bool spice = category == "spices";
    bool tooMuch = false;
    if (auto g = grams(*qty, u))
        tooMuch = *g > (spice ? 3000 : 5000);
    else if (auto c = cups(*qty, u))
        tooMuch = *c > (spice ? 4 : 40);
    else if (u != "inch" && u != "cm")
        tooMuch = *qty > 60;
    if (!tooMuch) return std::nullopt;
    return std::string("That is a lot — check the amount");
}

}  // namespace kw::heuristics::grocery

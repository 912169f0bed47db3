/*
 * Parses one free-text ingredient line into an amount, an optional upper bound of a range, a
 * canonical unit, the item name and a note. parseIngredientLine first runs prepare to turn
 * fraction glyphs, dashes, no-break spaces and bullets into ASCII and collapse whitespace. It then
 * walks a Cursor over the result: number and simpleNumber read the amount, and unitAt matches unit
 * words against unitTable. The remainder is split at the first comma outside brackets, with
 * bracketed groups, a few trailing phrases and the comma tail joined into the note. normaliseUnit
 * reuses unitAt to map a single unit word to its canonical name.
 */
#include "heuristics/ingredient_parser.h"

#include <cctype>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace kw::heuristics {

namespace {

// Pairs of a UTF-8 sequence and its ASCII replacement, scanned in order by prepare at each byte
// position; the first match wins.
const std::vector<std::pair<std::string, std::string>>& vulgarFractions() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"½", "1/2"}, {"⅓", "1/3"}, {"⅔", "2/3"}, {"¼", "1/4"}, {"¾", "3/4"}, {"⅛", "1/8"},
        {"⅜", "3/8"}, {"⅝", "5/8"}, {"⅞", "7/8"}, {"⅙", "1/6"}, {"⅚", "5/6"}, {"⅕", "1/5"},
        {"⅖", "2/5"}, {"⅗", "3/5"}, {"⅘", "4/5"}, {"⁄", "/"}, {"–", "-"}, {"—", "-"},
        {"\xC2\xA0", " "},  // no-break space
    };
    return table;
}

// Lowercases byte by byte; used for case-insensitive matching of unit words, number words and
// "of", "to", "or", "a", "an".
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Turns each run of whitespace into one space and drops leading and trailing whitespace, because a
// pending space is written only before a following character and only once out is non-empty: "  a
// \t b  " gives "a b".
std::string collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Strips spaces, commas and semicolons from the end, and those plus '-' and '*' from the start, so
// ", finely chopped" becomes "finely chopped" and "- flour" becomes "flour".
std::string trimPunct(std::string s) {
    auto isJunk = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';'; };
    while (!s.empty() && isJunk(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (isJunk(s[i]) || s[i] == '-' || s[i] == '*')) ++i;
    return s.substr(i);
}

// Vulgar fractions become " n/d" so "1½" reads as the mixed number "1 1/2".
std::string prepare(const std::string& line) {
    std::string s;
    for (size_t i = 0; i < line.size();) {
        bool replaced = false;
        for (const auto& [from, to] : vulgarFractions()) {
            if (line.compare(i, from.size(), from) == 0) {
                // The size check leaves out the fraction slash, whose replacement is a bare "/",
                // so "1⁄2" becomes "1/2" rather than "1 /2".
                bool fraction = to.find('/') != std::string::npos && to.size() > 1;
                // "½ cup" gives " 1/2 cup"; the extra leading or doubled space is removed by
                // collapse at the end.
                s += fraction ? " " + to : to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // "•" and similar bullets
            if (line.compare(i, 3, "\xE2\x80\xA2") == 0) {
                s += ' ';
                i += 3;
            } else {
                // Any other byte is copied unchanged, including the bytes of other multi-byte
                // characters.
                s += line[i++];
            }
        }
    }
    return collapse(s);
}

// Maps each accepted lowercase spelling to its canonical unit, built once on first use. Size words
// such as "large" and "whole" count as units, so "2 large eggs" yields unit "large" and item
// "eggs".
const std::map<std::string, std::string>& unitTable() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        auto add = [&](const std::string& unit, std::initializer_list<const char*> words) {
            for (auto* w : words) t[w] = unit;
        };
        add("cup", {"cup", "cups", "c"});
        add("tbsp", {"tbsp", "tbsps", "tbs", "tbl", "tbls", "tablespoon", "tablespoons"});
        add("tsp", {"tsp", "tsps", "teaspoon", "teaspoons"});
        add("g", {"g", "gr", "gram", "grams", "gramme", "grammes"});
        add("kg", {"kg", "kgs", "kilo", "kilos", "kilogram", "kilograms"});
        add("mg", {"mg", "milligram", "milligrams"});
        add("ml", {"ml", "millilitre", "millilitres", "milliliter", "milliliters"});
        add("cl", {"cl", "centilitre", "centilitres", "centiliter", "centiliters"});
        add("dl", {"dl", "decilitre", "decilitres", "deciliter", "deciliters"});
        add("l", {"l", "litre", "litres", "liter", "liters", "ltr"});
        add("oz", {"oz", "ounce", "ounces"});
        add("lb", {"lb", "lbs", "pound", "pounds"});
        add("pint", {"pint", "pints", "pt"});
        add("quart", {"quart", "quarts", "qt"});
        add("gallon", {"gallon", "gallons", "gal"});
        add("clove", {"clove", "cloves"});
        add("can", {"can", "cans", "tin", "tins"});
        add("jar", {"jar", "jars"});
        add("bottle", {"bottle", "bottles"});
        add("package", {"package", "packages", "pkg", "pack", "packs", "packet", "packets"});
        add("box", {"box", "boxes"});
        add("bag", {"bag", "bags"});
        add("pinch", {"pinch", "pinches"});
        add("dash", {"dash", "dashes"});
        add("handful", {"handful", "handfuls"});
        add("bunch", {"bunch", "bunches"});
        add("sprig", {"sprig", "sprigs"});
        add("stick", {"stick", "sticks"});
        add("slice", {"slice", "slices"});
        add("piece", {"piece", "pieces"});
        add("head", {"head", "heads"});
        add("stalk", {"stalk", "stalks"});
        add("leaf", {"leaf", "leaves"});
        add("sheet", {"sheet", "sheets"});
        add("fillet", {"fillet", "fillets"});
        add("drop", {"drop", "drops"});
        add("inch", {"inch", "inches"});
        add("cm", {"cm"});
        add("large", {"large", "lg"});
        add("medium", {"medium", "med"});
        add("small", {"small", "sm"});
        add("whole", {"whole"});
        return t;
    }();
    return table;
}

// Holds a reference to the string, so it must not outlive it. peek returns '\0' past the end,
// letting look-ahead skip bounds checks; spaces skips only ' ', which suffices after collapse.
struct Cursor {
    const std::string& s;
    size_t i = 0;
    bool done() const { return i >= s.size(); }
    char peek(size_t ahead = 0) const { return i + ahead < s.size() ? s[i + ahead] : '\0'; }
    void spaces() {
        while (!done() && s[i] == ' ') ++i;
    }
};

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// digits, "1.5", ".5", "1/2"; no sign, no exponent.
std::optional<double> simpleNumber(Cursor& c) {
    size_t start = c.i;
    std::string digits;
    while (isDigit(c.peek())) digits += c.s[c.i++];
    if (c.peek() == '.' && isDigit(c.peek(1))) {
        digits += c.s[c.i++];
        while (isDigit(c.peek())) digits += c.s[c.i++];
    }
    // More than 12 characters is refused and the cursor rewound, so a long digit run is not read
    // as an amount.
    if (digits.empty() || digits.size() > 12) {
        c.i = start;
        return std::nullopt;
    }
    // ".5" gets a leading "0" before stod.
    double v = std::stod(digits[0] == '.' ? "0" + digits : digits);
    // A fraction needs a numerator without a dot. A zero or over-six-digit denominator rewinds to
    // before the '/', so "3/0" gives 3 with "/0" left as text.
    if (c.peek() == '/' && isDigit(c.peek(1)) && digits.find('.') == std::string::npos) {
        size_t save = c.i;
        ++c.i;
        std::string den;
        while (isDigit(c.peek())) den += c.s[c.i++];
        double d = den.size() <= 6 ? std::stod(den) : 0;
        if (d > 0) return v / d;
        c.i = save;
    }
    return v;
}

// A number, a mixed number ("1 1/2") or a number word.
std::optional<double> number(Cursor& c) {
    size_t start = c.i;
    auto v = simpleNumber(c);
    if (v) {
        // whole means nothing read contained '.' or '/'.
        bool whole = c.i > start && c.s.substr(start, c.i - start).find_first_of("./") == std::string::npos;
        // A whole number, one space and then a fraction below 1 form a mixed number: "1 1/2" gives
        // 1.5, while "2 3" and "1 3/2" stop after the first number.
        if (whole && c.peek() == ' ') {
            Cursor frac{c.s, c.i + 1};
            size_t fracStart = frac.i;
            auto f = simpleNumber(frac);
            if (f && c.s.substr(fracStart, frac.i - fracStart).find('/') != std::string::npos && *f < 1) {
                c.i = frac.i;
                return *v + *f;
            }
        }
        return v;
    }
    static const std::map<std::string, double> words = {
        {"one", 1}, {"two", 2},   {"three", 3}, {"four", 4},  {"five", 5},     {"six", 6},      {"seven", 7},
        {"eight", 8}, {"nine", 9}, {"ten", 10}, {"eleven", 11}, {"twelve", 12}};
    // The whole run of letters must be a number word, so "tenderloin" is not read as ten; an empty
    // run finds nothing and returns nullopt.
    size_t j = c.i;
    std::string w;
    while (j < c.s.size() && isAlpha(c.s[j])) w += c.s[j++];
    auto it = words.find(lower(w));
    if (it != words.end() && (j >= c.s.size() || !isAlpha(c.s[j]))) {
        c.i = j;
        return it->second;
    }
    return std::nullopt;
}

// The word at the cursor, letters and inner dots only ("fl.", "oz.").
std::string wordAt(const Cursor& c, size_t& end) {
    size_t j = c.i;
    while (j < c.s.size() && (isAlpha(c.s[j]) || (c.s[j] == '.' && j > c.i))) ++j;
    end = j;
    return c.s.substr(c.i, j - c.i);
}

// On success returns the canonical unit and moves the cursor past the word, trailing dots
// included; on failure the cursor is left where it was.
std::optional<std::string> unitAt(Cursor& c) {
    size_t end;
    std::string word = wordAt(c, end);
    if (word.empty()) return std::nullopt;
    std::string bare = word;
    while (!bare.empty() && bare.back() == '.') bare.pop_back();
    std::string low = lower(bare);

    // Two-word units first: "fl oz", "fl. oz.", "fluid ounces".
    if (low == "fl" || low == "fluid") {
        Cursor next{c.s, end};
        next.spaces();
        size_t end2;
        std::string second = wordAt(next, end2);
        while (!second.empty() && second.back() == '.') second.pop_back();
        second = lower(second);
        if (second == "oz" || second == "ounce" || second == "ounces") {
            c.i = end2;
            return std::string("fl oz");
        }
    }
    std::optional<std::string> unit;
    // These checks are case-sensitive: capital "T", "Tb", "Tbs" mean tablespoon and lowercase "t"
    // teaspoon. Every other spelling is compared lowercased, so "TSP" gives "tsp".
    if (bare == "T" || bare == "Tb" || bare == "Tbs") {
        unit = "tbsp";
    } else if (bare == "t") {
        unit = "tsp";
    } else {
        auto it = unitTable().find(low);
        if (it != unitTable().end()) unit = it->second;
    }
    // "c" or "l" glued to a word are not units; a unit must end at a word boundary.
    if (!unit || (end < c.s.size() && isAlpha(c.s[end]))) return std::nullopt;
    c.i = end;
    return unit;
}

// Takes "(...)" groups out of the text, returning them as notes in order.
std::string takeParentheses(const std::string& text, std::vector<std::string>& notes) {
    // Round and square brackets share one depth counter, so "(a [b])" gives the single note "a
    // [b]". Each removed group leaves a space so the words around it stay apart, and a closer at
    // depth 0 stays in the text.
    std::string rest, inner;
    int depth = 0;
    for (char ch : text) {
        if (ch == '(' || ch == '[') {
            if (depth++ > 0) inner += ch;
            continue;
        }
        if ((ch == ')' || ch == ']') && depth > 0) {
            if (--depth == 0) {
                auto n = trimPunct(collapse(inner));
                if (!n.empty()) notes.push_back(n);
                inner.clear();
                rest += ' ';
            } else {
                inner += ch;
            }
            continue;
        }
        (depth > 0 ? inner : rest) += ch;
    }
    if (depth > 0) rest += inner;  // an unclosed "(" is kept as text
    return rest;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Accepts only when the whole collapsed word is one unit: "Tbsp." gives "tbsp" and "fl. oz." gives
// "fl oz", while "cups sugar" gives nullopt.
std::optional<std::string> normaliseUnit(const std::string& word) {
    std::string w = collapse(word);
    Cursor c{w};
    auto u = unitAt(c);
    if (!u || !c.done()) return std::nullopt;
    return u;
}

ParsedIngredient parseIngredientLine(const std::string& line) {
    ParsedIngredient out;
    std::string s = prepare(line);
    Cursor c{s};
    while (!c.done() && (c.peek() == '-' || c.peek() == '*' || c.peek() == ' ')) ++c.i;

    std::vector<std::string> notes;
    auto qty = number(c);
    if (qty) {
        out.qty = *qty;
        // A range: "2-3", "2 - 3", "2 to 3", "2 or 3".
        Cursor r = c;
        r.spaces();
        bool sep = false;
        if (r.peek() == '-') {
            ++r.i;
            sep = true;
        } else {
            size_t end;
            auto w = lower(wordAt(r, end));
            if ((w == "to" || w == "or") && end < s.size() && s[end] == ' ') {
                r.i = end;
                sep = true;
            }
        }
        if (sep) {
            r.spaces();
            auto high = number(r);
            if (high && *high > *qty) {
                out.qtyHigh = *high;
                c.i = r.i;
            }
        }
        c.spaces();
        // A pack size right after the amount: "1 (14 oz) can tomatoes".
        if (c.peek() == '(') {
            auto close = s.find(')', c.i);
            if (close != std::string::npos) {
                auto n = collapse(s.substr(c.i + 1, close - c.i - 1));
                if (!n.empty()) notes.push_back(n);
                c.i = close + 1;
                c.spaces();
            }
        }
        // The unit may stay empty: "3 eggs" gives qty 3 and item "eggs".
        out.unit = unitAt(c);
    } else {
        // "a pinch of salt", "an 8 oz bag": the article counts as one only before a unit.
        size_t end;
        auto w = lower(wordAt(c, end));
        // "a pinch of salt" gives qty 1, unit "pinch" and item "salt"; "a few leaves" has no unit
        // after the article and stays whole as the item.
        if ((w == "a" || w == "an") && end < s.size() && s[end] == ' ') {
            Cursor u{s, end};
            u.spaces();
            if (auto unit = unitAt(u)) {
                out.qty = 1;
                out.unit = unit;
                c.i = u.i;
            }
        } else {
            // "Pinch of salt", "Clove of garlic": a unit and "of" with nothing before them is one.
            Cursor u{s, c.i};
            auto unit = unitAt(u);
            u.spaces();
            size_t ofEnd;
            if (unit && lower(wordAt(u, ofEnd)) == "of" && ofEnd < s.size() && s[ofEnd] == ' ') {
                out.qty = 1;
                out.unit = unit;
                c.i = u.i;
            }
        }
    }
    c.spaces();
    // Drops an "of" after a unit: "2 cups of flour" gives item "flour".
    if (out.unit) {
        size_t end;
        auto w = lower(wordAt(c, end));
        if (w == "of" && (end >= s.size() || s[end] == ' ')) {
            c.i = end;
            c.spaces();
        }
    }

    // The comma that ends the name is the first one outside parentheses.
    std::string rest = s.substr(c.i);
    size_t comma = std::string::npos;
    int depth = 0;
    for (size_t k = 0; k < rest.size() && comma == std::string::npos; ++k) {
        if (rest[k] == '(' || rest[k] == '[') ++depth;
        if ((rest[k] == ')' || rest[k] == ']') && depth > 0) --depth;
        if (rest[k] == ',' && depth == 0) comma = k;
    }
    std::string tail = comma == std::string::npos ? "" : trimPunct(collapse(rest.substr(comma + 1)));
    std::string item = trimPunct(collapse(takeParentheses(rest.substr(0, comma), notes)));
    // Only the first matching suffix is removed, compared case-insensitively, and only when text
    // remains before it: "salt to taste" gives item "salt" and note "to taste".
    for (const char* suffix : {" to taste", " for serving", " for garnish", " optional"}) {
        std::string sfx(suffix);
        if (endsWith(lower(item), sfx) && item.size() > sfx.size()) {
            notes.push_back(sfx.substr(1));
            item = trimPunct(item.substr(0, item.size() - sfx.size()));
            break;
        }
    }
    if (!tail.empty()) notes.push_back(tail);

    // When everything was read as amount or unit, as in "2 cups", the original line is used, so
    // any fraction glyphs are kept. The second fallback covers lines made only of characters that
    // trimPunct strips.
    if (item.empty()) item = trimPunct(collapse(line));
    if (item.empty()) item = collapse(line);
    out.item = item;
    if (!notes.empty()) {
        std::string joined;
        // Notes keep their order: bracketed groups and the pack size, then a removed suffix, then
        // the comma tail.
        for (const auto& n : notes) joined += (joined.empty() ? "" : ", ") + n;
        out.note = joined;
    }
    return out;
}

}  // namespace kw::heuristics

#include "heuristics/receipt_lines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "heuristics/text_match.h"

namespace kw::heuristics {

namespace {

// Mean confidence under which an item is offered as unsure. Receipt print is small and faded,
// so a clean line reads at 80 to 95.
constexpr double kSureFrom = 60;
// The shop's name is printed in the header; further down a name ("SC KROGER SAVINGS") says
// nothing about where the receipt is from.
constexpr size_t kStoreLines = 8;

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLetter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool isVowel(char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; }

bool hasAlnum(const std::string& w) {
    return std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; });
}

bool allDigits(const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Typographic characters as their plain forms; "×" is the count sign of app orders.
std::string plain(const std::string& s) {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"\xE2\x80\x98", "'"}, {"\xE2\x80\x99", "'"}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""},
        {"\xE2\x80\x93", "-"}, {"\xE2\x80\x94", "-"}, {"\xE2\x88\x92", "-"}, {"\xC3\x97", " x "},
        {"\xC2\xA0", " "},
    };
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& [from, to] : table) {
            if (s.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}


double cents(double v) { return std::round(v * 100) / 100; }

// Printed totals are rounded, and weights times prices per pound more so.
bool near(double a, double b) { return std::fabs(a - b) <= 0.02 + 0.01 * std::max(std::fabs(a), std::fabs(b)); }

std::string numberText(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// Letters only, apostrophes dropped ("today's" -> "todays"), split at everything else.
std::vector<std::string> letterWords(const std::string& low) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : low) {
        if (c == '\'') continue;
        if (std::isalpha(static_cast<unsigned char>(c))) {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool hasWord(const std::vector<std::string>& words, const std::set<std::string>& set) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return set.count(w) > 0; });
}

bool hasPhrase(const std::vector<std::string>& words, const std::vector<std::string>& phrases) {
    const std::string padded = " " + join(words) + " ";
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const std::string& p) { return padded.find(" " + p + " ") != std::string::npos; });
}

// What a till prints after the price to say how the line was taxed.
bool isFlag(const std::string& token) {
    static const std::set<std::string> flags = {"f", "t", "n", "b", "a", "x", "e", "s", "ft", "tf", "nf", "kf",
                                                "tx", "*", "**"};
    return flags.count(lowerAscii(token)) > 0;
}

struct Price {
    double value = 0;
    bool negative = false;
};

// A price as OCR reads it: "$4.99", "S4.99" (the dollar read as a letter), "3,49", "1.2S",
// "1.00-", "3.49F" (the tax flag run into it). Two decimals, or it is a weight or a size.
std::optional<Price> readPrice(std::string t) {
    static const std::string junk = "()[]{}:;\"',";
    while (!t.empty() && junk.find(t.back()) != std::string::npos) t.pop_back();
    while (!t.empty() && junk.find(t.front()) != std::string::npos) t.erase(0, 1);
    Price p;
    if (!t.empty() && t[0] == '-') {
        p.negative = true;
        t.erase(0, 1);
    }
    for (const char* sign : {"US$", "$", "\xC2\xA3", "\xE2\x82\xAC"}) {
        if (t.rfind(sign, 0) == 0) {
            t.erase(0, std::string(sign).size());
            break;
        }
    }
    if (t.size() > 3 && (t[0] == 'S' || t[0] == 's') && (std::isdigit(static_cast<unsigned char>(t[1])) || t[1] == '.'))
        t.erase(0, 1);
    if (!t.empty() && t[0] == '-') {
        p.negative = true;
        t.erase(0, 1);
    }
    static const std::regex shape(R"(^([0-9OoIl|Ss]{0,4})[.,]([0-9OoIl|Ss]{2})(-?)([A-Za-z*]{0,2})$)");
    std::smatch m;
    if (!std::regex_match(t, m, shape)) return std::nullopt;
    if (m[4].length() > 0 && !isFlag(m[4].str())) return std::nullopt;
    std::string digits = m[1].str() + "." + m[2].str();
    int real = 0;
    for (auto& c : digits) {
        if (std::isdigit(static_cast<unsigned char>(c))) ++real;
        else if (c == 'O' || c == 'o') c = '0';
        else if (c == 'I' || c == 'l' || c == '|') c = '1';
        else if (c == 'S' || c == 's') c = '5';
    }
    if (real < 2) return std::nullopt;
    p.negative = p.negative || m[3].length() > 0;
    p.value = std::stod(digits);
    return p;
}

struct Token {
    std::string text;
    double confidence = 0;
    std::optional<double> price;
    bool negative = false;
};

// Receipt shorthand, as tills print it to fit the paper. Small on purpose: a word we do not know
// is better left as printed than guessed.
const std::map<std::string, std::string>& abbreviations() {
    static const std::map<std::string, std::string> table = {
        {"org", "organic"},   {"orgnc", "organic"},  {"orgn", "organic"},  {"bnls", "boneless"},
        {"sknls", "skinless"}, {"chkn", "chicken"},  {"brst", "breast"},   {"grnd", "ground"},
        {"grd", "ground"},    {"bf", "beef"},        {"whl", "whole"},     {"mlk", "milk"},
        {"ygrt", "yogurt"},   {"yog", "yogurt"},     {"yogrt", "yogurt"},  {"btr", "butter"},
        {"chs", "cheese"},    {"shrd", "shredded"},  {"brd", "bread"},     {"lg", "large"},
        {"lrg", "large"},     {"grk", "greek"},      {"crm", "cream"},     {"pnt", "peanut"},
    };
    return table;
}

// Shorthand that only means the vegetable at the end of a name: "ROMA TOM", but "POT ROAST".
const std::map<std::string, std::string>& lastWordAbbreviations() {
    static const std::map<std::string, std::string> table = {
        {"tom", "tomatoes"}, {"toms", "tomatoes"}, {"pot", "potatoes"}, {"pots", "potatoes"}};
    return table;
}

// Store brands printed before the product; they say who made it, not what it is.
const std::vector<std::vector<std::string>>& brandPrefixes() {
    static const std::vector<std::vector<std::string>> brands = [] {
        std::vector<std::vector<std::string>> b = {
            {"kro"},   {"krgr"},          {"kroger"},   {"simple", "truth"}, {"st"},
            {"private", "selection"},     {"pvt", "sel"}, {"gv"},          {"great", "value"},
            {"ks"},    {"kirkland", "signature"},       {"kirkland"},      {"365", "everyday", "value"},
            {"365"},   {"wfm"},           {"tj"},       {"tjs"},           {"trader", "joe's"},
            {"good", "&", "gather"},      {"market", "pantry"},            {"signature", "select"},
            {"tesco"}, {"sainsbury's"},   {"sainsburys"}, {"asda"}};
        // The longest first, so "365 everyday value" goes before "365".
        std::stable_sort(b.begin(), b.end(), [](const auto& x, const auto& y) { return x.size() > y.size(); });
        return b;
    }();
    return brands;
}

// A word a till could print: letters with a vowel when there are three or more, and no run of
// consonants or repeats that no language makes.
bool wordLike(const std::string& w) {
    size_t letters = 0, run = 0, maxRun = 0, same = 1;
    bool vowel = false;
    for (size_t i = 0; i < w.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(w[i]);
        if (c == '\'' || c == '-' || c == '&') {
            run = 0;
            continue;
        }
        if (!isLetter(c)) return false;
        ++letters;
        if (c >= 0x80 || isVowel(static_cast<char>(c))) {
            vowel = true;
            run = 0;
        } else {
            maxRun = std::max(maxRun, ++run);
        }
        same = i > 0 && w[i] == w[i - 1] ? same + 1 : 1;
        if (same >= 3) return false;
    }
    return letters >= 3 && vowel && maxRun <= 4;
}

size_t letterCount(const std::string& w) {
    return size_t(std::count_if(w.begin(), w.end(), [](unsigned char c) { return isLetter(c); }));
}

// Digits OCR put for look-alike letters inside a word: "BANANA5", "0RANGES".
std::string fixLetters(const std::string& w) {
    static const std::regex lookAlike("^[a-z]*[015][a-z015]*$");
    const size_t letters = letterCount(w);
    if (letters < 3 || !std::regex_match(w, lookAlike)) return w;
    const size_t digits = w.size() - letters;
    if (digits * 2 > letters) return w;
    std::string out = w;
    for (auto& c : out) {
        if (c == '0') c = 'o';
        else if (c == '1') c = 'l';
        else if (c == '5') c = 's';
    }
    return out;
}

// Item codes: PLUs ("4011"), UPCs, and Walmart's code with its flag run into it.
bool isCode(const std::string& low) {
    static const std::regex code(R"(^\d{4,}$|^\d{6,}[a-z]{1,2}$)");
    return std::regex_match(low, code);
}

const std::map<std::string, std::string>& sizeUnits() {
    static const std::map<std::string, std::string> units = {
        {"oz", "oz"},  {"floz", "fl oz"}, {"lb", "lb"},      {"lbs", "lb"},     {"g", "g"},       {"gr", "g"},
        {"kg", "kg"},  {"ml", "ml"},      {"l", "L"},        {"ltr", "L"},      {"lt", "L"},      {"litre", "L"},
        {"liter", "L"}, {"gal", "gal"},   {"gallon", "gal"}, {"pt", "pt"},      {"pint", "pt"},   {"pints", "pt"},
        {"qt", "qt"},  {"ct", "ct"},      {"count", "ct"},   {"pk", "pk"},      {"pack", "pk"},   {"dz", "dozen"},
        {"doz", "dozen"}, {"dozen", "dozen"}};
    return units;
}

bool isNumber(const std::string& w) {
    static const std::regex number(R"(^\d+(?:[.,]\d+)?$)");
    return std::regex_match(w, number);
}

double numberOf(std::string w) {
    std::replace(w.begin(), w.end(), ',', '.');
    try {
        return std::stod(w);
    } catch (...) {
        return 0;
    }
}

// Takes the pack size out of a name's words: "16 OZ", "18CT", "1/2 GAL", and the lone "GAL"
// and "DZ" a till prints for a gallon and a dozen. The first size counts.
std::optional<std::string> takeSize(std::vector<std::string>& w) {
    static const std::regex glued(R"(^(\d+(?:[.,]\d+)?)([a-z]+)$)");
    std::optional<std::string> size;
    auto note = [&](double amount, const std::string& unit) {
        if (!size && amount > 0) size = numberText(amount) + " " + unit;
    };
    const auto& units = sizeUnits();
    std::vector<std::string> out;
    for (size_t i = 0; i < w.size(); ++i) {
        std::smatch m;
        auto unitAt = [&](size_t j) -> std::optional<std::string> {
            if (j >= w.size()) return std::nullopt;
            if (w[j] == "fl" && j + 1 < w.size() && w[j + 1] == "oz") return "fl oz";
            auto u = units.find(w[j]);
            if (u == units.end()) return std::nullopt;
            return u->second;
        };
        auto unitWidth = [&](size_t j) { return w[j] == "fl" ? 2 : 1; };
        if (std::regex_match(w[i], m, glued) && units.count(m[2].str())) {
            note(numberOf(m[1].str()), units.at(m[2].str()));
            continue;
        }
        static const std::regex fraction(R"(^(\d+)/(\d+)$)");
        if (std::regex_match(w[i], m, fraction)) {
            if (auto u = unitAt(i + 1)) {
                const double below = numberOf(m[2].str());
                if (below > 0) note(numberOf(m[1].str()) / below, *u);
                i += size_t(unitWidth(i + 1));
                continue;
            }
        }
        if (isNumber(w[i])) {
            if (auto u = unitAt(i + 1)) {
                note(numberOf(w[i]), *u);
                i += size_t(unitWidth(i + 1));
                continue;
            }
        }
        if (w[i] == "hgal" || (w[i] == "half" && i + 1 < w.size() && w[i + 1] == "gal")) {
            note(0.5, "gal");
            if (w[i] == "half") ++i;
            continue;
        }
        if (w[i] == "gal" || w[i] == "gallon") {
            note(1, "gal");
            continue;
        }
        if (w[i] == "dz" || w[i] == "doz" || w[i] == "dozen") {
            note(1, "dozen");
            continue;
        }
        out.push_back(w[i]);
    }
    w = std::move(out);
    return size;
}

void dropBrand(std::vector<std::string>& w) {
    for (bool again = true; again;) {
        again = false;
        for (const auto& brand : brandPrefixes()) {
            if (w.size() <= brand.size() || !std::equal(brand.begin(), brand.end(), w.begin())) continue;
            w.erase(w.begin(), w.begin() + long(brand.size()));
            again = true;
            break;
        }
    }
}

struct Name {
    std::string clean;
    std::string product;
    std::optional<std::string> size;
    bool usable = false;  // some word in it can be read
    bool odd = false;     // readable, but short or made of shorthand we could not expand
};

Name readName(const std::vector<Token>& tokens) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        // The line was cut at slashes; a fraction ("1/2 GAL") is one word again.
        if (t.text == "/" && !kept.empty() && allDigits(kept.back()) && i + 1 < tokens.size() &&
            allDigits(tokens[i + 1].text)) {
            kept.back() += "/" + tokens[++i].text;
            continue;
        }
        if (t.price || t.text.empty() || t.text[0] == '#') continue;
        if (t.text == "&") {
            kept.push_back(t.text);
            continue;
        }
        auto w = stripEdgeJunk(t.text);
        if (w.empty() || !hasAlnum(w)) continue;
        if (isCode(lowerAscii(w))) {
            // Costco prints its tax flag before the item number: "E 1234567 KS WATER".
            if (kept.size() == 1 && isFlag(kept.front())) kept.clear();
            continue;
        }
        kept.push_back(w);
    }
    // Kroger marks a weighed item "WT"; a flag may stand before the price too.
    while (!kept.empty() && (lowerAscii(kept.front()) == "wt" || kept.front() == "&")) kept.erase(kept.begin());
    while (kept.size() > 1 && (isFlag(kept.back()) || kept.back() == "&")) kept.pop_back();

    Name n;
    n.product = join(kept);
    std::vector<std::string> w;
    for (const auto& k : kept) w.push_back(lowerAscii(k));
    n.size = takeSize(w);
    dropBrand(w);

    std::vector<std::string> words;
    for (size_t i = 0; i < w.size(); ++i) {
        auto word = fixLetters(w[i]);
        // How it was sold, not what it is: "BANANAS LOOSE", "LIMES 0.33 EA".
        if (word == "/" || word == "@" || word == "ea" || word == "each" || word == "x" || word == "loose") continue;
        if (auto a = abbreviations().find(word); a != abbreviations().end()) word = a->second;
        if (i + 1 == w.size())
            if (auto a = lastWordAbbreviations().find(word); a != lastWordAbbreviations().end()) word = a->second;
        words.push_back(word);
    }

    size_t letters = 0, lettered = 0;
    bool readable = false;
    for (const auto& word : words) {
        const size_t l = letterCount(word);
        letters += l;
        if (l >= 2) ++lettered;
        if (wordLike(word)) readable = true;
    }
    n.usable = readable || lettered >= 2;
    n.odd = !readable || letters < 3;
    if (n.usable) n.clean = join(words);
    return n;
}

struct Line {
    enum Kind { Blank, Skip, Item, NameOnly, QtyOnly, WeightOnly, PriceOnly, Discount, Void, VoidMarker, Unreadable };
    Kind kind = Blank;
    Name name;
    std::optional<double> price;  // as printed, without its sign
    bool negative = false;
    std::optional<int> qty;
    std::optional<double> unitPrice;
    std::optional<double> weight;
    std::string weightUnit;
    bool follows = false;  // "Qty: 3", "Weight: 2.1 lb": apps print these under the name
    double confidence = 0;

    int owner = -1;          // a count, weight or price line: the line of its item
    std::vector<int> owned;  // an item line: its count, weight and price lines
};

std::vector<std::string> splitParts(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            flush();
        } else if (c == '@' || c == '/') {
            flush();
            out.push_back(std::string(1, c));
        } else {
            cur += c;
        }
    }
    flush();
    return out;
}

std::string priceText(const Token& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.2f", t.negative ? "-" : "", *t.price);
    return buf;
}

// Lines that are about the sale, not the goods.
const std::set<std::string>& tillWords() {
    static const std::set<std::string> words = {
        "subtotal", "subtot", "total", "totals", "tax", "taxes", "vat", "balance", "due", "change", "cash",
        "visa", "mastercard", "amex", "debit", "credit", "tend", "tender", "tendered", "payment", "paid", "pay",
        "auth", "authorization", "approval", "approved", "appr", "aid", "ref", "cashier", "operator", "thank",
        "thanks", "points", "fuel", "crv", "deposit", "tip", "tips", "gratuity", "survey", "feedback", "www",
        "http", "https", "com", "transaction", "trans", "tran", "terminal", "ebt", "fee", "fees", "receipt",
        "order", "refund", "items", "delivery", "delivered", "store", "tel", "phone", "contactless", "pin",
        "verified", "welcome", "rewards", "cashback", "subst", "substituted", "substitution"};
    return words;
}

// Savings totals: already taken off the items, so nothing to take off again.
const std::vector<std::string>& savingsSummaries() {
    static const std::vector<std::string> phrases = {
        "you saved", "you save", "total savings", "your savings", "todays savings", "savings total",
        "total saved", "annual savings", "year to date", "total coupons", "total discounts", "total discount",
        "savings this", "saved today"};
    return phrases;
}

const std::set<std::string>& discountWords() {
    static const std::set<std::string> words = {
        "savings", "saving", "save", "saved", "coupon", "coupons", "cpn", "discount", "disc", "dsc",
        "reduction", "promo", "promotion", "multibuy", "markdown", "nectar", "clubcard", "rollback"};
    return words;
}

const std::set<std::string>& voidWords() {
    static const std::set<std::string> words = {"void", "voided", "voids", "cancelled", "canceled", "cancel"};
    return words;
}

// Carrier bags: "BAG FEE", "CARRIER BAG 0.10", "Bags".
bool onlyBags(const std::vector<std::string>& words) {
    static const std::set<std::string> bagWords = {"bag", "bags", "carrier", "paper", "plastic", "reusable",
                                                   "charge", "checkout", "shopping", "bottle", "life"};
    bool bag = false;
    for (const auto& w : words) {
        if (!bagWords.count(w)) return false;
        bag = bag || w == "bag" || w == "bags";
    }
    return bag;
}

// Dates, times, phone and card numbers, web addresses.
bool smallPrint(const std::string& low) {
    static const std::regex pattern(
        R"(\b\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}\b|\b\d{1,2}:\d{2}\b|\(\d{3}\)\s*\d{3}[ .-]?\d{4}|\b\d{3}[.-]\d{3}[.-]\d{4}\b)"
        R"(|[*x#]{3,}\s*\d{3,4}\b|www\.|https?:|\.com\b|\.co\.uk\b)"
        R"(|\b(jan|january|feb|february|mar|march|apr|april|may|jun|june|jul|july|aug|august|sep|sept|september|oct|october|nov|november|dec|december)\.?\s+\d{1,2}(st|nd|rd|th)?\b)");
    return std::regex_search(low, pattern);
}

Line parseLine(const ReadLine& in) {
    Line L;
    std::vector<Token> raw;
    std::string rawText;
    double weighted = 0, chars = 0;
    for (const auto& w : in.words) {
        const auto text = plain(w.text);
        rawText += (rawText.empty() ? "" : " ") + text;
        const double n = double(std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); }));
        weighted += w.confidence * n;
        chars += n;
        for (const auto& part : splitParts(text)) raw.push_back({part, w.confidence, std::nullopt, false});
    }
    if (!hasAlnum(rawText)) return L;
    L.confidence = chars > 0 ? weighted / chars : 0;
    const auto rawLow = lowerAscii(rawText);
    if (smallPrint(rawLow)) {
        L.kind = Line::Skip;
        return L;
    }

    // Prices in one spelling; the lone "$", the "-" and flags after a price go.
    std::vector<Token> tokens;
    for (size_t i = 0; i < raw.size(); ++i) {
        auto t = raw[i];
        if (t.text == "$" || t.text == "\xC2\xA3" || t.text == "\xE2\x82\xAC") continue;
        if ((t.text == "S" || t.text == "s") && i + 1 < raw.size() && readPrice(raw[i + 1].text)) continue;
        if (t.text == "-" && !tokens.empty() && tokens.back().price) {
            tokens.back().negative = true;
            tokens.back().text = priceText(tokens.back());
            continue;
        }
        if (auto p = readPrice(t.text)) {
            t.price = p->value;
            t.negative = p->negative;
            t.text = priceText(t);
        }
        tokens.push_back(t);
    }
    auto priceBefore = [&](size_t end) {
        return std::any_of(tokens.begin(), tokens.begin() + long(end), [](const Token& t) { return t.price.has_value(); });
    };
    while (tokens.size() >= 2 && isFlag(tokens.back().text) && priceBefore(tokens.size() - 1)) tokens.pop_back();
    if (tokens.empty()) return L;

    // The line as one lower-case text, each token's place in it kept to map matches back.
    std::string low;
    std::vector<size_t> starts;
    for (const auto& t : tokens) {
        if (!low.empty()) low += ' ';
        starts.push_back(low.size());
        low += lowerAscii(t.text);
    }
    auto tokensBefore = [&](long pos) {
        std::vector<Token> out;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (long(starts[i] + tokens[i].text.size()) <= pos) out.push_back(tokens[i]);
        return out;
    };
    auto firstPriceFrom = [&](long pos) -> std::optional<double> {
        for (size_t i = 0; i < tokens.size(); ++i)
            if (long(starts[i]) >= pos && tokens[i].price) return tokens[i].price;
        return std::nullopt;
    };
    std::optional<double> lastPrice;
    if (tokens.back().price) {
        lastPrice = tokens.back().price;
        L.negative = tokens.back().negative;
    }
    const auto words = letterWords(low);

    if (hasWord(words, voidWords())) {
        std::vector<Token> rest;
        static const std::set<std::string> filler = {"entry", "item", "items", "line"};
        for (const auto& t : tokens) {
            const auto lw = letterWords(lowerAscii(t.text));
            const bool marker = !lw.empty() && std::all_of(lw.begin(), lw.end(), [](const std::string& w) {
                return voidWords().count(w) || filler.count(w);
            });
            if (!t.price && !marker) rest.push_back(t);
        }
        L.name = readName(rest);
        L.price = lastPrice;
        L.kind = L.name.usable || L.price ? Line::Void : Line::VoidMarker;
        return L;
    }
    const bool discount = hasWord(words, discountWords()) ||
                          (!words.empty() && (words.front() == "sc" || words.front() == "mfr"));
    const bool total = hasWord(words, {"total", "subtotal", "totals"});
    if (hasPhrase(words, savingsSummaries()) || (discount && total) || hasPhrase(words, {"thank you"})) {
        L.kind = Line::Skip;
        return L;
    }
    if (discount) {
        L.kind = lastPrice ? Line::Discount : Line::Skip;
        L.price = lastPrice;
        return L;
    }
    if (hasWord(words, tillWords()) || onlyBags(words)) {
        L.kind = Line::Skip;
        return L;
    }

    // A weighed item: "2.13 lb @ 1.99 /lb", Walmart's "2.13 lb @ 1 lb /0.58", with the name
    // before it or on its own line and the total after it or on the item's line.
    static const std::regex weighed(
        R"((?:^|\s)(\d+(?:[.,]\d+)?)\s*(lbs?|kgs?)?\s*(?:@|at|x)\s*(?:(?:1\s*)?(lbs?|kgs?)\s*/\s*)?(\d+\.\d\d)(?:\s*(?:/|per)\s*(lbs?|kgs?))?(?=\s|$))");
    std::smatch m;
    if (std::regex_search(low, m, weighed) && (m[2].matched || m[3].matched || m[5].matched)) {
        std::string unit = m[2].matched ? m[2].str() : m[3].matched ? m[3].str() : m[5].str();
        unit = unit.substr(0, 2);
        L.weight = numberOf(m[1].str());
        L.weightUnit = unit;
        L.unitPrice = std::stod(m[4].str());
        L.price = firstPriceFrom(long(m.position(0) + m.length(0)));
        L.name = readName(tokensBefore(long(m.position(0))));
        L.kind = L.name.usable ? Line::Item : Line::WeightOnly;
        return L;
    }

    // A count: "2 @ 1.99", "3 X $0.99", "2 AT 1 FOR 2.98", "2 @ 2/5.00", "QTY 2 @ 1.99 3.98",
    // alone or after the name.
    static const std::regex counted(
        R"((?:^|\s)(?:qty\s*[:.#]?\s*)?(\d{1,3})\s*(?:@|x|at)\s*(?:(\d{1,2})\s*(?:/|for)\s*)?(\d+\.\d\d)(?:\s*(?:ea|each|/\s*ea))?(?:\s+(\d+\.\d\d))?$)");
    if (std::regex_search(low, m, counted)) {
        L.qty = std::stoi(m[1].str());
        const double per = m[2].matched ? std::max(1, std::stoi(m[2].str())) : 1;
        L.unitPrice = cents(std::stod(m[3].str()) / per);
        if (m[4].matched) L.price = std::stod(m[4].str());
        L.name = readName(tokensBefore(long(m.position(0))));
        L.kind = L.name.usable ? Line::Item : Line::QtyOnly;
        return L;
    }
    static const std::regex qtyOnly(R"(^(?:qty|quantity)\s*[:.#]?\s*(\d{1,3})(?:\s+(\d+\.\d\d))?$)");
    if (std::regex_match(low, m, qtyOnly)) {
        L.qty = std::stoi(m[1].str());
        if (m[2].matched) L.price = std::stod(m[2].str());
        L.follows = true;
        L.kind = Line::QtyOnly;
        return L;
    }

    // An app's weight under the name, the price on a line of its own.
    static const std::regex weightAlone(
        R"(^(?:(?:est\.?|estimated|approx\.?|avg\.?|net)\s*)?(?:weight|wt)?\s*[:.]?\s*(\d+(?:[.,]\d+)?)\s*(lbs?|kgs?)$)");
    if (std::regex_match(low, m, weightAlone)) {
        L.weight = numberOf(m[1].str());
        L.weightUnit = m[2].str().substr(0, 2);
        L.follows = true;
        L.kind = Line::WeightOnly;
        return L;
    }

    // An item: the name and the price at the end, perhaps a count inside ("Qty 3") or before
    // ("2 x Greek yogurt").
    std::vector<Token> nameTokens(tokens.begin(), tokens.end() - (lastPrice ? 1 : 0));
    for (size_t i = 0; i < nameTokens.size(); ++i) {
        static const std::regex glued(R"(^(?:qty|quantity)[:#]?(\d{1,3})$)");
        const auto t = lowerAscii(nameTokens[i].text);
        std::string word = t;
        while (!word.empty() && (word.back() == ':' || word.back() == '#' || word.back() == '.')) word.pop_back();
        if ((word == "qty" || word == "quantity") && i + 1 < nameTokens.size() && allDigits(nameTokens[i + 1].text) &&
            nameTokens[i + 1].text.size() <= 3) {
            L.qty = std::stoi(nameTokens[i + 1].text);
            nameTokens.erase(nameTokens.begin() + long(i), nameTokens.begin() + long(i) + 2);
            L.follows = true;
            break;
        }
        if (std::regex_match(t, m, glued)) {
            L.qty = std::stoi(m[1].str());
            nameTokens.erase(nameTokens.begin() + long(i));
            L.follows = true;
            break;
        }
    }
    static const std::regex leadingCount(R"(^(\d{1,2})\s*x$)");
    if (nameTokens.size() >= 2) {
        const auto first = lowerAscii(nameTokens[0].text);
        if (allDigits(first) && first.size() <= 2 && lowerAscii(nameTokens[1].text) == "x" && nameTokens.size() >= 3) {
            L.qty = std::stoi(first);
            nameTokens.erase(nameTokens.begin(), nameTokens.begin() + 2);
        } else if (std::regex_match(first, m, leadingCount)) {
            L.qty = std::stoi(m[1].str());
            nameTokens.erase(nameTokens.begin());
        }
    }
    if (L.qty && *L.qty <= 0) L.qty.reset();

    L.name = readName(nameTokens);
    L.price = lastPrice;
    if (lastPrice) {
        if (L.negative && !L.name.usable) L.kind = Line::Discount;
        else if (nameTokens.empty()) L.kind = Line::PriceOnly;
        else if (!L.name.usable) L.kind = Line::Unreadable;
        else L.kind = Line::Item;
    } else if (L.name.usable) {
        L.kind = Line::NameOnly;
    }
    return L;
}

// The shop from the receipt's header, as its name or its web address: "FRED MEYER",
// "fredmeyer.com", "KR0GER". Banners of a chain come before the chain itself.
std::optional<std::string> storeOf(const std::vector<ReadLine>& lines) {
    struct Store {
        const char* key;   // letters only, lower-case
        const char* name;
        bool word;         // short names must stand as a word of their own
    };
    static const std::vector<Store> stores = {
        {"fredmeyer", "Fred Meyer", false},  {"ralphs", "Ralphs", false},
        {"kingsoopers", "King Soopers", false}, {"harristeeter", "Harris Teeter", false},
        {"qfc", "QFC", true},                {"kroger", "Kroger", false},
        {"safeway", "Safeway", false},       {"albertsons", "Albertsons", false},
        {"walmart", "Walmart", false},       {"costco", "Costco", false},
        {"traderjoe", "Trader Joe's", false}, {"wholefoods", "Whole Foods", false},
        {"target", "Target", false},         {"aldi", "Aldi", true},
        {"lidl", "Lidl", true},              {"tesco", "Tesco", false},
        {"sainsbury", "Sainsbury's", false}, {"asda", "Asda", true},
        {"morrisons", "Morrisons", false},   {"waitrose", "Waitrose", false},
        {"publix", "Publix", false},         {"wegmans", "Wegmans", false},
        {"sprouts", "Sprouts", false},       {"meijer", "Meijer", false},
    };
    // One misread letter is forgiven in a long name; a short one must be read as it is.
    auto contains = [](const std::string& hay, const std::string& key) {
        if (hay.find(key) != std::string::npos) return true;
        if (key.size() < 6 || hay.size() < key.size()) return false;
        for (size_t i = 0; i + key.size() <= hay.size(); ++i) {
            int off = 0;
            for (size_t j = 0; j < key.size() && off <= 1; ++j) off += hay[i + j] != key[j];
            if (off <= 1) return true;
        }
        return false;
    };
    size_t seen = 0;
    for (const auto& line : lines) {
        std::string text;
        for (const auto& w : line.words) text += " " + w.text;
        if (!hasAlnum(text)) continue;
        if (++seen > kStoreLines) break;
        for (auto& c : text) {
            if (c == '0') c = 'o';
            else if (c == '1' || c == '|') c = 'l';
            else if (c == '5') c = 's';
        }
        text = lowerAscii(text);
        std::string squashed, cleaned;
        for (char c : text) {
            if (std::isalpha(static_cast<unsigned char>(c))) squashed += c;
            if (c != '\'' && c != '-' && c != '*') cleaned += c;
        }
        const auto words = letterWords(cleaned);
        for (const auto& s : stores) {
            const bool found = s.word ? std::find(words.begin(), words.end(), s.key) != words.end()
                                      : contains(squashed, s.key);
            if (found) return std::string(s.name);
        }
    }
    return std::nullopt;
}

std::string keyOf(const std::string& name) { return join(nameWords(name)); }

std::optional<double> printedPrice(const std::vector<Line>& ls, int i) {
    if (ls[size_t(i)].price) return ls[size_t(i)].price;
    for (int o : ls[size_t(i)].owned)
        if (ls[size_t(o)].kind == Line::PriceOnly) return ls[size_t(o)].price;
    return std::nullopt;
}

bool hasOwned(const std::vector<Line>& ls, int i, Line::Kind kind) {
    return std::any_of(ls[size_t(i)].owned.begin(), ls[size_t(i)].owned.end(),
                       [&](int o) { return ls[size_t(o)].kind == kind; });
}

void own(std::vector<Line>& ls, int item, int part) {
    ls[size_t(part)].owner = item;
    ls[size_t(item)].owned.push_back(part);
}

// A price on a line of its own belongs to the name above it (app orders print the name, the
// count and the price on lines of their own).
void givePrices(std::vector<Line>& ls) {
    for (int i = 0; i < int(ls.size()); ++i) {
        auto& p = ls[size_t(i)];
        if (p.kind != Line::PriceOnly) continue;
        int j = i - 1;
        while (j >= 0 && (ls[size_t(j)].kind == Line::QtyOnly || ls[size_t(j)].kind == Line::WeightOnly)) --j;
        if (j >= 0 && ls[size_t(j)].kind == Line::NameOnly && !printedPrice(ls, j)) {
            own(ls, j, i);
        } else if (i > 0 && (ls[size_t(i - 1)].kind == Line::Skip || ls[size_t(i - 1)].kind == Line::PriceOnly)) {
            // The amount of "Subtotal" set under it, or the price before a sale struck through.
            p.kind = Line::Skip;
        } else {
            p.kind = Line::Unreadable;
        }
    }
}

// A count or weight on a line of its own goes to the item next to it: the one whose price it
// explains, else one without a price, else the one the layout suggests — tills that print the
// count first ("2 @ 1.99" over the item) print no total on it, while a total on the line or an
// app's "Qty: 3" follow their item.
void giveCounts(std::vector<Line>& ls) {
    const int n = int(ls.size());
    auto itemAt = [&](int j) -> int {
        if (j < 0 || j >= n) return -1;
        const auto& l = ls[size_t(j)];
        if (l.kind == Line::Item || l.kind == Line::NameOnly) return j;
        if (l.kind == Line::PriceOnly && l.owner >= 0) return l.owner;
        return -1;
    };
    for (int i = 0; i < n; ++i) {
        auto& c = ls[size_t(i)];
        if (c.kind != Line::QtyOnly && c.kind != Line::WeightOnly) continue;
        auto free = [&](int j) {
            if (j < 0) return false;
            const auto& l = ls[size_t(j)];
            return c.kind == Line::QtyOnly ? !l.qty && !hasOwned(ls, j, Line::QtyOnly)
                                           : !l.weight && !hasOwned(ls, j, Line::WeightOnly);
        };
        int prev = itemAt(i - 1), next = itemAt(i + 1);
        if (!free(prev)) prev = -1;
        if (!free(next) || next == prev) next = -1;
        if (prev < 0 && next < 0) continue;
        const bool nextFirst = !c.follows && !c.price;
        const int order[2] = {nextFirst ? next : prev, nextFirst ? prev : next};

        std::optional<double> expected = c.price;
        if (!expected && c.unitPrice) expected = cents((c.weight ? *c.weight : double(c.qty.value_or(1))) * *c.unitPrice);
        int pick = -1;
        for (int j : order)
            if (pick < 0 && j >= 0 && expected && printedPrice(ls, j) && near(*printedPrice(ls, j), *expected)) pick = j;
        for (int j : order)
            if (pick < 0 && j >= 0 && !printedPrice(ls, j)) pick = j;
        for (int j : order)
            if (pick < 0 && j >= 0 && c.unitPrice && c.qty.value_or(1) > 1 && printedPrice(ls, j) &&
                near(*printedPrice(ls, j), *c.unitPrice))
                pick = j;
        for (int j : order)
            if (pick < 0 && j >= 0) pick = j;
        own(ls, pick, i);
    }
}

struct Entry {
    ReceiptItem item;
    std::string key;
    std::optional<double> weight;
};

Entry entryOf(const std::vector<Line>& ls, int i) {
    const auto& L = ls[size_t(i)];
    Entry e;
    auto& it = e.item;
    it.name = L.name.clean;
    it.product = L.name.product.empty() ? std::nullopt : std::optional<std::string>(L.name.product);
    it.size = L.name.size;
    std::optional<int> qty = L.qty;
    std::optional<double> unitPrice = L.unitPrice, total, printed = L.price;
    std::optional<double> weight = L.weight;
    std::string weightUnit = L.weightUnit;
    double confidence = L.confidence;
    for (int o : L.owned) {
        const auto& p = ls[size_t(o)];
        confidence = std::min(confidence, p.confidence);
        if (p.kind == Line::PriceOnly) {
            printed = p.price;
            continue;
        }
        if (p.qty) qty = p.qty;
        if (p.weight) {
            weight = p.weight;
            weightUnit = p.weightUnit;
        }
        if (p.unitPrice) unitPrice = p.unitPrice;
        if (p.price) total = p.price;
    }
    // On an item's own line a price after "3 x 0.49" is its total.
    if (L.unitPrice && L.price) {
        total = L.price;
        printed.reset();
        for (int o : L.owned)
            if (ls[size_t(o)].kind == Line::PriceOnly) printed = ls[size_t(o)].price;
    }
    std::optional<double> derived = total;
    if (!derived && unitPrice) derived = cents((weight ? *weight : double(qty.value_or(1))) * *unitPrice);
    if (printed) {
        // A till that prints the price of one on the item's line and the count under it.
        const bool perUnit = derived && qty.value_or(1) > 1 && unitPrice && near(*printed, *unitPrice) &&
                             !near(*printed, *derived);
        it.price = perUnit ? derived : printed;
    } else {
        it.price = derived;
    }
    if (weight) {
        it.qty = 1;
        it.unit = weightUnit;
        it.size = numberText(*weight) + " " + weightUnit;
        e.weight = weight;
    } else {
        it.qty = qty.value_or(1);
    }
    it.unsure = confidence < kSureFrom || L.name.odd;
    e.key = keyOf(it.name);
    return e;
}

// The latest entry a void or a refund line means: by its name, else by its price.
int matchingEntry(const std::vector<Entry>& entries, const Line& v) {
    const auto key = v.name.usable ? keyOf(v.name.clean) : std::string();
    for (int k = int(entries.size()) - 1; k >= 0; --k)
        if (!key.empty() && entries[size_t(k)].key == key) return k;
    if (!key.empty()) return -1;
    for (int k = int(entries.size()) - 1; k >= 0; --k)
        if (v.price && entries[size_t(k)].item.price && near(*entries[size_t(k)].item.price, *v.price)) return k;
    return -1;
}

// Takes one of an entry back: one pack of several, else the whole line.
void takeBack(std::vector<Entry>& entries, int k, std::optional<double> price) {
    auto& it = entries[size_t(k)].item;
    if (!entries[size_t(k)].weight && it.qty > 1 && it.price && price && near(*price, *it.price / it.qty)) {
        it.qty -= 1;
        it.price = cents(std::max(0.0, *it.price - *price));
        return;
    }
    entries.erase(entries.begin() + k);
}

}  // namespace

ReceiptReading readReceipt(const std::vector<ReadLine>& input) {
    ReceiptReading out;
    out.store = storeOf(input);

    std::vector<Line> ls;
    for (const auto& line : input) {
        auto l = parseLine(line);
        if (l.kind != Line::Blank) ls.push_back(std::move(l));
    }
    givePrices(ls);
    giveCounts(ls);

    std::vector<Entry> entries;
    int last = -1;  // the entry a discount line under it comes off
    for (int i = 0; i < int(ls.size()); ++i) {
        const auto& L = ls[size_t(i)];
        switch (L.kind) {
            case Line::Blank:
            case Line::QtyOnly:
            case Line::WeightOnly:
            case Line::PriceOnly:
                break;
            case Line::Skip:
                last = -1;
                break;
            case Line::Unreadable:
                ++out.unreadable;
                last = -1;
                break;
            case Line::NameOnly:
                if (L.owned.empty()) break;
                [[fallthrough]];
            case Line::Item: {
                if (L.negative) {
                    // A refund or the till's repeat of a voided item; otherwise a discount
                    // printed with a name of its own.
                    if (int k = matchingEntry(entries, L); k >= 0) {
                        takeBack(entries, k, L.price);
                        last = -1;
                    } else if (last >= 0 && L.price && entries[size_t(last)].item.price) {
                        auto& p = *entries[size_t(last)].item.price;
                        p = cents(std::max(0.0, p - *L.price));
                    }
                    break;
                }
                entries.push_back(entryOf(ls, i));
                last = int(entries.size()) - 1;
                break;
            }
            case Line::Discount:
                if (last >= 0 && L.price && entries[size_t(last)].item.price) {
                    auto& p = *entries[size_t(last)].item.price;
                    p = cents(std::max(0.0, p - *L.price));
                }
                break;
            case Line::Void: {
                if (int k = matchingEntry(entries, L); k >= 0) takeBack(entries, k, L.price);
                last = -1;
                break;
            }
            case Line::VoidMarker: {
                // "** VOIDED ENTRY **" over the till's repeat of the item, or "ITEM VOIDED"
                // under the item itself.
                const int next = i + 1;
                if (next < int(ls.size()) && ls[size_t(next)].kind == Line::Item) {
                    const auto& repeat = ls[size_t(next)];
                    const int k = matchingEntry(entries, repeat);
                    if (repeat.negative || (k >= 0 && k == int(entries.size()) - 1)) {
                        if (k >= 0) takeBack(entries, k, repeat.price);
                        ++i;
                        last = -1;
                        break;
                    }
                }
                if (last >= 0) takeBack(entries, last, std::nullopt);
                last = -1;
                break;
            }
        }
    }

    // The same item rung up more than once is one item; weighed ones add their weights.
    std::vector<std::string> keys;
    for (auto& e : entries) {
        const auto k = e.key + "|" + e.item.unit.value_or("") + "|" + (e.weight ? "" : e.item.size.value_or(""));
        auto same = std::find(keys.begin(), keys.end(), k);
        if (same == keys.end()) {
            keys.push_back(k);
            out.items.push_back(std::move(e.item));
            continue;
        }
        auto& first = out.items[size_t(same - keys.begin())];
        if (e.weight && first.unit) {
            double total = numberOf(first.size->substr(0, first.size->find(' '))) + *e.weight;
            first.size = numberText(total) + " " + *first.unit;
        } else {
            first.qty += e.item.qty;
        }
        first.price = first.price && e.item.price ? std::optional<double>(cents(*first.price + *e.item.price))
                                                  : std::nullopt;
        first.unsure = first.unsure && e.item.unsure;
    }
    return out;
}

ReceiptReading readReceiptText(const std::vector<std::string>& lines, double confidence) {
    std::vector<ReadLine> read;
    for (const auto& text : lines) {
        ReadLine l;
        std::istringstream in(text);
        std::string w;
        while (in >> w) l.words.push_back({w, confidence});
        read.push_back(std::move(l));
    }
    return readReceipt(read);
}

}  // namespace kw::heuristics

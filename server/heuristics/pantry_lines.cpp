#include "heuristics/pantry_lines.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>

#include "heuristics/ingredient_parser.h"
#include "heuristics/text_match.h"

namespace kw::heuristics {

namespace {

// Mean confidence under which a line is taken for specks, and from which a thing is sure. Clean
// label text reads at 85 to 96; a word under kWeakWord makes its whole thing unsure.
constexpr double kDropBelow = 50;
constexpr double kSureFrom = 75;
constexpr double kWeakWord = 55;
// Longer lines are sentences on the pack (serving ideas, claims), not what it is.
constexpr size_t kMaxNameWords = 6;
// How far, in line heights, a size printed apart may stand from its name.
constexpr int kSizeReach = 12;

const std::set<std::string>& noiseWords() {
    static const std::set<std::string> words = {
        "calories", "calorie", "kcal", "kj", "cholesterol", "sodium", "carbohydrate", "carbohydrates",
        "carbs", "saturates", "saturated", "fibre", "fiber", "nutrition", "nutritional", "ingredients",
        "allergens", "allergen", "allergy", "vitamin", "vitamins", "calcium", "potassium", "polyunsaturates",
        "monounsaturates", "refrigerate", "refrigerated", "recycle", "recyclable", "recycling", "www", "http",
        "https", "com", "barcode", "instructions", "directions", "warning", "expiry", "servings", "serving",
        "daily", "dv", "typical", "intake", "per", "lot", "batch"};
    return words;
}

const std::vector<std::string>& noisePhrases() {
    static const std::vector<std::string> phrases = {
        "best before", "use by", "keep chilled", "once opened", "store in", "product of", "made in",
        "packed in", "packed by", "distributed by", "manufactured by", "produced by", "may contain",
        "contains", "suitable for", "of which", "serving suggestion", "rich in", "high in", "low in",
        "source of", "full of", "packed with"};
    return phrases;
}

// Nutrients that are also things to keep: "Salt 0.5g" is a table row, "Sea Salt 500 g" a pack.
const std::set<std::string>& nutrientWords() {
    static const std::set<std::string> words = {"fat", "salt", "sugar", "sugars", "protein", "energy", "fats"};
    return words;
}

// Words a pack says about itself, not about what it holds.
const std::set<std::string>& marketingWords() {
    static const std::set<std::string> words = {
        "new", "now", "improved", "organic", "bio", "natural", "naturally", "premium", "classic", "original",
        "finest", "deluxe", "value", "essentials", "limited", "edition", "special", "offer", "sale", "bonus",
        "family", "size", "best", "great", "taste", "tasty", "delicious", "quality", "authentic", "genuine",
        "vegan", "vegetarian", "kosher", "halal", "approved", "recipe", "look", "same", "more", "pack", "multipack"};
    return words;
}

const std::vector<std::string>& marketingPhrases() {
    static const std::vector<std::string> phrases = {
        "gluten free", "gluten-free", "dairy free", "dairy-free", "wheat free", "nut free", "non gmo",
        "non-gmo", "no added sugar", "no artificial", "high protein", "free from"};
    return phrases;
}

// What the weight on a pack is called: "NET WT", "Net weight", the ℮ mark.
const std::set<std::string>& netWords() {
    static const std::set<std::string> words = {"net", "nett", "wt", "weight", "e", "contents", "approx",
                                                "approximately", "min", "vol", "volume"};
    return words;
}

// First words of lines that describe rather than name: "in tomato sauce", "with sea salt".
const std::set<std::string>& describingStarts() {
    static const std::set<std::string> words = {"in", "with", "and", "&", "of", "for", "from", "made", "serve",
                                                "served", "ideal", "perfect", "no", "suitable", "since",
                                                "est", "our", "your", "enjoy", "try"};
    return words;
}

// Words that say what kind of a thing it is; a line of nothing else ("Fresh Pasteurised",
// "Smooth") describes the name above it and is no thing of its own.
const std::set<std::string>& kindWords() {
    static const std::set<std::string> words = {
        "fresh", "pasteurised", "pasteurized", "homogenised", "homogenized", "smooth", "crunchy", "chunky",
        "creamy", "mild", "medium", "hot", "spicy", "sweet", "salted", "unsalted", "sweetened", "unsweetened",
        "light", "lite", "reduced", "lean", "extra", "whole", "semi", "skimmed", "skim", "fine", "coarse",
        "ground", "dried", "tinned", "canned", "frozen", "chilled", "ready", "cooked", "raw", "plain",
        "wholegrain", "wholemeal", "free", "range", "large", "small", "jumbo", "mini", "thick", "thin", "cut",
        "sliced", "diced", "chopped", "grated", "shredded", "peeled", "pitted", "rolled", "instant", "quick"};
    return words;
}

const std::set<std::string>& leadingArticles() {
    static const std::set<std::string> words = {"the", "a", "an"};
    return words;
}

bool isLetter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool isVowel(char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; }

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Typographic characters as their plain forms, so the rules below see one spelling.
std::string plain(const std::string& s) {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"\xE2\x80\x98", "'"}, {"\xE2\x80\x99", "'"}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""},
        {"\xE2\x80\x93", "-"}, {"\xE2\x80\x94", "-"}, {"\xC3\x97", "x"},    {"\xC2\xA0", " "},
        {"\xE2\x84\xAE", "e"},  // the estimated-quantity mark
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


bool hasAlnum(const std::string& w) {
    return std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; });
}

// A word a label could print: letters (an apostrophe or inner hyphen allowed), with a vowel when
// it has three letters or more, and no run a language would not make.
bool wordLike(const std::string& w) {
    if (w == "&") return true;
    if (w.size() < 2) return false;
    size_t letters = 0, consonantRun = 0, maxConsonantRun = 0, sameRun = 1;
    bool vowel = false;
    for (size_t i = 0; i < w.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(w[i]);
        if (c == '\'' || (c == '-' && i > 0 && i + 1 < w.size())) {
            consonantRun = 0;
            continue;
        }
        if (!isLetter(c)) return false;
        ++letters;
        if (c >= 0x80 || isVowel(static_cast<char>(c))) {
            vowel = true;
            consonantRun = 0;
        } else {
            maxConsonantRun = std::max(maxConsonantRun, ++consonantRun);
        }
        sameRun = i > 0 && w[i] == w[i - 1] ? sameRun + 1 : 1;
        if (sameRun >= 3) return false;
    }
    if (letters >= 3 && !vowel) return false;
    return maxConsonantRun <= 4;
}

// A lower-case letter followed by a capital inside one word ("eS", "pEanut") is a misreading,
// except after a "Mc" ("McVitie's").
bool oddCase(const std::string& w) {
    for (size_t i = 1; i < w.size(); ++i) {
        if (std::islower(static_cast<unsigned char>(w[i - 1])) && std::isupper(static_cast<unsigned char>(w[i])) &&
            !(i == 2 && (w[0] == 'M' || w[0] == 'm') && w[1] == 'c'))
            return true;
    }
    return false;
}

const std::string kUnit = R"((kgs?|kilos?|grams?|gr|g|mg|ml|cl|dl|ltr|litres?|liters?|l|fl\.? ?oz|floz|oz|lbs?|pints?|pt|gal))";
const std::string kNumber = R"((\d+(?:[.,]\d+)?))";

// OCR reads the digits of a pack size as look-alike letters: "4O0g", "Ikg", "1l".
std::string fixSizeDigits(const std::string& token) {
    static const std::regex glued("^([0-9oil|]*[0-9][0-9oil|]*(?:[.,][0-9oil]+)?)" + kUnit + "$");
    static const std::regex lone(R"(^[il|](kgs?|ml|l|lbs?|oz)$)");
    std::smatch m;
    if (std::regex_match(token, m, lone)) return "1" + m[1].str();
    if (std::regex_match(token, m, glued)) {
        std::string digits = m[1].str();
        for (auto& c : digits) {
            if (c == 'o') c = '0';
            else if (c == 'i' || c == 'l' || c == '|') c = '1';
        }
        return digits + m[2].str();
    }
    return token;
}

double readNumber(std::string text) {
    // "1,5" is a decimal comma; "1,000" groups thousands.
    auto comma = text.find(',');
    if (comma != std::string::npos) {
        if (text.size() - comma - 1 == 3) text.erase(comma, 1);
        else text[comma] = '.';
    }
    try {
        return std::stod(text);
    } catch (...) {
        return 0;
    }
}

// "1.5", "400", "0.75": at most three decimals, no trailing zeros.
std::string numberText(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::optional<std::string> sizeText(const std::string& number, std::string unit) {
    double v = readNumber(number);
    if (v <= 0 || v > 100000) return std::nullopt;
    unit.erase(std::remove(unit.begin(), unit.end(), '.'), unit.end());
    if (unit == "floz") unit = "fl oz";
    auto u = normaliseUnit(unit);
    if (!u) return std::nullopt;
    return numberText(v) + " " + (*u == "l" ? std::string("L") : *u);
}

// How much of a pack's amount is a nutrition row: a few grams, milligrams or a percentage.
bool looksLikeNutrientAmount(const std::string& low) {
    static const std::regex small(R"((^|[^0-9.,])(\d+(?:[.,]\d+)?) ?(g|mg|kcal|kj|%)(?![a-z]))");
    for (std::sregex_iterator it(low.begin(), low.end(), small), end; it != end; ++it) {
        const auto unit = (*it)[3].str();
        if (unit != "g" || readNumber((*it)[2].str()) < 100) return true;
    }
    return false;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool known() const { return bottom > top && right > left; }
    int height() const { return bottom - top; }
};

struct Parsed {
    enum Kind { Noise, SizeOnly, Name } kind = Noise;
    std::vector<std::string> name;   // lower-case words
    std::optional<std::string> size;
    std::optional<int> count;
    std::string raw;                 // the line as read, without the specks around it
    double confidence = 0;           // mean over its words, weighted by length
    double weakest = 100;            // the least sure word of its name and size
    Box box;
    size_t order = 0;
    bool used = false;
};

struct Token {
    std::string text;
    double confidence;
};

// Where a phrase stands as whole words in the text, from a position on; npos when it does not.
size_t findPhrase(const std::string& low, const std::string& phrase, size_t from = 0) {
    for (auto at = low.find(phrase, from); at != std::string::npos; at = low.find(phrase, at + 1)) {
        const size_t end = at + phrase.size();
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(low[at - 1]));
        const bool endOk = end >= low.size() || !std::isalnum(static_cast<unsigned char>(low[end]));
        if (startOk && endOk) return at;
    }
    return std::string::npos;
}

std::string removePhrase(std::string low, const std::string& phrase) {
    for (auto at = findPhrase(low, phrase); at != std::string::npos; at = findPhrase(low, phrase, at))
        low.replace(at, phrase.size(), " ");
    return low;
}

// The runs of letters in a text: "calories.120" gives "calories".
std::vector<std::string> letterRuns(const std::string& low) {
    std::vector<std::string> out;
    std::string cur;
    for (unsigned char c : low) {
        if (isLetter(c)) {
            cur += static_cast<char>(c);
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

Parsed parseLine(const std::vector<Token>& tokens, const Box& box, size_t order) {
    Parsed p;
    p.box = box;
    p.order = order;

    std::vector<Token> kept;
    for (const auto& t : tokens) {
        auto w = stripEdgeJunk(t.text);
        if (hasAlnum(w)) kept.push_back({w, t.confidence});
    }
    if (kept.empty()) return p;
    double weighted = 0, chars = 0;
    for (const auto& t : kept) {
        if (!p.raw.empty()) p.raw += ' ';
        p.raw += t.text;
        weighted += t.confidence * double(t.text.size());
        chars += double(t.text.size());
    }
    p.confidence = chars > 0 ? weighted / chars : 0;

    std::string low;
    bool guessedDigits = false;
    for (const auto& t : kept) {
        const auto asRead = lowerAscii(t.text);
        const auto fixed = fixSizeDigits(asRead);
        guessedDigits = guessedDigits || fixed != asRead;
        low += (low.empty() ? "" : " ") + fixed;
    }

    // Prices, barcodes and addresses name nothing.
    // Currency signs as alternatives, not a bracket: the regex sees UTF-8 one byte at a time.
    static const std::regex price(R"(\$|£|€|¢|\b\d+[.,]\d\d ?(each|ea)\b|\bper (kg|lb|100)|/ ?(kg|lb|100 ?g)\b|\bprice\b|\bsave\b)");
    if (std::regex_search(low, price)) return p;
    size_t digits = 0, letters = 0;
    for (unsigned char c : low) {
        if (std::isdigit(c)) ++digits;
        else if (isLetter(c)) ++letters;
    }
    if (digits >= 8 && letters < digits) return p;
    static const std::regex address(R"(@|www\.|https?:|\.(com|org|net|co\.uk)\b)");
    if (std::regex_search(low, address)) return p;

    const auto words = letterRuns(low);
    for (const auto& w : words)
        if (noiseWords().count(w)) return p;
    for (const auto& phrase : noisePhrases())
        if (findPhrase(low, phrase) != std::string::npos) return p;
    const bool nutrient =
        std::any_of(words.begin(), words.end(), [](const std::string& w) { return nutrientWords().count(w) > 0; });
    if (nutrient && looksLikeNutrientAmount(low)) return p;
    if (low.find('%') != std::string::npos && nutrient) return p;

    // Counts and sizes come out of the text, the first of each kind counting.
    static const std::regex multipack(R"((^|[^0-9.,])(\d{1,2}) ?[x*] ?)" + kNumber + " ?" + kUnit + "(?![a-z])");
    static const std::regex size(R"((^|[^0-9.,])\(?)" + kNumber + " ?" + kUnit + R"(\)?(?![a-z]))");
    static const std::regex countBefore(R"((^|[^0-9.,])(\d{1,2}) ?-? ?(pack|pk|pcs|ct|count)(?![a-z]))");
    static const std::regex packOf(R"(\bpack of (\d{1,2})\b)");
    static const std::regex timesAfter(R"(\bx ?(\d{1,2})(?![0-9a-z]))");
    static const std::regex timesBefore(R"((^|[^0-9.,])(\d{1,2}) ?x(?![a-z0-9]))");
    std::string rest = low;
    std::smatch m;
    if (std::regex_search(rest, m, multipack)) {
        int n = std::stoi(m[2].str());
        if (n >= 1) p.count = n;
        p.size = sizeText(m[3].str(), m[4].str());
        rest.replace(m.position(0) + m[1].length(), m.length(0) - m[1].length(), " ");
    }
    while (std::regex_search(rest, m, size)) {
        if (!p.size) p.size = sizeText(m[2].str(), m[3].str());
        rest.replace(m.position(0) + m[1].length(), m.length(0) - m[1].length(), " ");
    }
    auto takeCount = [&](const std::regex& re, int group) {
        if (std::regex_search(rest, m, re)) {
            int n = std::stoi(m[group].str());
            if (!p.count && n >= 1) p.count = n;
            size_t skip = group == 2 ? m[1].length() : 0;
            rest.replace(m.position(0) + skip, m.length(0) - skip, " ");
        }
    };
    takeCount(countBefore, 2);
    takeCount(packOf, 1);
    takeCount(timesAfter, 1);
    takeCount(timesBefore, 2);

    for (const auto& phrase : marketingPhrases()) rest = removePhrase(rest, phrase);

    // Confidence of each word as read, to judge the words that make the name.
    auto confidenceOf = [&](const std::string& word) {
        for (const auto& t : kept)
            if (lowerAscii(stripEdgeJunk(t.text)).find(word) != std::string::npos) return t.confidence;
        return p.confidence;
    };
    auto oddlyCased = [&](const std::string& word) {
        for (const auto& t : kept)
            if (lowerAscii(t.text) == word) return oddCase(t.text);
        return false;
    };

    std::vector<std::string> name;
    for (const auto& raw : splitWords(rest)) {
        auto w = stripEdgeJunk(raw);
        if (w.empty() || netWords().count(w) || marketingWords().count(w)) continue;
        if (!wordLike(w) || oddlyCased(w)) continue;
        name.push_back(w);
    }
    while (!name.empty() && leadingArticles().count(name.front())) name.erase(name.begin());
    while (!name.empty() && (name.back() == "&" || name.back() == "and" || name.back() == "of")) name.pop_back();

    const bool realWord = std::any_of(name.begin(), name.end(), [](const std::string& w) {
        return w.size() >= 3 && std::any_of(w.begin(), w.end(), [](char c) { return isVowel(c); });
    });
    const bool onlyKind =
        std::all_of(name.begin(), name.end(), [](const std::string& w) { return kindWords().count(w) > 0; });
    if (realWord && name.size() <= kMaxNameWords && !describingStarts().count(name.front()) && !onlyKind) {
        p.kind = Parsed::Name;
        p.name = name;
        for (const auto& w : name) p.weakest = std::min(p.weakest, confidenceOf(w));
    } else if ((p.size || p.count) && name.size() <= 2) {
        p.kind = Parsed::SizeOnly;
    }
    // A doubtful size makes the thing doubtful too: "1lkg" may be anything, and "Ikg" is only
    // probably "1kg".
    if (p.size || p.count) {
        if (guessedDigits) p.weakest = 0;
        for (const auto& t : kept)
            if (std::any_of(t.text.begin(), t.text.end(), [](unsigned char c) { return std::isdigit(c); }))
                p.weakest = std::min(p.weakest, t.confidence);
    }
    // The line is as sure as the words it was read for: specks beside a clear name (dropped
    // above) do not make the name doubtful.
    double sum = 0, weight = 0;
    for (const auto& t : kept) {
        const auto w = lowerAscii(t.text);
        const bool counts = std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c); }) ||
                            std::find(p.name.begin(), p.name.end(), w) != p.name.end();
        if (!counts) continue;
        sum += t.confidence * double(w.size());
        weight += double(w.size());
    }
    if (weight > 0) p.confidence = sum / weight;
    return p;
}

// Joins "PEANUT BUT-" and "TER" into one line before anything else is read.
std::vector<std::pair<std::vector<Token>, Box>> joinHyphenated(const std::vector<ReadLine>& lines) {
    std::vector<std::pair<std::vector<Token>, Box>> out;
    for (const auto& line : lines) {
        std::vector<Token> tokens;
        for (const auto& w : line.words) {
            for (const auto& part : splitWords(plain(w.text))) tokens.push_back({part, w.confidence});
        }
        Box box{line.left, line.top, line.right, line.bottom};
        if (!out.empty() && !tokens.empty() && !out.back().first.empty()) {
            auto& prev = out.back().first.back().text;
            const bool broken = prev.size() >= 3 && prev.back() == '-' && isLetter(static_cast<unsigned char>(prev[prev.size() - 2]));
            const auto& first = tokens.front().text;
            if (broken && !first.empty() && isLetter(static_cast<unsigned char>(first[0]))) {
                prev.pop_back();
                prev += first;
                out.back().first.back().confidence = std::min(out.back().first.back().confidence, tokens.front().confidence);
                out.back().first.insert(out.back().first.end(), tokens.begin() + 1, tokens.end());
                auto& b = out.back().second;
                if (box.known() && b.known())
                    b = {std::min(b.left, box.left), std::min(b.top, box.top), std::max(b.right, box.right),
                         std::max(b.bottom, box.bottom)};
                continue;
            }
        }
        out.push_back({std::move(tokens), box});
    }
    return out;
}

int horizontalOverlap(const Box& a, const Box& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }

int verticalGap(const Box& upper, const Box& lower) { return lower.top - upper.bottom; }

// Two short lines of the same lettering, one right under the other: one name set on two lines
// ("TOMATO" over "PASSATA").
bool stacked(const Parsed& upper, const Parsed& lower) {
    if (!upper.box.known() || !lower.box.known() || upper.size || upper.count) return false;
    if (upper.name.size() > 2 || lower.name.size() > 2) return false;
    const int hu = upper.box.height(), hl = lower.box.height();
    if (std::min(hu, hl) * 10 < std::max(hu, hl) * 7) return false;
    const int gap = verticalGap(upper.box, lower.box);
    if (gap < -std::max(hu, hl) / 4 || gap * 4 > std::max(hu, hl) * 3) return false;
    const int narrower = std::min(upper.box.right - upper.box.left, lower.box.right - lower.box.left);
    return horizontalOverlap(upper.box, lower.box) * 2 >= narrower;
}

// The name line a line holding only a size belongs to: the nearest one above it in the same
// column (a pack's weight is often printed at its foot, well below the name), else the nearest
// one below; where positions are unknown, the line before it, else the one after.
Parsed* ownerOf(const Parsed& sizeLine, std::vector<Parsed>& lines) {
    Parsed* best = nullptr;
    long bestScore = 0;
    for (auto& n : lines) {
        if (n.kind != Parsed::Name || n.used || n.confidence < kDropBelow) continue;
        const bool wantsSize = sizeLine.size && !n.size, wantsCount = sizeLine.count && !n.count;
        if (!wantsSize && !wantsCount) continue;
        long score;
        if (sizeLine.box.known() && n.box.known()) {
            if (horizontalOverlap(n.box, sizeLine.box) <= 0) continue;
            const bool above = n.box.top < sizeLine.box.top;
            const int gap = std::max(above ? verticalGap(n.box, sizeLine.box) : verticalGap(sizeLine.box, n.box), 0);
            if (gap > kSizeReach * std::max(n.box.height(), sizeLine.box.height())) continue;
            score = above ? gap : 4L * gap + 1;
        } else {
            long d = long(sizeLine.order) - long(n.order);
            score = d > 0 ? 2 * d : -2 * d + 1;  // the line before wins a tie with the line after
        }
        if (!best || score < bestScore) {
            best = &n;
            bestScore = score;
        }
    }
    return best;
}

std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

std::string key(const std::string& name) { return joined(nameWords(name)); }

}  // namespace

std::vector<PantryThing> pantryThings(const std::vector<ReadLine>& input) {
    std::vector<Parsed> lines;
    size_t order = 0;
    for (const auto& [tokens, box] : joinHyphenated(input)) lines.push_back(parseLine(tokens, box, order++));

    // A name set on two lines becomes one.
    for (auto& upper : lines) {
        if (upper.kind != Parsed::Name || upper.used) continue;
        for (auto& lower : lines) {
            if (&lower == &upper || lower.kind != Parsed::Name || lower.used || !stacked(upper, lower)) continue;
            upper.name.insert(upper.name.end(), lower.name.begin(), lower.name.end());
            upper.raw += " " + lower.raw;
            upper.confidence = std::min(upper.confidence, lower.confidence);
            upper.weakest = std::min(upper.weakest, lower.weakest);
            upper.size = lower.size;
            upper.count = lower.count;
            upper.box.bottom = lower.box.bottom;
            upper.box.left = std::min(upper.box.left, lower.box.left);
            upper.box.right = std::max(upper.box.right, lower.box.right);
            lower.used = true;
            break;
        }
    }
    for (auto& s : lines) {
        if (s.kind != Parsed::SizeOnly || s.confidence < kDropBelow) continue;
        if (auto* owner = ownerOf(s, lines)) {
            if (s.size && !owner->size) owner->size = s.size;
            if (s.count && !owner->count) owner->count = s.count;
            owner->weakest = std::min(owner->weakest, s.weakest);
            owner->raw += " " + s.raw;
        }
    }

    std::vector<PantryThing> things;
    std::vector<std::string> keys, raws;
    for (const auto& p : lines) {
        if (p.kind != Parsed::Name || p.used || p.confidence < kDropBelow) continue;
        // Specks are often read as a short word ("bee", "ite"); a short name alone must be clear.
        if (p.name.size() == 1 && p.name[0].size() <= 4 && p.confidence < kSureFrom) continue;
        PantryThing t;
        t.name = joined(p.name);
        t.qty = p.count.value_or(1);
        t.size = p.size;
        t.unsure = p.confidence < kSureFrom || p.weakest < kWeakWord;
        const auto k = key(t.name);
        auto same = std::find(keys.begin(), keys.end(), k);
        if (same != keys.end()) {
            auto& first = things[size_t(same - keys.begin())];
            first.qty += t.qty;
            if (!first.size) first.size = t.size;
            first.unsure = first.unsure && t.unsure;
            continue;
        }
        things.push_back(std::move(t));
        keys.push_back(k);
        raws.push_back(p.raw);
    }
    for (size_t i = 0; i < things.size(); ++i) {
        auto& t = things[i];
        if (t.unsure) {
            t.detail = "Read as \xE2\x80\x9C" + raws[i] + "\xE2\x80\x9D";
        } else if (t.size) {
            t.detail = t.qty > 1 ? numberText(t.qty) + " \xC3\x97 " + *t.size : *t.size;
        } else if (t.qty > 1) {
            t.detail = numberText(t.qty) + " of them";
        }
    }
    return things;
}

}  // namespace kw::heuristics

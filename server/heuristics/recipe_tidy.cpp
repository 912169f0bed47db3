/*
 * Tidies a recipe record: it cleans the title, re-reads and cleans ingredient lines, cleans and
 * splits steps, and may fill in a missing total time, writing one sentence per kind of change.
 * work copies the input and runs title, ingredients, steps and times in that order, filling a
 * Report with the tidied recipe, the change sentences and counts of what was messy. tidyTimes
 * reads the steps that tidySteps has just written, so it must run after it. tidyRecipe returns the
 * outcome, while tidyReasons runs the same work and keeps only short reasons built from the
 * counts.
 */
#include "heuristics/recipe_tidy.h"

#include <algorithm>
#include <set>

#include "heuristics/ingredient_parser.h"
#include "heuristics/recipe_extract.h"
#include "heuristics/text_basics.h"

namespace kw::heuristics {

namespace {

using text::lowerAscii;
using text::startsWithCI;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLetter(char c) { return isUpper(c) || isLower(c); }

// Joins the count and the word form, e.g. 3 gives "3 ingredient lines" and 1 gives "1 ingredient
// line".
std::string plural(size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---------------------------------------------------------------- titles

// Letters and digits only, lower case, "&" read as "and": "Crumbs & Co" and "crumbsandco" meet.
std::string squashed(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Only ASCII letters and digits are kept, so every byte of an accented letter is dropped
        // from the key.
        if (isLetter(c) || isDigit(c)) out += text::lowerChar(c);
        else if (c == '&') out += "and";
    }
    return out;
}

// Does the text after a dash name the site the recipe came from?
bool namesSite(std::string_view part, const std::string& host) {
    // A tail ending in a common domain suffix, such as "Example.com", counts as a site without
    // looking at the host; the size test keeps a bare ".com" from matching.
    auto lower = lowerAscii(part);
    for (const char* tld : {".com", ".net", ".org", ".co.uk", ".blog"})
        if (lower.size() > std::string_view(tld).size() && lower.ends_with(tld)) return true;
    auto name = squashed(part);
    // Names shorter than three squashed characters never match, and with no host only the suffix
    // test above can succeed.
    if (name.size() < 3 || host.empty()) return false;
    std::string h = lowerAscii(host);
    for (const char* prefix : {"www.", "m.", "amp."})
        if (h.starts_with(prefix)) h = h.substr(std::string_view(prefix).size());
    // Every label but the last: "cooking.nytimes.com" offers "cooking" and "nytimes".
    size_t from = 0;
    for (size_t dot = h.find('.'); dot != std::string::npos; from = dot + 1, dot = h.find('.', from)) {
        auto label = squashed(h.substr(from, dot - from));
        if (label.size() < 3) continue;
        if (label == name || (label.size() >= 5 && name.find(label) != std::string::npos) ||
            (name.size() >= 5 && label.find(name) != std::string::npos))
            return true;
    }
    return false;
}

// Emoji and other pictographs, and the joiners and selectors that build them.
std::string withoutPictographs(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte sets the length (110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4);
        // any other byte is taken alone, and a sequence cut off by the end of the text is copied
        // byte by byte.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + len > s.size()) len = 1;
        uint32_t cp = b;
        if (len == 2) cp = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
        if (len == 3) cp = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        if (len == 4) cp = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        // Drops U+1F000 to U+1FAFF, U+2600 to U+27BF and U+2B00 to U+2BFF, plus the emoji selector
        // U+FE0F and the zero-width joiner U+200D; every other code point is copied unchanged.
        bool picture = (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || cp == 0xFE0F ||
                       cp == 0x200D || (cp >= 0x2B00 && cp <= 0x2BFF);
        if (!picture) out.append(s, i, len);
        i += len;
    }
    return out;
}

// "(Video)", "[with photos]", "(step-by-step)": words about the page, not the dish.
std::string withoutPageNotes(std::string s) {
    static const std::set<std::string, std::less<>> notes = {
        "video", "with video", "+ video", "photos", "with photos", "pictures", "step by step", "step-by-step",
        "printable", "recipe", "updated", "new", "easy recipe", "video recipe"};
    // After an erase, open stays put so the search resumes where the group was; after any other
    // group it resumes past its closer. An unclosed bracket ends the scan, e.g. "Pancakes (Video)
    // [Gluten free]" loses only "(Video)".
    for (size_t open = s.find_first_of("(["); open != std::string::npos; open = s.find_first_of("([", open)) {
        char closer = s[open] == '(' ? ')' : ']';
        size_t close = s.find(closer, open + 1);
        if (close == std::string::npos) break;
        auto inner = lowerAscii(collapseSpaces(std::string_view(s).substr(open + 1, close - open - 1)));
        if (notes.count(inner)) {
            s.erase(open, close - open + 1);
        } else {
            open = close;
        }
    }
    return collapseSpaces(s);
}

// Words are runs of ASCII letters and apostrophes, lower-cased and then capitalised unless they
// are a small word after the first: "SALT AND PEPPER SHRIMP" gives "Salt and Pepper Shrimp". Other
// bytes are copied as they are.
std::string titleCase(const std::string& s) {
    static const std::set<std::string, std::less<>> small = {"a", "an", "and", "or", "of", "the", "with", "in",
                                                             "on", "for", "to", "at", "by"};
    std::string out;
    size_t i = 0;
    bool first = true;
    while (i < s.size()) {
        if (!isLetter(s[i])) {
            out += s[i++];
            continue;
        }
        size_t j = i;
        while (j < s.size() && (isLetter(s[j]) || s[j] == '\'')) ++j;
        auto word = lowerAscii(std::string_view(s).substr(i, j - i));
        if (first || !small.count(word)) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        out += word;
        first = false;
        i = j;
    }
    return out;
}

// True only with no lower-case ASCII letter and at least four capitals, so "BLT" is left as it is.
bool shouting(const std::string& s) {
    size_t letters = 0;
    for (char c : s) {
        if (isLower(c)) return false;
        if (isUpper(c)) ++letters;
    }
    return letters >= 4;
}

// Strips spaces and the separators - | : , ; from both ends only; inner ones stay.
std::string trimEnds(std::string s) {
    auto junk = [](char c) { return c == ' ' || c == '-' || c == '|' || c == ':' || c == ',' || c == ';'; };
    while (!s.empty() && junk(s.back())) s.pop_back();
    size_t from = 0;
    while (from < s.size() && junk(s[from])) ++from;
    return s.substr(from);
}

bool hasLetters(const std::string& s, size_t atLeast) {
    // Any byte with the high bit set counts as a letter, so each byte of a non-ASCII letter counts
    // once.
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return isLetter(c) || (c & 0x80); })) >= atLeast;
}

// ---------------------------------------------------------------- ingredient lines

struct CleanLine {
    std::string text;
    // Each flag records whether its own cleaning step changed the line, so the change sentences
    // can count causes separately.
    bool marker = false, entity = false, price = false;
};

// "(£0.45)", "($1.20)", "$0.32" at a line's end: what a costing site adds.
std::string withoutPrice(const std::string& s) {
    // True when "$", "£" or "€" is followed, after optional spaces, by a digit.
    auto money = [](std::string_view t) {
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            bool sign = t[i] == '$' || t.compare(i, 2, "\xC2\xA3") == 0 || t.compare(i, 3, "\xE2\x82\xAC") == 0;
            if (!sign) continue;
            size_t d = t[i] == '$' ? i + 1 : t.compare(i, 2, "\xC2\xA3") == 0 ? i + 2 : i + 3;
            while (d < t.size() && t[d] == ' ') ++d;
            if (d < t.size() && isDigit(t[d])) return true;
        }
        return false;
    };
    if (!s.empty() && s.back() == ')') {
        size_t open = s.rfind('(');
        // A trailing group whose "(" is at most 24 bytes from the end: "1 cup flour ($0.32)"
        // becomes "1 cup flour".
        if (open != std::string::npos && s.size() - open <= 24 && money(std::string_view(s).substr(open)))
            return collapseSpaces(std::string_view(s).substr(0, open));
    }
    size_t sign = s.rfind(" $");
    if (sign != std::string::npos) {
        auto tail = std::string_view(s).substr(sign + 2);
        // The part after the last " $" must be only digits and dots and start with a digit: "2
        // eggs $0.50" becomes "2 eggs", while "$" without a space before it is kept.
        bool number = !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) { return isDigit(c) || c == '.'; });
        if (number && isDigit(tail.front())) return collapseSpaces(std::string_view(s).substr(0, sign));
    }
    return s;
}

// Decodes, collapses spaces, strips the list mark, then strips the price, comparing before and
// after each step so every flag answers for one step only.
CleanLine cleanLine(const std::string& raw) {
    CleanLine c;
    auto decoded = decodeHtmlEntities(raw);
    c.entity = decoded != raw;
    auto collapsed = collapseSpaces(decoded);
    c.text = stripListMarker(collapsed);
    c.marker = c.text != collapsed;
    auto priced = withoutPrice(c.text);
    c.price = priced != c.text;
    c.text = priced;
    return c;
}

// Lines a page's list carries that are not lines of the recipe.
bool isClutter(const std::string& text, bool steps) {
    static const std::set<std::string, std::less<>> both = {
        "advertisement", "ad", "deselect all", "select all", "jump to recipe", "print recipe", "print",
        "pin recipe", "pin", "save recipe", "rate this recipe", "watch the video", "video"};
    static const std::set<std::string, std::less<>> ingredientWords = {"ingredients", "you will need",
                                                                       "you'll need", "shopping list"};
    static const std::set<std::string, std::less<>> stepWords = {"instructions", "directions", "method",
                                                                 "preparation", "steps", "notes"};
    // "Print Recipe!" gives the key "print recipe", which is clutter; an empty key is always
    // clutter. Heading words count only in their own list, so "notes" is dropped among steps but
    // kept among ingredients.
    auto key = lowerAscii(trimEnds(text));
    while (!key.empty() && (key.back() == '.' || key.back() == '!')) key.pop_back();
    if (key.empty()) return true;
    return both.count(key) || (steps ? stepWords : ingredientWords).count(key);
}

// ---------------------------------------------------------------- steps

// Sentences of a running text. A full stop ends one only before a capital letter, and not after
// a short abbreviation ("approx.", "tbsp.").
std::vector<std::string> sentences(const std::string& s) {
    static const std::set<std::string, std::less<>> abbreviations = {
        "approx", "e.g", "i.e", "vs", "tbsp", "tsp", "oz", "lb", "lbs", "pkg", "dr", "mr", "mrs", "st", "no", "min", "mins"};
    std::vector<std::string> out;
    size_t start = 0;
    // Stopping two bytes short keeps s[i + 2] in range; a break needs the mark, one space, then a
    // capital or a straight double quote.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] != '.' && s[i] != '!' && s[i] != '?') continue;
        if (s[i + 1] != ' ' || !(isUpper(s[i + 2]) || s[i + 2] == '"')) continue;
        size_t w = i;
        while (w > start && (isLetter(s[w - 1]) || s[w - 1] == '.')) --w;
        if (s[i] == '.' && abbreviations.count(lowerAscii(std::string_view(s).substr(w, i - w)))) continue;
        out.push_back(s.substr(start, i + 1 - start));
        start = i + 2;
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

// A long paragraph of many sentences becomes steps of a few sentences each.
constexpr size_t kStepTarget = 280;

// Texts up to 300 bytes stay whole; longer ones need four sentences, or three when over 400, e.g.
// 350 bytes in three sentences stay one step. Sentences are packed greedily up to 280 bytes, and
// one longer sentence becomes a step of its own.
std::vector<std::string> splitRunOn(const std::string& text) {
    if (text.size() <= 300) return {text};
    auto parts = sentences(text);
    if (parts.size() < (text.size() > 400 ? 3u : 4u)) return {text};
    std::vector<std::string> out;
    std::string chunk;
    for (auto& p : parts) {
        if (!chunk.empty() && chunk.size() + 1 + p.size() > kStepTarget) {
            out.push_back(std::move(chunk));
            chunk.clear();
        }
        chunk += (chunk.empty() ? "" : " ") + p;
    }
    if (!chunk.empty()) out.push_back(std::move(chunk));
    return out;
}

// Wraps the text in curly double quotes, written as UTF-8 bytes.
std::string inQuotes(const std::string& s) { return "\xE2\x80\x9C" + s + "\xE2\x80\x9D"; }

std::string headingsChange(const std::vector<std::string>& names, const std::string& what) {
    if (names.size() == 1) return "Made " + inQuotes(names[0]) + " a heading of the " + what;
    return "Made " + std::to_string(names.size()) + " lines headings of the " + what;
}

// ---------------------------------------------------------------- the whole recipe

struct Report {
    TidyOutcome outcome;
    size_t messyLines = 0;  // ingredient lines the rules rewrote, dropped or made headings
    size_t splitSteps = 0;  // steps that ran several together
    size_t messySteps = 0;  // other steps the rules cleaned, dropped or made headings
    // Set when the input has none of prep, cook or total time.
    bool noTimes = false;
};

void tidyIngredients(const TidyRecipe& in, Report& r) {
    auto& out = r.outcome.recipe.ingredients;
    out.clear();
    size_t amounts = 0, markers = 0, entities = 0, prices = 0, dropped = 0;
    std::vector<std::string> headings;
    std::optional<std::string> heading;
    for (const auto& row : in.ingredients) {
        // The raw line is read when present, else the item.
        const std::string& source = row.raw.empty() ? row.item : row.raw;
        auto c = cleanLine(source);
        if (isClutter(c.text, false)) {
            ++dropped;
            continue;
        }
        // Only a row without a quantity can be a heading; it keeps the line without its last
        // character, so "For the sauce:" gives "For the sauce".
        if (!row.qty && isSubHeadingLine(c.text)) {
            heading = collapseSpaces(std::string_view(c.text).substr(0, c.text.size() - 1));
            headings.push_back(*heading);
            continue;
        }
        auto p = parseIngredientLine(c.text);
        // A row never split into parts (no item, or item equal to raw, and no quantity) whose text
        // the parser still finds an amount or unit in.
        bool neverSplit = (row.item.empty() || row.item == row.raw) && !row.qty && (p.qty || p.unit);
        bool cleaned = c.text != source;
        TidyIngredient next = row;
        // Rows the cleaning left unchanged and already split keep their fields; the others are
        // rebuilt from the parse.
        if (cleaned || neverSplit || row.item.empty()) {
            next.raw = c.text;
            next.item = p.item.empty() ? c.text : p.item;
            // A quantity of zero or less is dropped, and the upper end of a range is kept only
            // when it is above the quantity.
            next.qty = p.qty && *p.qty > 0 ? p.qty : std::nullopt;
            next.qtyHigh = next.qty && p.qtyHigh && *p.qtyHigh > *next.qty ? p.qtyHigh : std::nullopt;
            next.unit = p.unit;
            next.note = p.note;
            if (!row.qty && next.qty) ++amounts;
            // Counts a row as messy only when the rebuilt row differs from the stored one; the
            // mark, code and price counts also come only from rebuilt rows.
            if (!(next == row)) ++r.messyLines;
            markers += c.marker;
            entities += c.entity;
            prices += c.price;
        }
        // A row's own section wins; otherwise the latest heading above it applies until the next
        // heading.
        if (!next.section && heading) next.section = heading;
        out.push_back(std::move(next));
    }
    // Dropped lines and lines turned into headings count as messy too.
    r.messyLines += dropped + headings.size();
    auto& ch = r.outcome.changes;
    if (amounts) ch.push_back("Read the amounts of " + plural(amounts, "ingredient line", "ingredient lines"));
    if (markers) ch.push_back("Removed check boxes and list marks from " + plural(markers, "ingredient line", "ingredient lines"));
    if (entities) ch.push_back("Turned web page codes back into text on " + plural(entities, "ingredient line", "ingredient lines"));
    if (prices) ch.push_back("Removed prices from " + plural(prices, "ingredient line", "ingredient lines"));
    if (dropped) ch.push_back("Dropped " + plural(dropped, "line that was not an ingredient", "lines that were not ingredients"));
    if (!headings.empty()) ch.push_back(headingsChange(headings, "ingredients"));
}

void tidySteps(const TidyRecipe& in, Report& r) {
    auto& out = r.outcome.recipe.steps;
    out.clear();
    size_t split = 0, made = 0, cleaned = 0, dropped = 0;
    std::vector<std::string> headings;
    std::optional<std::string> heading;
    for (const auto& step : in.steps) {
        auto decoded = collapseSpaces(decodeHtmlEntities(step.text));
        auto text = stripListMarker(decoded);
        if (isClutter(text, true)) {
            ++dropped;
            continue;
        }
        if (isSubHeadingLine(text)) {
            heading = collapseSpaces(std::string_view(text).substr(0, text.size() - 1));
            headings.push_back(*heading);
            continue;
        }
        std::vector<std::string> pieces;
        // Numbered steps are split first, and each result may then be split again as run-on text.
        for (auto& numbered : splitNumberedSteps(text))
            for (auto& piece : splitRunOn(numbered)) pieces.push_back(std::move(piece));
        // The step's own section wins over a heading line above it.
        auto section = step.section ? step.section : heading;
        if (pieces.size() > 1) {
            ++split;
            made += pieces.size();
        } else if (pieces.size() == 1 && pieces[0] != step.text) {
            ++cleaned;
        }
        if (pieces.size() > 1) ++r.splitSteps;
        else if (pieces.size() != 1 || pieces[0] != step.text) ++r.messySteps;
        for (auto& p : pieces) out.push_back({std::move(p), section});
    }
    r.messySteps += dropped + headings.size();
    auto& ch = r.outcome.changes;
    if (split) ch.push_back("Split " + plural(split, "run-on step", "run-on steps") + " into " + std::to_string(made));
    if (cleaned) ch.push_back("Cleaned numbers, marks and web page codes from " + plural(cleaned, "step", "steps"));
    if (dropped) ch.push_back("Dropped " + plural(dropped, "line that was not an instruction", "lines that were not instructions"));
    if (!headings.empty()) ch.push_back(headingsChange(headings, "steps"));
}

void tidyTimes(const TidyRecipe& in, Report& r) {
    auto& out = r.outcome.recipe;
    // An existing total is never changed; a prep and cook pair gives the sum, e.g. 15 and 30 give
    // 45. With only one of the two, nothing is filled.
    r.noTimes = !in.prepMin && !in.cookMin && !in.totalMin;
    if (in.totalMin) return;
    if (in.prepMin && in.cookMin) {
        out.totalMin = *in.prepMin + *in.cookMin;
        r.outcome.changes.push_back("Total time set to prep plus cook: " + std::to_string(*out.totalMin) + " min");
        return;
    }
    if (!r.noTimes) return;
    // With no times at all, the durations in the tidied steps are summed, e.g. "Bake 25 minutes"
    // and "Rest 10 minutes" give 35; a sum over one week (10080 minutes) is ignored.
    int64_t sum = 0;
    for (const auto& s : out.steps)
        for (int m : durationsInText(s.text)) sum += m;
    if (sum > 0 && sum <= 60 * 24 * 7) {
        out.totalMin = sum;
        r.outcome.changes.push_back("Total time read from the steps: about " + std::to_string(sum) + " min");
    }
}

Report work(const TidyRecipe& in) {
    Report r;
    // The copy keeps every field the passes below do not rewrite.
    r.outcome.recipe = in;
    auto title = tidyTitle(in.title, in.sourceHost);
    if (title != in.title) {
        r.outcome.recipe.title = title;
        r.outcome.titleChanged = true;
        // The change reads as old title, an arrow (U+2192), then new title.
        r.outcome.changes.push_back("Title " + inQuotes(in.title) + " \xE2\x86\x92 " + inQuotes(title));
    }
    tidyIngredients(in, r);
    tidySteps(in, r);
    tidyTimes(in, r);
    return r;
}

}  // namespace

std::string tidyTitle(const std::string& title, const std::string& sourceHost) {
    const std::string original = collapseSpaces(title);
    // Entities are decoded before pictographs are removed, so a pictograph written as an entity is
    // dropped too.
    std::string s = collapseSpaces(withoutPictographs(decodeHtmlEntities(title)));
    s = withoutPageNotes(s);
    // "Dish | Site", "Dish » Category": the dish comes first.
    for (const char* sep : {" | ", " :: ", " \xC2\xBB ", " \xC2\xB7 "}) {
        auto at = s.find(sep);
        if (at != std::string::npos && hasLetters(s.substr(0, at), 3)) s = s.substr(0, at);
    }
    // "Dish - Site Name": only when the tail names the site, since dashes also join dish names.
    for (const char* sep : {" - ", " \xE2\x80\x93 ", " \xE2\x80\x94 "}) {
        // The last dash is used, and only when the tail names the source site; for host
        // "example.com", "Salt - Pepper Shrimp - Example" loses only " - Example".
        auto at = s.rfind(sep);
        if (at != std::string::npos && hasLetters(s.substr(0, at), 3) &&
            namesSite(std::string_view(s).substr(at + std::string_view(sep).size()), sourceHost))
            s = s.substr(0, at);
    }
    // Each prefix is tested in turn, case-insensitively, and removed only if three letters remain
    // after it.
    for (const char* prefix : {"recipe:", "recipe -", "how to make "}) {
        if (startsWithCI(s, prefix)) {
            auto rest = trimEnds(s.substr(std::string_view(prefix).size()));
            if (hasLetters(rest, 3)) s = rest;
        }
    }
    // Removes a trailing " recipe" (7 bytes) when three letters stay before it.
    if (lowerAscii(s).ends_with(" recipe") && hasLetters(s.substr(0, s.size() - 7), 3)) s.resize(s.size() - 7);
    s = trimEnds(collapseSpaces(s));
    if (shouting(s)) s = titleCase(s);
    if (!s.empty() && isLower(s[0])) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    // With fewer than two letters left, the original title with its spaces collapsed is returned,
    // entities and pictographs included.
    return hasLetters(s, 2) ? s : original;
}

// Runs the whole tidy and keeps only reasons; run-on steps take the place of messy steps when both
// apply, and the ingredient count includes dropped and heading lines.
std::vector<std::string> tidyReasons(const TidyRecipe& recipe) {
    auto r = work(recipe);
    std::vector<std::string> out;
    if (r.outcome.titleChanged) out.push_back("cluttered title");
    if (r.messyLines) out.push_back(plural(r.messyLines, "unparsed ingredient line", "unparsed ingredient lines"));
    if (r.splitSteps) out.push_back("run-on steps");
    else if (r.messySteps) out.push_back("messy steps");
    if (r.noTimes) out.push_back("no times");
    return out;
}

TidyOutcome tidyRecipe(const TidyRecipe& recipe) { return work(recipe).outcome; }

}  // namespace kw::heuristics

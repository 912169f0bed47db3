/*
 * Turns a recipe web page, pasted text, a recipe JSON object or separately supplied parts into one
 * recipe record in JSON. For HTML, the bytes are first made valid UTF-8 and the page is split into
 * tags once. Three readers then run in order: JSON-LD scripts, schema.org microdata, and finally
 * headings followed by lists; the first one that returns a draft wins. Every path fills a Draft,
 * and finish turns it into the saved record, capping sizes and deriving the total time. The text
 * helpers for entity decoding, space collapsing, numbers and durations are shared by all paths,
 * and each of the four extract functions catches every exception and returns nullopt.
 */
#include "heuristics/recipe_extract.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "heuristics/ingredient_parser.h"
#include "heuristics/text_basics.h"

namespace kw::heuristics {

namespace {

using text::appendUtf8;
using text::clipUtf8;
using text::isSpace;
using text::lowerAscii;
using text::lowerChar;
using text::startsWithCI;

// The caps saving enforces; the record stays within them so it can be saved unchanged.
constexpr size_t kMaxLines = 1000;
constexpr size_t kMaxTitleBytes = 300;
constexpr size_t kMaxNotesBytes = 20000;
constexpr size_t kMaxTagBytes = 60;
constexpr size_t kMaxTags = 30;  // keyword lists are often stuffed for search engines
constexpr size_t kNpos = std::string_view::npos;

// ---------------------------------------------------------------- text basics

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only. The bytes of a multibyte UTF-8 letter are never letters here, so a word such as
// "crème" is cut where the "è" sits.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// needle is lower case. A plain scan: no regex, so a few megabytes stay fast.
size_t findCI(std::string_view hay, std::string_view needle, size_t from = 0) {
    // An empty needle matches at the starting offset, the same as std::string::find.
    if (needle.empty()) return from;
    const char first = needle[0];
    // The needle is lower case, so its first byte and that byte's upper-case form are the only two
    // values that can begin a match. Any other byte is skipped before the full comparison runs.
    const char firstUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(first)));
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (hay[i] != first && hay[i] != firstUpper) continue;
        // startsWithCI checks the rest of the needle against the text from this offset onward.
        if (startsWithCI(hay.substr(i), needle)) return i;
    }
    return kNpos;
}

// Windows-1252 for 0x80-0x9F: stray bytes of a page saved in a legacy encoding, and numeric
// references in that range, mean these characters.
uint32_t cp1252(unsigned char b) {
    // The table has 32 entries indexed by the byte minus 0x80, so byte 0x85 reads entry 5.
    static const uint16_t table[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (b >= 0x80 && b < 0xA0) return table[b - 0x80];
    // A byte outside 0x80-0x9F is taken as the code point of the same value, as in Latin-1. For
    // example, 0xE9 becomes U+00E9.
    return b;
}

// Valid UTF-8 passes; a byte that is not part of a valid sequence is read as Windows-1252, so
// a Latin-1 "é" in an otherwise UTF-8 page survives. NUL bytes go.
std::string sanitizeUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            size_t run = i;  // copied as one piece: pages are mostly ASCII
            while (run < n && static_cast<unsigned char>(in[run]) < 0x80 && in[run] != 0) ++run;
            out.append(in.substr(i, run - i));
            // A NUL stops the ASCII run where it starts, so run == i. The NUL is then stepped over
            // without being copied, which is how NUL bytes are dropped.
            i = run == i ? i + 1 : run;
            continue;
        }
        // len stays 0 for lead bytes that cannot start a sequence: stray continuation bytes, 0xC0,
        // 0xC1 and anything above 0xF4. Those fall through to the Windows-1252 reading.
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            // The second byte after 0xE0 must be at least 0xA0. Anything lower would be an
            // overlong three-byte form of a smaller code point.
            if (b == 0xE0) lo = 0xA0;
            // The second byte after 0xED must stay at or below 0x9F. Higher values would encode
            // UTF-16 surrogates, which are not valid in UTF-8.
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            // After 0xF0 the second byte must be at least 0x90, which rules out overlong four-byte
            // forms.
            if (b == 0xF0) lo = 0x90;
            // After 0xF4 the second byte must stay at or below 0x8F, which keeps the code point at
            // or below U+10FFFF.
            if (b == 0xF4) hi = 0x8F;
        }
        // A sequence cut off by the end of the input fails here. Its lead byte is then read as a
        // single Windows-1252 byte.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(in[i + k]);
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) ok = false;
        }
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            // Only the lead byte is reinterpreted; the bytes after it are examined again on their
            // own. For example, in "caf\xE9 " the byte 0xE9 expects two continuation bytes, the
            // space fails that check, and 0xE9 is written out as the two-byte UTF-8 form of
            // U+00E9.
            appendUtf8(out, cp1252(b));
            ++i;
        }
    }
    return out;
}

// Collapses runs of white space (no-break and thin spaces among them) to one space and trims.
std::string collapse(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // pending records that white space was seen. A space is written only before the next visible
    // byte, and never at the start of the output. So "  a \t b  " becomes "a b", with no leading
    // or trailing space.
    bool pending = false;
    for (size_t i = 0; i < s.size();) {
        size_t width = 0;
        const char c = s[i];
        if (isSpace(c)) {
            width = 1;
        } else if (c == '\xC2' && s.compare(i, 2, "\xC2\xA0") == 0) {
            width = 2;
        } else if (c == '\xE2' && (s.compare(i, 3, "\xE2\x80\x89") == 0 || s.compare(i, 3, "\xE2\x80\xAF") == 0 ||
                                   s.compare(i, 3, "\xE2\x80\x8B") == 0)) {
            width = 3;
        }
        if (width) {
            pending = true;
            i += width;
            continue;
        }
        if (pending && !out.empty()) out += ' ';
        pending = false;
        out += s[i++];
    }
    return out;
}

const std::map<std::string, uint32_t, std::less<>>& namedEntities() {
    // Keys are case-sensitive. decodeOnce first tries the exact name and then its lower-case form,
    // so "&AMP;" still decodes while the table keeps "Eacute" apart from "eacute". The std::less<>
    // comparator allows lookups with a string_view.
    static const std::map<std::string, uint32_t, std::less<>> table = {
        {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},     {"ndash", 0x2013},  {"mdash", 0x2014},  {"hellip", 0x2026}, {"lsquo", 0x2018},
        {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"laquo", 0xAB},    {"raquo", 0xBB},
        {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},   {"frac13", 0x2153}, {"frac23", 0x2154},
        {"frac18", 0x215B}, {"deg", 0xB0},      {"times", 0xD7},    {"middot", 0xB7},   {"bull", 0x2022},
        {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122},  {"eacute", 0xE9},   {"egrave", 0xE8},
        {"ecirc", 0xEA},    {"euml", 0xEB},     {"aacute", 0xE1},   {"agrave", 0xE0},   {"acirc", 0xE2},
        {"auml", 0xE4},     {"iacute", 0xED},   {"iuml", 0xEF},     {"oacute", 0xF3},   {"ocirc", 0xF4},
        {"ouml", 0xF6},     {"uacute", 0xFA},   {"ucirc", 0xFB},    {"uuml", 0xFC},     {"ccedil", 0xE7},
        {"ntilde", 0xF1},   {"szlig", 0xDF},    {"oslash", 0xF8},   {"aring", 0xE5},    {"Eacute", 0xC9},
        {"shy", 0xAD},      {"thinsp", 0x2009}, {"ensp", 0x2002},   {"emsp", 0x2003},   {"minus", 0x2212},
    };
    return table;
}

// Decodes one layer of character references. An "&" that does not begin a reference it understands
// is copied as a literal byte, and scanning continues from the next byte.
std::string decodeOnce(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        size_t semi = s.find(';', i + 1);
        // A reference must close with ';' within 12 bytes of the '&'. For example, in "salt &
        // pepper; oil" the ';' is close enough, but " pepper" is not an entity, so the '&' is kept
        // as it is.
        if (semi == kNpos || semi - i > 12) {
            out += s[i++];
            continue;
        }
        std::string_view body = s.substr(i + 1, semi - i - 1);
        std::optional<uint32_t> cp;
        if (body.size() >= 2 && body[0] == '#') {
            bool hex = body[1] == 'x' || body[1] == 'X';
            std::string_view digits = body.substr(hex ? 2 : 1);
            uint32_t v = 0;
            // At most 7 digits are allowed, so v stays within uint32_t: 9999999 in decimal, or
            // 0xFFFFFFF in hex.
            bool ok = !digits.empty() && digits.size() <= 7;
            for (char c : digits) {
                if (!ok) break;
                // Decimal digits are always accepted. Letters a-f, in either case, are accepted
                // only after "#x", and lowerChar maps them to 10-15.
                int d = isDigit(c) ? c - '0' : (hex && std::isxdigit(static_cast<unsigned char>(c))) ? (lowerChar(c) - 'a' + 10) : -1;
                if (d < 0) ok = false;
                else v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            if (ok) {
                // Numeric references into 0x80-0x9F go through the same table used for stray
                // bytes, so "&#150;" gives the same character as a raw 0x96 byte.
                if (v >= 0x80 && v < 0xA0) v = cp1252(static_cast<unsigned char>(v));
                // Zero, code points past U+10FFFF and surrogate halves cannot be written as UTF-8.
                // They become U+FFFD instead.
                if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
                cp = v;
            }
        } else if (auto it = namedEntities().find(body); it != namedEntities().end()) {
            cp = it->second;
        } else if (auto it2 = namedEntities().find(lowerAscii(body)); it2 != namedEntities().end()) {
            cp = it2->second;
        }
        // For an unknown name such as "&foo;", only the '&' is copied here; the rest follows as
        // plain text.
        if (!cp) {
            out += s[i++];
            continue;
        }
        if (*cp != 0xAD) appendUtf8(out, *cp);  // a soft hyphen only marks where a word may break
        i = semi + 1;
    }
    return out;
}

// Pages often encode twice ("&amp;#39;"); a second pass is only run when that can be the case.
std::string decodeEntities(std::string_view s) {
    // Text with no '&' cannot hold a reference, so it is returned without a decoding pass.
    if (s.find('&') == kNpos) return std::string(s);
    auto once = decodeOnce(s);
    // The test looks for "&amp;" in the original input. For example, "&amp;#39;" becomes "&#39;"
    // after the first pass and "'" after the second.
    if (findCI(s, "&amp;") != kNpos) return decodeOnce(once);
    return once;
}

// A '<' counts as a tag only before a letter, '/', '!' or '?'. So "3 < 4" and "<3" stay as text.
bool tagStart(std::string_view s, size_t i) {
    if (i + 1 >= s.size() || s[i] != '<') return false;
    char c = s[i + 1];
    return isAlpha(c) || c == '/' || c == '!' || c == '?';
}

bool isBlockTag(std::string_view name) {
    // Tags that break a line in textLines and in elementEnd's rules for "p". Any tag not listed
    // becomes a single space.
    static const std::set<std::string, std::less<>> blocks = {
        "p",  "br", "li", "ul", "ol", "div", "h1", "h2", "h3", "h4",      "h5",      "h6",
        "tr", "td", "th", "dt", "dd", "section", "article", "table", "blockquote", "header", "footer", "hr", "pre"};
    return blocks.count(name) > 0;
}

// The text of an HTML fragment as lines: block elements break lines, other tags vanish,
// entities are decoded and white space collapsed. Empty lines are left out.
std::vector<std::string> textLines(std::string_view s) {
    // First pass: copy the text into raw, turning each block tag into a newline and every other
    // tag into a space. Second pass: split raw into lines, then decode and collapse each one.
    std::string raw;
    raw.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // Newlines already in the source are kept, so pre-formatted or plain text keeps its own
        // lines.
        if (s[i] == '\n') {
            raw += '\n';
            ++i;
            continue;
        }
        if (!tagStart(s, i)) {
            raw += s[i++];
            continue;
        }
        // A comment is skipped up to and including "-->". An unclosed comment hides the rest of
        // the input.
        if (s.compare(i, 4, "<!--") == 0) {
            auto end = s.find("-->", i + 4);
            i = end == kNpos ? s.size() : end + 3;
            continue;
        }
        // j skips the '/' of a closing tag so that the name is read the same way for "<p>" and
        // "</p>".
        size_t j = i + 1 + (s[i + 1] == '/' ? 1 : 0);
        size_t nameStart = j;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '-')) ++j;
        auto name = lowerAscii(s.substr(nameStart, j - nameStart));
        auto close = s.find('>', j);
        // A tag with no closing '>' ends the scan. Everything from that '<' onward is dropped.
        if (close == kNpos) break;
        i = close + 1;
        // The body of an opening script or style tag is skipped up to the end of its closing tag.
        // A closing "</script>" on its own just becomes a space.
        if ((name == "script" || name == "style") && s[nameStart - 1] != '/') {
            auto end = findCI(s, name == "script" ? "</script" : "</style", i);
            // If the closing tag is missing, or has no '>', the rest of the input is treated as
            // script or style and skipped.
            i = end == kNpos ? s.size() : s.find('>', end) == kNpos ? s.size() : s.find('>', end) + 1;
            continue;
        }
        // Inline tags become a space so that the words on either side stay apart. For example,
        // "Hot<span>dog</span>" reads "Hot dog", and "1<br>2" gives the two lines "1" and "2".
        raw += isBlockTag(name) ? '\n' : ' ';
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Entities are decoded after the tags are removed, so an escaped "&lt;b&gt;" in the text comes
    // out as the literal "<b>" instead of being stripped.
    while (start <= raw.size()) {
        auto nl = raw.find('\n', start);
        auto piece = std::string_view(raw).substr(start, nl == kNpos ? kNpos : nl - start);
        auto line = collapse(decodeEntities(piece));
        if (!line.empty()) lines.push_back(std::move(line));
        if (nl == kNpos) break;
        start = nl + 1;
    }
    return lines;
}

// A text field's value on one line. Texts that carry escaped markup ("&lt;p&gt;") are decoded
// before the tags are stripped.
std::string cleanInline(std::string_view s) {
    // Text is decoded first only when it has no '<' at all but does contain "&lt;". That is, its
    // markup arrives wholly escaped.
    std::string decodedFirst;
    if (s.find('<') == kNpos && findCI(s, "&lt;") != kNpos) {
        decodedFirst = decodeEntities(s);
        s = decodedFirst;
    }
    std::string out;
    for (const auto& line : textLines(s)) {
        // Lines are joined with a single space, so block breaks in the source become spaces in the
        // result.
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

// The same first decoding step as cleanInline, but the lines are kept apart for lists of
// ingredients or steps.
std::vector<std::string> cleanLines(std::string_view s) {
    std::string decodedFirst;
    if (s.find('<') == kNpos && findCI(s, "&lt;") != kNpos) {
        decodedFirst = decodeEntities(s);
        s = decodedFirst;
    }
    return textLines(s);
}

// ---------------------------------------------------------------- numbers and durations

const std::vector<std::pair<std::string, double>>& fractionGlyphs() {
    static const std::vector<std::pair<std::string, double>> table = {
        {"½", 0.5}, {"¼", 0.25}, {"¾", 0.75}, {"⅓", 1.0 / 3}, {"⅔", 2.0 / 3}, {"⅛", 0.125}};
    return table;
}

// A number at pos: digits with an optional decimal part and an optional fraction glyph, or a
// fraction glyph alone. Advances pos past it.
std::optional<double> readNumber(std::string_view s, size_t& pos) {
    // For example, "1½ cups" reads 1.5 and leaves pos on the space, and "2,5" reads 2.5 because a
    // comma is accepted as the decimal mark.
    size_t i = pos;
    double v = 0;
    bool any = false;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        // More than 7 whole-number digits gives nullopt with pos unchanged, so long codes or phone
        // numbers are never read as amounts.
        if (++digits > 7) return std::nullopt;
        v = v * 10 + (s[i] - '0');
        ++i;
        any = true;
    }
    // A decimal part is read only after digits and only when a digit follows the mark. So the dot
    // in "5. Stir" is left where it is.
    if (any && i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && isDigit(s[i + 1])) {
        ++i;
        // One division at the end keeps "4.6" the same double a JSON parser reads.
        double frac = 0, scale = 1;
        // Digits past the ninth are consumed but not added, which keeps scale finite for very long
        // fractions.
        for (int k = 0; i < s.size() && isDigit(s[i]); ++i, ++k)
            if (k < 9) {
                frac = frac * 10 + (s[i] - '0');
                scale *= 10;
            }
        v += frac / scale;
    }
    // A fraction glyph may follow the digits ("1½") or stand alone ("½"). At most one glyph is
    // added.
    for (const auto& [glyph, value] : fractionGlyphs()) {
        if (s.compare(i, glyph.size(), glyph) == 0) {
            v += value;
            i += glyph.size();
            any = true;
            break;
        }
    }
    // When nothing was read, pos is left untouched, so callers can try another reading at the same
    // place.
    if (!any) return std::nullopt;
    pos = i;
    return v;
}

std::optional<double> numberWord(std::string_view word) {
    static const std::map<std::string, double, std::less<>> words = {
        {"one", 1}, {"two", 2},  {"three", 3}, {"four", 4},     {"five", 5},   {"six", 6},    {"seven", 7},
        {"eight", 8}, {"nine", 9}, {"ten", 10}, {"eleven", 11}, {"twelve", 12}, {"dozen", 12}, {"a", 1},
        {"an", 1},  {"half", 0.5}};
    // The word is lowered before lookup, so "Four" and "FOUR" both give 4.
    auto it = words.find(lowerAscii(word));
    if (it == words.end()) return std::nullopt;
    return it->second;
}

// The first amount in a yield such as "Makes 12 cookies", "4-6 servings" or "Serves four".
std::optional<double> firstAmount(std::string_view s) {
    // Every byte offset is tried in turn, a number first. For example, "4-6 servings" returns 4 at
    // offset 0. In "Serves four", "Serves" is skipped as a whole word and "four" then gives 4.
    for (size_t i = 0; i < s.size(); ++i) {
        size_t pos = i;
        if (auto v = readNumber(s, pos); v && *v > 0) return v;
        // Number words are looked up only where a word starts, so the "one" inside "stone" is
        // never read.
        if (isAlpha(s[i]) && (i == 0 || !isAlpha(s[i - 1]))) {
            size_t j = i;
            while (j < s.size() && isAlpha(s[j])) ++j;
            auto word = s.substr(i, j - i);
            // "a" and "half" say nothing about how many a recipe serves.
            if (auto v = numberWord(word); v && *v >= 1 && word.size() > 2) return v;
            // The loop then moves past the whole word, to the byte after it.
            i = j - 1;
        }
    }
    return std::nullopt;
}

std::optional<int> wholeMinutes(double minutes) {
    // !(minutes > 0) also rejects NaN. 60 * 24 * 60 is 86400 minutes, which is 60 days.
    if (!(minutes > 0) || minutes > 60.0 * 24 * 60) return std::nullopt;  // over 60 days is no recipe time
    // The result is rounded and raised to at least 1, so a reading of 0.4 minutes becomes 1
    // instead of vanishing.
    return std::max(1, static_cast<int>(std::lround(minutes)));
}

// Unit words of a written duration, as minutes each.
std::optional<double> durationUnit(std::string_view word) {
    // Lookup is exact and case-sensitive; the callers lower the text first. Seconds are worth 1/60
    // of a minute.
    static const std::map<std::string, double, std::less<>> units = {
        {"d", 1440},  {"day", 1440},    {"days", 1440},   {"h", 60},      {"hr", 60},       {"hrs", 60},
        {"hour", 60}, {"hours", 60},    {"m", 1},         {"min", 1},     {"mins", 1},      {"minute", 1},
        {"minutes", 1}, {"s", 1.0 / 60}, {"sec", 1.0 / 60}, {"secs", 1.0 / 60}, {"second", 1.0 / 60},
        {"seconds", 1.0 / 60}};
    auto it = units.find(word);
    if (it == units.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Reads an ISO 8601 duration. For example, "PT1H30M" gives 60 + 30 = 90, "P1DT2H" gives 1440 + 120
// = 1560, and "PT1.5H" gives 90. Any byte out of place makes the whole value nullopt.
std::optional<int> isoDurationMinutes(std::string_view text) {
    auto s = collapse(text);
    // "P1D" is the shortest form worth reading. Anything under three bytes, or not starting with
    // P, is refused.
    if (s.size() < 3 || (s[0] != 'P' && s[0] != 'p')) return std::nullopt;
    double total = 0;
    bool inTime = false, any = false;
    for (size_t i = 1; i < s.size();) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        if (c == 'T') {
            // A second 'T' is malformed.
            if (inTime) return std::nullopt;
            inTime = true;
            ++i;
            continue;
        }
        size_t pos = i;
        auto v = readNumber(s, pos);
        // Each number must be followed by a unit letter. A number at the very end, as in "PT30",
        // is refused.
        if (!v || pos >= s.size()) return std::nullopt;
        char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(s[pos])));
        double scale = 0;
        // Before 'T', only days and weeks are read. 'M' counts as minutes only after 'T', which
        // keeps it apart from months.
        if (!inTime && unit == 'D') scale = 1440;
        else if (!inTime && unit == 'W') scale = 10080;
        else if (inTime && unit == 'H') scale = 60;
        else if (inTime && unit == 'M') scale = 1;
        else if (inTime && unit == 'S') scale = 1.0 / 60;
        else return std::nullopt;  // years and months are no cooking times; anything else is garbage
        total += *v * scale;
        any = true;
        // Step past the unit letter.
        i = pos + 1;
    }
    // A duration with no parts is refused. An all-zero one such as "P0D" reaches wholeMinutes with
    // 0, and that gives nullopt as well.
    if (!any) return std::nullopt;
    return wholeMinutes(total);
}

// Reads durations as people write them. For example, "1 hour 30 minutes" gives 90, "1h30" gives
// 90, "half an hour" gives 30 and "10-15 minutes" gives 10. Any word it does not know makes the
// whole text nullopt, so "30 minutes per side" is refused.
std::optional<int> writtenDurationMinutes(std::string_view text) {
    auto s = lowerAscii(collapse(text));
    double total = 0;
    bool anyUnit = false;
    std::optional<double> pending;  // a number waiting for its unit
    double lastUnit = 0;
    static const std::set<std::string, std::less<>> fillers = {
        "and", "about", "approx", "approximately", "around", "roughly", "under", "over", "plus"};
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        // These separators are skipped between parts, as in "1 hr, 20 min" or "1h + 5m".
        if (c == ' ' || c == ',' || c == '+' || c == '~' || c == '&' || c == '.') {
            ++i;
            continue;
        }
        size_t pos = i;
        if (auto v = readNumber(s, pos)) {
            // Two numbers with no unit between them, as in "10 15 minutes", are refused.
            if (pending) return std::nullopt;
            pending = v;
            i = pos;
            // "10-15 minutes", "10 to 15 minutes": the lower end counts.
            size_t j = i;
            while (j < s.size() && s[j] == ' ') ++j;
            size_t afterDash = kNpos;
            if (j < s.size() && s[j] == '-') afterDash = j + 1;
            else if (s.compare(j, 3, "to ") == 0) afterDash = j + 3;
            else if (s.compare(j, 3, "\xE2\x80\x93") == 0) afterDash = j + 3;
            if (afterDash != kNpos) {
                while (afterDash < s.size() && s[afterDash] == ' ') ++afterDash;
                size_t p2 = afterDash;
                // Only a number after the range word is skipped. With "10 to taste", i stays after
                // 10, and "to" later fails as an unknown word.
                if (readNumber(s, p2)) i = p2;
            }
            continue;
        }
        if (isAlpha(c)) {
            size_t j = i;
            while (j < s.size() && isAlpha(s[j])) ++j;
            auto word = std::string_view(s).substr(i, j - i);
            i = j;
            if (auto unit = durationUnit(word)) {
                // A unit with no number before it, such as "hours" alone or "hour 2 hours", is
                // refused.
                if (!pending) return std::nullopt;
                total += *pending * *unit;
                pending.reset();
                lastUnit = *unit;
                anyUnit = true;
                continue;
            }
            // A number word is taken only when no number is waiting. So "an hour" reads 1 × 60,
            // but "2 dozen" fails on "dozen".
            if (auto n = numberWord(word); n && !pending) {
                pending = n;
                continue;
            }
            if (pending && (word == "a" || word == "an")) continue;  // "half an hour"
            if (fillers.count(word)) continue;
            // Any other word means the text is not purely a duration, so nothing is returned.
            return std::nullopt;
        }
        // A byte that is neither a separator, a digit nor a letter, such as '(' or '/', makes the
        // text unreadable.
        return std::nullopt;
    }
    // "1h30": minutes left without their unit after the hours.
    if (pending) {
        // A trailing bare number is accepted only after hours. "2 min 30" is refused, while "1h30"
        // adds 30 minutes.
        if (lastUnit != 60) return std::nullopt;
        total += *pending;
    }
    // A bare number such as "30" has no unit and is refused, because it could be anything.
    if (!anyUnit) return std::nullopt;
    return wholeMinutes(total);
}

namespace {

// The ISO reading goes first, because "PT20M" read as words would fail on its letters.
std::optional<int> anyDurationMinutes(std::string_view text) {
    if (auto m = isoDurationMinutes(text)) return m;
    return writtenDurationMinutes(text);
}

// ---------------------------------------------------------------- the record being built

struct Line {
    // section is a label the page's own structure gave this line. When present, ingredientRows
    // neither applies nor looks for "For the …:" sub-headings on that line.
    std::string text;
    std::optional<std::string> section;
};

struct Draft {
    std::string title;
    std::optional<std::string> description, image, yieldText, notes;
    std::optional<double> servings;
    std::optional<int> prep, cook, total;
    std::vector<Line> ingredients, steps;
    std::vector<std::string> tags;
    // Free-form facts such as author, nutrition and rating, copied into the record unchanged by
    // finish.
    json extra = json::object();

    // The readers return the first full draft at once and keep the first usable one only as a
    // fallback.
    bool usable() const { return !title.empty() && (!ingredients.empty() || !steps.empty()); }
    bool full() const { return !title.empty() && !ingredients.empty() && !steps.empty(); }
};

// Same rule saving uses: "For the dough:" on a line of its own heads the lines below it.
bool isSubHeading(const std::string& raw) {
    // For example, "For the dough:" is a sub-heading, while "2 cups:" is not, because of its
    // leading digit. The raw line must be 2 to 60 bytes long and end with ':'.
    if (raw.size() < 2 || raw.size() > 60 || raw.back() != ':') return false;
    return !isDigit(raw.front());
}

// List markers people and pages put before lines: "-", "*", "•", check boxes.
std::string stripBullet(std::string s) {
    // The marks are compared byte for byte at the start of the line only.
    static const std::vector<std::string> marks = {"\xE2\x80\xA2", "\xE2\x96\xA2", "\xE2\x98\x90", "\xE2\x96\xA1",
                                                   "\xE2\x80\x93", "\xC2\xB7",     "-",            "*",
                                                   "+",            "\xE2\x96\xAA", "\xE2\x97\xA6"};
    // Stripping repeats until no mark matches, so stacked markers such as "- * salt" become
    // "salt". Each strip collapses the remainder, which drops the space after the mark.
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& m : marks) {
            // A '-' directly before a digit is kept, so an amount written as "-1" is not mistaken
            // for a bullet.
            if (s.compare(0, m.size(), m) == 0 && (m != "-" || s.size() < 2 || !isDigit(s[1]))) {
                s = collapse(std::string_view(s).substr(m.size()));
                changed = true;
            }
        }
    }
    return s;
}

// "1. ", "2) ", "Step 3: " before a step. Returns where the step's own text begins, or 0.
size_t numberingLength(std::string_view s) {
    // For example, "Step 3: Mix" returns 8 and "12) Bake" returns 4. "1." on its own returns 2,
    // the whole line, so stripping leaves nothing behind.
    size_t i = 0;
    if (startsWithCI(s, "step")) {
        i = 4;
        while (i < s.size() && s[i] == ' ') ++i;
        size_t digits = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        // "Step" must be followed by a number, so "Step up the heat" and "Steps" are not
        // numbering.
        if (i == digits) return 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == ':' || s[i] == '.' || s[i] == ')' || s[i] == '-')) ++i;
        return i;
    }
    while (i < s.size() && i < 3 && isDigit(s[i])) ++i;
    if (i == 0 || i >= s.size() || (s[i] != '.' && s[i] != ')' && s[i] != ':')) return 0;
    ++i;
    if (i < s.size() && s[i] != ' ') return 0;  // "1.5 cups" is an amount
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

std::string stripNumbering(const std::string& s) {
    auto n = numberingLength(s);
    // A line with no numbering is returned unchanged, not collapsed.
    return n ? collapse(std::string_view(s).substr(n)) : s;
}

// One text of instructions as steps: its lines, or "1. … 2. …" within one line.
std::vector<std::string> splitSteps(const std::string& line) {
    std::vector<std::string> out;
    // Only a line that starts numbered is searched for further numbers inside it.
    if (numberingLength(line) == 0) {
        out.push_back(line);
        return out;
    }
    // The first piece starts at 0 because the line itself starts with its number.
    std::vector<size_t> marks{0};
    bool stepWord = startsWithCI(line, "step");
    // The search always looks for 2, then 3, and so on, and stops at the first number not found.
    // So "1. a 3. b" stays one step, and "5. a 6. b" is not split because 2 never appears.
    for (int k = 2;; ++k) {
        auto marker = (stepWord ? "step " : "") + std::to_string(k);
        size_t found = kNpos;
        for (size_t from = marks.back() + 1;;) {
            size_t at = stepWord ? findCI(line, marker, from) : line.find(marker, from);
            if (at == kNpos) break;
            // A marker counts only after a space, not followed by another digit, and followed by
            // real numbering. For example, in "Bake at 200. 2. Serve", the "2" in "200" is
            // rejected because a '0' follows it, and " 2. " is accepted.
            bool before = at > 0 && line[at - 1] == ' ';
            bool whole = at + marker.size() >= line.size() || !isDigit(line[at + marker.size()]);  // not "200."
            if (before && whole && numberingLength(std::string_view(line).substr(at)) > 0) {
                found = at;
                break;
            }
            // A rejected hit lets the search continue one byte further on.
            from = at + 1;
        }
        if (found == kNpos) break;
        marks.push_back(found);
    }
    marks.push_back(line.size());
    for (size_t k = 0; k + 1 < marks.size(); ++k) {
        // Each piece is collapsed and its own marker removed. For example, "1. Mix. 2. Bake. 3.
        // Serve" gives "Mix.", "Bake." and "Serve".
        auto piece = stripNumbering(collapse(std::string_view(line).substr(marks[k], marks[k + 1] - marks[k])));
        if (!piece.empty()) out.push_back(piece);
    }
    return out;
}

// Instruction lines as steps; a marker alone on its line ("1.") leaves nothing behind.
void addStepLines(const std::vector<std::string>& lines, const std::optional<std::string>& section,
                  std::vector<Line>& steps) {
    for (const auto& line : lines)
        for (auto& piece : splitSteps(line))
            if (!piece.empty()) steps.push_back({std::move(piece), section});
}

std::string numberText(double v) {
    // Whole values print with no decimals, so 4.0 gives "4". The 1e15 bound keeps the cast within
    // the range of long long.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    // std::to_string prints six decimals, and trailing zeros are trimmed: 2.5 gives "2.500000" and
    // then "2.5", while 1.0/3 gives "0.333333".
    auto s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

json numberJson(double v) {
    // Whole values are stored as JSON integers, so 4 is saved as 4 and not 4.0.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return static_cast<int64_t>(v);
    return v;
}

json optText(const std::optional<std::string>& s) {
    // An empty string is stored as null, the same as a missing one.
    if (!s || s->empty()) return nullptr;
    return *s;
}

std::string hostOf(const std::string& url) {
    auto scheme = url.find("://");
    // Without "://" there is no host, so finish leaves source_host null.
    if (scheme == std::string::npos) return {};
    auto rest = url.substr(scheme + 3);
    auto host = lowerAscii(rest.substr(0, rest.find_first_of("/?#")));
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (auto colon = host.find(':'); colon != std::string::npos) host = host.substr(0, colon);
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    return host;
}

// An address as the page wrote it, made absolute against the page's own.
std::optional<std::string> resolveUrl(const std::string& raw, const std::string& page) {
    auto s = collapse(raw);
    // After collapsing, any space left lies inside the address, and such text is refused as not an
    // address.
    if (s.empty() || s.find(' ') != std::string::npos) return std::nullopt;
    if (startsWithCI(s, "http://") || startsWithCI(s, "https://")) return s;
    auto scheme = page.find("://");
    // A page without a scheme, such as the empty one extractFromParts passes, lets only absolute
    // http or https addresses through.
    if (scheme == std::string::npos || startsWithCI(s, "data:") || startsWithCI(s, "javascript:")) return std::nullopt;
    // A scheme-relative address takes the page's scheme: page.substr(0, scheme + 1) is "https:".
    if (s.rfind("//", 0) == 0) return page.substr(0, scheme + 1) + s;
    auto pathStart = page.find('/', scheme + 3);
    std::string origin = page.substr(0, pathStart);
    if (s[0] == '/') return origin + s;
    // A colon before any '/' means another scheme, such as "mailto:x". With no '/' at all, find
    // returns npos, so any colon counts.
    if (s.find(':') != std::string::npos && s.find(':') < s.find('/')) return std::nullopt;  // another scheme
    std::string dir = pathStart == std::string::npos ? origin + "/" : page.substr(0, page.rfind('/') + 1);
    return dir + s;
}

// For example, "Dinner, #dinner; Easy" gives "Dinner" and "Easy". The text is split on commas and
// semicolons, leading '#' marks are dropped, and a duplicate (ASCII case ignored) keeps its first
// spelling. Tags over 60 bytes are skipped, not clipped, and nothing is added once 30 tags are
// held.
void addTags(std::string_view raw, std::vector<std::string>& tags) {
    for (const auto& line : cleanLines(raw)) {
        size_t start = 0;
        while (start <= line.size()) {
            auto comma = line.find_first_of(",;", start);
            auto tag = collapse(std::string_view(line).substr(start, comma == kNpos ? kNpos : comma - start));
            while (!tag.empty() && tag.front() == '#') tag = collapse(std::string_view(tag).substr(1));
            if (!tag.empty() && tag.size() <= kMaxTagBytes && tags.size() < kMaxTags) {
                auto key = lowerAscii(tag);
                bool seen = std::any_of(tags.begin(), tags.end(), [&](const std::string& t) { return lowerAscii(t) == key; });
                if (!seen) tags.push_back(tag);
            }
            if (comma == kNpos) break;
            start = comma + 1;
        }
    }
}

// The yield's texts in the page's order: the wordiest one is shown, the first amount serves.
void applyYield(Draft& d, const std::vector<std::string>& texts) {
    // For example, with ["12", "12 cookies"], the shown text starts as "12" and is replaced by "12
    // cookies", which has letters while the current one has none. Once a text with letters is
    // shown, later texts never replace it. Servings come from the first text that holds an amount.
    for (const auto& t : texts) {
        if (t.empty()) continue;
        bool words = std::any_of(t.begin(), t.end(), [](char c) { return isAlpha(c); });
        if (!d.yieldText || (words && !std::any_of(d.yieldText->begin(), d.yieldText->end(),
                                                   [](char c) { return isAlpha(c); })))
            d.yieldText = t;
        if (!d.servings) d.servings = firstAmount(t);
    }
}

// Lines are read in order. A sub-heading line sets the section for the lines after it and produces
// no row.
json ingredientRows(const std::vector<Line>& lines) {
    json rows = json::array();
    std::optional<std::string> heading;
    for (const auto& l : lines) {
        // The rows stop at 1000; finish adds the note about the cut.
        if (rows.size() >= kMaxLines) break;
        // Bullets are removed before the sub-heading test, so "• For the glaze:" is still
        // recognised.
        auto raw = clipUtf8(stripBullet(l.text), 2000);
        if (raw.empty()) continue;
        // A line whose section came from the page's structure is never taken as a sub-heading.
        if (!l.section && isSubHeading(raw)) {
            heading = collapse(std::string_view(raw).substr(0, raw.size() - 1));
            continue;
        }
        auto p = parseIngredientLine(raw);
        // A zero or negative amount from the parser is saved as null.
        std::optional<double> qty = p.qty && *p.qty > 0 ? p.qty : std::nullopt;
        // The upper end is kept only when it is above qty. For a parser result of qty 2 and
        // qtyHigh 3 both are saved; for 3 and 2 the high value is null.
        std::optional<double> high = qty && p.qtyHigh && *p.qtyHigh > *qty ? p.qtyHigh : std::nullopt;
        auto section = l.section ? l.section : heading;
        // When the parser finds no item name, the whole raw line stands as the item.
        rows.push_back({{"raw", raw},
                        {"item", p.item.empty() ? raw : p.item},
                        {"qty", qty ? numberJson(*qty) : json(nullptr)},
                        {"qty_high", high ? numberJson(*high) : json(nullptr)},
                        {"unit", optText(p.unit)},
                        {"note", optText(p.note)},
                        {"section", optText(section)}});
    }
    return rows;
}

json stepRows(const std::vector<Line>& lines) {
    json rows = json::array();
    for (const auto& l : lines) {
        if (rows.size() >= kMaxLines) break;
        // Each step is passed through clipUtf8 with a cap of 10000; steps that come out empty are
        // skipped.
        auto text = clipUtf8(l.text, 10000);
        if (text.empty()) continue;
        rows.push_back({{"text", text}, {"section", optText(l.section)}});
    }
    return rows;
}

Extracted finish(Draft d, const std::string& url, std::string via, std::vector<std::string> notes) {
    // The total is derived only when the page gave none. For example, prep 15 and cook 30 give a
    // total of 45.
    if (!d.total && d.prep && d.cook) d.total = *d.prep + *d.cook;
    auto minutes = [](std::optional<int> m) { return m ? json(*m) : json(nullptr); };
    std::optional<std::string> source;
    // The URL is collapsed, and an empty one leaves source_url null.
    if (auto u = collapse(url); !u.empty()) source = u;
    std::optional<std::string> host;
    if (source && !hostOf(*source).empty()) host = hostOf(*source);
    json r = {
        {"title", clipUtf8(d.title, kMaxTitleBytes)},
        {"description", optText(d.description)},
        {"source_url", optText(source)},
        {"source_host", optText(host)},
        {"image_url", optText(d.image)},
        {"yield_text", optText(d.yieldText)},
        {"servings", d.servings && *d.servings > 0 ? numberJson(*d.servings) : json(nullptr)},
        {"prep_min", minutes(d.prep)},
        {"cook_min", minutes(d.cook)},
        {"total_min", minutes(d.total)},
        {"ingredients", ingredientRows(d.ingredients)},
        {"steps", stepRows(d.steps)},
        {"tags", d.tags},
        {"extra", d.extra},
        {"notes", optText(d.notes ? std::optional<std::string>(clipUtf8(*d.notes, kMaxNotesBytes)) : std::nullopt)},
    };
    // The check uses the draft's counts, so the note can appear even if skipped empty lines would
    // have brought the saved rows under the cap.
    if (d.ingredients.size() > kMaxLines || d.steps.size() > kMaxLines) notes.push_back("lists cut to 1000 lines");
    // via names the reader that produced the record: jsonld, microdata, readable, text or parts.
    return {std::move(r), std::move(via), std::move(notes)};
}

// ---------------------------------------------------------------- HTML tags

const std::set<std::string, std::less<>>& voidTags() {
    static const std::set<std::string, std::less<>> tags = {"area", "base", "br",   "col",   "embed",  "hr",
                                                             "img",  "input", "link", "meta", "source", "track", "wbr"};
    return tags;
}

// The offsets index into the page text passed to tokenize, and every other function that takes a
// Tag reads that same text.
struct Tag {
    size_t begin = 0, end = 0;          // '<' and just past '>'
    size_t attrBegin = 0, attrEnd = 0;  // the attribute text
    size_t rawEnd = kNpos;              // script and style: where their closing tag starts
    std::string name;                   // lower case
    bool closing = false, selfClosing = false;
};

// Every tag of the page in one pass; script and style bodies are skipped as text, comments dropped.
std::vector<Tag> tokenize(std::string_view h) {
    std::vector<Tag> tags;
    const size_t n = h.size();
    size_t i = 0;
    while (i < n) {
        i = h.find('<', i);
        // A '<' as the last byte cannot start a tag, so the scan ends there.
        if (i == kNpos || i + 1 >= n) break;
        char c = h[i + 1];
        // Comments, doctypes and processing instructions are skipped without producing a Tag.
        if (c == '!' || c == '?') {
            if (h.compare(i, 4, "<!--") == 0) {
                auto end = h.find("-->", i + 4);
                i = end == kNpos ? n : end + 3;
            } else {
                auto end = h.find('>', i);
                i = end == kNpos ? n : end + 1;
            }
            continue;
        }
        bool closing = c == '/';
        size_t j = i + (closing ? 2 : 1);
        // "<" not followed by a letter, as in "a < b" or "</ >", is text. The scan moves on by one
        // byte.
        if (j >= n || !isAlpha(h[j])) {
            ++i;
            continue;
        }
        size_t nameStart = j;
        while (j < n && (std::isalnum(static_cast<unsigned char>(h[j])) || h[j] == '-' || h[j] == ':')) ++j;
        Tag t;
        t.begin = i;
        t.name = lowerAscii(h.substr(nameStart, j - nameStart));
        t.closing = closing;
        t.attrBegin = j;
        // Find '>' outside quoted values; an unmatched quote ends at the next '>'.
        bool afterEquals = false;
        while (j < n && h[j] != '>') {
            char d = h[j];
            if ((d == '"' || d == '\'') && afterEquals) {
                auto q = h.find(d, j + 1);
                auto gt = h.find('>', j + 1);
                // With no closing quote, the tag ends at the next '>'.
                if (q == kNpos) {
                    j = gt == kNpos ? n : gt;
                    break;
                }
                j = q + 1;
                afterEquals = false;
                continue;
            }
            if (d == '=') afterEquals = true;
            else if (!isSpace(d)) afterEquals = false;
            ++j;
        }
        // A tag cut off by the end of the page is not added, and the scan stops.
        if (j >= n) break;
        t.attrEnd = j;
        t.end = j + 1;
        // A '/' just before '>' marks the tag self-closing, as in "<br/>" or "<img … />".
        t.selfClosing = j > t.attrBegin && h[j - 1] == '/';
        i = t.end;
        // The next scan resumes at the script or style closing tag, so that tag is still produced
        // as a closing Tag, while the body between is never parsed as tags.
        if (!closing && (t.name == "script" || t.name == "style")) {
            auto close = findCI(h, t.name == "script" ? "</script" : "</style", i);
            t.rawEnd = close == kNpos ? n : close;
            i = t.rawEnd;
        }
        tags.push_back(std::move(t));
    }
    return tags;
}

// One attribute's value, entities decoded; "" for one written without a value.
std::optional<std::string> attr(std::string_view h, const Tag& t, std::string_view wanted) {
    // For example, with `<img alt=x data-src="/a.jpg">` and wanted "src", the quick check finds
    // "src" inside "data-src", but the full parse only matches whole names, so the result is
    // nullopt. The first matching attribute wins.
    auto s = h.substr(t.attrBegin, t.attrEnd - t.attrBegin);
    if (findCI(s, wanted) == kNpos) return std::nullopt;  // most tags lack most attributes
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (isSpace(s[i]) || s[i] == '/')) ++i;
        size_t nameStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '/') ++i;
        auto name = s.substr(nameStart, i - nameStart);
        // A stray '=' or quote with no name before it is skipped one byte at a time.
        if (name.empty()) {
            ++i;
            continue;
        }
        while (i < s.size() && isSpace(s[i])) ++i;
        std::string_view value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && isSpace(s[i])) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                auto q = s.find(s[i], i + 1);
                // An unclosed quote runs to the end of the attribute text.
                if (q == kNpos) q = s.size();
                value = s.substr(i + 1, q - i - 1);
                i = q + 1;
            } else {
                size_t vStart = i;
                while (i < s.size() && !isSpace(s[i])) ++i;
                value = s.substr(vStart, i - vStart);
            }
        }
        // A match needs equal length and a case-insensitive prefix, which together mean the whole
        // name matches. A bare attribute such as itemscope returns "", which still counts as
        // present.
        if (name.size() == wanted.size() && startsWithCI(name, wanted)) return decodeEntities(value);
    }
    return std::nullopt;
}

bool isHeadingTag(const std::string& name) {
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// Where an element's content ends, as the index of the tag that ends it (tags.size() when the
// page runs out first). Elements whose end tag may be left out end where the next one begins.
// maxTags bounds the look-ahead for callers that only want short elements.
size_t elementEnd(const std::vector<Tag>& tags, size_t open, size_t maxTags = kNpos) {
    const auto& name = tags[open].name;
    // A void or self-closing element has no content. Its end is the very next tag.
    if (tags[open].selfClosing || voidTags().count(name)) return open + 1;
    const bool optionalEnd = name == "li" || name == "p" || name == "dt" || name == "dd";
    int depth = 0;
    int lists = 0;
    size_t limit = maxTags == kNpos ? tags.size() : std::min(tags.size(), open + 1 + maxTags);
    for (size_t k = open + 1; k < limit; ++k) {
        const auto& t = tags[k];
        if (optionalEnd) {
            // Nested lists are counted so that the items of an inner list do not end the outer
            // item. A list closing while no inner list is open ends the item.
            if (t.name == "ul" || t.name == "ol" || t.name == "dl") {
                if (!t.closing) ++lists;
                else if (lists == 0) return k;
                else --lists;
                continue;
            }
            if (lists > 0) continue;
            // The element's own end tag, or a sibling of the same name, ends it.
            if (t.name == name) return k;  // its own end tag or the next sibling
            // A paragraph also ends where any block element other than br begins.
            if (name == "p" && !t.closing && (isBlockTag(t.name) && t.name != "br")) return k;
            if (name == "p" && t.closing && (t.name == "div" || t.name == "section" || t.name == "article" ||
                                             t.name == "td" || t.name == "li" || t.name == "body"))
                return k;
            if ((name == "dt" || name == "dd") && (t.name == "dt" || t.name == "dd")) return k;
            continue;
        }
        // Other elements count nested elements of their own name. For example, with
        // "<div><div></div></div>" opened at index 0, the inner open raises depth to 1, the first
        // close lowers it to 0, and the second close, index 3, ends the element.
        if (t.name != name) continue;
        if (!t.closing) {
            if (!t.selfClosing) ++depth;
        } else if (depth == 0) {
            return k;
        } else {
            --depth;
        }
    }
    // When nothing ends the element within the look-ahead, the result is limit. That is either
    // tags.size(), meaning the page end, or the tag where the look-ahead stopped.
    return limit;
}

size_t contentEnd(std::string_view h, const std::vector<Tag>& tags, size_t endIndex) {
    return endIndex < tags.size() ? tags[endIndex].begin : h.size();
}

struct PageMeta {
    std::optional<std::string> image, description, ogTitle, docTitle;
};

// The first value of each kind wins, and og:image or twitter:image is resolved against the page
// address.
PageMeta readMeta(std::string_view h, const std::vector<Tag>& tags, const std::string& url) {
    PageMeta m;
    for (size_t k = 0; k < tags.size(); ++k) {
        const auto& t = tags[k];
        if (t.closing) continue;
        if (t.name == "title" && !m.docTitle) {
            // A title is looked for within 50 tags, which is plenty for a title element and keeps
            // a missing end tag from scanning the whole page.
            size_t e = elementEnd(tags, k, 50);
            auto text = cleanInline(h.substr(t.end, contentEnd(h, tags, e) - t.end));
            if (!text.empty()) m.docTitle = text;
            continue;
        }
        if (t.name != "meta") continue;
        // Open Graph uses property and ordinary meta tags use name. The key is compared in lower
        // case.
        auto key = attr(h, t, "property");
        if (!key) key = attr(h, t, "name");
        if (!key) continue;
        auto content = attr(h, t, "content");
        if (!content) continue;
        auto k2 = lowerAscii(*key);
        if ((k2 == "og:image" || k2 == "twitter:image") && !m.image) m.image = resolveUrl(*content, url);
        else if ((k2 == "og:description" || k2 == "description") && !m.description) m.description = cleanInline(*content);
        else if (k2 == "og:title" && !m.ogTitle) m.ogTitle = cleanInline(*content);
    }
    return m;
}

// ---------------------------------------------------------------- JSON-LD

std::string typeName(const std::string& t) {
    auto cut = t.find_last_of("/:#");
    return lowerAscii(cut == std::string::npos ? t : t.substr(cut + 1));
}

bool hasType(const json& j, std::string_view wanted) {
    if (!j.is_object()) return false;
    auto it = j.find("@type");
    if (it == j.end()) return false;
    if (it->is_string()) return typeName(it->get<std::string>()) == wanted;
    if (it->is_array())
        for (const auto& t : *it)
            if (t.is_string() && typeName(t.get<std::string>()) == wanted) return true;
    return false;
}

// Walks the whole parsed document, stopping below depth 40. It gathers every object typed Recipe,
// and also maps each @id to the first object that carries it.
void collectRecipes(const json& j, std::vector<const json*>& out, std::map<std::string, const json*>& ids, int depth) {
    if (depth > 40) return;
    if (j.is_object()) {
        if (hasType(j, "recipe")) out.push_back(&j);
        // Only objects with at least one key besides @id are recorded, so bare references such as
        // {"@id": "#img"} never hide the full object they point to.
        if (auto id = j.find("@id"); id != j.end() && id->is_string() && j.size() > 1)
            ids.emplace(id->get<std::string>(), &j);
        for (const auto& [key, value] : j.items())
            if (value.is_structured()) collectRecipes(value, out, ids, depth + 1);
    } else if (j.is_array()) {
        for (const auto& el : j) collectRecipes(el, out, ids, depth + 1);
    }
}

// A plain text from a value that may be a text, a number, a list or an object with a name.
std::string textOf(const json& v) {
    // From an array, only the first element is read. From an object, the first string among name,
    // text and @value is used; anything else gives "".
    if (v.is_string()) return v.get<std::string>();
    // A numeric value prints as numberText does, so 4 gives "4".
    if (v.is_number()) return numberText(v.get<double>());
    if (v.is_array() && !v.empty()) return textOf(v.front());
    if (v.is_object()) {
        for (const char* key : {"name", "text", "@value"})
            if (auto it = v.find(key); it != v.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

const json* field(const json& obj, const char* key) {
    auto it = obj.find(key);
    // A null value is treated as absent, so callers can fall back to other keys.
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// Handles three kinds of value: a string, which may hold HTML or several numbered steps, a list,
// and an object that is either a section or a single step. The depth cap of 12 stops endlessly
// nested input.
void addInstructions(const json& v, const std::optional<std::string>& section, std::vector<Line>& steps, int depth) {
    if (depth > 12) return;
    if (v.is_string()) {
        addStepLines(cleanLines(v.get<std::string>()), section, steps);
    } else if (v.is_array()) {
        for (const auto& el : v) addInstructions(el, section, steps, depth + 1);
    } else if (v.is_object()) {
        // An object with itemListElement is a list or section. Its name becomes the section label
        // only when it is typed HowToSection and the name is not empty; otherwise the outer label
        // carries through.
        if (const json* list = field(v, "itemListElement")) {
            auto own = field(v, "name") ? cleanInline(textOf(*field(v, "name"))) : std::string();
            auto inner = !own.empty() && hasType(v, "howtosection") ? std::optional<std::string>(own) : section;
            addInstructions(*list, inner, steps, depth + 1);
            return;
        }
        std::string text;
        // A single step uses text, or name when text is empty. Any leading "1." is removed.
        if (const json* t = field(v, "text")) text = cleanInline(textOf(*t));
        if (text.empty())
            if (const json* n = field(v, "name")) text = cleanInline(textOf(*n));
        if (!text.empty()) steps.push_back({stripNumbering(text), section});
    }
}

// Returns the first address that resolves. A string is entity-decoded and made absolute, a list is
// searched in order, and an object is read through url, then contentUrl, then a bare @id
// reference.
std::optional<std::string> imageOf(const json& v, const std::map<std::string, const json*>& ids,
                                   const std::string& url, int depth) {
    if (depth > 6) return std::nullopt;
    if (v.is_string()) return resolveUrl(decodeEntities(v.get<std::string>()), url);
    if (v.is_array()) {
        for (const auto& el : v)
            if (auto found = imageOf(el, ids, url, depth + 1)) return found;
        return std::nullopt;
    }
    if (!v.is_object()) return std::nullopt;
    for (const char* key : {"url", "contentUrl"})
        if (const json* u = field(v, key))
            if (auto found = imageOf(*u, ids, url, depth + 1)) return found;
    // A reference to an ImageObject elsewhere in the graph.
    if (const json* id = field(v, "@id"); id && id->is_string() && v.size() == 1) {
        auto it = ids.find(id->get<std::string>());
        // For example, {"@id": "#img"} is looked up in ids, and the object {"@id": "#img", "url":
        // "/p.jpg"} found there resolves "/p.jpg" against the page.
        if (it != ids.end()) return imageOf(*it->second, ids, url, depth + 1);
    }
    return std::nullopt;
}

std::optional<double> leadingReal(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    // For example, "4.6 out of 5" gives 4.6 and "Rated 12" gives 12. Reading starts at the first
    // digit.
    size_t i = s.find_first_of("0123456789");
    if (i == std::string::npos) return std::nullopt;
    return readNumber(s, i);
}

void timeField(const json& r, const char* key, std::optional<int>& out, std::vector<std::string>& notes) {
    const json* v = field(r, key);
    if (!v) return;
    auto text = textOf(*v);
    if (text.empty()) return;
    // out is overwritten even when reading fails, so a time that cannot be read is stored as
    // missing.
    out = anyDurationMinutes(text);
    // A zero time is how pages say "unknown"; only other misses are worth a note.
    if (!out && text != "PT0M" && text != "PT0S" && text != "P0D") notes.push_back(std::string(key) + " not read: " + clipUtf8(text, 40));
}

Draft draftFromJsonLd(const json& r, const std::map<std::string, const json*>& ids, const std::string& url,
                      std::vector<std::string>& notes) {
    Draft d;
    // The title comes from name, then from headline when name gives nothing.
    if (const json* v = field(r, "name")) d.title = cleanInline(textOf(*v));
    if (d.title.empty())
        if (const json* v = field(r, "headline")) d.title = cleanInline(textOf(*v));
    if (const json* v = field(r, "description")) {
        auto text = cleanInline(textOf(*v));
        if (!text.empty()) d.description = text;
    }
    const json* ing = field(r, "recipeIngredient");
    // The older "ingredients" key is read only when recipeIngredient is absent.
    if (!ing) ing = field(r, "ingredients");
    if (ing) {
        // Each element may hold several lines or HTML, and every line becomes its own ingredient.
        auto add = [&](const json& el) {
            auto t = el.is_string() ? el.get<std::string>() : textOf(el);
            for (auto& line : cleanLines(t)) d.ingredients.push_back({std::move(line), std::nullopt});
        };
        if (ing->is_array())
            for (const auto& el : *ing) add(el);
        else
            add(*ing);
    }
    if (const json* v = field(r, "recipeInstructions")) addInstructions(*v, std::nullopt, d.steps, 0);
    timeField(r, "prepTime", d.prep, notes);
    timeField(r, "cookTime", d.cook, notes);
    timeField(r, "totalTime", d.total, notes);
    if (const json* y = field(r, "recipeYield")) {
        std::vector<std::string> texts;
        if (y->is_array())
            for (const auto& el : *y) texts.push_back(cleanInline(textOf(el)));
        else
            texts.push_back(cleanInline(textOf(*y)));
        applyYield(d, texts);
    }
    if (const json* v = field(r, "image")) d.image = imageOf(*v, ids, url, 0);
    // Only string values become tags. An object inside a keywords list is ignored.
    for (const char* key : {"recipeCategory", "recipeCuisine", "keywords"}) {
        const json* v = field(r, key);
        if (!v) continue;
        if (v->is_array()) {
            for (const auto& el : *v)
                if (el.is_string()) addTags(el.get<std::string>(), d.tags);
        } else if (v->is_string()) {
            addTags(v->get<std::string>(), d.tags);
        }
    }
    if (const json* a = field(r, "author")) {
        auto name = cleanInline(textOf(*a));
        if (!name.empty()) d.extra["author"] = name;
    }
    if (const json* n = field(r, "nutrition"); n && n->is_object()) {
        json facts = json::object();
        for (const auto& [key, value] : n->items()) {
            // Keys starting with '@', such as @type, are not facts. Strings are cleaned and
            // numbers are kept as they are.
            if (key.empty() || key[0] == '@') continue;
            if (value.is_string()) {
                auto text = cleanInline(value.get<std::string>());
                if (!text.empty()) facts[key] = text;
            } else if (value.is_number()) {
                facts[key] = value;
            }
        }
        if (!facts.empty()) d.extra["nutrition"] = facts;
    }
    if (const json* a = field(r, "aggregateRating"); a && a->is_object()) {
        std::optional<double> value, count;
        if (const json* v = field(*a, "ratingValue")) value = leadingReal(*v);
        if (const json* c = field(*a, "ratingCount")) count = leadingReal(*c);
        if (!count)
            if (const json* c = field(*a, "reviewCount")) count = leadingReal(*c);
        if (value) {
            // For example, ratingValue "4.6" with reviewCount "120" gives {"value": 4.6, "count":
            // 120}. A count is stored only alongside a value, and ratingCount is preferred over
            // reviewCount.
            json rating = {{"value", numberJson(*value)}};
            if (count) rating["count"] = numberJson(*count);
            d.extra["rating"] = rating;
        }
    }
    return d;
}

// Script bodies as pages write them: wrapped in comments or CDATA, with raw line breaks inside
// strings. Tried only after the text failed to parse as it is.
std::string repairJson(std::string_view s) {
    std::string t;
    std::string body(s);
    // trimmed removes white space at both ends and also trailing semicolons, such as a script
    // ending in "};".
    auto trimmed = [](std::string& x) {
        size_t a = 0, b = x.size();
        while (a < b && isSpace(x[a])) ++a;
        while (b > a && (isSpace(x[b - 1]) || x[b - 1] == ';')) --b;
        x = x.substr(a, b - a);
    };
    trimmed(body);
    // Each known wrapper is removed once, if the body starts or ends with it.
    for (const char* head : {"<!--", "//<![CDATA[", "/*<![CDATA[*/", "<![CDATA["})
        if (body.rfind(head, 0) == 0) body = body.substr(std::string_view(head).size());
    for (const char* tail : {"-->", "//]]>", "/*]]>*/", "]]>"}) {
        std::string_view tv(tail);
        if (body.size() >= tv.size() && body.compare(body.size() - tv.size(), tv.size(), tv) == 0)
            body.resize(body.size() - tv.size());
    }
    trimmed(body);
    t.reserve(body.size());
    // Raw control bytes inside strings become spaces. Escapes are tracked so that \" does not end
    // the string. For example, a string holding a raw line break, "a⏎b", becomes "a b".
    bool inString = false, escaped = false;
    for (char c : body) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        } else if (c == '"') {
            inString = true;
        }
        t += c;
    }
    return t;
}

std::optional<Draft> fromJsonLd(std::string_view h, const std::vector<Tag>& tags, const std::string& url,
                                std::vector<std::string>& notes) {
    std::vector<json> docs;
    int scriptNo = 0;
    for (const auto& t : tags) {
        if (t.closing || t.name != "script") continue;
        auto type = attr(h, t, "type");
        if (!type || lowerAscii(collapse(*type)) != "application/ld+json") continue;
        // The number counts only JSON-LD scripts, from 1, so a note can point to the right one.
        ++scriptNo;
        auto body = h.substr(t.end, (t.rawEnd == kNpos ? h.size() : t.rawEnd) - t.end);
        // Parsing with exceptions off returns a discarded value on failure, which triggers the
        // repair and then a second try.
        auto doc = json::parse(body, nullptr, false);
        if (doc.is_discarded()) doc = json::parse(repairJson(body), nullptr, false);
        if (doc.is_discarded()) {
            notes.push_back("JSON-LD script " + std::to_string(scriptNo) + " is not valid JSON");
            continue;
        }
        docs.push_back(std::move(doc));
    }
    // Documents are searched in page order. The first full draft anywhere wins, and otherwise the
    // first usable one is returned.
    std::optional<Draft> firstUsable;
    for (const auto& doc : docs) {
        std::vector<const json*> recipes;
        std::map<std::string, const json*> ids;
        collectRecipes(doc, recipes, ids, 0);
        for (const json* r : recipes) {
            auto d = draftFromJsonLd(*r, ids, url, notes);
            if (d.full()) return d;
            if (d.usable() && !firstUsable) firstUsable = std::move(d);
        }
    }
    return firstUsable;
}

// ---------------------------------------------------------------- microdata

bool isRecipeItemType(const std::string& type) {
    auto t = lowerAscii(type);
    size_t start = 0;
    while (start < t.size()) {
        auto space = t.find(' ', start);
        auto token = t.substr(start, space == std::string::npos ? std::string::npos : space - start);
        while (!token.empty() && token.back() == '/') token.pop_back();
        if (token.size() >= 17 && token.compare(token.size() - 17, 17, "schema.org/recipe") == 0) return true;
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return false;
}

// Holds references to the page, its tags and its URL, so it must not outlive them. fromMicrodata
// creates and uses it within one call.
struct Microdata {
    std::string_view h;
    const std::vector<Tag>& tags;
    const std::string& url;

    std::string_view inner(size_t k, size_t end) const {
        auto from = tags[k].end;
        return h.substr(from, contentEnd(h, tags, end) - from);
    }

    // A property's value as its element carries it.
    std::vector<std::string> values(size_t k, size_t end) const {
        // A content attribute wins on any element. img and source use src, then data-src. a and
        // link use href, falling back to their text. time uses datetime. A meta tag without
        // content gives nothing. Any other element gives the lines of its text.
        const auto& t = tags[k];
        if (auto content = attr(h, t, "content")) return {collapse(*content)};
        if (t.name == "img" || t.name == "source") {
            if (auto src = attr(h, t, "src")) return {*src};
            if (auto src = attr(h, t, "data-src")) return {*src};
            return {};
        }
        if (t.name == "a" || t.name == "link") {
            if (auto href = attr(h, t, "href")) return {*href};
        }
        if (t.name == "time")
            if (auto dt = attr(h, t, "datetime")) return {collapse(*dt)};
        if (t.name == "meta") return {};
        return textLines(inner(k, end));
    }

    std::string joined(size_t k, size_t end) const {
        std::string out;
        // The element's lines are joined with spaces.
        for (const auto& v : values(k, end)) out += (out.empty() ? "" : " ") + v;
        return out;
    }

    // The named property inside a nested item, or the item's whole text.
    std::string nestedText(size_t open, size_t end, const char* prop) const {
        // The first descendant whose itemprop, lowered, equals prop is used; failing that, the
        // text of the whole nested item.
        for (size_t k = open + 1; k < end; ++k) {
            if (tags[k].closing) continue;
            auto p = attr(h, tags[k], "itemprop");
            if (p && lowerAscii(*p) == prop) return joined(k, elementEnd(tags, k));
        }
        return joined(open, end);
    }

    // Walks the tags inside the recipe element. Each itemprop fills the matching Draft field, and
    // the yields and nutrition facts are collected along the way and applied at the end.
    Draft read(size_t open, size_t end, std::vector<std::string>& notes) const {
        Draft d;
        std::vector<std::string> yields;
        json nutrition = json::object();
        for (size_t k = open + 1; k < end; ++k) {
            const auto& t = tags[k];
            if (t.closing) continue;
            auto prop = attr(h, t, "itemprop");
            bool scope = attr(h, t, "itemscope").has_value();
            // elementEnd is called only for tags that need it, because it scans forward over the
            // tags.
            size_t e = (prop || scope) ? elementEnd(tags, k) : k;
            if (!prop) {
                // A nested item with no itemprop, such as a review, is skipped whole.
                if (scope) k = std::max(k, e);  // another item's properties are not the recipe's
                continue;
            }
            // A property that is itself an item is skipped whole after reading, so its own name or
            // description never overwrite the recipe's. A plain property's descendants are still
            // visited.
            size_t after = scope ? std::max(k, e) : k;
            std::string names = lowerAscii(*prop);
            // itemprop may list several names separated by spaces, and each is handled on its own.
            size_t start = 0;
            while (start < names.size()) {
                auto space = names.find(' ', start);
                auto name = names.substr(start, space == std::string::npos ? std::string::npos : space - start);
                start = space == std::string::npos ? names.size() : space + 1;
                if (name.empty()) continue;
                // The first name wins. Later name properties are ignored.
                if (name == "name" && d.title.empty()) {
                    d.title = collapse(joined(k, e));
                } else if (name == "description" && !d.description) {
                    auto text = collapse(joined(k, e));
                    if (!text.empty()) d.description = text;
                } else if (name == "recipeingredient" || name == "ingredients") {
                    // Each line of an ingredient element becomes its own ingredient.
                    for (auto& v : values(k, e)) d.ingredients.push_back({collapse(v), std::nullopt});
                } else if (name == "recipeinstructions") {
                    // A step given as a nested item is read from its text property; a plain
                    // element is split into lines and numbered steps.
                    if (scope) {
                        auto text = collapse(nestedText(k, e, "text"));
                        if (!text.empty()) d.steps.push_back({stripNumbering(text), std::nullopt});
                    } else {
                        addStepLines(values(k, e), std::nullopt, d.steps);
                    }
                } else if (name == "preptime" || name == "cooktime" || name == "totaltime") {
                    auto text = joined(k, e);
                    auto m = anyDurationMinutes(text);
                    if (!m && !text.empty()) notes.push_back(name + " not read: " + clipUtf8(text, 40));
                    (name == "preptime" ? d.prep : name == "cooktime" ? d.cook : d.total) = m;
                } else if (name == "recipeyield") {
                    yields.push_back(collapse(joined(k, e)));
                } else if (name == "image" && !d.image) {
                    // An ImageObject names its address in "url"; an element carries it itself.
                    d.image = resolveUrl(scope ? nestedText(k, e, "url") : joined(k, e), url);
                } else if (name == "recipecategory" || name == "recipecuisine" || name == "keywords") {
                    addTags(joined(k, e), d.tags);
                } else if (name == "author" && !d.extra.contains("author")) {
                    auto text = collapse(scope ? nestedText(k, e, "name") : joined(k, e));
                    if (!text.empty()) d.extra["author"] = text;
                } else if (name == "nutrition" && scope) {
                    // Nutrition facts are stored under the itemprop exactly as written, with only
                    // non-empty texts kept.
                    for (size_t q = k + 1; q < e; ++q) {
                        if (tags[q].closing) continue;
                        auto p = attr(h, tags[q], "itemprop");
                        if (!p) continue;
                        auto text = collapse(joined(q, elementEnd(tags, q)));
                        if (!text.empty()) nutrition[*p] = text;
                    }
                }
            }
            // k moves to after, so the loop's ++k continues past a nested item, or to the next tag
            // otherwise.
            k = after;
        }
        // Yields are applied in page order, the same rule JSON-LD uses.
        applyYield(d, yields);
        if (!nutrition.empty()) d.extra["nutrition"] = nutrition;
        return d;
    }
};

std::optional<Draft> fromMicrodata(std::string_view h, const std::vector<Tag>& tags, const std::string& url,
                                   std::vector<std::string>& notes) {
    // A page that never mentions the recipe type skips the microdata scan altogether.
    if (findCI(h, "schema.org/recipe") == kNpos) return std::nullopt;
    Microdata md{h, tags, url};
    std::optional<Draft> firstUsable;
    for (size_t k = 0; k < tags.size(); ++k) {
        if (tags[k].closing) continue;
        auto type = attr(h, tags[k], "itemtype");
        // A recipe needs both itemscope and a recipe itemtype. Nested recipes are tried too, in
        // page order.
        if (!type || !isRecipeItemType(*type) || !attr(h, tags[k], "itemscope")) continue;
        auto d = md.read(k, elementEnd(tags, k), notes);
        if (d.full()) return d;
        if (d.usable() && !firstUsable) firstUsable = std::move(d);
    }
    return firstUsable;
}

// ---------------------------------------------------------------- headings and lists

enum class Block { None, Ingredients, Method, Notes };

// What a heading's text names; only short headings count, so sentences never do.
Block headingKind(std::string text) {
    // The first cut at 80 bytes happens before cleaning, so long sentences are refused early. The
    // limit after trimming is 40 bytes.
    if (text.size() > 80) return Block::None;
    text = lowerAscii(collapse(text));
    while (!text.empty() && (text.front() == '#' || text.front() == '*' || text.front() == ' ')) text.erase(0, 1);
    while (!text.empty() && (text.back() == ':' || text.back() == '*' || text.back() == ' ')) text.pop_back();
    if (text.empty() || text.size() > 40) return Block::None;
    static const std::vector<std::string> ingredients = {"ingredients", "ingredient list", "ingredient",
                                                         "you will need", "you'll need", "what you need",
                                                         "what you'll need", "shopping list"};
    static const std::vector<std::string> method = {"instructions", "method", "directions", "preparation", "steps",
                                                    "how to make it", "how to make", "procedure", "step by step"};
    static const std::vector<std::string> notes = {"notes", "note", "tips", "recipe notes", "cook's notes"};
    // "Ingredients for the cake" counts too, "Ingredients are key to…" does not.
    auto matches = [&](const std::vector<std::string>& words) {
        // For example, "INGREDIENTS:" gives Ingredients, as do "Ingredients for the cake" and
        // "Ingredients (serves 4)", while "Method to the madness" gives None. The ingredient words
        // are checked first, then method, then notes.
        for (const auto& w : words) {
            if (text == w) return true;
            // After the word and a space, the text must continue with "for " or "(", and may run
            // at most 20 bytes beyond the word.
            if (text.rfind(w + " ", 0) == 0 && text.size() <= w.size() + 20 &&
                (text.compare(w.size() + 1, 4, "for ") == 0 || text.compare(w.size() + 1, 1, "(") == 0))
                return true;
        }
        return false;
    };
    if (matches(ingredients)) return Block::Ingredients;
    if (matches(method)) return Block::Method;
    if (matches(notes)) return Block::Notes;
    return Block::None;
}

// Holds references to the page and its tags. It is built and used within one extractFromHtml call.
struct Readable {
    std::string_view h;
    const std::vector<Tag>& tags;

    // Headings are h1-h6, or a short bold line; level 7 ranks below every real heading.
    std::optional<std::pair<int, std::string>> heading(size_t k) const {
        const auto& t = tags[k];
        if (t.closing) return std::nullopt;
        int level = 0;
        // An h1-h6 takes its digit as its level. A bold element or dt is level 7, below every real
        // heading.
        if (isHeadingTag(t.name)) level = t.name[1] - '0';
        else if (t.name == "strong" || t.name == "b" || t.name == "dt") level = 7;
        else return std::nullopt;
        // The heading text is looked for within 40 tags, which keeps a missing end tag from
        // pulling in the whole page.
        size_t e = elementEnd(tags, k, 40);
        auto text = cleanInline(h.substr(t.end, contentEnd(h, tags, e) - t.end));
        if (text.empty()) return std::nullopt;
        return std::make_pair(level, text);
    }

    std::string itemText(size_t k, size_t end) const {
        return cleanInline(h.substr(tags[k].end, contentEnd(h, tags, end) - tags[k].end));
    }

    // The list items (or, for a method, paragraphs when there is no list) after a heading, with
    // the subheadings between them as sections. Stops at a heading of the same rank or higher,
    // at the other block's heading, or once items were found and the heading's container closes.
    std::vector<Line> collect(size_t from, int level, Block kind) const {
        std::vector<Line> items, paragraphs;
        std::optional<std::string> section;
        int depth = 0;
        for (size_t k = from; k < tags.size(); ++k) {
            const auto& t = tags[k];
            // Page chrome ends the search, so lists in footers, menus, sidebars or forms are never
            // taken.
            if (t.name == "footer" || t.name == "nav" || t.name == "aside" || t.name == "form") break;
            if (auto hd = heading(k)) {
                auto other = headingKind(hd->second);
                // A heading of the other kind ends the search, for example a "Method" heading
                // while collecting ingredients.
                if (other != Block::None && other != kind) break;
                // A real heading of the same or a higher rank closes the block. Level 7 never
                // does.
                if (hd->first <= level && hd->first < 7) break;
                if (hd->first > level || hd->first == 7) {
                    // A bold word inside a list item is part of that item, not a heading.
                    if (hd->first < 7 || hd->second.size() <= 60) section = hd->second;
                    k = std::max(k, elementEnd(tags, k, 40));
                    continue;
                }
            }
            if (t.closing) {
                // depth counts the elements opened since the heading. For example, with
                // "<div><h2>Ingredients</h2></div><ul><li>…</li></ul>", the search starts at
                // "</div>", which takes depth to -1 with nothing found yet and so does not stop
                // it. "<ul>" brings depth back to 0, and "</ul>" drops it below zero after items
                // were found, which ends the search.
                if (--depth < 0 && !(items.empty() && paragraphs.empty())) break;
                continue;
            }
            if (t.name == "li") {
                size_t e = elementEnd(tags, k);
                auto text = itemText(k, e);
                if (!text.empty()) items.push_back({text, section});
                // Nested lists are read as part of their item; an item without its end tag ends
                // at the tag that follows, which is read next.
                k = e < tags.size() && tags[e].closing && tags[e].name == "li" ? e : e - 1;
                continue;
            }
            // Ingredients are taken only from list items. A method may instead use paragraphs,
            // split into their lines.
            if (t.name == "p" && kind != Block::Ingredients) {
                size_t e = elementEnd(tags, k);
                for (auto& line : textLines(h.substr(t.end, contentEnd(h, tags, e) - t.end)))
                    paragraphs.push_back({std::move(line), section});
                k = e < tags.size() && tags[e].closing && tags[e].name == "p" ? e : e - 1;
                continue;
            }
            if (!t.selfClosing && !voidTags().count(t.name)) ++depth;
        }
        // List items are preferred. Paragraphs count only when no list item was found.
        return items.empty() ? paragraphs : items;
    }

    std::optional<Draft> read(const PageMeta& meta, std::vector<std::string>& notes) const {
        Draft d;
        bool triedIngredients = false, triedMethod = false;
        for (size_t k = 0; k < tags.size(); ++k) {
            auto hd = heading(k);
            if (!hd) continue;
            auto kind = headingKind(hd->second);
            // The search starts after the heading's own end tag, so the heading text is not read
            // as an item.
            size_t next = std::max(k + 1, elementEnd(tags, k, 40) + 1);
            // A block is filled only while it is still empty, so a later heading of the same kind
            // is tried when an earlier one gave nothing.
            if (kind == Block::Ingredients && d.ingredients.empty()) {
                triedIngredients = true;
                d.ingredients = collect(next, hd->first, Block::Ingredients);
            } else if (kind == Block::Method && d.steps.empty()) {
                triedMethod = true;
                // Each collected line may hold several numbered steps, which are split apart.
                for (auto& l : collect(next, hd->first, Block::Method)) addStepLines({l.text}, l.section, d.steps);
            }
        }
        if (d.ingredients.empty() || d.steps.empty()) {
            if (triedIngredients || triedMethod) notes.push_back("headings found but no ingredient list and method");
            return std::nullopt;
        }
        // The title comes from the first h1, otherwise from og:title or the title element with the
        // site name removed.
        d.title = pageTitle(meta);
        if (d.title.empty()) {
            notes.push_back("no title on the page");
            return std::nullopt;
        }
        d.description = meta.description;
        d.image = meta.image;
        return d;
    }

    std::string pageTitle(const PageMeta& meta) const {
        // The first h1 with any text wins, looked for within 200 tags.
        for (size_t k = 0; k < tags.size(); ++k) {
            if (tags[k].name != "h1" || tags[k].closing) continue;
            auto text = itemText(k, elementEnd(tags, k, 200));
            if (!text.empty()) return text;
        }
        // og:title is tried before the title element.
        for (const auto& candidate : {meta.ogTitle, meta.docTitle}) {
            if (!candidate || candidate->empty()) continue;
            return withoutSiteName(*candidate);
        }
        return {};
    }

    static std::string withoutSiteName(const std::string& title) {
        size_t best = std::string::npos;
        // The separator found furthest right wins. For example, "Fish - Chips | Site" gives "Fish
        // - Chips", and "Apple Pie – Site" gives "Apple Pie". A separator at offset 0 is ignored.
        for (const char* sep : {" | ", " - ", " \xE2\x80\x93 ", " \xE2\x80\x94 ", " \xC2\xB7 ", " :: "}) {
            auto at = title.rfind(sep);
            if (at != std::string::npos && at > 0 && (best == std::string::npos || at > best)) best = at;
        }
        if (best == std::string::npos) return title;
        return collapse(std::string_view(title).substr(0, best));
    }
};

// ---------------------------------------------------------------- plain text

std::optional<std::pair<std::string, double>> servingsLine(const std::string& line) {
    // For example, "Serves: 4" gives ("4", 4), "Makes 12 cookies" gives ("12 cookies", 12), and "4
    // servings" gives ("4 servings", 4). Lines over 60 bytes are never servings lines.
    if (line.size() > 60) return std::nullopt;
    auto low = lowerAscii(line);
    static const std::vector<std::string> keys = {"servings", "serving", "serves", "portions",
                                                  "feeds",    "makes",   "yields", "yield"};
    for (const auto& key : keys) {
        if (low.rfind(key, 0) != 0) continue;
        size_t i = key.size();
        // A key followed by a letter is part of a longer word, as in "Makeshift", and is skipped.
        if (i < low.size() && isAlpha(low[i])) continue;
        while (i < low.size() && (low[i] == ' ' || low[i] == ':' || low[i] == '-')) ++i;
        auto rest = collapse(std::string_view(line).substr(i));
        auto amount = firstAmount(rest);
        // A line that starts with a key but holds no amount is not a servings line. No other key
        // is tried.
        if (!amount || rest.empty()) return std::nullopt;
        return std::make_pair(rest, *amount);
    }
    // "4 servings"
    size_t pos = 0;
    if (auto v = readNumber(low, pos)) {
        auto rest = collapse(std::string_view(low).substr(pos));
        for (const char* w : {"servings", "serving", "portions", "people"})
            if (rest == w) return std::make_pair(collapse(line), *v);
    }
    return std::nullopt;
}

// "Prep 10 min", "Cook: 1 hour", "Prep: 10 mins | Cook: 20 mins". Every part must be a time.
// Strict (among the steps) wants "Cook:" or "Cook time", so "Bake 30 minutes." stays a step.
bool timesLine(const std::string& line, Draft& d, bool strict) {
    if (line.size() > 120) return false;
    struct Key {
        const char* word;
        int which;  // 0 prep, 1 cook, 2 total
    };
    // Longer keys come before their prefixes, so "prep time" matches before "prep".
    static const std::vector<Key> keys = {
        {"preparation time", 0}, {"prep time", 0}, {"preparation", 0}, {"prep", 0},   {"cooking time", 1},
        {"cook time", 1},        {"cooking", 1},   {"cook", 1},        {"baking time", 1}, {"bake time", 1},
        {"bake", 1},             {"total time", 2}, {"total", 2},      {"ready in", 2}};
    auto low = lowerAscii(line);
    for (const char* sep : {"|", "\xE2\x80\xA2", "\xC2\xB7", ";", ","})
        for (size_t at = low.find(sep); at != std::string::npos; at = low.find(sep, at + 1))
            for (size_t k = 0; k < std::string_view(sep).size(); ++k) low[at + k] = '\n';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= low.size()) {
        auto nl = low.find('\n', start);
        auto part = collapse(std::string_view(low).substr(start, nl == kNpos ? kNpos : nl - start));
        if (!part.empty()) {
            bool keyed = std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return part.rfind(k.word, 0) == 0; });
            if (!keyed && !parts.empty()) parts.back() += " " + part;  // "1 hour, 30 minutes"
            else parts.push_back(part);
        }
        if (nl == kNpos) break;
        start = nl + 1;
    }
    if (parts.empty()) return false;
    std::optional<int> found[3];
    for (const auto& part : parts) {
        bool matched = false;
        for (const auto& k : keys) {
            std::string_view w(k.word);
            // A key followed by a letter is a longer word, so "cooked rice" does not match "cook".
            if (part.rfind(w, 0) != 0 || (part.size() > w.size() && isAlpha(part[w.size()]))) continue;
            size_t i = w.size();
            bool colon = false;
            while (i < part.size() && (part[i] == ' ' || part[i] == ':' || part[i] == '-')) colon |= part[i++] == ':';
            auto rest = std::string_view(part).substr(i);
            // A "time" after the key counts like a colon. "Cook time 20 min" passes the strict
            // test.
            if (rest.rfind("time", 0) == 0) {
                rest.remove_prefix(4);
                colon = true;
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':')) rest.remove_prefix(1);
            }
            // Among the steps, "Bake 30 minutes." is refused because it has no colon and its key
            // has no "time". "Bake: 30 minutes" and "Total time 45 min" are accepted.
            if (strict && !colon && w.find("time") == std::string_view::npos && w != "ready in") return false;
            auto m = writtenDurationMinutes(rest);
            // One part that cannot be read rejects the whole line. Nothing has been assigned yet,
            // so the Draft is left as it was.
            if (!m) return false;
            found[k.which] = m;
            matched = true;
            break;
        }
        if (!matched) return false;
    }
    if (found[0]) d.prep = found[0];
    if (found[1]) d.cook = found[1];
    if (found[2]) d.total = found[2];
    return true;
}

bool looksLikeIngredient(const std::string& line) {
    // A numbered line is a step, never an ingredient.
    if (numberingLength(line) > 0) return false;
    static const std::vector<std::string> bullets = {"-", "*", "\xE2\x80\xA2", "\xE2\x96\xA2", "\xE2\x98\x90", "+"};
    for (const auto& b : bullets)
        if (line.compare(0, b.size(), b) == 0 && line.size() > b.size()) return true;
    size_t pos = 0;
    // A leading amount such as "2 eggs" or "½ cup" marks an ingredient.
    if (readNumber(line, pos)) return true;
    auto low = lowerAscii(line);
    for (const char* lead : {"a pinch", "pinch", "a handful", "handful", "a dash", "a few", "salt and pepper"})
        if (low.rfind(lead, 0) == 0) return true;
    auto space = line.find(' ');
    // The first word is checked with normaliseUnit, so a line such as "cup flour" counts.
    if (space != std::string::npos && normaliseUnit(line.substr(0, space))) return true;
    return false;
}

}  // namespace

std::optional<Extracted> extractFromHtml(std::string_view input, const std::string& url) {
    try {
        const std::string h = sanitizeUtf8(input);
        // The page address is cleaned as well, because it is copied into the record.
        const std::string page = sanitizeUtf8(url);
        std::vector<std::string> notes;
        const auto tags = tokenize(h);
        const auto meta = readMeta(h, tags, page);
        // A JSON-LD or microdata draft with no image of its own takes the page's og or twitter
        // image. The readable reader already sets it.
        auto withPage = [&](Draft d) {
            if (!d.image) d.image = meta.image;
            return d;
        };
        // Structured data is tried before reading headings. notes is shared, so notes from readers
        // that failed travel with the result of a later one.
        if (auto d = fromJsonLd(h, tags, page, notes)) return finish(withPage(std::move(*d)), page, "jsonld", notes);
        if (auto d = fromMicrodata(h, tags, page, notes))
            return finish(withPage(std::move(*d)), page, "microdata", notes);
        if (auto d = Readable{h, tags}.read(meta, notes)) return finish(std::move(*d), page, "readable", notes);
        return std::nullopt;
    } catch (...) {
        // Pages are anyone's input; a fault here must not take a request down.
        return std::nullopt;
    }
}

std::optional<Extracted> extractFromText(std::string_view input) {
    try {
        std::string text = sanitizeUtf8(input);
        std::vector<std::string> lines;
        size_t start = 0;
        while (start <= text.size()) {
            // "\r\n" gives an extra empty line, which the main loop skips.
            auto nl = text.find_first_of("\r\n", start);
            lines.push_back(collapse(std::string_view(text).substr(start, nl == kNpos ? kNpos : nl - start)));
            if (nl == kNpos) break;
            start = nl + 1;
        }
        // This first pass only records whether headings exist, because that changes how lines with
        // no heading above them are sorted.
        bool ingredientHeading = false, methodHeading = false;
        for (const auto& l : lines) {
            auto k = headingKind(l);
            ingredientHeading |= k == Block::Ingredients;
            methodHeading |= k == Block::Method;
        }

        Draft d;
        std::vector<std::string> notes, description, noteLines;
        Block block = Block::None;
        std::optional<std::string> stepSection;
        bool numbered = false;
        for (const auto& line : lines) {
            if (line.empty()) continue;
            // A heading line only switches the block and is not stored.
            if (auto kind = headingKind(line); kind != Block::None) {
                block = kind;
                continue;
            }
            // The first servings line wins. Any such line is consumed, so it never becomes an
            // ingredient or the title.
            if (auto s = servingsLine(stripBullet(line))) {
                if (!d.servings) {
                    d.yieldText = s->first;
                    d.servings = s->second;
                }
                continue;
            }
            // Time lines are consumed too, but inside the method only the strict form is taken.
            if (timesLine(stripBullet(line), d, block == Block::Method)) continue;
            const bool isStep = numberingLength(line) > 0;
            const bool amount = looksLikeIngredient(line);
            // The title is the first line before any heading that is neither amount-like nor
            // numbered and is at most 120 bytes long.
            if (d.title.empty() && block == Block::None && !amount && !isStep && line.size() <= 120) {
                d.title = line;
                continue;
            }
            // Without a heading for it, a block starts where its kind of line does: amounts and
            // bullets for ingredients, numbered lines (or prose after the ingredients) for steps.
            if (block == Block::None) {
                // When a method heading exists, numbered lines before it do not start the method.
                if (isStep && !methodHeading) block = Block::Method;
                else if (amount && !ingredientHeading) block = Block::Ingredients;
            } else if (block == Block::Ingredients && !methodHeading) {
                // For example, in "Pancakes / 2 eggs / 1 cup milk / Whisk everything." with no
                // headings, "Pancakes" is the title, the two amounts are ingredients, and "Whisk
                // everything." starts the method.
                if (isStep || (!ingredientHeading && !amount)) block = Block::Method;
            }
            switch (block) {
                case Block::None:
                    // Lines before any block form the description.
                    description.push_back(line);
                    break;
                case Block::Ingredients:
                    d.ingredients.push_back({line, std::nullopt});
                    break;
                case Block::Method:
                    // A "For the sauce:" line inside the method labels the steps after it.
                    if (isSubHeading(line)) {
                        stepSection = collapse(std::string_view(line).substr(0, line.size() - 1));
                    } else if (numbered && !isStep && !d.steps.empty() &&
                               std::islower(static_cast<unsigned char>(line[0]))) {
                        d.steps.back().text += " " + line;  // a numbered step wrapped onto the next line
                    } else {
                        numbered = numbered || isStep;
                        addStepLines({stripBullet(line)}, stepSection, d.steps);
                    }
                    break;
                case Block::Notes:
                    noteLines.push_back(line);
                    break;
            }
        }
        // A title and ingredients are required. Steps may be missing only when an Ingredients
        // heading was present, and then a note says so.
        if (d.title.empty() || d.ingredients.empty() || (d.steps.empty() && !ingredientHeading)) return std::nullopt;
        if (!description.empty()) {
            std::string joined;
            for (const auto& l : description) joined += (joined.empty() ? "" : " ") + l;
            // Description lines are joined with spaces and passed through clipUtf8 with a cap of
            // 5000. Note lines keep their line breaks.
            d.description = clipUtf8(joined, 5000);
        }
        if (!noteLines.empty()) {
            std::string joined;
            for (const auto& l : noteLines) joined += (joined.empty() ? "" : "\n") + l;
            d.notes = joined;
        }
        if (d.steps.empty()) notes.push_back("no method found");
        // The source URL is empty, so source_url and source_host stay null.
        return finish(std::move(d), "", "text", notes);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Extracted> extractFromRecipeJson(const json& recipe, const std::string& url) {
    try {
        if (!recipe.is_object()) return std::nullopt;
        std::vector<const json*> found;
        // The walk serves only to build the @id map. The draft is read from the given object
        // itself, not from recipes nested inside it.
        std::map<std::string, const json*> ids;  // images may point at an ImageObject by @id
        collectRecipes(recipe, found, ids, 0);
        const std::string page = sanitizeUtf8(url);
        std::vector<std::string> notes;
        auto d = draftFromJsonLd(recipe, ids, page, notes);
        // A title and at least one ingredient or step are needed.
        if (!d.usable()) return std::nullopt;
        return finish(std::move(d), page, "jsonld", notes);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Extracted> extractFromParts(const RecipeParts& parts) {
    try {
        Draft d;
        // Every part is cleaned the same way as page text: made valid UTF-8, entity-decoded and
        // stripped of tags.
        d.title = cleanInline(sanitizeUtf8(parts.title));
        for (const auto& text : parts.ingredients)
            for (auto& line : cleanLines(sanitizeUtf8(text))) d.ingredients.push_back({std::move(line), std::nullopt});
        std::optional<std::string> section;
        for (const auto& text : parts.steps) {
            // Sub-heading lines among the steps label the lines that follow them, carrying across
            // separate step texts.
            for (auto& line : cleanLines(sanitizeUtf8(text))) {
                line = stripBullet(line);
                if (isSubHeading(line)) section = collapse(std::string_view(line).substr(0, line.size() - 1));
                else addStepLines({line}, section, d.steps);
            }
        }
        // The usable check comes before the optional fields, so a recipe without title or lists is
        // refused however much else it has.
        if (!d.usable()) return std::nullopt;
        if (parts.description) {
            auto text = cleanInline(sanitizeUtf8(*parts.description));
            if (!text.empty()) d.description = clipUtf8(text, 5000);
        }
        if (parts.notes) {
            std::string joined;
            for (const auto& line : cleanLines(sanitizeUtf8(*parts.notes))) joined += (joined.empty() ? "" : "\n") + line;
            if (!joined.empty()) d.notes = joined;
        }
        if (parts.yieldText) applyYield(d, {clipUtf8(cleanInline(sanitizeUtf8(*parts.yieldText)), 200)});
        // Times are kept only from 1 to 86400 minutes, the same 60-day bound wholeMinutes uses;
        // anything else is null.
        auto minutes = [](std::optional<int> m) { return m && *m > 0 && *m <= 60 * 24 * 60 ? m : std::nullopt; };
        d.prep = minutes(parts.prepMin);
        d.cook = minutes(parts.cookMin);
        d.total = minutes(parts.totalMin);
        // An empty page address means only an absolute http or https image address survives.
        if (parts.imageUrl) d.image = resolveUrl(sanitizeUtf8(*parts.imageUrl), "");
        for (const auto& tag : parts.tags) addTags(sanitizeUtf8(tag), d.tags);
        // extra replaces the draft's only when it is a JSON object.
        if (parts.extra.is_object()) d.extra = parts.extra;
        std::string source;
        if (parts.sourceUrl) {
            auto u = collapse(sanitizeUtf8(*parts.sourceUrl));
            // The source is kept only as an absolute http or https address.
            if (startsWithCI(u, "http://") || startsWithCI(u, "https://")) source = u;
        }
        return finish(std::move(d), source, "parts", {});
    } catch (...) {
        return std::nullopt;
    }
}

// These public names forward to the internal helpers, so callers get exactly the behaviour
// extraction uses.
std::string validUtf8(std::string_view bytes) { return sanitizeUtf8(bytes); }

std::string decodeHtmlEntities(std::string_view s) { return decodeEntities(s); }
std::string collapseSpaces(std::string_view s) { return collapse(s); }
std::string stripListMarker(std::string s) { return stripBullet(std::move(s)); }
std::vector<std::string> splitNumberedSteps(const std::string& line) { return splitSteps(line); }
bool isSubHeadingLine(const std::string& raw) { return isSubHeading(raw); }

// For example, "Bake 25-30 minutes, rest 1h" gives 30 and 60. Every time found in running text is
// returned, each in whole minutes.
std::vector<int> durationsInText(std::string_view s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A number must start its own word. This skips the "4" in "A4", the later digits of "25",
        // and the digits after a decimal point.
        if (i > 0 && (isAlpha(s[i - 1]) || isDigit(s[i - 1]) || s[i - 1] == '.')) continue;
        size_t pos = i;
        auto v = readNumber(s, pos);
        if (!v) continue;
        auto skipSpaces = [&] {
            while (pos < s.size() && s[pos] == ' ') ++pos;
        };
        skipSpaces();
        // "10-12", "10 – 12", "10 to 12": the upper end.
        size_t dash = s.compare(pos, 3, "\xE2\x80\x93") == 0 ? 3 : (pos < s.size() && s[pos] == '-') ? 1
                      : (s.compare(pos, 3, "to ") == 0)                                                ? 2
                                                                                                        : 0;
        if (dash) {
            size_t p2 = pos + dash;
            while (p2 < s.size() && s[p2] == ' ') ++p2;
            if (auto hi = readNumber(s, p2); hi && *hi > *v) {
                v = hi;
                pos = p2;
                skipSpaces();
            }
        }
        size_t end = pos;
        while (end < s.size() && isAlpha(s[end])) ++end;
        auto word = lowerAscii(s.substr(pos, end - pos));
        // Single letters ("10 m", "5 s") are too often something else; "1h" and "1 hr" are not.
        if (word.size() < 2 && word != "h") continue;
        auto unit = durationUnit(word);
        // Seconds are worth under a minute and are left out, so "30 seconds" is not returned.
        if (!unit || *unit < 1) continue;
        // wholeMinutes drops zero and anything over 60 days.
        if (auto m = wholeMinutes(*v * *unit)) out.push_back(*m);
        // The scan resumes after the unit word.
        i = end - 1;
    }
    return out;
}

}  // namespace kw::heuristics

/*
 * Reads an uploaded file or pasted text into an ImportSource of recipes and links, refusing
 * anything that would cost too much to read. readAny sniffs the bytes (ZIP, PDF, gzip, else text)
 * and hands them to readZip, readPdf or readTextual; text is tried as JSON, then as a CSV table,
 * then line by line. Every reader feeds one Collector, which folds repeated links together by
 * linkKey, stops at kMaxEntries and gathers warnings that done() completes, so done() comes once
 * and last. One Budget per file is charged by every inflateStream call, and guarded turns any
 * other failure into an ImportError with a plain sentence.
 */
#include "heuristics/import_sources.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <new>

#include "heuristics/recipe_extract.h"
#include "heuristics/text_basics.h"

namespace kw::heuristics {

namespace {

using text::appendUtf8;
using text::clipUtf8;
using text::isSpace;
using text::lowerAscii;
using text::lowerChar;
using text::startsWithCI;

// Uploaded files come from anywhere: every count and size below is a bound on what one may cost.
constexpr size_t kMaxEntries = 5000;
// The starting value of each file's Budget, so all members and streams of one file share these 64
// MiB.
constexpr size_t kMaxInflated = 64u << 20;        // unpacked bytes over the whole file
// A single gzip stream, PDF stream or deflated ZIP member stops at this size even when the file's
// budget has room left.
constexpr size_t kMaxMemberInflated = 32u << 20;  // unpacked bytes of one member or stream
// nestingDepth compares against this before a JSON text is parsed at all.
constexpr int kMaxJsonDepth = 64;
// Caps both how long a found link may be and how far a PDF string is read.
constexpr size_t kMaxUrlBytes = 2048;
constexpr size_t kMaxTitleBytes = 300;
constexpr size_t kMaxTagBytes = 60;
constexpr size_t kMaxTags = 30;
constexpr size_t kNpos = std::string_view::npos;

const char* const kNotAFormat =
    "That file is not a recipe export, a PDF or a list of links, so it could not be read.";
const char* const kDamagedArchive = "That archive is damaged or incomplete, so it could not be read.";
const char* const kDamagedFile = "That file is damaged or incomplete, so it could not be read.";
const char* const kTooBig = "That file unpacks to more than 64 MB, which is more than one import can take.";
const char* const kBrokenJson = "That JSON file is damaged or incomplete, so it could not be read.";

// ---------------------------------------------------------------- text basics

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Letters of any script count: a title in Greek has no ASCII letter at all.
bool hasWordChar(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return isAlnum(c) || static_cast<unsigned char>(c) >= 0x80; });
}

// Runs of white space (the no-break space among them) as one space, trimmed.
std::string collapse(std::string_view s) {
    // Leading white space never shows because a space is written only before a following character
    // with output already present, and trailing white space never reaches one. Example: "  a
    // \xC2\xA0 b " gives "a b".
    std::string out;
    out.reserve(s.size());
    bool pending = false;
    for (size_t i = 0; i < s.size();) {
        size_t width = isSpace(s[i]) ? 1 : s.compare(i, 2, "\xC2\xA0") == 0 ? 2 : 0;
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

// Empty pieces are kept: "a,,b" gives "a", "", "b", a trailing separator adds a final "", and
// empty input gives one empty string.
std::vector<std::string> splitAny(std::string_view s, std::string_view separators) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        auto at = s.find_first_of(separators, start);
        out.emplace_back(s.substr(start, at == kNpos ? kNpos : at - start));
        if (at == kNpos) break;
        start = at + 1;
    }
    return out;
}

// Reads the bytes in pairs; an odd last byte is ignored. A surrogate pair becomes one code point,
// e.g. D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and a lone surrogate becomes
// U+FFFD.
std::string utf16ToUtf8(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) -> uint32_t {
        auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        return (static_cast<uint32_t>(hi) << 8) | lo;
    };
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    return out;
}

// The bytes as UTF-8 text, or nothing when they are binary. Byte-order marks pick UTF-16.
std::optional<std::string> decodeText(std::string_view b) {
    std::string converted;
    if (b.substr(0, 3) == "\xEF\xBB\xBF") {
        b.remove_prefix(3);
    } else if (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF") {
        // A first byte of FE means the mark read FE FF, so the text is big-endian.
        converted = utf16ToUtf8(b.substr(2), b[0] == '\xFE');
        b = converted;
    }
    // Text has no NULs and next to no control characters; noise or a binary format has plenty.
    size_t controls = 0;
    for (char ch : b) {
        auto c = static_cast<unsigned char>(ch);
        if (c == 0) return std::nullopt;
        if ((c < 0x20 && !isSpace(ch)) || c == 0x7F) ++controls;
    }
    // More than one control character per hundred bytes counts as binary: 1000 bytes with 10 pass,
    // with 11 they fail.
    if (controls * 100 > b.size()) return std::nullopt;
    return validUtf8(b);
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---------------------------------------------------------------- links and tags

// Where the first http(s) address in s starts and ends. It runs to white space or a character
// no address holds unescaped; punctuation of the sentence around it stays outside, as does a
// closing bracket it does not open itself ("(see https://x.com/a)").
std::optional<std::pair<size_t, size_t>> findLink(std::string_view s, bool commaEnds = false) {
    // Every address needs more than its scheme, so no search starts within the last 7 bytes.
    for (size_t at = 0; at + 8 <= s.size(); ++at) {
        if (lowerChar(s[at]) != 'h') continue;
        size_t scheme = startsWithCI(s.substr(at), "https://") ? 8 : startsWithCI(s.substr(at), "http://") ? 7 : 0;
        if (!scheme) continue;
        size_t end = at + scheme;
        while (end < s.size()) {
            char c = s[end];
            if (isSpace(c) || c == '"' || c == '<' || c == '>' || c == '|' || c == '`' || c == '{' || c == '}' ||
                (commaEnds && c == ',') || static_cast<unsigned char>(c) < 0x20 || s.compare(end, 2, "\xC2\xA0") == 0)
                break;
            ++end;
        }
        // Brackets counted once: a line of a million ")" stays linear.
        auto inside = s.substr(at, end - at);
        std::ptrdiff_t opens[2] = {std::count(inside.begin(), inside.end(), '('),
                                   std::count(inside.begin(), inside.end(), '[')};
        std::ptrdiff_t closes[2] = {std::count(inside.begin(), inside.end(), ')'),
                                    std::count(inside.begin(), inside.end(), ']')};
        while (end > at + scheme) {
            char c = s[end - 1];
            if (c == ')' || c == ']') {
                int k = c == ')' ? 0 : 1;
                if (opens[k] >= closes[k]) break;
                --closes[k];
            } else if (std::string_view(".,;:!?'*").find(c) == kNpos) {
                break;
            }
            --end;
        }
        // The host is what lies between the scheme and the first '/', '?' or '#'.
        auto host = s.substr(at + scheme, end - at - scheme);
        host = host.substr(0, host.find_first_of("/?#"));
        // A host without a letter or digit, or a link over 2048 bytes, is skipped, and the search
        // resumes at its end rather than inside it.
        if (!hasWordChar(host) || end - at > kMaxUrlBytes) {
            at = end > at ? end - 1 : at;
            continue;
        }
        return std::make_pair(at, end);
    }
    return std::nullopt;
}

std::string normalizedLink(std::string_view link) {
    std::string url(link);
    // Only the scheme, up to the first ':', is lowered; host and path keep their case here.
    for (size_t i = 0; i < url.size() && url[i] != ':'; ++i) url[i] = lowerChar(url[i]);
    return validUtf8(url);
}

// A value that is one address and nothing else (a JSON or CSV field, a PDF link annotation).
std::optional<std::string> wholeLink(std::string_view value) {
    auto t = collapse(validUtf8(value));
    auto found = findLink(t);
    // The address must start the collapsed value; text after it is ignored, but text before it
    // refuses the value.
    if (!found || found->first != 0) return std::nullopt;
    return normalizedLink(std::string_view(t).substr(0, found->second));
}

// Two addresses are one recipe when they differ only in a fragment, a trailing "/" or the case
// of scheme and host.
std::string linkKey(const std::string& url) {
    auto key = url.substr(0, url.find('#'));
    while (!key.empty() && key.back() == '/') key.pop_back();
    auto hostStart = key.find("://");
    // Without "://" hostEnd is 0 and nothing is lowered.
    size_t hostEnd = hostStart == std::string::npos ? 0 : key.find_first_of("/?", hostStart + 3);
    if (hostEnd == std::string::npos) hostEnd = key.size();
    for (size_t i = 0; i < hostEnd; ++i) key[i] = lowerChar(key[i]);
    return key;
}

// The tag is collapsed and clipped to 60 bytes, and leading '#' marks are stripped, so "#Quick"
// and "quick" are one tag.
void addTag(std::vector<std::string>& tags, std::string_view raw) {
    auto tag = clipUtf8(collapse(raw), kMaxTagBytes);
    while (!tag.empty() && tag.front() == '#') tag = collapse(std::string_view(tag).substr(1));
    // Tags beyond the 30th are dropped silently.
    if (tag.empty() || tags.size() >= kMaxTags) return;
    // Repeats are found by comparing lowered ASCII, and the first spelling seen is the one kept.
    auto key = lowerAscii(tag);
    if (std::none_of(tags.begin(), tags.end(), [&](const std::string& t) { return lowerAscii(t) == key; }))
        tags.push_back(std::move(tag));
}

void addTagList(std::vector<std::string>& tags, std::string_view text) {
    for (const auto& t : splitAny(text, ",;|")) addTag(tags, t);
}

// A title written beside a link: list markers, separators and brackets around it go.
std::optional<std::string> titleText(std::string_view raw) {
    // Raw text over 1200 bytes is not treated as a title at all.
    if (raw.size() > 4 * kMaxTitleBytes) return std::nullopt;  // a paragraph, not a title
    auto t = collapse(raw);
    static const std::vector<std::string> edges = {"-", "*", "+", ">", "|", ":", ",", ";", "(", ")", "[", "]",
                                                   "\"", "'", "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94"};
    // Stripping repeats until nothing changes, since one strip can expose another. Example "3. -
    // Pasta bake |": the numbering goes, then "-", then "|", leaving "Pasta bake".
    bool changed = true;
    while (changed && !t.empty()) {
        changed = false;
        size_t digits = 0;
        while (digits < t.size() && digits < 3 && t[digits] >= '0' && t[digits] <= '9') ++digits;
        // Numbering is one to three digits, then '.' or ')', then a space or the end, so "2024.
        // Title" keeps its year.
        if (digits && digits < t.size() && (t[digits] == '.' || t[digits] == ')') &&
            (digits + 1 == t.size() || t[digits + 1] == ' ')) {
            t = collapse(std::string_view(t).substr(digits + 1));  // "3. " numbering
            changed = true;
        }
        for (const auto& e : edges) {
            if (t.size() >= e.size() && t.compare(0, e.size(), e) == 0) {
                t = collapse(std::string_view(t).substr(e.size()));
                changed = true;
            }
            if (t.size() >= e.size() && t.compare(t.size() - e.size(), e.size(), e) == 0) {
                t = collapse(std::string_view(t).substr(0, t.size() - e.size()));
                changed = true;
            }
        }
    }
    // A title has a word in it; "#1" or "2)" beside a link is numbering.
    bool letter = std::any_of(t.begin(), t.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    });
    // Digits and marks alone ("#1", "2)") give no title.
    if (!letter) return std::nullopt;
    return clipUtf8(t, kMaxTitleBytes);
}

// ---------------------------------------------------------------- what was found

class Collector {
public:
    // The format name given here can be replaced later through setFormat, as readCsv and readZip
    // do.
    explicit Collector(std::string format) { src_.format = std::move(format); }

    // A repeat of an earlier link merges its tags into the first entry and fills in a missing
    // title; this runs before the full() check, so repeats past the cap count as duplicates, not
    // as dropped.
    void addLink(const std::string& url, const std::optional<std::string>& title, const std::vector<std::string>& tags) {
        auto key = linkKey(url);
        if (auto it = seen_.find(key); it != seen_.end()) {
            auto& e = src_.entries[it->second];
            for (const auto& t : tags) addTag(e.tags, t);
            if (!e.title && title) e.title = title;
            ++duplicates_;
            return;
        }
        if (full()) {
            ++dropped_;
            return;
        }
        ImportEntry e{"link", url, title, {}, nullptr};
        for (const auto& t : tags) addTag(e.tags, t);
        // seen_ maps a link key to its index in entries, which stays valid because entries are
        // only appended.
        seen_.emplace(std::move(key), src_.entries.size());
        src_.entries.push_back(std::move(e));
    }

    // Recipes are never compared with each other or with links, so every recipe takes its own
    // entry.
    void addRecipe(json recipe) {
        if (full()) {
            ++dropped_;
            return;
        }
        // Url, title and tags are read from the recipe's own fields before the recipe is moved
        // into the entry.
        ImportEntry e{"recipe", std::nullopt, std::nullopt, {}, nullptr};
        const json& r = recipe;
        if (auto it = r.find("source_url"); it != r.end() && it->is_string()) e.url = it->get<std::string>();
        if (auto it = r.find("title"); it != r.end() && it->is_string()) e.title = it->get<std::string>();
        if (auto it = r.find("tags"); it != r.end() && it->is_array())
            for (const auto& t : *it)
                if (t.is_string()) addTag(e.tags, t.get<std::string>());
        e.recipe = std::move(recipe);
        src_.entries.push_back(std::move(e));
    }

    bool full() const { return src_.entries.size() >= kMaxEntries; }
    void dropOne() { ++dropped_; }
    bool empty() const { return src_.entries.empty(); }
    void setFormat(std::string format) { src_.format = std::move(format); }
    void warn(std::string sentence) { src_.warnings.push_back(std::move(sentence)); }

    // The two summary warnings are appended here, after any the readers gave, and the source is
    // moved out, so this is the last call.
    ImportSource done() {
        if (duplicates_)
            warn(plural(duplicates_, "link appeared more than once and was kept once.",
                        "links appeared more than once and were kept once."));
        if (dropped_)
            warn("Only the first " + std::to_string(kMaxEntries) + " were imported; " +
                 plural(dropped_, "more was left out.", "more were left out."));
        return std::move(src_);
    }

private:
    ImportSource src_;
    std::map<std::string, size_t> seen_;
    // duplicates_ counts links folded into earlier ones; dropped_ counts entries refused for the
    // cap, including ones readZip skips through dropOne.
    size_t duplicates_ = 0, dropped_ = 0;
};

// ---------------------------------------------------------------- lists of links

// One link per line; "# Heading" lines tag the links below them; "link | tag, tag" tags one.
void readLinkLines(std::string_view text, bool commaEnds, Collector& out) {
    // The heading of the latest "#" line, applied as a tag to every link until the next such line
    // replaces or clears it.
    std::optional<std::string> heading;
    size_t withoutLink = 0;
    for (const auto& rawLine : splitAny(text, "\r\n")) {
        auto line = collapse(rawLine);
        if (line.empty()) continue;
        auto link = findLink(line, commaEnds);
        if (!link && line[0] == '#') {  // a "#" line holding a link is still a link ("#1 https://…")
            size_t a = line.find_first_not_of("# ");
            // Leading '#' and spaces and trailing '#', ':' and spaces are trimmed, so "# Soups:"
            // sets the heading "Soups".
            size_t b = line.find_last_not_of("#: ");
            // A "#" line with nothing left after trimming clears the heading.
            heading.reset();
            if (a != std::string::npos && b != std::string::npos && b >= a) {
                auto h = clipUtf8(collapse(std::string_view(line).substr(a, b - a + 1)), kMaxTagBytes);
                if (!h.empty()) heading = h;
            }
            continue;
        }
        if (!link) {
            // Only lines with some letter or digit are counted as left out; lines of punctuation
            // pass silently.
            if (hasWordChar(line)) ++withoutLink;
            continue;
        }
        auto [start, end] = *link;
        std::string_view rest = std::string_view(line).substr(end);
        std::vector<std::string> tags;
        if (heading) tags.push_back(*heading);
        auto bar = rest.find('|');
        if (bar != kNpos) addTagList(tags, rest.substr(bar + 1));
        auto title = titleText(std::string_view(line).substr(0, start));
        if (!title) title = titleText(rest.substr(0, bar));
        out.addLink(normalizedLink(std::string_view(line).substr(start, end - start)), title, tags);
    }
    if (withoutLink)
        out.warn(plural(withoutLink, "line without a link was left out.", "lines without a link were left out."));
}

// Quoted fields are kept as written, unquoted ones collapsed. A record ends at CR, LF or CRLF, and
// reading stops once maxRecords records are complete.
std::vector<std::vector<std::string>> csvRecords(std::string_view s, char delim, size_t maxRecords = kNpos) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> row;
    std::string field;
    bool inQuotes = false, quoted = false;
    auto endField = [&] {
        row.push_back(quoted ? field : collapse(field));
        field.clear();
        quoted = false;
    };
    for (size_t i = 0; i < s.size() && records.size() < maxRecords; ++i) {
        char c = s[i];
        if (inQuotes) {
            if (c != '"') field += c;
            else if (i + 1 < s.size() && s[i + 1] == '"') field += s[++i];
            else inQuotes = false;
            continue;
        }
        // A quote opens quoting only at the start of a field, after nothing but spaces or tabs;
        // anywhere else it is kept as text.
        if (c == '"' && !quoted && field.find_first_not_of(" \t") == std::string::npos) {
            field.clear();
            inQuotes = quoted = true;
        } else if (c == delim) {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            endField();
            records.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    // The last record is flushed only if something is pending, so a trailing newline adds no empty
    // record, while a blank line inside gives a record with one empty field.
    if (!field.empty() || !row.empty() || quoted) {
        endField();
        records.push_back(std::move(row));
    }
    return records;
}

// Example: "Source URL" gives "source_url".
std::string columnName(std::string_view cell) {
    auto name = lowerAscii(collapse(cell));
    for (auto& c : name)
        if (c == ' ' || c == '-' || c == '.') c = '_';
    return name;
}

bool isMediaColumn(const std::string& name) {
    for (const char* media : {"image", "photo", "picture", "thumb", "video"})
        if (name.find(media) != std::string::npos) return true;
    return false;
}

// Exact address names score 3, names containing "url" or "link" 2, generic ones such as "website"
// 1; picture and video columns score 0 whatever else they contain.
int urlColumnScore(const std::string& name) {
    if (isMediaColumn(name)) return 0;
    for (const char* exact : {"url", "link", "source_url", "sourceurl", "recipe_url", "source_link", "recipe_link",
                              "href", "original_url", "web_url"})
        if (name == exact) return 3;
    if (name.find("url") != std::string::npos || name.find("link") != std::string::npos) return 2;
    if (name == "source" || name == "website" || name == "web" || name == "address") return 1;
    return 0;
}

// A CSV whose first line names its columns, one of them the address. False when the text is no
// such table.
bool readCsv(std::string_view text, Collector& out) {
    auto firstEnd = text.find_first_of("\r\n");
    auto firstLine = text.substr(0, firstEnd);
    // A first line that holds an address is data, not a header.
    if (findLink(firstLine)) return false;
    // Delimiters are tried in this order, and the first one that yields an address column with a
    // linked row wins.
    for (char delim : {',', ';', '\t'}) {
        auto header = csvRecords(firstLine, delim, 1);
        if (header.empty()) continue;
        std::optional<size_t> urlCol, titleCol;
        std::vector<size_t> tagCols;
        std::vector<bool> media;
        int best = 0;
        for (size_t k = 0; k < header[0].size(); ++k) {
            auto name = columnName(header[0][k]);
            media.push_back(isMediaColumn(name));
            // A strictly higher score is needed to move on, so of equal scores the leftmost column
            // is kept.
            if (int score = urlColumnScore(name); score > best) {
                best = score;
                urlCol = k;
            }
            for (const char* t : {"title", "name", "recipe", "recipe_name", "recipe_title"})
                if (name == t && !titleCol) titleCol = k;
            for (const char* t : {"tags", "tag", "category", "categories", "collection", "collections", "folder",
                                  "course", "cuisine"})
                if (name == t) tagCols.push_back(k);
        }
        // A lone column must be named exactly so, and some row must hold an address in it:
        // "Recipe links" above a plain list is a title, not a header.
        if (!urlCol || (best < 3 && header[0].size() < 2)) continue;
        // The whole text is parsed again with this delimiter, header record included, which the
        // loops below skip.
        auto records = csvRecords(text, delim);
        bool anyLink = false;
        for (size_t r = 1; r < records.size() && !anyLink; ++r)
            anyLink = *urlCol < records[r].size() && findLink(records[r][*urlCol]);
        if (!anyLink) continue;
        size_t withoutLink = 0;
        for (size_t r = 1; r < records.size(); ++r) {
            const auto& row = records[r];
            // Rows with no letter or digit in any cell are skipped without being counted as left
            // out.
            if (std::none_of(row.begin(), row.end(), [](const std::string& c) { return hasWordChar(c); })) continue;
            auto cell = [&](size_t k) { return k < row.size() ? std::string_view(row[k]) : std::string_view(); };
            auto link = findLink(cell(*urlCol));
            std::string_view from = cell(*urlCol);
            // An address in another column still counts, unless it is the picture's.
            for (size_t k = 0; !link && k < row.size(); ++k) {
                if (k < media.size() && media[k]) continue;
                link = findLink(row[k]);
                from = row[k];
            }
            if (!link) {
                ++withoutLink;
                continue;
            }
            std::optional<std::string> title;
            if (titleCol) title = titleText(cell(*titleCol));
            std::vector<std::string> tags;
            for (size_t k : tagCols) addTagList(tags, cell(k));
            // The link is cut from the cell it was actually found in.
            out.addLink(normalizedLink(from.substr(link->first, link->second - link->first)), title, tags);
        }
        if (withoutLink)
            out.warn(plural(withoutLink, "row without a link was left out.", "rows without a link were left out."));
        // Reaching here means the table was read, so the caller does not also read it line by
        // line.
        out.setFormat("csv");
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- inflating

struct Budget {
    // One per file; every inflateStream call takes what it keeps out of this.
    size_t left = kMaxInflated;
};

enum class Wrap { Raw, Zlib, Gzip };

struct Inflated {
    std::string data;
    bool complete = false;   // the stream ended where it says it does
    bool overLimit = false;  // it held more than the caller's limit
};

// Inflates one stream, stopping past limit bytes. Output beyond what the whole file may unpack
// to refuses the file: that is how a bomb is told from a big recipe collection.
Inflated inflateStream(std::string_view in, Wrap wrap, size_t limit, Budget& budget) {
    struct Stream {
        z_stream zs{};
        bool open = false;
        ~Stream() {
            if (open) inflateEnd(&zs);
        }
    } s;
    // A negative window size asks zlib for raw deflate, and adding 16 asks it to expect a gzip
    // header.
    const int bits = wrap == Wrap::Raw ? -MAX_WBITS : wrap == Wrap::Gzip ? MAX_WBITS + 16 : MAX_WBITS;
    // A failed init is reported as out of memory, which guarded turns into the "too large"
    // message.
    if (inflateInit2(&s.zs, bits) != Z_OK) throw std::bad_alloc();
    s.open = true;
    Inflated out;
    std::string buf(32 * 1024, '\0');
    size_t fed = 0;
    for (;;) {
        if (s.zs.avail_in == 0 && fed < in.size()) {
            // zlib counts input in uInt, so the input is fed in pieces of at most 1 GiB.
            size_t n = std::min<size_t>(in.size() - fed, 1u << 30);
            s.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + fed));
            s.zs.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        s.zs.next_out = reinterpret_cast<Bytef*>(buf.data());
        s.zs.avail_out = static_cast<uInt>(buf.size());
        int rc = inflate(&s.zs, Z_NO_FLUSH);
        size_t got = buf.size() - s.zs.avail_out;
        // The member limit is checked first: going past it ends this stream with overLimit set,
        // while going past the file's budget throws. A chunk that would cross either is not kept.
        if (out.data.size() + got > limit) {
            out.overLimit = true;
            break;
        }
        if (out.data.size() + got > budget.left) throw ImportError(kTooBig);
        out.data.append(buf, 0, got);
        if (rc == Z_STREAM_END) {
            out.complete = true;
            break;
        }
        // Any other return code stops the loop with complete left false, keeping what was inflated
        // so far.
        if (rc != Z_OK) break;  // damaged data, or the input ran out (Z_BUF_ERROR)
        // Stops once all input is fed and a call produced nothing, so a stream that never ends
        // cannot loop forever.
        if (got == 0 && s.zs.avail_in == 0 && fed >= in.size()) break;
    }
    // The budget is charged with what was kept, whether the stream ended or not.
    budget.left -= out.data.size();
    return out;
}

bool isGzip(std::string_view b) { return b.size() >= 2 && b[0] == '\x1F' && b[1] == '\x8B'; }
bool isZip(std::string_view b) { return b.substr(0, 4) == "PK\x03\x04" || b.substr(0, 4) == "PK\x05\x06"; }
// The PDF marker may appear anywhere in the first 1024 bytes, not only at the start.
bool isPdf(std::string_view b) { return b.substr(0, 1024).find("%PDF-") != kNpos; }

std::optional<std::string> gunzip(std::string_view b, Budget& budget) {
    auto out = inflateStream(b, Wrap::Gzip, kMaxMemberInflated, budget);
    // For a whole gzip file or member, passing 32 MiB refuses the file; an unfinished stream gives
    // nothing instead.
    if (out.overLimit) throw ImportError(kTooBig);
    if (!out.complete) return std::nullopt;
    return std::move(out.data);
}

// ---------------------------------------------------------------- ZIP

uint16_t le16(std::string_view b, size_t at) {
    // Reads two bytes little-endian; callers check that at + 1 lies inside b.
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t le32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(le16(b, at)) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

struct ZipMember {
    std::string name;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0;
    size_t compressedSize = 0, size = 0, data = 0;
};

// The members the central directory lists. Every offset is checked against the file: nothing a
// header says is trusted.
std::vector<ZipMember> zipDirectory(std::string_view z) {
    constexpr size_t kEnd = 22;
    if (z.size() < kEnd) throw ImportError(kDamagedArchive);
    // The end record lies in the last 22 bytes plus up to 65535 bytes of comment, so the backward
    // search stops there.
    const size_t lowest = z.size() > kEnd + 0xFFFF ? z.size() - kEnd - 0xFFFF : 0;
    size_t eocd = kNpos;
    for (size_t i = z.size() - kEnd + 1; i-- > lowest;) {
        // A signature counts only if the comment length it states fits in the file; the first
        // match from the end is taken.
        if (le32(z, i) == 0x06054B50 && i + kEnd + le16(z, i + 20) <= z.size()) {
            eocd = i;
            break;
        }
    }
    if (eocd == kNpos) throw ImportError(kDamagedArchive);
    const size_t count = le16(z, eocd + 10);
    const size_t dirSize = le32(z, eocd + 12), dirStart = le32(z, eocd + 16);
    // All-ones sizes or offsets are refused with a request for a smaller export.
    if (dirStart == 0xFFFFFFFF || dirSize == 0xFFFFFFFF)
        throw ImportError("That archive is too large to import; export fewer recipes at a time.");
    // The directory must end at or before the end record.
    if (dirStart > eocd || dirSize > eocd - dirStart) throw ImportError(kDamagedArchive);
    const size_t dirEnd = dirStart + dirSize;
    std::vector<ZipMember> members;
    size_t p = dirStart;
    for (size_t k = 0; k < count; ++k) {
        // Each directory record is at least 46 bytes and must carry its signature; the loop reads
        // exactly the count the end record states.
        if (p + 46 > dirEnd || le32(z, p) != 0x02014B50) throw ImportError(kDamagedArchive);
        ZipMember m;
        m.flags = le16(z, p + 8);
        m.method = le16(z, p + 10);
        m.crc = le32(z, p + 16);
        m.compressedSize = le32(z, p + 20);
        m.size = le32(z, p + 24);
        const size_t nameLen = le16(z, p + 28), extraLen = le16(z, p + 30), commentLen = le16(z, p + 32);
        const size_t local = le32(z, p + 42);
        // Name, extra field and comment must all fit inside the directory before the name is read.
        if (p + 46 + nameLen + extraLen + commentLen > dirEnd) throw ImportError(kDamagedArchive);
        m.name = validUtf8(z.substr(p + 46, nameLen));
        p += 46 + nameLen + extraLen + commentLen;
        // The local header must lie within the file and carry its own signature before its lengths
        // are used.
        if (local + 30 > z.size() || le32(z, local) != 0x04034B50) throw ImportError(kDamagedArchive);
        // The data begins after the 30-byte local header and the local header's own name and extra
        // lengths, which may differ from the directory's.
        m.data = local + 30 + le16(z, local + 26) + le16(z, local + 28);
        // The compressed bytes must lie wholly inside the file.
        if (m.data > z.size() || m.compressedSize > z.size() - m.data) throw ImportError(kDamagedArchive);
        members.push_back(std::move(m));
    }
    return members;
}

// A member's bytes; nothing for a compression method other than stored and deflate.
std::optional<std::string> zipMemberData(std::string_view z, const ZipMember& m, Budget& budget) {
    // Flag bit 0 marks an encrypted member; the whole import is refused.
    if (m.flags & 1) throw ImportError("That archive is password-protected; export it again without a password.");
    auto packed = z.substr(m.data, m.compressedSize);
    std::string data;
    if (m.method == 0) {
        // A stored member must state the same size packed and unpacked.
        if (m.compressedSize != m.size) throw ImportError(kDamagedArchive);
        data.assign(packed);
    } else if (m.method == 8) {
        // The stated size is checked against both limits before inflating begins.
        if (m.size > kMaxMemberInflated || m.size > budget.left) throw ImportError(kTooBig);
        // The stated size is the limit: a member that unpacks to more is lying about itself.
        auto out = inflateStream(packed, Wrap::Raw, m.size, budget);
        if (out.overLimit || !out.complete || out.data.size() != m.size) throw ImportError(kDamagedArchive);
        data = std::move(out.data);
    } else {
        return std::nullopt;
    }
    // Both stored and inflated data must match the CRC from the directory; the CRC is fed in 1 GiB
    // pieces because crc32 takes a uInt length.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < data.size(); at += 1u << 30) {
        size_t n = std::min<size_t>(data.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
    }
    if (crc != m.crc) throw ImportError(kDamagedArchive);
    return data;
}

// ---------------------------------------------------------------- JSON

// The deepest nesting of arrays and objects, strings skipped. Checked before parsing: freeing a
// deeply nested document recurses once per level.
int nestingDepth(std::string_view text) {
    // Brackets inside strings, escaped quotes included, are ignored. Example "[[{}]]" gives 3;
    // unbalanced closers only lower the running depth.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

std::optional<json> parseJsonText(std::string_view text) {
    // Too deep a text is refused before parsing; the parse runs with exceptions off, and a
    // discarded result means invalid JSON.
    if (nestingDepth(text) > kMaxJsonDepth) return std::nullopt;
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

// Returns the first key whose value is not null, not a blank string and not an empty array; an
// empty object still counts.
const json* fieldOf(const json& obj, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) continue;
        if (it->is_string() && collapse(it->get_ref<const std::string&>()).empty()) continue;
        if (it->is_array() && it->empty()) continue;
        return &*it;
    }
    return nullptr;
}

std::string numberText(double v) {
    // Whole numbers print without a decimal point; others lose the trailing zeros std::to_string
    // adds, so 4.5 gives "4.5".
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    auto s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// A scalar as text; objects give their text-like field.
std::string scalarText(const json& v) {
    // Booleans and arrays give empty text; an object gives its first text-like scalar field,
    // looked up by the names below.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return numberText(v.get<double>());
    if (v.is_object())
        if (const json* f = fieldOf(v, {"text", "raw", "original", "name", "title", "value", "@value"}); f && !f->is_structured())
            return scalarText(*f);
    return {};
}

// An ingredient written as an object: its own line, or its parts put back together.
std::string ingredientText(const json& v) {
    if (!v.is_object()) return scalarText(v);
    if (const json* f = fieldOf(v, {"text", "raw", "original", "line", "display", "ingredient"}); f && f->is_string())
        return f->get<std::string>();
    const json* name = fieldOf(v, {"name", "item", "food"});
    if (!name || !name->is_string()) return {};
    std::string out;
    if (const json* f = fieldOf(v, {"quantity", "amount", "qty"}); f && !f->is_structured()) out += scalarText(*f) + " ";
    if (const json* f = fieldOf(v, {"unit", "units"}); f && !f->is_structured()) out += scalarText(*f) + " ";
    out += name->get<std::string>();
    if (const json* note = fieldOf(v, {"note", "notes", "comment", "preparation"}); note && note->is_string())
        out += ", " + note->get<std::string>();
    return out;
}

// A list or a text of several lines, as lines for the recipe builder to split further.
std::vector<std::string> linesOf(const json& v, bool ingredients, int depth = 0) {
    std::vector<std::string> out;
    // Nesting past three levels gives nothing, whatever it holds.
    if (depth > 3) return out;
    if (v.is_array()) {
        for (const auto& el : v) {
            // Nested arrays are flattened into the same list of lines.
            if (el.is_array()) {
                for (auto& line : linesOf(el, ingredients, depth + 1)) out.push_back(std::move(line));
                continue;
            }
            // Steps may be objects: a section with its own list gives "Heading:" then that list's
            // lines; otherwise the object gives one text field.
            if (el.is_object() && !ingredients) {
                // A section of steps: its heading, then its own list.
                const json* list = fieldOf(el, {"steps", "items", "instructions", "itemListElement"});
                if (list && list->is_array()) {
                    if (const json* name = fieldOf(el, {"name", "title", "section"}); name && name->is_string())
                        out.push_back(collapse(name->get<std::string>()) + ":");
                    for (auto& line : linesOf(*list, ingredients, depth + 1)) out.push_back(std::move(line));
                    continue;
                }
                if (const json* f = fieldOf(el, {"text", "step", "description", "instruction", "name"}); f && f->is_string())
                    out.push_back(f->get<std::string>());
                continue;
            }
            auto text = ingredients ? ingredientText(el) : scalarText(el);
            if (!text.empty()) out.push_back(std::move(text));
        }
    } else if (v.is_string()) {
        out.push_back(v.get<std::string>());
    }
    return out;
}

// A number written plainly ("45", "4.5"); nothing for anything else.
std::optional<double> plainNumber(std::string_view s) {
    // Only digits and dots, at most 12 characters; "1.2.3" passes this test but fails below
    // because parsing stops at the second dot.
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789.") != kNpos) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// A time as exports write it: minutes as a number, "45", "1:30", "PT1H", "1 hr 20 min".
std::optional<int> minutesOf(const json& v) {
    // Numbers are taken as minutes as they stand; strings are read as a plain number, "h:mm", ISO
    // duration or written words, in that order.
    double m = -1;
    if (v.is_number()) {
        m = v.get<double>();
    } else if (v.is_string()) {
        auto s = collapse(v.get<std::string>());
        if (s.empty()) return std::nullopt;
        auto colon = s.find(':');
        auto hours = colon == std::string::npos ? std::nullopt : plainNumber(std::string_view(s).substr(0, colon));
        auto mins = colon == std::string::npos ? std::nullopt : plainNumber(std::string_view(s).substr(colon + 1));
        if (auto n = plainNumber(s)) {
            m = *n;
        } else if (hours && mins && s.size() == colon + 3 && *mins < 60) {
            m = *hours * 60 + *mins;  // "1:30"
        } else if (auto iso = isoDurationMinutes(s)) {
            return iso;
        } else {
            return writtenDurationMinutes(s);
        }
    }
    // Zero, negative and over 86400 minutes (60 days) give nothing; a tiny positive value such as
    // 0.4 rounds to 0 and is raised to 1.
    if (!(m > 0) || m > 60.0 * 24 * 60) return std::nullopt;
    return std::max(1, static_cast<int>(std::lround(m)));
}

// A string is split at ",", ";" and "|"; an array gives one tag per element with text.
void tagsOf(const json& v, std::vector<std::string>& tags) {
    if (v.is_string()) {
        addTagList(tags, v.get<std::string>());
    } else if (v.is_array()) {
        for (const auto& el : v)
            if (auto t = scalarText(el); !t.empty()) addTag(tags, t);
    }
}

// Keys are tried in order and the first value that is a whole link wins; an object value is looked
// into for "@id", "url" or "href".
std::optional<std::string> linkField(const json& obj, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = obj.find(key);
        if (it == obj.end()) continue;
        const json* v = &*it;
        if (v->is_object()) v = fieldOf(*v, {"@id", "url", "href"});
        if (v && v->is_string())
            if (auto link = wholeLink(v->get<std::string>())) return link;
    }
    return std::nullopt;
}

std::optional<std::string> imageField(const json& obj) {
    const json* v = fieldOf(obj, {"image", "image_url", "imageUrl", "photo_url", "photoUrl", "photo", "picture",
                                  "thumbnail"});
    if (!v) return std::nullopt;
    // fieldOf never returns an empty array, so front() always has an element here.
    if (v->is_array()) v = &v->front();
    if (v->is_object()) v = fieldOf(*v, {"url", "contentUrl", "src"});
    if (!v || !v->is_string()) return std::nullopt;
    return wholeLink(v->get<std::string>());
}

// Lists and multi-line texts are joined with newlines; a number, which linesOf reads as nothing,
// is turned into text directly.
std::optional<std::string> textField(const json& obj, std::initializer_list<const char*> keys) {
    const json* v = fieldOf(obj, keys);
    if (!v) return std::nullopt;
    std::string joined;
    for (const auto& line : linesOf(*v, false)) joined += (joined.empty() ? "" : "\n") + line;
    if (v->is_number()) joined = scalarText(*v);
    if (collapse(joined).empty()) return std::nullopt;
    return joined;
}

json ratingOf(const json& v) {
    double r = v.is_number() ? v.get<double>() : -1;
    if (v.is_string())
        if (auto n = plainNumber(collapse(v.get<std::string>()))) r = *n;
    // Only ratings above 0 and up to 5 are kept.
    if (!(r > 0) || r > 5) return nullptr;  // 0 is how exports say "not rated"
    // A whole rating is stored as an integer, so 4.0 gives {"value": 4} and 4.5 gives {"value":
    // 4.5}.
    return {{"value", std::floor(r) == r ? json(static_cast<int>(r)) : json(r)}};
}

bool isSchemaRecipe(const json& obj) {
    // Either schema.org ingredient or instruction field makes the object a recipe, whatever its
    // type says.
    if (obj.contains("recipeIngredient") || obj.contains("recipeInstructions")) return true;
    auto it = obj.find("@type");
    if (it == obj.end()) return false;
    auto named = [](const json& t) {
        if (!t.is_string()) return false;
        auto s = lowerAscii(t.get<std::string>());
        return s == "recipe" || endsWith(s, "/recipe") || endsWith(s, ":recipe");
    };
    if (named(*it)) return true;
    // Type names match case-insensitively, as "Recipe" or ending in "/recipe" or ":recipe", alone
    // or as one element of an array.
    return it->is_array() && std::any_of(it->begin(), it->end(), named);
}

// A recipe in a plain export's own field names (Paprika's among them).
RecipeParts plainParts(const json& obj) {
    RecipeParts p;
    if (const json* v = fieldOf(obj, {"title", "name", "recipe_name", "recipeName", "label"}))
        p.title = scalarText(*v);
    if (const json* v = fieldOf(obj, {"ingredients", "ingredient_lines", "ingredientLines", "ingredient_list"}))
        p.ingredients = linesOf(*v, true);
    if (const json* v = fieldOf(obj, {"steps", "instructions", "directions", "method", "preparation"}))
        p.steps = linesOf(*v, false);
    p.description = textField(obj, {"description", "summary", "intro"});
    p.notes = textField(obj, {"notes", "note", "tips"});
    p.yieldText = textField(obj, {"servings", "yield", "yields", "serves", "recipeYield"});
    p.sourceUrl = linkField(obj, {"url", "source_url", "sourceUrl", "source", "link", "original_url", "web_url"});
    p.imageUrl = imageField(obj);
    if (const json* v = fieldOf(obj, {"prep_time", "prepTime", "prep_minutes", "prep"})) p.prepMin = minutesOf(*v);
    if (const json* v = fieldOf(obj, {"cook_time", "cookTime", "cook_minutes", "cook"})) p.cookMin = minutesOf(*v);
    if (const json* v = fieldOf(obj, {"total_time", "totalTime", "total_minutes", "total"})) p.totalMin = minutesOf(*v);
    // Tags from every listed key are added to the same list, so duplicates across keys fold
    // together in addTag.
    for (const char* key : {"tags", "categories", "category", "collections", "collection", "keywords", "course", "cuisine"})
        if (const json* v = fieldOf(obj, {key})) tagsOf(*v, p.tags);
    if (const json* v = fieldOf(obj, {"rating", "stars"}))
        if (auto r = ratingOf(*v); !r.is_null()) p.extra["rating"] = r;
    if (const json* v = fieldOf(obj, {"author", "by"}))
        if (auto a = collapse(scalarText(*v)); !a.empty()) p.extra["author"] = clipUtf8(a, 200);
    return p;
}

enum class Found { Recipe, Link, Neither };

// A string counts only as a whole link. A recipe object that cannot be built still becomes a link
// when it has an address, keeping its title and, for plain exports, its tags.
Found readJsonItemUnguarded(const json& item, Collector& out) {
    if (item.is_string()) {
        auto link = wholeLink(item.get<std::string>());
        if (!link) return Found::Neither;
        out.addLink(*link, std::nullopt, {});
        return Found::Link;
    }
    if (!item.is_object()) return Found::Neither;
    std::optional<std::string> url;
    std::optional<std::string> title;
    std::vector<std::string> tags;
    if (isSchemaRecipe(item)) {
        url = linkField(item, {"url", "mainEntityOfPage", "@id"});
        // The page address found is handed to the extractor, which may use it as the recipe's
        // source.
        if (auto x = extractFromRecipeJson(item, url.value_or(""))) {
            out.addRecipe(std::move(x->recipe));
            return Found::Recipe;
        }
        if (const json* v = fieldOf(item, {"name", "headline"})) title = titleText(validUtf8(scalarText(*v)));
    } else {
        auto parts = plainParts(item);
        if (auto x = extractFromParts(parts)) {
            out.addRecipe(std::move(x->recipe));
            return Found::Recipe;
        }
        url = parts.sourceUrl;
        title = titleText(validUtf8(parts.title));
        for (const auto& t : parts.tags) addTag(tags, validUtf8(t));
    }
    // Without an address an unbuildable recipe is "neither" and counts toward that warning.
    if (!url) return Found::Neither;
    out.addLink(*url, title, tags);
    return Found::Link;
}

// One item of an export: a recipe, a link with a title and tags, or neither. One odd item is
// left out, not the whole file.
Found readJsonItem(const json& item, Collector& out) {
    // Any other exception from one item leaves that item out; ImportError and bad_alloc are passed
    // on and end the whole import.
    try {
        return readJsonItemUnguarded(item, out);
    } catch (const ImportError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return Found::Neither;
    }
}

// The items of an export: a list, an object holding one, a JSON-LD graph, or one recipe.
std::vector<const json*> jsonItems(const json& doc) {
    std::vector<const json*> items;
    if (doc.is_array()) {
        for (const auto& el : doc) items.push_back(&el);
        return items;
    }
    if (!doc.is_object()) return items;
    // Wrapper keys are checked in this order; an object under one is followed only if it holds
    // "recipes" or "items" itself.
    for (const char* key : {"recipes", "items", "data", "links", "bookmarks"}) {
        auto it = doc.find(key);
        if (it == doc.end()) continue;
        if (it->is_array()) return jsonItems(*it);
        if (it->is_object() && (it->contains("recipes") || it->contains("items"))) return jsonItems(*it);
    }
    // In a JSON-LD graph only recipe nodes are items; other nodes are skipped without being
    // counted.
    if (auto graph = doc.find("@graph"); graph != doc.end() && graph->is_array()) {
        for (const auto& node : *graph)
            if (node.is_object() && isSchemaRecipe(node)) items.push_back(&node);
        return items;
    }
    // Anything else, a bare recipe object included, is one item.
    items.push_back(&doc);
    return items;
}

void readJsonDoc(const json& doc, Collector& out, size_t& neither) {
    for (const json* item : jsonItems(doc))
        if (readJsonItem(*item, out) == Found::Neither) ++neither;
}

void warnNeither(Collector& out, size_t neither) {
    if (neither)
        out.warn(plural(neither, "item that is neither a recipe nor a link was left out.",
                        "items that are neither a recipe nor a link were left out."));
}

// Any of these keys marks the object; a text "ingredients" counts only beside a "name".
bool looksLikePaprika(const json& obj) {
    if (!obj.is_object()) return false;
    auto textKey = [&](const char* key) { return obj.contains(key) && obj[key].is_string(); };
    return obj.contains("uid") || obj.contains("photo_data") || textKey("directions") ||
           (textKey("ingredients") && obj.contains("name"));
}

// ---------------------------------------------------------------- archives

// Reads a ZIP of .paprikarecipe members (a Paprika export) or of JSON exports.
ImportSource readZip(std::string_view z, Budget& budget) {
    // The directory is read in full first, so a damaged archive is refused before any member is
    // unpacked.
    auto members = zipDirectory(z);
    Collector out("json");
    size_t unreadable = 0, neither = 0, readable = 0;
    bool paprika = false;
    for (const auto& m : members) {
        auto slash = m.name.find_last_of("/\\");
        std::string base = lowerAscii(slash == std::string::npos ? m.name : m.name.substr(slash + 1));
        // Hidden files and "__MACOSX/" entries are skipped without being counted.
        if (base.empty() || base[0] == '.' || m.name.rfind("__MACOSX/", 0) == 0) continue;
        const bool isPaprika = endsWith(base, ".paprikarecipe");
        if (!isPaprika && !endsWith(base, ".json")) continue;  // pictures and such beside the recipes
        ++readable;
        paprika |= isPaprika;
        // A .paprikarecipe member holds one recipe, so past the cap it is counted as dropped
        // without spending budget on it; a .json member may hold many and is still read.
        if (out.full() && isPaprika) {  // one recipe each: counted without unpacking it
            out.dropOne();
            continue;
        }
        // A compression method other than stored or deflate gives nothing, which counts the member
        // as unreadable.
        auto data = zipMemberData(z, m, budget);
        if (!data) {
            ++unreadable;
            continue;
        }
        // Members may be gzip-compressed inside the ZIP; they are unpacked once more, charged to
        // the same budget.
        if (isGzip(*data)) {
            auto inner = gunzip(*data, budget);
            if (!inner) {
                ++unreadable;
                continue;
            }
            data = std::move(inner);
        }
        auto text = decodeText(*data);
        auto doc = text ? parseJsonText(*text) : std::nullopt;
        if (!doc) {
            ++unreadable;
            continue;
        }
        // A .paprikarecipe member must be one object that reads as a recipe or link; anything else
        // counts as unreadable rather than neither.
        if (isPaprika) {
            if (!doc->is_object() || readJsonItem(*doc, out) == Found::Neither) ++unreadable;
        } else {
            readJsonDoc(*doc, out, neither);
        }
    }
    // No member with a recipe extension means no recipes, even if other files were present.
    if (!readable) throw ImportError("No recipes were found in that archive.");
    if (out.empty())
        throw ImportError(unreadable ? "The recipes in that archive could not be read."
                                     : "No recipes were found in that archive.");
    // One .paprikarecipe member is enough to report the whole archive as that format.
    if (paprika) out.setFormat("paprika");
    if (unreadable)
        out.warn(plural(unreadable, "recipe in the archive could not be read and was left out.",
                        "recipes in the archive could not be read and were left out."));
    warnNeither(out, neither);
    return out.done();
}

// ---------------------------------------------------------------- PDF

bool isPdfSpace(char c) { return isSpace(c) || c == '\0'; }

// A literal string at '(' with its escapes undone; next is set past its end. Bounded in the
// input too, as escaped line breaks give no output.
std::string pdfLiteral(std::string_view s, size_t open, size_t& next) {
    // depth counts open parentheses, so balanced pairs inside the string stay in it.
    std::string out;
    int depth = 1;
    // Input is read at most 8192 bytes past the opening and output stops at 4096 bytes, so escapes
    // that give no output cannot make the scan run on.
    const size_t end = std::min(s.size(), open + 4 * kMaxUrlBytes);
    size_t i = open + 1;
    for (; i < end && out.size() < kMaxUrlBytes * 2; ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < end) {
            char e = s[++i];
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                // A backslash before a line break continues the line: CR, LF or CRLF all vanish.
                case '\r':
                    if (i + 1 < end && s[i + 1] == '\n') ++i;
                    break;
                case '\n': break;  // a line continued
                default:
                    // Up to three octal digits give one byte, with anything over 255 cut to its
                    // low 8 bits.
                    if (e >= '0' && e <= '7') {
                        int v = e - '0';
                        for (int k = 0; k < 2 && i + 1 < end && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                            v = v * 8 + (s[++i] - '0');
                        out += static_cast<char>(v & 0xFF);
                    } else {
                        out += e;
                    }
            }
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
        out += c;
    }
    // next points just past the closing parenthesis, or past where the read stopped if it was cut
    // off.
    next = i + 1;
    return out;
}

std::string pdfHex(std::string_view s, size_t open, size_t& next) {
    std::string out;
    // pending holds the first hex digit of a pair until its second arrives.
    int pending = -1;
    const size_t end = std::min(s.size(), open + 4 * kMaxUrlBytes);
    size_t i = open + 1;
    for (; i < end && s[i] != '>'; ++i) {
        char c = lowerChar(s[i]);
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) {
            // White space between hex digits is skipped; any other character ends the string.
            if (isPdfSpace(c)) continue;
            break;
        }
        if (pending < 0) {
            pending = v;
        } else {
            out += static_cast<char>(pending * 16 + v);
            pending = -1;
        }
    }
    // An odd final digit is read as if followed by 0.
    if (pending >= 0) out += static_cast<char>(pending * 16);
    next = i + 1;
    return out;
}

// Every "/URI (…)" and "/URI <…>" in a stretch of PDF syntax, in order. The search goes on
// after each string: "/URI" inside one is text, and reading it again would make the scan quadratic.
void scanUris(std::string_view s, Collector& out) {
    size_t next = 0;
    // Each search resumes after the string just read, not at the next byte.
    for (size_t at = s.find("/URI"); at != kNpos; at = s.find("/URI", next)) {
        size_t i = at + 4;
        next = i;
        // A longer name that begins "/URI" is not this key.
        if (i < s.size() && isAlnum(s[i])) continue;  // another name that starts alike
        while (i < s.size() && isPdfSpace(s[i])) ++i;
        if (i >= s.size()) break;
        std::string value;
        // "<<" opens a dictionary, not a hex string, so only a single '<' is read as one.
        if (s[i] == '(') value = pdfLiteral(s, i, next);
        else if (s[i] == '<' && (i + 1 >= s.size() || s[i + 1] != '<')) value = pdfHex(s, i, next);
        else continue;  // "/S /URI", or a reference to the string elsewhere
        // A string that starts with FE FF is UTF-16 big-endian and is converted before the link
        // test.
        if (value.size() >= 2 && value[0] == '\xFE' && value[1] == '\xFF')
            value = utf16ToUtf8(std::string_view(value).substr(2), true);
        if (auto link = wholeLink(value)) out.addLink(*link, std::nullopt, {});
    }
}

struct PdfStream {
    // dataBegin and dataEnd bound the stream's bytes; next is where the following search starts.
    size_t dataBegin = 0, dataEnd = 0, next = 0;
    bool flate = false, plain = false;
};

// The next "stream … endstream" after from, with what its dictionary says about its filter.
std::optional<PdfStream> nextPdfStream(std::string_view pdf, size_t from) {
    // Each candidate "stream" is checked in turn: not part of "endstream", preceded by the
    // dictionary's ">>", followed by a line break.
    for (size_t at = pdf.find("stream", from); at != kNpos; at = pdf.find("stream", at + 6)) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
        size_t e = at;
        while (e > from && isPdfSpace(pdf[e - 1])) --e;
        if (e < from + 2 || pdf.compare(e - 2, 2, ">>") != 0) continue;
        size_t data = at + 6;
        if (data < pdf.size() && pdf[data] == '\r') ++data;
        if (data < pdf.size() && pdf[data] == '\n') ++data;
        if (data == at + 6) continue;
        // The dictionary: back to this object's "obj", within reach.
        size_t windowStart = std::max(from, at > 8192 ? at - 8192 : size_t{0});
        auto window = pdf.substr(windowStart, e - windowStart);
        auto obj = window.rfind("obj");
        auto dict = obj == kNpos ? window : window.substr(obj + 3);
        PdfStream st;
        st.dataBegin = data;
        // A stream with no "endstream" runs to the end of the file.
        auto end = pdf.find("endstream", data);
        st.dataEnd = end == kNpos ? pdf.size() : end;
        st.next = end == kNpos ? pdf.size() : end + 9;
        // Pictures, fonts and cross-reference tables hold no link annotations.
        const bool skip = dict.find("/Image") != kNpos || dict.find("/XRef") != kNpos ||
                          dict.find("/Length1") != kNpos || dict.find("/Length2") != kNpos ||
                          dict.find("/Length3") != kNpos;
        auto filter = dict.find("/Filter");
        if (filter == kNpos) {
            st.plain = !skip;
        } else if (!skip) {
            auto rest = dict.substr(filter + 7);
            size_t i = rest.find_first_not_of(" \t\r\n");
            // A filter array is accepted only when it holds exactly one name.
            if (i != kNpos && rest[i] == '[') {
                auto inner = rest.substr(i + 1, rest.find(']', i) == kNpos ? kNpos : rest.find(']', i) - i - 1);
                inner = inner.substr(inner.find_first_not_of(" \t\r\n") == kNpos ? inner.size()
                                                                                  : inner.find_first_not_of(" \t\r\n"));
                rest = inner;
                i = 0;
                if (std::count(inner.begin(), inner.end(), '/') != 1) i = kNpos;  // a chain of filters
            }
            if (i != kNpos) {
                auto name = rest.substr(i);
                // FlateDecode is matched without regard to case; the short form "/Fl" must end
                // there or before a non-alphanumeric character.
                st.flate = startsWithCI(name, "/flatedecode") || (name.substr(0, 3) == "/Fl" &&
                                                                 (name.size() == 3 || !isAlnum(name[3])));
            }
        }
        return st;
    }
    return std::nullopt;
}

ImportSource readPdf(std::string_view pdf, Budget& budget) {
    Collector out("pdf");
    size_t pos = 0;
    while (pos < pdf.size()) {
        auto st = nextPdfStream(pdf, pos);
        // Links are scanned in the stretch between the last stream and this one, or to the end of
        // the file when none is left.
        scanUris(pdf.substr(pos, (st ? st->dataBegin : pdf.size()) - pos), out);
        if (!st) break;
        auto body = pdf.substr(st->dataBegin, st->dataEnd - st->dataBegin);
        // A flate stream is inflated under the per-stream limit and the file's budget; going past
        // the limit refuses the file.
        if (st->flate) {
            // A damaged stream gives what it held before the damage.
            auto in = inflateStream(body, Wrap::Zlib, kMaxMemberInflated, budget);
            if (in.overLimit) throw ImportError(kTooBig);
            scanUris(in.data, out);
        } else if (st->plain) {
            scanUris(body, out);
        }
        // pos always moves forward by at least one byte, so a stream cannot be found twice.
        pos = std::max(st->next, pos + 1);
    }
    if (out.empty()) {
        // Only a PDF without any link is checked for encryption.
        if (pdf.find("/Encrypt") != kNpos) throw ImportError("That PDF is encrypted, so its links cannot be read.");
        throw ImportError("No recipe links were found in that PDF.");
    }
    return out.done();
}

// ---------------------------------------------------------------- dispatch

ImportSource readLinkText(std::string_view text, bool csvName, const char* noLinks) {
    Collector out("text");
    // A CSV table with an address column is tried first; only text that is no such table is read
    // line by line.
    if (!readCsv(text, out)) readLinkLines(text, csvName, out);
    if (out.empty()) throw ImportError(noLinks);
    return out.done();
}

// Text that may be a JSON export or a list of links.
ImportSource readTextual(const std::string& text, const std::string& name) {
    // Only text whose first non-blank character is '{' or '[' is tried as JSON.
    auto first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) {
        if (auto doc = parseJsonText(text)) {
            Collector out("json");
            size_t neither = 0;
            readJsonDoc(*doc, out, neither);
            if (out.empty()) throw ImportError("No recipes or links were found in that file.");
            warnNeither(out, neither);
            return out.done();
        }
        // A bracket may open a list of Markdown links; a brace only ever opens JSON, so a file
        // that starts with one is an export cut short, not a list to pick addresses out of.
        if (text[first] == '{' || endsWith(name, ".json")) throw ImportError(kBrokenJson);
        try {
            // A bracket file that yields no links gets the broken-JSON message, not the "no links"
            // one.
            return readLinkText(text, endsWith(name, ".csv"), "");
        } catch (const ImportError&) {
            throw ImportError(kBrokenJson);
        }
    }
    // A .json file not starting like JSON may still be a list of links; if none are found, it is
    // reported as broken JSON.
    if (endsWith(name, ".json")) {
        try {
            return readLinkText(text, false, "");
        } catch (const ImportError&) {
            throw ImportError(kBrokenJson);
        }
    }
    return readLinkText(text, endsWith(name, ".csv"), "No recipe links were found in that file.");
}

ImportSource readAny(std::string_view bytes, const std::string& name) {
    // A file of white space alone is refused before any format is sniffed.
    if (bytes.find_first_not_of(" \t\r\n\f\v") == kNpos) throw ImportError("The file is empty.");
    Budget budget;
    // ZIP is sniffed before PDF and gzip, so a ZIP whose first bytes also hold a PDF marker is
    // read as a ZIP.
    if (isZip(bytes)) return readZip(bytes, budget);
    if (isPdf(bytes)) return readPdf(bytes, budget);
    // A gzip file is unpacked under the per-stream limit and then read as JSON, or failing that as
    // text.
    if (isGzip(bytes)) {
        auto data = gunzip(bytes, budget);
        if (!data) throw ImportError(kDamagedFile);
        auto text = decodeText(*data);
        if (!text) throw ImportError(kNotAFormat);
        auto doc = parseJsonText(*text);
        // A single recipe object is recognised by its keys or by a .paprikarecipe name; anything
        // else goes on as ordinary text.
        if (doc && (looksLikePaprika(*doc) || endsWith(name, ".paprikarecipe"))) {
            Collector out("paprika");
            if (readJsonItem(*doc, out) == Found::Neither) throw ImportError("That recipe could not be read.");
            return out.done();
        }
        return readTextual(*text, name);
    }
    auto text = decodeText(bytes);
    if (!text) throw ImportError(kNotAFormat);
    return readTextual(*text, name);
}

// Only ImportError leaves: whatever else goes wrong is still a file that could not be read.
ImportSource guarded(const std::function<ImportSource()>& read) {
    // ImportError passes unchanged, running out of memory becomes "too large", and anything else
    // becomes a generic sentence.
    try {
        return read();
    } catch (const ImportError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ImportError("That file is too large to read.");
    } catch (...) {
        throw ImportError("That file could not be read.");
    }
}

}  // namespace

ImportSource readImportFile(std::string_view bytes, const std::string& filename) {
    // The filename is lowered once here so every extension test below matches regardless of case.
    return guarded([&] { return readAny(bytes, lowerAscii(filename)); });
}

ImportSource readImportText(std::string_view text) {
    return guarded([&] {
        // Pasted text is never tried as JSON or CSV; it is read as lines of links only.
        if (text.find_first_not_of(" \t\r\n\f\v") == kNpos) throw ImportError("There is no text to read.");
        Collector out("text");
        readLinkLines(validUtf8(text), false, out);
        if (out.empty()) throw ImportError("No links were found in that text.");
        return out.done();
    });
}

}  // namespace kw::heuristics

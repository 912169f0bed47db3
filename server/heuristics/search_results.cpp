/*
 * Turns the HTML of a site's search-results page into at most maxItems results, each an address, a
 * title and maybe an image. The page is split into tags once, and two readers work from that list:
 * one walks the anchors, the other parses JSON-LD ItemList scripts. Both keep only addresses on
 * the search page's own site (subdomains included), with tracking parameters removed. When the
 * ItemList gives at least one usable entry it decides the results, and matching anchors fill in
 * weak titles and missing images. Otherwise the anchors are used, merged per page by urlKey, and
 * menu links are dropped when links outside menus give a title. Any exception ends in an empty
 * list.
 */
#include "heuristics/search_results.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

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

using json = nlohmann::json;

constexpr size_t kNpos = std::string_view::npos;
// Applied by cleanText to every cleaned string, so link text, alt text, attribute titles and
// JSON-LD names all stop at this many bytes.
constexpr size_t kMaxTitleBytes = 300;
constexpr size_t kLongTitle = 200;         // characters; longer is a whole card's text, not a title
constexpr size_t kMaxLinkText = 4096;      // bytes of text read inside one link
constexpr size_t kMaxLinkTags = 400;       // tags read inside one link that never closes
// Once this many keys are held, Collector::offer ignores new addresses but still updates the ones
// it already has.
constexpr size_t kMaxCandidates = 2000;    // distinct addresses remembered
// Used twice: by the bracket count before parsing and as the recursion limit when searching the
// parsed tree.
constexpr int kMaxJsonDepth = 64;          // deeper JSON-LD is junk, and costly to walk

// ---------------------------------------------------------------- text

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only, so a byte of a multi-byte UTF-8 character ends a tag name or a URL scheme.
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }

// needle is lower case.
size_t findCI(std::string_view hay, std::string_view needle, size_t from = 0) {
    if (needle.empty()) return from;
    // Only the hay side is lowered, so a needle with capitals never matches. When from is past the
    // end, the loop does not run and the result is npos.
    for (size_t i = from; i + needle.size() <= hay.size(); ++i)
        if (lowerChar(hay[i]) == needle[0] && startsWithCI(hay.substr(i), needle)) return i;
    return kNpos;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), i.e. characters; "café" is 5
// bytes but 4 here.
size_t codePoints(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Entity names, looked up exactly first and then lowered, so "AMP" finds "amp", and "EACUTE"
// lowers to "eacute" rather than matching "Eacute".
std::optional<uint32_t> namedEntity(std::string_view name) {
    static const std::map<std::string, uint32_t, std::less<>> table = {
        {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},     {"ndash", 0x2013},  {"mdash", 0x2014},  {"hellip", 0x2026}, {"lsquo", 0x2018},
        {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"laquo", 0xAB},    {"raquo", 0xBB},
        {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},   {"deg", 0xB0},      {"times", 0xD7},
        {"middot", 0xB7},   {"bull", 0x2022},   {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122},
        {"eacute", 0xE9},   {"egrave", 0xE8},   {"ecirc", 0xEA},    {"euml", 0xEB},     {"aacute", 0xE1},
        {"agrave", 0xE0},   {"acirc", 0xE2},    {"auml", 0xE4},     {"iacute", 0xED},   {"iuml", 0xEF},
        {"oacute", 0xF3},   {"ocirc", 0xF4},    {"ouml", 0xF6},     {"uacute", 0xFA},   {"ucirc", 0xFB},
        {"uuml", 0xFC},     {"ccedil", 0xE7},   {"ntilde", 0xF1},   {"szlig", 0xDF},    {"oslash", 0xF8},
        {"aring", 0xE5},    {"Eacute", 0xC9},   {"shy", 0xAD},      {"thinsp", 0x2009}, {"ensp", 0x2002},
        {"emsp", 0x2003},   {"minus", 0x2212},  {"rarr", 0x2192},   {"larr", 0x2190},   {"hearts", 0x2665},
    };
    if (auto it = table.find(name); it != table.end()) return it->second;
    if (auto it = table.find(lowerAscii(name)); it != table.end()) return it->second;
    return std::nullopt;
}

// Numeric references in 0x80-0x9F mean Windows-1252 characters, as browsers read them.
uint32_t cp1252(uint32_t v) {
    static const uint16_t table[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Values outside 0x80-0x9F pass through unchanged.
    return v >= 0x80 && v < 0xA0 ? table[v - 0x80] : v;
}

std::string decodeOnce(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        // A reference must close with ';' within 12 bytes of '&'. Otherwise the '&' is copied as
        // text and scanning goes on from the next byte, so "Salt & pepper" stays as written.
        const size_t semi = s.find(';', i + 1);
        if (semi == kNpos || semi - i > 12) {
            out += s[i++];
            continue;
        }
        const auto body = s.substr(i + 1, semi - i - 1);
        std::optional<uint32_t> cp;
        if (body.size() >= 2 && body[0] == '#') {
            const bool hex = body[1] == 'x' || body[1] == 'X';
            const auto digits = body.substr(hex ? 2 : 1);
            uint32_t v = 0;
            // At most 7 digits keeps v within uint32_t even in hex (0xFFFFFFF), so the loop cannot
            // overflow.
            bool ok = !digits.empty() && digits.size() <= 7;
            for (char c : digits) {
                int d = isDigit(c) ? c - '0'
                        : hex && lowerChar(c) >= 'a' && lowerChar(c) <= 'f' ? lowerChar(c) - 'a' + 10
                                                                             : -1;
                if (d < 0) {
                    ok = false;
                    break;
                }
                v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            if (ok) {
                v = cp1252(v);
                // Zero, values past Unicode and surrogate halves cannot be encoded as UTF-8
                // characters, so they become U+FFFD.
                if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
                cp = v;
            }
        } else {
            cp = namedEntity(body);
        }
        // An unknown name such as "&foo;" keeps its '&' and the rest is then copied byte by byte,
        // so the text survives unchanged.
        if (!cp) {
            out += s[i++];
            continue;
        }
        if (*cp != 0xAD) appendUtf8(out, *cp);  // a soft hyphen only marks where a word may break
        i = semi + 1;
    }
    return out;
}

// Pages often encode twice ("&amp;#39;"); the second pass runs only when that can be the case.
std::string decodeEntities(std::string_view s) {
    // Without '&' there is nothing to decode.
    if (s.find('&') == kNpos) return std::string(s);
    auto once = decodeOnce(s);
    // "&amp;#39;" decodes once to "&#39;" and again to "'". A text with no "&amp;" in it is never
    // decoded twice.
    if (findCI(s, "&amp;") != kNpos && once.find('&') != std::string::npos) return decodeOnce(once);
    return once;
}

// Runs of white space (no-break, thin and zero-width spaces among them) become one space; trimmed.
std::string collapse(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool pending = false;
    for (size_t i = 0; i < s.size();) {
        size_t width = 0;
        if (isSpace(s[i])) width = 1;
        else if (s.compare(i, 2, "\xC2\xA0") == 0) width = 2;
        else if (s.compare(i, 3, "\xE2\x80\x89") == 0 || s.compare(i, 3, "\xE2\x80\xAF") == 0 ||
                 s.compare(i, 3, "\xE2\x80\x8B") == 0)
            width = 3;
        if (width) {
            pending = true;
            i += width;
            continue;
        }
        // A space is written only before a following character and never at the start, so leading
        // and trailing runs vanish: "  a \xC2\xA0 b " becomes "a b".
        if (pending && !out.empty()) out += ' ';
        pending = false;
        out += s[i++];
    }
    return out;
}

// Raw page text as one clean line.
std::string cleanText(std::string_view raw) {
    // Entities are decoded before collapsing so that "&nbsp;" turns into a no-break space that is
    // then collapsed. The byte limit is applied last, to the finished line.
    return clipUtf8(collapse(validUtf8(decodeEntities(raw))), kMaxTitleBytes);
}

// A JSON-LD text that may carry markup ("<b>Soup</b>") as one clean line.
std::string cleanMarkup(std::string_view raw) {
    std::string plain;
    plain.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only '<' followed by a letter or '/' opens a tag, so "3 < 5" survives.
        if (raw[i] == '<' && i + 1 < raw.size() && (isAlpha(raw[i + 1]) || raw[i + 1] == '/')) {
            const size_t gt = raw.find('>', i);
            // A tag with no '>' drops the rest of the text.
            if (gt == kNpos) break;
            // A space in place of each tag keeps "<p>Soup</p><p>Bowl</p>" from reading "SoupBowl";
            // collapse removes the extras.
            plain += ' ';
            i = gt;
            continue;
        }
        plain += raw[i];
    }
    return cleanText(plain);
}

// ---------------------------------------------------------------- tags

struct Tag {
    size_t begin = 0, end = 0;          // '<' and just past '>'
    size_t attrBegin = 0, attrEnd = 0;  // the attribute text
    // textBetween skips the text of such tags.
    bool raw = false;                   // script or style: its body is not markup
    std::string name;                   // lower case
    bool closing = false;
};

// Every tag in one pass; comments and doctypes are dropped, script and style bodies skipped.
std::vector<Tag> tokenize(std::string_view h) {
    std::vector<Tag> tags;
    const size_t n = h.size();
    size_t i = 0;
    while (i < n) {
        i = h.find('<', i);
        // A '<' as the very last byte cannot start a tag.
        if (i == kNpos || i + 1 >= n) break;
        const char c = h[i + 1];
        if (c == '!' || c == '?') {
            const bool comment = h.compare(i, 4, "<!--") == 0;
            const auto end = comment ? h.find("-->", i + 4) : h.find('>', i);
            // Comments run to "-->" and doctypes or processing instructions to the first '>'. One
            // that never ends uses up the rest of the page.
            i = end == kNpos ? n : end + (comment ? 3 : 1);
            continue;
        }
        const bool closing = c == '/';
        size_t j = i + (closing ? 2 : 1);
        // "a < b" or "</ " is text, not a tag, so scanning resumes one byte further on.
        if (j >= n || !isAlpha(h[j])) {
            ++i;
            continue;
        }
        const size_t nameStart = j;
        while (j < n && (isAlnum(h[j]) || h[j] == '-' || h[j] == ':')) ++j;
        Tag t;
        t.begin = i;
        t.name = lowerAscii(h.substr(nameStart, j - nameStart));
        t.closing = closing;
        t.attrBegin = j;
        // '>' outside quoted values; a quote never closed ends at the next '>'.
        bool afterEquals = false;
        while (j < n && h[j] != '>') {
            const char d = h[j];
            if ((d == '"' || d == '\'') && afterEquals) {
                const auto q = h.find(d, j + 1);
                // An unmatched quote ends the tag at the next '>' after it, and no later.
                if (q == kNpos) {
                    const auto gt = h.find('>', j + 1);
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
        // A tag whose '>' never comes is dropped, and so is everything after it.
        if (j >= n) break;
        t.attrEnd = j;
        t.end = j + 1;
        i = t.end;
        if (!closing && (t.name == "script" || t.name == "style")) {
            t.raw = true;
            // The body is jumped over up to the next closing tag, so "<a" inside a script is never
            // read as a link. The closing tag itself is tokenized normally, and readItemLists
            // finds the same body again from this tag's end.
            const auto close = findCI(h, t.name == "script" ? "</script" : "</style", i);
            i = close == kNpos ? n : close;
        }
        tags.push_back(std::move(t));
    }
    return tags;
}

// One attribute's value, entities decoded; "" for one written without a value.
std::optional<std::string> attr(std::string_view h, const Tag& t, std::string_view wanted) {
    const auto s = h.substr(t.attrBegin, t.attrEnd - t.attrBegin);
    // A cheap rejection when the wanted name (lower case) appears nowhere in the tag.
    if (findCI(s, wanted) == kNpos) return std::nullopt;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (isSpace(s[i]) || s[i] == '/')) ++i;
        const size_t nameStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '/') ++i;
        const auto name = s.substr(nameStart, i - nameStart);
        // A stray '=' gives an empty name; skipping one byte keeps the loop moving.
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
                const size_t vStart = i;
                while (i < s.size() && !isSpace(s[i])) ++i;
                value = s.substr(vStart, i - vStart);
            }
        }
        // The first attribute whose whole name matches, ignoring case, wins. One written without a
        // value leaves value empty and gives "".
        if (name.size() == wanted.size() && startsWithCI(name, wanted)) return decodeEntities(value);
    }
    return std::nullopt;
}

bool isHeading(const std::string& name) {
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// Tags that sit inside a word; any other tag separates words.
bool isInline(const std::string& name) {
    static const std::set<std::string, std::less<>> inlineTags = {"b",   "i",    "em",   "strong", "u",    "s",
                                                                  "small", "sup", "sub", "mark", "abbr", "font",
                                                                  "wbr", "code", "q",    "cite", "bdi",  "bdo"};
    // "Chick<b>en</b>" reads "Chicken", while "Chicken<br>Soup" reads "Chicken Soup" because br is
    // not listed.
    return inlineTags.count(name) > 0;
}

// The text from tag `from` up to tag `to` (exclusive), ending no later than endPos.
std::string textBetween(std::string_view h, const std::vector<Tag>& tags, size_t from, size_t to, size_t endPos) {
    std::string out;
    // Stops once kMaxLinkText bytes are gathered; the append below cuts the last piece to fit.
    for (size_t i = from; i < to && out.size() < kMaxLinkText; ++i) {
        if (i > from && !isInline(tags[i].name)) out += ' ';
        // Script and style bodies add no text, though the space before them is still added.
        if (tags[i].raw) continue;
        const size_t start = tags[i].end;
        // Each piece is the text after tag i up to the next tag, never past endPos, so text after
        // the link's end is never read.
        const size_t stop = std::min(i + 1 < tags.size() ? tags[i + 1].begin : h.size(), endPos);
        if (stop > start) out.append(h.substr(start, std::min(stop - start, kMaxLinkText - out.size())));
    }
    return cleanText(out);
}

// ---------------------------------------------------------------- addresses

struct Url {
    std::string scheme;     // "http" or "https"
    std::string authority;  // lower case
    std::string path;       // starts with '/'
    std::string query;      // without '?'
    bool hasQuery = false;
};

// Resolves "." and "..": "/a/b/../c/./" gives "/a/c/". ".." above the root is dropped.
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> parts;
    bool trailing = false;
    size_t i = !path.empty() && path[0] == '/' ? 1 : 0;
    while (true) {
        size_t slash = path.find('/', i);
        const bool last = slash == kNpos;
        if (last) slash = path.size();
        const auto seg = path.substr(i, slash - i);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (seg != "." && (!seg.empty() || !last)) {
            parts.push_back(seg);
        }
        if (last) {
            // The last segment decides the trailing slash: "/a/" and "/a/.." keep one, "/a/b" does
            // not.
            trailing = seg.empty() || seg == "." || seg == "..";
            break;
        }
        i = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    // An empty path becomes "/".
    if (out.empty() || trailing) out += '/';
    return out;
}

void splitRest(std::string_view rest, Url& u) {
    const size_t hash = rest.find('#');
    // The fragment is cut first, so a '?' inside it is not read as a query.
    if (hash != kNpos) rest = rest.substr(0, hash);
    const size_t q = rest.find('?');
    u.path = removeDotSegments(rest.substr(0, q));
    u.hasQuery = q != kNpos;
    u.query = q == kNpos ? std::string() : std::string(rest.substr(q + 1));
}

// An absolute http(s) address; the fragment is dropped.
std::optional<Url> parseAbsolute(std::string_view s) {
    Url u;
    size_t rest;
    if (startsWithCI(s, "https://")) {
        u.scheme = "https";
        rest = 8;
    } else if (startsWithCI(s, "http://")) {
        u.scheme = "http";
        rest = 7;
    } else {
        return std::nullopt;
    }
    // The authority ends at the first '/', '?' or '#', or at the end of the text.
    const size_t end = std::min(s.find_first_of("/?#", rest), s.size());
    u.authority = lowerAscii(s.substr(rest, end - rest));
    if (u.authority.empty()) return std::nullopt;
    splitRest(s.substr(end), u);
    return u;
}

// An address as the page wrote it, read against the page's own; none for other schemes.
std::optional<Url> resolve(std::string_view raw, const Url& base) {
    std::string s;
    // White space is collapsed and trimmed, and each remaining space becomes "%20".
    for (char c : collapse(raw)) {
        if (c == ' ') s += "%20";
        else s += c;
    }
    if (s.empty()) return std::nullopt;
    // A scheme is letters, digits, '+', '-' and '.' before ':'. parseAbsolute accepts only http
    // and https.
    if (isAlpha(s[0])) {
        size_t i = 0;
        while (i < s.size() && (isAlnum(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
        if (i < s.size() && s[i] == ':') return parseAbsolute(s);  // mailto:, javascript:, data: give none
    }
    // "//cdn.example.com/x" takes the page's own scheme.
    if (s.rfind("//", 0) == 0) return parseAbsolute(base.scheme + ":" + s);
    Url u = base;
    // A bare fragment names the base page itself, with the base's query kept.
    if (s[0] == '#') return u;
    const size_t pathEnd = std::min(s.find_first_of("?#"), s.size());
    // "?page=2" keeps the base path and replaces the query.
    if (pathEnd == 0) {
        Url v = base;
        splitRest(base.path + s, v);
        return v;
    }
    if (s[0] == '/') {
        splitRest(s, u);
    } else {
        // A relative path joins the base's directory: base "/recipes/list" and "soup" give
        // "/recipes/soup".
        splitRest(base.path.substr(0, base.path.rfind('/') + 1) + s, u);
    }
    return u;
}

std::string hostOf(const Url& u) {
    std::string host = u.authority;
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (!host.empty() && host[0] == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (auto colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    return host;
}

bool sameSite(const std::string& host, const std::string& siteHost) {
    if (host == siteHost) return true;
    // A subdomain must end in '.' plus the site's host, so "blog.example.com" matches
    // "example.com" but "myexample.com" does not.
    return host.size() > siteHost.size() && host.compare(host.size() - siteHost.size(), siteHost.size(), siteHost) == 0 &&
           host[host.size() - siteHost.size() - 1] == '.';
}

bool isTrackingParam(const std::string& name) {
    static const std::set<std::string, std::less<>> names = {
        "fbclid", "gclid", "dclid", "gbraid", "wbraid", "msclkid", "mc_cid", "mc_eid",
        "yclid",  "igshid", "_ga",  "_gl",    "ref",    "ref_src", "cmpid",  "spm"};
    // Callers pass the name already lowered.
    return name.rfind("utm_", 0) == 0 || names.count(name) > 0;
}

void dropTracking(Url& u) {
    std::string kept;
    size_t i = 0;
    // The "<=" lets a trailing '&' yield one last empty parameter, which is then dropped; an empty
    // query is skipped.
    while (i <= u.query.size() && !u.query.empty()) {
        size_t amp = u.query.find('&', i);
        if (amp == std::string::npos) amp = u.query.size();
        const auto param = u.query.substr(i, amp - i);
        // Only the part before '=' is checked: "utm_source=x&id=5&" keeps "id=5".
        if (!param.empty() && !isTrackingParam(lowerAscii(param.substr(0, param.find('='))))) {
            if (!kept.empty()) kept += '&';
            kept += param;
        }
        i = amp + 1;
    }
    u.query = kept;
    // When every parameter goes, the address loses its '?' too.
    u.hasQuery = !kept.empty();
}

std::string urlText(const Url& u) { return u.scheme + "://" + u.authority + u.path + (u.hasQuery ? "?" + u.query : ""); }

// One entry per page, whether linked with or without "www.", a trailing slash or another scheme.
std::string urlKey(const Url& u) {
    std::string path = u.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return hostOf(u) + path + (u.hasQuery ? "?" + u.query : "");
}

std::vector<std::string> pathSegments(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        // Empty segments are skipped and each segment is lowered.
        if (slash > i) out.push_back(lowerAscii(path.substr(i, slash - i)));
        i = slash + 1;
    }
    return out;
}

// The text after the last dot; "" when there is no dot.
std::string extensionOf(const std::string& segment) {
    const auto dot = segment.rfind('.');
    return dot == std::string::npos ? std::string() : segment.substr(dot + 1);
}

bool isPageExtension(const std::string& ext) {
    return ext == "html" || ext == "htm" || ext == "php" || ext == "aspx" || ext == "asp" || ext == "shtml";
}

// Pages no search result leads to: accounts, listings, the site's own small print, files.
bool isExcludedPath(const std::vector<std::string>& segments) {
    static const std::set<std::string, std::less<>> listings = {
        "login",    "log-in",       "signin",      "sign-in",      "signup",       "sign-up",
        "register", "logout",       "log-out",     "account",      "accounts",     "my-account",
        "myaccount", "profile",     "user",        "users",        "member",       "members",
        "tag",      "tags",         "category",    "categories",   "collection",   "collections",
        "search",   "about",        "about-us",    "contact",      "contact-us",   "privacy",
        "privacy-policy", "terms",  "terms-of-use", "terms-of-service", "terms-and-conditions",
        "cookie-policy", "cookies", "accessibility", "newsletter", "subscribe",    "subscription",
        "cart",     "checkout",     "author",      "authors",      "wp-login.php", "wp-admin",
        "feed",     "cdn-cgi",      "advertise",   "careers",      "help",         "faq",
        "sitemap",  "shop"};
    static const std::set<std::string, std::less<>> files = {"jpg", "jpeg", "png", "gif", "webp", "svg", "avif",
                                                              "ico", "css",  "js",  "json", "xml",  "rss", "pdf",
                                                              "zip", "mp4",  "mp3", "txt"};
    for (size_t i = 0; i < segments.size(); ++i) {
        // Any segment matching excludes the address, so "/recipes/tag/soup" is out.
        if (listings.count(segments[i])) return true;
        // "/page/2" is a listing's next page.
        if (segments[i] == "page" && i + 1 < segments.size() && isDigit(segments[i + 1][0])) return true;
    }
    // The file check looks only at the last segment.
    return !segments.empty() && files.count(extensionOf(segments.back())) > 0;
}

// "chicken-tikka-masala": words joined by hyphens, at least one of them a word.
bool isSlug(const std::string& segment) {
    size_t words = 0;
    bool letter = false;
    size_t i = 0;
    while (i <= segment.size()) {
        size_t dash = segment.find('-', i);
        if (dash == std::string::npos) dash = segment.size();
        if (dash > i) ++words;
        i = dash + 1;
    }
    for (char c : segment)
        if (isAlpha(c) || static_cast<unsigned char>(c) >= 0x80 || c == '%') letter = true;
    return words >= 2 && letter;
}

// The segments are taken by value because the last one loses its page extension here.
bool looksLikeContent(std::vector<std::string> segments) {
    if (segments.empty()) return false;
    if (isPageExtension(extensionOf(segments.back())))
        segments.back().resize(segments.back().size() - extensionOf(segments.back()).size() - 1);
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        if (isSlug(s)) return true;
        // "/recipes/pancakes" is a recipe; "/recipes" alone is the listing of them all.
        if (s.find("recipe") != std::string::npos && (i + 1 < segments.size() || (s != "recipe" && s != "recipes")))
            return true;
    }
    return false;
}

// "chicken-tikka-masala-123.html" reads "Chicken tikka masala": for links whose text says nothing.
std::string titleFromSlug(const Url& u) {
    auto segments = pathSegments(u.path);
    if (segments.empty()) return {};
    auto last = segments.back();
    if (isPageExtension(extensionOf(last))) last.resize(last.size() - extensionOf(last).size() - 1);
    // Percent-encoded words cannot be read here, so no title is made.
    if (last.find('%') != std::string::npos) return {};
    std::string out;
    size_t i = 0;
    while (i <= last.size()) {
        size_t dash = last.find_first_of("-_", i);
        if (dash == std::string::npos) dash = last.size();
        const auto word = last.substr(i, dash - i);
        // Words split on '-' or '_'; all-digit words are left out, which drops the "123" of
        // "masala-123".
        if (!word.empty() && !std::all_of(word.begin(), word.end(), isDigit)) {
            if (!out.empty()) out += ' ';
            out += word;
        }
        i = dash + 1;
    }
    // Segments are already lower case, so only the first ASCII letter is raised.
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// ---------------------------------------------------------------- titles

bool isGeneric(const std::string& title) {
    static const std::set<std::string, std::less<>> generic = {
        "read more", "read more about", "more", "view", "view recipe", "view the recipe", "see recipe",
        "see the recipe", "get the recipe", "get recipe", "jump to recipe", "go to recipe", "recipe", "continue reading",
        "click here", "see more", "learn more", "open", "details", "here", "link"};
    // Keeps lowered ASCII letters and digits, with single spaces between words. Other punctuation
    // vanishes, so "Read more »" and "Read more..." both become "read more".
    std::string words;
    for (char c : title) {
        if (isAlnum(c)) words += lowerChar(c);
        else if (c == ' ' && !words.empty() && words.back() != ' ') words += ' ';
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return generic.count(words) > 0;
}

// 0: too short to show; 1: says nothing or is a whole card's text; 2: a title.
int titleScore(const std::string& title) {
    const size_t n = codePoints(title);
    if (n < 3) return 0;
    if (n > kLongTitle || isGeneric(title)) return 1;
    return 2;
}

// Of two titles for one page, the sensible one; of two sensible ones, the longer.
bool betterTitle(const std::string& candidate, const std::string& current) {
    const int a = titleScore(candidate), b = titleScore(current);
    if (a != b) return a > b;
    // Equal scores keep the current title except when both are 2 and the candidate has more
    // characters. An empty current scores 0, so any title of 3 or more characters replaces it.
    return a == 2 && codePoints(candidate) > codePoints(current);
}

std::string bestOf(const std::vector<std::string>& options) {
    std::string best;
    for (const auto& o : options) {
        // Order decides: the first option scoring 2 wins. Otherwise the first option scoring 1
        // stands, and "" when all score 0.
        if (titleScore(o) == 2) return o;
        if (betterTitle(o, best)) best = o;
    }
    return best;
}

// ---------------------------------------------------------------- collecting

struct Candidate {
    Url url;
    std::string title;
    std::optional<std::string> image;
    bool outsideNav = false;
};

// Gathers link candidates in document order, merging repeat links to one page by urlKey; byKey_
// holds each key's index in list_.
class Collector {
public:
    void offer(const Url& url, const std::string& title, const std::optional<std::string>& image, bool inNav) {
        const auto key = urlKey(url);
        auto it = byKey_.find(key);
        if (it == byKey_.end()) {
            // Past the cap, new pages are dropped; later sightings of known pages still merge
            // below.
            if (list_.size() >= kMaxCandidates) return;
            byKey_.emplace(key, list_.size());
            list_.push_back({url, title, image, !inNav});
            return;
        }
        auto& c = list_[it->second];
        if (betterTitle(title, c.title)) c.title = title;
        // The first image seen for a page is kept.
        if (!c.image) c.image = image;
        // One sighting outside a menu marks the page as outside for good.
        if (!inNav) c.outsideNav = true;
    }
    const Candidate* find(const Url& url) const {
        auto it = byKey_.find(urlKey(url));
        return it == byKey_.end() ? nullptr : &list_[it->second];
    }
    const std::vector<Candidate>& list() const { return list_; }

private:
    std::vector<Candidate> list_;
    std::unordered_map<std::string, size_t> byKey_;
};

// The title a result is shown with: a link text that says nothing gives way to its address's words.
std::string finalTitle(const Candidate& c) {
    // A long card text scores 1 without being generic and is kept as it is; only a generic text
    // gives way, and only to address words that score 2.
    if (titleScore(c.title) == 1 && isGeneric(c.title)) {
        auto slug = titleFromSlug(c.url);
        if (titleScore(slug) == 2) return slug;
    }
    return c.title;
}

struct Page {
    std::string_view html;
    std::vector<Tag> tags;
    Url url;         // the search page
    Url base;        // what relative links are read against (<base href> when there is one)
    std::string site;  // the search page's host without "www."
};

// An address that may be a result: on the site, not the search page again.
std::optional<Url> onSite(const Page& page, std::string_view href) {
    auto u = resolve(href, page.base);
    // Addresses on other sites and non-http links give nothing.
    if (!u || !sameSite(hostOf(*u), page.site)) return std::nullopt;
    // Tracking parameters are dropped before the comparison, so a link back to the search page
    // with "?utm_source=..." is still rejected.
    dropTracking(*u);
    if (urlKey(*u) == urlKey(page.url)) return std::nullopt;
    return u;
}

std::optional<std::string> imageSource(const Page& page, const Tag& img) {
    // Images are resolved against the base but not held to the site, so images on other hosts are
    // kept.
    auto usable = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
        if (!v) return std::nullopt;
        auto u = resolve(*v, page.base);
        if (!u) return std::nullopt;
        return urlText(*u);
    };
    // A plain src is tried first, then the lazy-load attributes.
    for (const char* name : {"src", "data-src", "data-lazy-src"})
        if (auto got = usable(attr(page.html, img, name))) return got;
    for (const char* name : {"srcset", "data-srcset"}) {
        auto set = attr(page.html, img, name);
        if (!set) continue;
        auto s = collapse(*set);
        // From a srcset such as "a.jpg 1x, b.jpg 2x" only the text before the first space,
        // "a.jpg", is used.
        auto end = s.find(' ');
        if (end == std::string::npos) end = s.find(", ");
        if (auto got = usable(s.substr(0, end))) return got;
    }
    return std::nullopt;
}

struct OpenLink {
    size_t tag = 0;
    std::string href;
    bool inNav = false;
    std::optional<std::string> image, alt;
    bool sawImage = false;
    // Tag indexes of the link's first heading and its matching closing tag; kNpos until seen.
    size_t headingOpen = kNpos, headingClose = kNpos;
    // The opening heading's name, so that only the closing tag of the same level ends it.
    std::string headingName;
};

void finishLink(const Page& page, const OpenLink& link, size_t endTag, Collector& out) {
    const auto t = collapse(link.href);
    // Empty links and bare fragments are not results.
    if (t.empty() || t[0] == '#') return;
    auto url = onSite(page, t);
    if (!url) return;
    const auto segments = pathSegments(url->path);
    if (isExcludedPath(segments) || !looksLikeContent(segments)) return;
    if (url->path == page.url.path && hostOf(*url) == page.site) return;  // another page of the same search

    // The link's text ends where the tag that ended it begins (its "</a>" or the next "<a"), or at
    // the end of the page.
    const size_t endPos = endTag < page.tags.size() ? page.tags[endTag].begin : page.html.size();
    // A link that never closes reads no more than kMaxLinkTags tags.
    const size_t lastTag = std::min(endTag, link.tag + 1 + kMaxLinkTags);
    std::vector<std::string> options;
    // Heading text comes first, so "<a><img><h3>Soup</h3><p>35 min</p></a>" is titled "Soup"
    // rather than the whole card's text. A heading that never closes runs to the link's end.
    if (link.headingOpen != kNpos)
        options.push_back(textBetween(page.html, page.tags, link.headingOpen,
                                      link.headingClose == kNpos ? lastTag : link.headingClose, endPos));
    options.push_back(textBetween(page.html, page.tags, link.tag, lastTag, endPos));
    const auto& open = page.tags[link.tag];
    // The title and aria-label attributes, then the image's alt text, are used only when the texts
    // before them say too little.
    for (const char* name : {"title", "aria-label"})
        if (auto v = attr(page.html, open, name)) options.push_back(cleanText(*v));
    if (link.alt) options.push_back(cleanText(*link.alt));
    out.offer(*url, bestOf(options), link.image, link.inNav);
}

Collector readLinks(Page& page) {
    Collector out;
    std::optional<OpenLink> link;
    int navDepth = 0;
    bool baseSeen = false;
    const auto& tags = page.tags;
    for (size_t k = 0; k < tags.size(); ++k) {
        const auto& t = tags[k];
        if (t.name == "a") {
            // Links do not nest: a new one ends the last even without its "</a>".
            if (link) finishLink(page, *link, k, out);
            link.reset();
            // A closing "</a>" only ends the link; an opening "<a>" without href starts none.
            if (!t.closing)
                if (auto href = attr(page.html, t, "href")) {
                    link.emplace();
                    link->tag = k;
                    link->href = std::move(*href);
                    // A link counts as menu if a "<nav>" was open when it began.
                    link->inNav = navDepth > 0;
                }
            continue;
        }
        if (t.name == "nav") {
            if (!t.closing) ++navDepth;
            else if (navDepth > 0) --navDepth;
        } else if (t.name == "base" && !t.closing && !baseSeen) {
            baseSeen = true;
            if (auto href = attr(page.html, t, "href"))
                if (auto b = resolve(*href, page.url)) page.base = *b;
        }
        // Tags past the link's limit add no image or heading.
        if (!link || k > link->tag + kMaxLinkTags) continue;
        // Only the link's first image gives its picture and alt text.
        if (t.name == "img" && !t.closing && !link->sawImage) {
            link->sawImage = true;
            link->image = imageSource(page, t);
            link->alt = attr(page.html, t, "alt");
        } else if (isHeading(t.name)) {
            // Only the first heading opened inside the link is used.
            if (!t.closing && link->headingOpen == kNpos) {
                link->headingOpen = k;
                link->headingName = t.name;
            } else if (t.closing && link->headingOpen != kNpos && link->headingClose == kNpos &&
                       t.name == link->headingName) {
                link->headingClose = k;
            }
        }
    }
    // A link still open at the end of the page runs to the end of the page.
    if (link) finishLink(page, *link, tags.size(), out);
    return out;
}

// ---------------------------------------------------------------- JSON-LD

// Bracket nesting outside strings, so a hostile script is refused before it is parsed.
bool nestsTooDeep(std::string_view s) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : s) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == '}' || c == ']') {
            // Stray closers may drive the count below zero; only depth beyond kMaxJsonDepth
            // refuses.
            --depth;
        }
    }
    return false;
}

bool isItemList(const json& obj) {
    auto it = obj.find("@type");
    if (it == obj.end()) return false;
    auto named = [](const json& t) {
        if (!t.is_string()) return false;
        const auto& s = t.get_ref<const std::string&>();
        const auto cut = s.find_last_of("/:");
        return (cut == std::string::npos ? s : s.substr(cut + 1)) == "ItemList";
    };
    if (named(*it)) return true;
    if (it->is_array())
        for (const auto& t : *it)
            if (named(t)) return true;
    return false;
}

void collectLists(const json& j, std::vector<const json*>& out, int depth) {
    if (depth > kMaxJsonDepth) return;
    if (j.is_array()) {
        for (const auto& v : j) collectLists(v, out, depth + 1);
    } else if (j.is_object()) {
        if (isItemList(j) && j.contains("itemListElement")) {
            out.push_back(&j);
            // A list found here is not searched further, so lists nested inside it are not
            // gathered on their own.
            return;
        }
        for (const auto& [key, v] : j.items()) collectLists(v, out, depth + 1);
    }
}

std::string textOf(const json& obj, const char* key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return {};
    // A missing key or a value that is not a string gives "".
    return it->get<std::string>();
}

std::string imageOf(const json& v, int depth = 0) {
    // An image is a string, the first non-empty entry of an array, or an object's url or
    // contentUrl, searched at most three levels deep.
    if (depth > 3) return {};
    if (v.is_string()) return v.get<std::string>();
    if (v.is_array()) {
        for (const auto& e : v)
            if (auto s = imageOf(e, depth + 1); !s.empty()) return s;
        return {};
    }
    if (v.is_object()) {
        for (const char* key : {"url", "contentUrl"})
            if (auto s = textOf(v, key); !s.empty()) return s;
    }
    return {};
}

std::string imageField(const json& obj) {
    if (!obj.is_object()) return {};
    // "image" is preferred to "thumbnailUrl".
    for (const char* key : {"image", "thumbnailUrl"})
        if (auto it = obj.find(key); it != obj.end())
            if (auto s = imageOf(*it); !s.empty()) return s;
    return {};
}

struct LdItem {
    Url url;
    std::string title;
    std::optional<std::string> image;
};

std::vector<LdItem> readItemLists(const Page& page) {
    std::vector<LdItem> items;
    // Keys already taken, across all scripts of the page; the first entry for a page wins.
    std::set<std::string> seen;
    for (const auto& t : page.tags) {
        if (t.closing || t.name != "script") continue;
        const auto type = attr(page.html, t, "type");
        // The type is trimmed and lowered before comparing, so " Application/LD+JSON " matches.
        if (!type || lowerAscii(collapse(*type)) != "application/ld+json") continue;
        // The tokenizer skipped the script body, so it is found again here from the tag's end.
        const size_t close = findCI(page.html, "</script", t.end);
        const auto body = page.html.substr(t.end, (close == kNpos ? page.html.size() : close) - t.end);
        if (nestsTooDeep(body)) continue;
        // With exceptions turned off, bad JSON gives a discarded value rather than throwing.
        const auto doc = json::parse(body, nullptr, false);
        if (doc.is_discarded()) continue;
        std::vector<const json*> lists;
        collectLists(doc, lists, 0);
        for (const json* list : lists) {
            const auto& elements = list->at("itemListElement");
            // A single non-array element is wrapped so that the loop below reads it as a list of
            // one.
            const json one = elements.is_array() ? json() : json::array({elements});
            for (const auto& e : elements.is_array() ? elements : one) {
                std::string href, title, image;
                // A bare string element is the address itself.
                if (e.is_string()) {
                    href = e.get<std::string>();
                } else if (e.is_object()) {
                    const json* node = &e;
                    // "item" may hold the address directly or an object describing the page; the
                    // latter becomes the node read below.
                    if (auto it = e.find("item"); it != e.end()) {
                        if (it->is_string()) href = it->get<std::string>();
                        else if (it->is_object()) node = &*it;
                    }
                    // The address comes from the node's url, then its @id (only when "item" was an
                    // object), then the element's own url.
                    if (href.empty()) href = textOf(*node, "url");
                    if (href.empty() && node != &e) href = textOf(*node, "@id");
                    if (href.empty()) href = textOf(e, "url");
                    // The title comes from the node's name, then its headline, then the element's
                    // name; it may end up empty.
                    title = textOf(*node, "name");
                    if (title.empty()) title = textOf(*node, "headline");
                    if (title.empty()) title = textOf(e, "name");
                    image = imageField(*node);
                    if (image.empty()) image = imageField(e);
                }
                auto url = onSite(page, href);
                if (!url || !seen.insert(urlKey(*url)).second) continue;
                // Names may carry markup, so they are cleaned of tags as well as entities.
                LdItem item{*url, cleanMarkup(title), std::nullopt};
                if (!image.empty())
                    if (auto img = resolve(image, page.base)) item.image = urlText(*img);
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

std::vector<SearchResult> read(std::string_view html, const std::string& pageUrl, size_t maxItems) {
    std::vector<SearchResult> out;
    // Zero items asks for nothing, so nothing is parsed.
    if (maxItems == 0) return out;
    Page page;
    const auto url = parseAbsolute(collapse(pageUrl));
    // A page address that is not absolute http(s) gives no results.
    if (!url) return out;
    page.html = html;
    page.url = *url;
    page.base = *url;
    page.site = hostOf(*url);
    page.tags = tokenize(html);

    // Links are read first because a "<base>" tag found there changes page.base, which the JSON-LD
    // entries are then resolved against.
    const auto links = readLinks(page);
    const auto listed = readItemLists(page);
    if (!listed.empty()) {
        // The page's own list; its links fill in what the list leaves out.
        for (const auto& item : listed) {
            Candidate c{item.url, item.title, item.image, true};
            if (const auto* seen = links.find(item.url)) {
                // A link's title replaces the list's only when the list's title does not score 2
                // and the link's scores higher, or is longer at the same score.
                if (betterTitle(seen->title, c.title) && titleScore(c.title) < 2) c.title = seen->title;
                if (!c.image) c.image = seen->image;
            }
            // A title too short to show falls back to the address's words.
            if (titleScore(c.title) == 0) c.title = titleFromSlug(c.url);
            auto title = finalTitle(c);
            // An entry still without a usable title is skipped.
            if (titleScore(title) == 0) continue;
            out.push_back({urlText(c.url), std::move(title), c.image});
            if (out.size() >= maxItems) break;
        }
        // A list that names nothing usable says nothing about the results.
        if (!out.empty()) return out;
    }

    // Menus repeat on every page; their links count only when nothing else is found.
    const bool outsideNav = std::any_of(links.list().begin(), links.list().end(),
                                        [](const Candidate& c) { return c.outsideNav && titleScore(c.title) > 0; });
    for (const auto& c : links.list()) {
        // When some link outside a menu has a title, menu-only links are left out; otherwise they
        // are kept.
        if (outsideNav && !c.outsideNav) continue;
        if (titleScore(c.title) == 0) continue;
        // Results keep the order in which each page was first linked.
        out.push_back({urlText(c.url), finalTitle(c), c.image});
        if (out.size() >= maxItems) break;
    }
    return out;
}

}  // namespace

// Catches exceptions of any type, so callers only ever see a list, possibly empty.
std::vector<SearchResult> readSearchResults(std::string_view html, const std::string& pageUrl, size_t maxItems) {
    try {
        return read(html, pageUrl, maxItems);
    } catch (...) {
        // A page that defeats the reader gives no results rather than an error.
        return {};
    }
}

}  // namespace kw::heuristics

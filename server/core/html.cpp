/*
 * Builds the server's own HTML pages and reads a few request details, with no state shared between
 * the functions. page wraps a body in a full document with an inline stylesheet. answer sends a
 * page with headers that forbid framing and caching and allow no fetches except inline styles.
 * page inserts bodyHtml unchanged, so any user text inside it must already have gone through
 * escape. cookie picks one value from a Cookie header, and utf8Length checks and counts UTF-8
 * text.
 */
#include "core/html.h"

#include <httplib.h>

namespace kw::html {

// Only the five characters that can end element text or a quoted attribute are replaced; every
// other byte, including multi-byte UTF-8, is copied as it is. For example, a<"b" becomes
// a&lt;&quot;b&quot;. The reserve is only a lower bound, since each replacement grows the output.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Colours come from custom properties that the dark-scheme media query redefines, so both schemes
// share the rules below.
constexpr const char* kStyle = R"CSS(
:root { color-scheme: light dark; --bg: #f6f3ee; --card: #fff; --text: #22201c; --muted: #6b665e;
  --line: #d9d3c9; --accent: #b4532a; --accent-text: #fff; --error-bg: #fbe9e5; --error: #9b2c17; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #1b1a18; --card: #262421; --text: #eeeae4; --muted: #a59f95; --line: #413d37;
    --accent: #e0804f; --accent-text: #1b1a18; --error-bg: #3d1f18; --error: #ffb4a1; } }
* { box-sizing: border-box; }
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
  padding: 24px 16px; background: var(--bg); color: var(--text);
  font: 16px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
main { width: 100%; max-width: 420px; background: var(--card); border: 1px solid var(--line);
  border-radius: 16px; padding: 28px 28px 24px; }
h1 { margin: 0 0 4px; font-size: 1.5rem; }
.brand { margin: 0 0 20px; color: var(--muted); font-size: .9rem; letter-spacing: .04em; text-transform: uppercase; }
p { margin: 0 0 12px; }
label { display: block; margin: 14px 0 4px; font-weight: 600; font-size: .92rem; }
input { width: 100%; padding: 10px 12px; font: inherit; color: inherit; background: transparent;
  border: 1px solid var(--line); border-radius: 10px; }
input:focus { outline: 2px solid var(--accent); outline-offset: 1px; border-color: var(--accent); }
.hint { margin: 4px 0 0; color: var(--muted); font-size: .85rem; }
button { width: 100%; margin-top: 22px; padding: 11px 16px; font: inherit; font-weight: 600; cursor: pointer;
  color: var(--accent-text); background: var(--accent); border: 0; border-radius: 10px; }
button:focus-visible { outline: 2px solid var(--text); outline-offset: 2px; }
.error { padding: 10px 12px; border-radius: 10px; background: var(--error-bg); color: var(--error); }
a { color: var(--accent); }
)CSS";

}  // namespace

std::string page(std::string_view title, std::string_view bodyHtml) {
    std::string out =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    // Only the title is escaped here; bodyHtml goes in raw between the brand line and the closing
    // tags.
    out += escape(title);
    out += " · Kettlewise</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<main>\n<p class=\"brand\">Kettlewise</p>\n";
    out += bodyHtml;
    out += "</main>\n</body>\n</html>\n";
    return out;
}

void answer(httplib::Response& res, int status, const std::string& pageHtml) {
    res.status = status;
    // default-src 'none' blocks scripts, images and every other fetch, style-src lets the inline
    // style block from page apply, and forms may post only back to this origin.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; "
                   "base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    res.set_content(pageHtml, "text/html; charset=utf-8");
}

// Splits on ';', drops leading spaces from each pair, skips pairs with no '=', and returns the
// first exact name match with trailing spaces trimmed. With "a=1; b=2 " and name b, the result is
// "2".
std::string cookie(const std::string& header, std::string_view name) {
    size_t start = 0;
    while (start < header.size()) {
        auto end = header.find(';', start);
        if (end == std::string::npos) end = header.size();
        std::string_view pair(header.data() + start, end - start);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            auto value = pair.substr(eq + 1);
            while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
            return std::string(value);
        }
        start = end + 1;
    }
    return {};
}

bool utf8Length(std::string_view text, size_t& length) {
    length = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 110xxxxx means two bytes, 1110xxxx three, 11110xxx four,
        // and a stray continuation byte or 0xF8 and above fails. For C3 A9, 0xC3>>5 is 6, so n is
        // 2; the mask 0xff>>3 leaves 0x03, the continuation adds 0x29, and the result 0xE9 counts
        // as one character.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0xff >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return false;
        i += n;
        ++length;
    }
    return true;
}

}  // namespace kw::html

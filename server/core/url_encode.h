#pragma once

#include <string>
#include <string_view>

namespace kw {

// Percent-encodes everything but the unreserved characters (letters, digits, "-", "_", ".", "~")
// and those in `keep`, so the text stays one component of an address (a path segment, a query
// value, a form field).
inline std::string percentEncode(std::string_view text, std::string_view keep = {}) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || (c && keep.find(static_cast<char>(c)) != keep.npos);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace kw

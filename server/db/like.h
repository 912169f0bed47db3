#pragma once

#include <string>
#include <string_view>

namespace kw::db {

// Follows each "LIKE ?" whose pattern comes from containsPattern.
inline constexpr const char* kLikeEscape = " ESCAPE '\\'";

// A LIKE pattern matching values that contain text anywhere: "%", "_" and the escape character
// typed into a search are letters, not wildcards.
inline std::string containsPattern(std::string_view text) {
    std::string out = "%";
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

}  // namespace kw::db

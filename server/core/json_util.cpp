/*
 * Turns loosely typed client JSON into checked values. A missing or null field is absent, numbers
 * may arrive as text, and a value of the wrong kind throws ApiError 400 naming the field. readInt
 * builds on readReal and readOptText on readText. The parse*Text functions handle query text and
 * return none instead of throwing. number and orNull go the other way, writing optional values
 * into answers.
 */
#include "core/json_util.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/api.h"

namespace kw {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

namespace {
[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw ApiError(400, std::string("\"") + key + "\" must be " + expected + ".");
}
}  // namespace

std::optional<int64_t> parseIntText(const std::string& text) {
    auto s = trim(text);
    // At most 18 characters, sign included, keeps any accepted value inside int64, so strtoll
    // cannot overflow. The end check rejects trailing text such as "12a".
    if (s.empty() || s.size() > 18) return std::nullopt;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<double> parseRealText(const std::string& text) {
    auto s = trim(text);
    if (s.empty() || s.size() > 40) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::string> readText(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number() || it->is_boolean()) return it->dump();
    wrongType(key, "text");
}

std::optional<std::string> readOptText(const json& obj, const char* key) {
    auto v = readText(obj, key);
    if (!v) return std::nullopt;
    auto t = trim(*v);
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<double> readReal(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (it->is_number()) {
        double v = it->get<double>();
        if (!std::isfinite(v)) wrongType(key, "a number");
        return v;
    }
    if (it->is_string()) {
        // Blank text counts as absent, like null, rather than as a wrong type.
        if (trim(it->get<std::string>()).empty()) return std::nullopt;
        auto v = parseRealText(it->get<std::string>());
        if (!v) wrongType(key, "a number");
        return v;
    }
    wrongType(key, "a number");
}

std::optional<int64_t> readInt(const json& obj, const char* key) {
    auto v = readReal(obj, key);
    if (!v) return std::nullopt;
    // Values are rounded half away from zero, so 2.5 gives 3 and "7" gives 7. Magnitudes beyond
    // 1e15 are refused before the cast.
    if (std::fabs(*v) > 1e15) wrongType(key, "a sensible whole number");
    return static_cast<int64_t>(std::llround(*v));
}

bool readFlag(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        auto s = it->get<std::string>();
        // Only these exact texts are true; "TRUE", "yes" or "0" give false rather than an error.
        return s == "1" || s == "true";
    }
    wrongType(key, "true or false");
}

json number(double v) {
    // 3.0 becomes the integer 3 and is written without a fraction. 2.5, non-finite values and
    // magnitudes of 1e15 or more stay reals.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return static_cast<int64_t>(v);
    return v;
}

json orNull(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json orNull(const std::optional<int64_t>& v) { return v ? json(*v) : json(nullptr); }
json orNull(const std::optional<double>& v) { return v ? number(*v) : json(nullptr); }

}  // namespace kw

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kw {

using json = nlohmann::json;

std::string trim(const std::string& s);
// ASCII letters in lower case; other bytes (UTF-8 among them) as they are.
std::string lower(std::string s);

// Lenient readers for values sent by clients: numbers may come as text, null means absent.
// A value of the wrong kind makes them throw a 400 naming the field.
std::optional<std::string> readText(const json& obj, const char* key);   // empty text stays empty
std::optional<std::string> readOptText(const json& obj, const char* key);  // trimmed; empty gives none
std::optional<int64_t> readInt(const json& obj, const char* key);          // rounds reals
std::optional<double> readReal(const json& obj, const char* key);
bool readFlag(const json& obj, const char* key);  // true for true, 1 or "1"/"true"

// For query parameters.
std::optional<int64_t> parseIntText(const std::string& s);
std::optional<double> parseRealText(const std::string& s);

// A real written without a trailing ".0" when whole, so JSON answers stay tidy.
json number(double v);
json orNull(const std::optional<std::string>& v);
json orNull(const std::optional<int64_t>& v);
json orNull(const std::optional<double>& v);

}  // namespace kw

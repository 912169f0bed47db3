#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Plan days are calendar dates written YYYY-MM-DD. Arithmetic runs on day numbers (days since
// 1970-01-01), so no clock or time zone ever shifts a day.
namespace kw::heuristics {

// The day number of a well-formed key of a real date from the year 2000 on; none otherwise.
std::optional<int64_t> dayNumber(const std::string& key);
std::string dayKey(int64_t dayNumber);
// 1 = Monday … 7 = Sunday.
int weekdayOf(int64_t dayNumber);
// 1 = January … 12 = December.
int monthOf(int64_t dayNumber);

}  // namespace kw::heuristics

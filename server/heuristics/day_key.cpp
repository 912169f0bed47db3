/*
 * Converts between YYYY-MM-DD keys and day numbers counted from 1970-01-01, and reads the weekday
 * and month of a day number. dayNumber checks the text and the calendar before calling fromCivil;
 * dayKey and monthOf go back through toCivil, which undoes fromCivil, so dayKey(*dayNumber(k))
 * gives k back for every key dayNumber accepts.
 */
#include "heuristics/day_key.h"

#include <cctype>
#include <cstdio>

namespace kw::heuristics {

namespace {

// Howard Hinnant's civil-calendar conversions.
int64_t fromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts February, and so any leap day, at the end of the year, which
    // lets the day-of-year formula below work without a leap test.
    y -= m <= 2;
    // An era is 400 years of 146097 days; subtracting 399 first makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month, day;
};

Civil toCivil(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

}  // namespace

std::optional<int64_t> dayNumber(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    const int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2)), day = std::stoi(s.substr(8, 2));
    // A month of 00 or 13 or a day of 00 fails here; a day too large for its month fails two lines
    // below.
    if (year < 2000 || month < 1 || month > 12 || day < 1) return std::nullopt;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Example: 2024-02-29 passes because 2024 is a leap year, while 2023-02-29 fails because 29 >
    // 28.
    if (day > lengths[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    return fromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::string dayKey(int64_t n) {
    auto c = toCivil(n);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
    return buf;
}

int weekdayOf(int64_t n) {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((n % 7) + 7 + 3) % 7) + 1;
}

int monthOf(int64_t n) { return static_cast<int>(toCivil(n).month); }

}  // namespace kw::heuristics

/*
 * Formats the system clock as UTC text through gmtime_r: millisecond stamps and plain dates, both
 * zero-padded to a fixed width.
 */
#include "core/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kw {

namespace {
int64_t unixMillisNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string stampAt(int64_t unixMillis) {
    std::time_t secs = static_cast<std::time_t>(unixMillis / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    // The millisecond field is unixMillis % 1000, so 1500 gives second 1 and ".500".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(unixMillis % 1000));
    return buf;
}

std::string nowStamp() { return stampAt(unixMillisNow()); }

std::string todayDate(int offsetDays) {
    // Offsets move in whole 86400-second days; UTC has no daylight change, so -1 lands on the
    // previous date.
    std::time_t secs = static_cast<std::time_t>(unixMillisNow() / 1000 + int64_t(offsetDays) * 86400);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

int64_t unixSeconds() { return unixMillisNow() / 1000; }

}  // namespace kw

#pragma once

#include <cstdint>
#include <string>

namespace kw {

// Server time stamps: UTC, "YYYY-MM-DD HH:MM:SS.mmm". Fixed width, so text order is time order.
std::string nowStamp();
std::string stampAt(int64_t unixMillis);

// Today's UTC calendar date, "YYYY-MM-DD"; offsetDays moves it.
std::string todayDate(int offsetDays = 0);

int64_t unixSeconds();

}  // namespace kw

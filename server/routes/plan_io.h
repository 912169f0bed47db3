#pragma once

// Reading plan requests and writing plan answers, shared by the plan routes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api.h"
#include "store/plan.h"

namespace kw::planio {

// Longest span of days one request may read, plan or clear.
constexpr int64_t kMaxSpanDays = 366;
constexpr int64_t kMaxPeople = 50;
constexpr double kMaxServings = 1000;

// The day number of a body's or query's day key; a clear 400 when it is missing or not a date.
int64_t bodyDay(const json& body, const char* key);
int64_t queryDay(Request& req, const char* key);
// A from/to pair: to not before from, at most maxSpan days.
void checkSpan(int64_t from, int64_t to, int64_t maxSpan);
// The slot key, "dinner" when absent.
std::string bodySlot(const json& body, const char* key);
// Servings sent with a meal: none for null or absent, else above 0 and sane.
std::optional<double> bodyServings(const json& body, const char* key);

// Servings a new recipe meal gets when none are chosen: the people eating that day, if known.
std::optional<double> defaultServings(db::Database& db, int64_t householdId, const std::string& day);

// The entries as the client reads them, in plan order.
json entriesJson(db::Database& db, int64_t householdId, const std::vector<int64_t>& ids, const std::string& mediaBase);

}  // namespace kw::planio

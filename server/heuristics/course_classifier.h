#pragma once

#include <string>
#include <vector>

namespace kw::heuristics {

// The course keys in the order pickers show them.
const std::vector<std::string>& courseKeys();
bool isCourseKey(const std::string& key);

struct CourseInput {
    std::string title;
    std::vector<std::string> ingredients;  // item names
    std::vector<std::string> tags;
};

// A keyword guess at the recipe's course; "main" when nothing points elsewhere.
std::string classifyCourse(const CourseInput& recipe);

}  // namespace kw::heuristics

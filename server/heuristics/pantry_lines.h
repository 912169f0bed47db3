#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kw::heuristics {

struct ReadWord {
    std::string text;
    double confidence = 0;  // 0 to 100, as the text recognition rated it
};

// One line of text recognised in a picture. The box is in pixels; an empty box (all zero)
// means the position is unknown, and then only the order of the lines is used.
struct ReadLine {
    std::vector<ReadWord> words;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct PantryThing {
    std::string name;                   // clean and lower-case: "peanut butter"
    std::optional<std::string> detail;  // what to show under it: "2 × 400 g", "Read as “…”"
    double qty = 1;                     // how many packs
    std::optional<std::string> size;    // the pack size: "400 g", "1 L", "16 oz"
    bool unsure = false;                // read with low confidence
};

// The things a photo of a shelf or of the shopping shows, from the lines read on their labels:
// nutrition tables, prices, barcodes, slogans and misread specks are left out, pack sizes and
// counts are taken out of the names, and the same thing seen twice becomes one with both counted.
std::vector<PantryThing> pantryThings(const std::vector<ReadLine>& lines);

}  // namespace kw::heuristics

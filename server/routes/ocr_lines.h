#pragma once

#include <vector>

#include "heuristics/pantry_lines.h"
#include "ocr/ocr.h"

namespace kw {

// The recognised lines in the shape the text heuristics read.
inline std::vector<heuristics::ReadLine> readLines(const std::vector<ocr::Line>& lines) {
    std::vector<heuristics::ReadLine> out;
    out.reserve(lines.size());
    for (const auto& l : lines) {
        heuristics::ReadLine r;
        r.left = l.left;
        r.top = l.top;
        r.right = l.right;
        r.bottom = l.bottom;
        for (const auto& w : l.words) r.words.push_back({w.text, w.confidence});
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace kw

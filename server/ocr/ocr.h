#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text recognition of pictures (shelf photos, receipts) with Tesseract. Readings run on their
// own threads, a few at a time, each with a time limit; every refusal is a kw::ApiError with
// the status and text the client shows.
namespace kw::ocr {

struct Word {
    std::string text;
    float confidence = 0;  // 0 to 100
};

struct Line {
    std::string text;      // the words joined by single spaces
    float confidence = 0;  // the words' confidences, weighted by their length
    int block = 0;         // lines of one block of text share this number, in reading order
    int left = 0, top = 0, right = 0, bottom = 0;  // in the picture as read (after scaling)
    std::vector<Word> words;
    int height() const { return bottom - top; }
};

// Scattered: labels anywhere in a photo, in no order. Page: a column of lines, as on a receipt.
enum class Layout { Scattered, Page };

struct Limits {
    size_t maxBytes = 15 * 1024 * 1024;
    int64_t maxPixels = 40'000'000;
    Layout layout = Layout::Scattered;
};

// Server-wide: set once at start-up, before the first reading.
struct Settings {
    std::string tessdata;  // the folder holding eng.traineddata; empty: Tesseract's own default
    int jobs = 0;          // readings at once; 0: one per two cores, at least one, at most two
    std::chrono::milliseconds timeLimit{60000};
    std::chrono::milliseconds queueWait{15000};  // how long a reading waits for a free turn
};
void configure(const Settings& settings);

// Reads the text of a picture (PNG, JPEG, WebP, GIF, TIFF or BMP). Throws ApiError: 400 for
// what is not a picture, 413 for too many bytes or pixels, 503 when busy or when Tesseract has
// no English data, 504 when the time limit passes (the reading is then cancelled).
std::vector<Line> readText(std::string_view bytes, const Limits& limits = {});

// A photo made fit to publish: turned upright, scaled to fit maxSide and written afresh as a JPEG
// without any of the original's metadata. Throws ApiError like readText for what is not a
// picture or is too large.
std::string cleanPhoto(std::string_view bytes, int maxSide, const Limits& limits = {});

// The picture format named by the first bytes, or nullptr when they name none of those read.
const char* pictureKind(std::string_view bytes);

}  // namespace kw::ocr

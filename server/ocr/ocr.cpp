#include "ocr/ocr.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/api.h"

namespace kw::ocr {

namespace {

// Tesseract reads best with letters 20 to 40 pixels tall. Small letters are brought up to about
// kGoodLetter; a picture's long side is kept under kMaxSide, which also caps the work one
// reading can cost.
constexpr int kMaxSide = 3000;
constexpr int kSmallLetter = 16;
// Mean grain (grey levels) above which a picture is taken for a camera's photo.
constexpr float kGrainy = 2.5f;
constexpr int kGoodLetter = 28;
constexpr double kMaxUpscale = 4.0;
// A picture too small to tell its letters' size by is brought up to this long side.
constexpr int kSmallPicture = 600;

struct Config {
    std::mutex mutex;
    Settings settings;
    int jobs = 1;
};

Config& config() {
    // Never destroyed: a cancelled reading may still be ending on its own thread at exit.
    static auto* c = new Config;
    return *c;
}

Settings currentSettings(int* jobs = nullptr) {
    // Leptonica reports bad input on stderr; a refused upload is answered, not logged.
    static const bool quiet = (setMsgSeverity(L_SEVERITY_NONE), true);
    (void)quiet;
    auto& c = config();
    std::lock_guard lock(c.mutex);
    if (jobs) *jobs = c.jobs;
    return c.settings;
}

// Turns handed out to readings: at most `jobs` run at once, the rest wait a while for one.
class Turns {
public:
    bool take(int limit, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_for(lock, wait, [&] { return busy_ < limit; })) return false;
        ++busy_;
        return true;
    }
    void give() {
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int busy_ = 0;
};

Turns& turns() {
    static auto* t = new Turns;
    return *t;
}

// Initialised engines kept between readings: loading the English data costs a noticeable part
// of a small reading. At most one per turn is ever made.
class Engines {
public:
    std::unique_ptr<tesseract::TessBaseAPI> take(const std::string& tessdata) {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty() && tessdata == tessdata_) {
                auto e = std::move(idle_.back());
                idle_.pop_back();
                return e;
            }
        }
        auto e = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract's own chatter ("Estimating resolution…") has no place in the request log.
        e->SetVariable("debug_file", "/dev/null");
        if (e->Init(tessdata.empty() ? nullptr : tessdata.c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0)
            return nullptr;
        return e;
    }
    void give(std::unique_ptr<tesseract::TessBaseAPI> e, const std::string& tessdata) {
        e->Clear();
        std::lock_guard lock(mutex_);
        if (tessdata != tessdata_) {
            idle_.clear();
            tessdata_ = tessdata;
        }
        idle_.push_back(std::move(e));
    }

private:
    std::mutex mutex_;
    std::string tessdata_;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> idle_;
};

Engines& engines() {
    static auto* e = new Engines;
    return *e;
}

struct PixFree {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

[[noreturn]] void notAPicture() { throw ApiError(400, "That file is not a picture."); }

uint32_t readUint(const unsigned char* p, int bytes, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

// The EXIF orientation (1 to 8) of a JPEG, 1 when it has none: cameras store the sensor's
// pixels and only note how the picture is to be turned.
int jpegOrientation(std::string_view bytes) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const int marker = d[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data or its end: no more headers
        const size_t len = readUint(d + pos + 2, 2, true);
        if (len < 2 || pos + 2 + len > n) break;
        const unsigned char* seg = d + pos + 4;
        const size_t segLen = len - 2;
        if (marker == 0xE1 && segLen >= 14 && std::string_view(reinterpret_cast<const char*>(seg), 6) ==
                                                   std::string_view("Exif\0\0", 6)) {
            const unsigned char* tiff = seg + 6;
            const size_t tiffLen = segLen - 6;
            const bool big = tiff[0] == 'M' && tiff[1] == 'M';
            if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
            const size_t ifd = readUint(tiff + 4, 4, big);
            if (ifd + 2 > tiffLen) return 1;
            const size_t count = readUint(tiff + ifd, 2, big);
            for (size_t i = 0; i < count; ++i) {
                const size_t entry = ifd + 2 + i * 12;
                if (entry + 12 > tiffLen) break;
                if (readUint(tiff + entry, 2, big) == 0x0112) {
                    const int v = static_cast<int>(readUint(tiff + entry + 8, 2, big));
                    return v >= 1 && v <= 8 ? v : 1;
                }
            }
            return 1;
        }
        pos += 2 + len;
    }
    return 1;
}

PixPtr upright(PixPtr pix, int orientation) {
    // Clockwise quarter turns, then whether to mirror, for orientations 1 to 8.
    static constexpr int quads[] = {0, 0, 0, 2, 2, 1, 1, 3, 3};
    static constexpr bool mirror[] = {false, false, true, false, true, true, false, true, false};
    if (quads[orientation] != 0) pix.reset(pixRotateOrth(pix.get(), quads[orientation]));
    if (pix && mirror[orientation]) pixFlipLR(pix.get(), pix.get());
    return pix;
}

// The usual height of a letter, from the marks of a black-and-white copy; 0 when the picture
// shows too few marks to tell.
int letterHeight(Pix* grey) {
    Pix* threshold = nullptr;
    Pix* binary = nullptr;
    // Thresholds per tile, so that shade does not turn a whole side black.
    if (pixOtsuAdaptiveThreshold(grey, 200, 200, 0, 0, 0.1f, &threshold, &binary) != 0 || !binary) return 0;
    pixDestroy(&threshold);
    PixPtr owned(binary);
    BOXA* boxes = pixConnCompBB(binary, 8);
    if (!boxes) return 0;
    std::vector<int> heights;
    for (l_int32 i = 0, n = boxaGetCount(boxes); i < n; ++i) {
        l_int32 x, y, w, h;
        // Letters only: not specks, not rules or the edges of a pack.
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0 && h >= 5 && h <= 400 && w <= 3 * h)
            heights.push_back(h);
    }
    boxaDestroy(&boxes);
    if (heights.size() < 3) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

PixPtr scaled(PixPtr pix, double factor) {
    if (std::abs(factor - 1) <= 0.05) return pix;
    pix.reset(pixScale(pix.get(), static_cast<float>(factor), static_cast<float>(factor)));
    if (!pix) throw std::runtime_error("the picture could not be scaled");
    return pix;
}

// How far a picture's pixels stray from their neighbours' median, on average: near 0 for a
// screenshot, several grey levels for a camera's photo.
float grain(Pix* grey, Pix* smooth) {
    PixPtr difference(pixAbsDifference(grey, smooth));
    float mean = 0;
    if (!difference || pixGetAverageMasked(difference.get(), nullptr, 0, 0, 2, L_MEAN_ABSVAL, &mean) != 0) return 0;
    return mean;
}

// Grey, upright, on white where it was transparent, without grain, with its letters at a size
// Tesseract reads well and its contrast evened out.
PixPtr prepare(std::string_view bytes, const char* kind) {
    PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
    if (!pix) notAPicture();
    if (std::string_view(kind) == "jpeg") pix = upright(std::move(pix), jpegOrientation(bytes));
    if (pix && pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    if (pix) pix.reset(pixConvertTo8(pix.get(), 0));
    if (!pix) throw std::runtime_error("the picture could not be turned grey");
    // A huge photo comes down first: averaging pixels also softens its grain.
    const int longSide = std::max(pixGetWidth(pix.get()), pixGetHeight(pix.get()));
    if (longSide > kMaxSide) pix = scaled(std::move(pix), double(kMaxSide) / longSide);
    // A camera's grain splits letters into pieces that Tesseract reads as stray marks, and would
    // be taken for small letters below; a small median removes it. A clean picture (a
    // screenshot, a scan) keeps its pixels: its letters may have strokes one pixel wide.
    PixPtr smooth(pixMedianFilter(pix.get(), 3, 3));
    if (!smooth) throw std::runtime_error("the picture could not be filtered");
    if (grain(pix.get(), smooth.get()) > kGrainy) pix = std::move(smooth);
    if (longSide <= kMaxSide) {
        const int letter = letterHeight(pix.get());
        const int side = std::max(pixGetWidth(pix.get()), pixGetHeight(pix.get()));
        if (letter > 0 && letter < kSmallLetter)
            pix = scaled(std::move(pix), std::min({kMaxUpscale, double(kGoodLetter) / letter, double(kMaxSide) / side}));
        else if (letter == 0 && side < kSmallPicture)
            pix = scaled(std::move(pix), std::min(kMaxUpscale, double(kSmallPicture * 2) / side));
    }
    // Shade across a shelf and labels of every colour defeat one threshold for the whole
    // picture; stretching each tile's own range to black and white brings light text on dark
    // labels and dark text in shadow alike to where one threshold reads them.
    const int tile = std::clamp(std::max(pixGetWidth(pix.get()), pixGetHeight(pix.get())) / 20, 30, 200);
    if (pix) pix.reset(pixContrastNorm(nullptr, pix.get(), tile, tile, 50, 2, 2));
    if (!pix) throw std::runtime_error("the picture could not be filtered");
    return pix;
}

struct Job {
    std::string bytes;
    const char* kind = "";
    Layout layout = Layout::Scattered;
    std::string tessdata;
    std::chrono::milliseconds timeLimit{0};
    std::atomic<bool> cancelled{false};
    std::promise<std::vector<Line>> result;
};

bool cancelJob(void* job, int) { return static_cast<Job*>(job)->cancelled.load(); }

std::string utf8(char* text) {
    std::string s = text ? text : "";
    delete[] text;
    return s;
}

std::vector<Line> linesOf(tesseract::TessBaseAPI& api) {
    std::vector<Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return lines;
    int block = -1;
    float weighted = 0;
    size_t letters = 0;
    auto finish = [&] {
        if (lines.empty()) return;
        auto& l = lines.back();
        l.confidence = letters ? weighted / static_cast<float>(letters) : 0;
        if (l.words.empty()) lines.pop_back();
    };
    do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
        if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            finish();
            lines.emplace_back();
            auto& l = lines.back();
            l.block = std::max(block, 0);
            it->BoundingBox(tesseract::RIL_TEXTLINE, &l.left, &l.top, &l.right, &l.bottom);
            weighted = 0;
            letters = 0;
        }
        auto text = utf8(it->GetUTF8Text(tesseract::RIL_WORD));
        if (text.empty()) continue;
        const float conf = it->Confidence(tesseract::RIL_WORD);
        auto& l = lines.back();
        if (!l.text.empty()) l.text += ' ';
        l.text += text;
        weighted += conf * static_cast<float>(text.size());
        letters += text.size();
        l.words.push_back({std::move(text), conf});
    } while (it->Next(tesseract::RIL_WORD));
    finish();
    return lines;
}

std::vector<Line> run(Job& job) {
    auto pix = prepare(job.bytes, job.kind);
    job.bytes = std::string();  // the decoded picture is all that is needed from here on
    if (job.cancelled) return {};
    auto engine = engines().take(job.tessdata);
    if (!engine)
        throw ApiError(503, "Reading photos is not set up on this server: Tesseract has no English data.",
                       {{"not_configured", true}});
    engine->SetPageSegMode(job.layout == Layout::Page ? tesseract::PSM_AUTO : tesseract::PSM_SPARSE_TEXT);
    engine->SetImage(pix.get());
    // Photos carry no trustworthy resolution; this is what the scaling above aims at.
    engine->SetSourceResolution(300);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelJob;
    monitor.cancel_this = &job;
    // A second guard in case the waiting side is gone before it could cancel.
    monitor.set_deadline_msecs(static_cast<int32_t>(std::min<int64_t>(job.timeLimit.count() + 1000, INT32_MAX)));
    const bool ok = engine->Recognize(&monitor) == 0;
    if (!ok || job.cancelled) {
        // An engine stopped half-way is not trusted again; the next reading makes a fresh one.
        if (job.cancelled || monitor.deadline_exceeded()) return {};
        throw std::runtime_error("Tesseract could not read the picture");
    }
    auto lines = linesOf(*engine);
    engines().give(std::move(engine), job.tessdata);
    return lines;
}

}  // namespace

void configure(const Settings& settings) {
    auto& c = config();
    std::lock_guard lock(c.mutex);
    c.settings = settings;
    int jobs = settings.jobs;
    if (jobs <= 0) jobs = std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 1, 2);
    c.jobs = jobs;
}

const char* pictureKind(std::string_view b) {
    auto starts = [&](std::string_view magic, size_t at = 0) { return b.size() >= at + magic.size() && b.substr(at, magic.size()) == magic; };
    if (starts("\x89PNG\r\n\x1a\n")) return "png";
    if (starts("\xFF\xD8\xFF")) return "jpeg";
    if (starts("RIFF") && starts("WEBP", 8)) return "webp";
    if (starts("GIF87a") || starts("GIF89a")) return "gif";
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return "tiff";
    if (starts("BM") && b.size() >= 26) return "bmp";
    return nullptr;
}

namespace {

// The picture's format, once its size in bytes and in pixels is within the limits. The header
// alone tells the size, so a small file that unpacks into a huge picture is refused before
// anything is decoded.
const char* checkedKind(std::string_view bytes, const Limits& limits) {
    if (bytes.size() > limits.maxBytes)
        throw ApiError(413, "The photo is too large — at most " + std::to_string(limits.maxBytes / (1024 * 1024)) +
                                " MB.");
    const char* kind = pictureKind(bytes);
    if (!kind) notAPicture();
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), &format, &w, &h, &bps, &spp,
                         &cmap) != 0 ||
        w <= 0 || h <= 0)
        notAPicture();
    if (int64_t(w) * h > limits.maxPixels)
        throw ApiError(413, "The photo has too many pixels — at most " + std::to_string(limits.maxPixels / 1'000'000) +
                                " megapixels.");
    return kind;
}

}  // namespace

std::string cleanPhoto(std::string_view bytes, int maxSide, const Limits& limits) {
    const char* kind = checkedKind(bytes, limits);
    PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
    if (!pix) notAPicture();
    if (std::string_view(kind) == "jpeg") pix = upright(std::move(pix), jpegOrientation(bytes));
    if (pix && pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    if (pix) pix.reset(pixConvertTo32(pix.get()));
    if (!pix) notAPicture();
    const int longSide = std::max(pixGetWidth(pix.get()), pixGetHeight(pix.get()));
    if (longSide > maxSide) pix = scaled(std::move(pix), double(maxSide) / longSide);
    if (!pix) notAPicture();
    // Written afresh from the pixels alone: no camera, place or time stays in the file (a text
    // chunk read along with the picture would otherwise come out as a JPEG comment).
    pixSetText(pix.get(), nullptr);
    l_uint8* out = nullptr;
    size_t size = 0;
    if (pixWriteMemJpeg(&out, &size, pix.get(), 85, 0) != 0 || !out) throw std::runtime_error("the photo could not be written");
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    lept_free(out);
    return jpeg;
}

std::vector<Line> readText(std::string_view bytes, const Limits& limits) {
    const char* kind = checkedKind(bytes, limits);
    int jobs = 1;
    const auto settings = currentSettings(&jobs);

    if (!turns().take(jobs, settings.queueWait))
        throw ApiError(503, "The server is busy reading other photos; try again in a minute.");

    auto job = std::make_shared<Job>();
    auto answer = job->result.get_future();
    try {
        job->bytes.assign(bytes);
        job->kind = kind;
        job->layout = limits.layout;
        job->tessdata = settings.tessdata;
        job->timeLimit = settings.timeLimit;
        // The turn is given back by the reading's own thread when it ends, not when the answer
        // goes out: a cancelled reading still holds its share of the machine until it stops.
        std::thread([job] {
            std::vector<Line> lines;
            std::exception_ptr failure;
            try {
                lines = run(*job);
            } catch (...) {
                failure = std::current_exception();
            }
            // Free before answering, so that whoever reads the answer finds the turn free.
            turns().give();
            if (failure) job->result.set_exception(failure);
            else job->result.set_value(std::move(lines));
        }).detach();
    } catch (...) {
        turns().give();
        throw;
    }
    if (answer.wait_for(settings.timeLimit) == std::future_status::timeout) {
        job->cancelled = true;
        throw ApiError(504, "Reading the photo took too long.");
    }
    return answer.get();
}

}  // namespace kw::ocr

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

// Tesseract reads best with letters 20 to 40 pixels tall; a photo's long side is brought
// within these bounds, which also caps the work one reading can cost.
constexpr int kMaxSide = 3000;
constexpr int kMinSide = 1200;
constexpr double kMaxUpscale = 4.0;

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

// Grey, upright, on white where it was transparent, and scaled to a size Tesseract reads well.
PixPtr prepare(std::string_view bytes, const char* kind, Layout layout) {
    PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
    if (!pix) notAPicture();
    if (std::string_view(kind) == "jpeg") pix = upright(std::move(pix), jpegOrientation(bytes));
    if (pix && pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    if (pix) pix.reset(pixConvertTo8(pix.get(), 0));
    if (!pix) throw std::runtime_error("the picture could not be turned grey");
    const int longSide = std::max(pixGetWidth(pix.get()), pixGetHeight(pix.get()));
    double factor = 1;
    if (longSide > kMaxSide) factor = double(kMaxSide) / longSide;
    else if (longSide < kMinSide) factor = std::min(kMaxUpscale, double(kMinSide) / longSide);
    if (std::abs(factor - 1) > 0.05) {
        pix.reset(pixScale(pix.get(), static_cast<float>(factor), static_cast<float>(factor)));
        if (!pix) throw std::runtime_error("the picture could not be scaled");
    }
    // A camera's specks split letters into pieces that Tesseract reads as stray marks; a small
    // median removes them. Shade across a shelf and labels of every colour defeat one threshold
    // for the whole picture; stretching each tile's own range to black and white brings light
    // text on dark labels and dark text in shadow alike to where one threshold reads them.
    // Page text (receipts, screenshots) is evenly lit and can have one-pixel strokes a median
    // would erase, so it is left as it is.
    if (layout == Layout::Scattered) {
        pix.reset(pixMedianFilter(pix.get(), 3, 3));
        const int tile = std::clamp(std::max(pixGetWidth(pix.get()), pixGetHeight(pix.get())) / 20, 30, 200);
        if (pix) pix.reset(pixContrastNorm(nullptr, pix.get(), tile, tile, 50, 2, 2));
        if (!pix) throw std::runtime_error("the picture could not be filtered");
    }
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
    auto pix = prepare(job.bytes, job.kind, job.layout);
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

std::vector<Line> readText(std::string_view bytes, const Limits& limits) {
    if (bytes.size() > limits.maxBytes)
        throw ApiError(413, "The photo is too large — at most " + std::to_string(limits.maxBytes / (1024 * 1024)) +
                                " MB.");
    const char* kind = pictureKind(bytes);
    if (!kind) notAPicture();
    int jobs = 1;
    const auto settings = currentSettings(&jobs);
    // The header alone tells the size, so a small file that unpacks into a huge picture is
    // refused before anything is decoded.
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), &format, &w, &h, &bps, &spp,
                         &cmap) != 0 ||
        w <= 0 || h <= 0)
        notAPicture();
    if (int64_t(w) * h > limits.maxPixels)
        throw ApiError(413, "The photo has too many pixels — at most " + std::to_string(limits.maxPixels / 1'000'000) +
                                " megapixels.");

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

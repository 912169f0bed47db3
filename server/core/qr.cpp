#include "core/qr.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

#include "core/html.h"

namespace kw::qr {

namespace {
// Readers want four light modules on every side.
constexpr int kQuietZone = 4;
// Pixels per module at the size the page shows it.
constexpr int kScale = 5;
}  // namespace

std::string svg(std::string_view text, std::string_view label) {
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) throw std::runtime_error("the text does not fit in a QR code");
    const int width = code->width;
    const int side = width + 2 * kQuietZone;

    // Runs of dark modules along each row, one subpath each, keep the path short.
    std::string path;
    for (int y = 0; y < width; ++y) {
        const unsigned char* row = code->data + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (!(row[x] & 1)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < width && (row[x + run] & 1)) ++run;
            path += 'M' + std::to_string(x + kQuietZone) + ',' + std::to_string(y + kQuietZone) + 'h' +
                    std::to_string(run) + "v1h-" + std::to_string(run) + 'z';
            x += run;
        }
    }
    const auto sideText = std::to_string(side);
    const auto pixels = std::to_string(side * kScale);
    return "<svg class=\"qr\" viewBox=\"0 0 " + sideText + ' ' + sideText +
           "\" width=\"" + pixels + "\" height=\"" + pixels + "\" shape-rendering=\"crispEdges\" role=\"img\" "
           "aria-label=\"" + html::escape(label) + "\"><rect width=\"" + sideText + "\" height=\"" + sideText +
           "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path + "\"/></svg>";
}

}  // namespace kw::qr

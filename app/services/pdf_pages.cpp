/*
 * Writes the PDF bytes to a temporary file and loads them with QtPdf, then opens a painter on the
 * printer and draws each page as an image. Each image is rendered at the printer's resolution,
 * capped at 300 dpi, then scaled to fit the whole sheet and centred on it. Every failure ends the
 * painter if one is open and throws std::runtime_error.
 */
#include "pdf_pages.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

namespace {
// Beyond this the pictures only grow, not the print.
constexpr int maxRenderDpi = 300;
} // namespace

void printPdfPages(const QByteArray &pdf, QPrinter &printer)
{
    // QtPdf reads a file in one go; from a device it loads as data arrives.
    QTemporaryFile file;
    // A short write or a failed flush would leave the file incomplete, so loading is never tried
    // on it.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        throw std::runtime_error("the pages could not be written to a temporary file");
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        throw std::runtime_error("the pages could not be read back");

    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer could not be opened");
    // Full-page mode makes this rectangle the whole sheet in device pixels, margins included, so
    // pages centre on the paper itself.
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const int dpi = std::min(printer.resolution(), maxRenderDpi);
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            throw std::runtime_error("the printer stopped taking pages");
        }
        const QSizeF points = document.pagePointSize(i);
        // A page without a size is skipped, since the scale below would divide by zero.
        if (points.isEmpty())
            continue;
        // The smaller ratio fits the page inside the paper; e.g. a 612×792 pt page on a 4800×6600
        // px sheet gives min(7.84, 8.33) = 7.84.
        const double scale = std::min(paper.width() / points.width(), paper.height() / points.height());
        const QSizeF size = points * scale;
        const QRectF target(paper.x() + (paper.width() - size.width()) / 2,
                            paper.y() + (paper.height() - size.height()) / 2, size.width(), size.height());
        // Pixel size comes from points at the capped dpi, not from the target rectangle: 612 pt at
        // 300 dpi renders 2550 px wide.
        const QImage image = document.render(i, (points * dpi / 72.0).toSize());
        if (image.isNull()) {
            painter.end();
            throw std::runtime_error("a page could not be rendered");
        }
        painter.drawImage(target, image);
    }
    if (!painter.end())
        throw std::runtime_error("the printer did not finish the pages");
}

/*
 * Decodes barcodes from images or image files with ZXing, and checks codes that people type in.
 * decodeFile reads the file with its orientation applied; decodeImage converts the image to 8-bit
 * grey and asks ZXing for the listed retail, Code 128 and QR formats, returning the text and the
 * format name. For typed codes, cleanTyped strips spaces and hyphens, codes shorter than eight
 * characters are rejected, and all-digit codes of a GTIN length must have a matching check digit.
 */
#include "barcode_reader.h"

#include <QImage>
#include <QImageReader>

// Result::text() as UTF-8 instead of the wide string of older releases.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

namespace barcode {

namespace {

bool allDigits(const QString &s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // An empty string does not count as all digits.
    return !s.isEmpty();
}

bool isGtinLength(qsizetype n) { return n == 8 || n == 12 || n == 13 || n == 14; }

} // namespace

std::optional<Decoded> decodeImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // One byte of brightness a pixel: what ZXing binarizes anyway, without guessing channel order.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The stride is passed as bytesPerLine because QImage pads each scanline to a 4-byte boundary,
    // so width alone would misread the rows.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::UPCA
                     | ZXing::BarcodeFormat::UPCE | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::QRCode);
    // These settings make decoding slower, but codes photographed at an angle or sideways are
    // still found.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const QString text = QString::fromStdString(result.text());
    if (text.isEmpty())
        return std::nullopt;
    return Decoded{text, QString::fromLatin1(ZXing::ToString(result.format()))};
}

std::optional<Decoded> decodeFile(const QString &path)
{
    QImageReader reader(path);
    // Phone photos are often stored sideways with an orientation tag.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return decodeImage(image);
}

bool checkDigitOk(const QString &digits)
{
    // Codes that are not a GTIN length or that contain non-digits pass unchecked, e.g. a 10-digit
    // code.
    if (!isGtinLength(digits.size()) || !allDigits(digits))
        return true;
    // From the right, leaving out the check digit itself, the weights run 3, 1, 3, 1, …
    int sum = 0;
    int weight = 3;
    // For 4006381333931, the digits 400638133393 read from the right with weights 3,1,3,… sum to
    // 89.
    for (qsizetype i = digits.size() - 2; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = 4 - weight;
    }
    // (10 - 89 % 10) % 10 = 1 matches the last digit; the outer % 10 turns a sum such as 90 into a
    // check digit of 0 instead of 10.
    return (10 - sum % 10) % 10 == digits.back().digitValue();
}

QString cleanTyped(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed)
        if (!c.isSpace() && c != QLatin1Char('-'))
            out.append(c);
    return out;
}

QString typedCodeProblem(const QString &typed)
{
    const QString code = cleanTyped(typed);
    // Length is counted after cleaning, so "1234-5678" counts as 8.
    if (code.size() < 8)
        return QStringLiteral("A barcode has at least 8 digits.");
    if (!checkDigitOk(code))
        return QStringLiteral("That barcode’s last digit doesn’t match the others — check the numbers.");
    // An empty string means the typed code has no problem.
    return {};
}

} // namespace barcode

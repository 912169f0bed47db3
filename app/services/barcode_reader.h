#pragma once

#include <QString>
#include <optional>

class QImage;

// Barcodes read from pictures, and the checks a code typed by hand gets before it is looked up.
namespace barcode {

struct Decoded
{
    QString text;
    QString format; // as ZXing names it: "EAN-13", "UPC-A", "QRCode", …
};

// The first retail code (EAN-13, EAN-8, UPC-A, UPC-E), Code 128 or QR code in the picture.
std::optional<Decoded> decodeImage(const QImage &image);
// The same for a picture file; none when the file is not a picture.
std::optional<Decoded> decodeFile(const QString &path);

// The GS1 check digit of an 8, 12, 13 or 14 digit code. Anything else has nothing to check.
bool checkDigitOk(const QString &digits);

// A typed code without the spaces and dashes people copy from a package.
QString cleanTyped(const QString &typed);

// Why a typed code cannot be right, in words for the page; empty when it may be.
QString typedCodeProblem(const QString &typed);

} // namespace barcode

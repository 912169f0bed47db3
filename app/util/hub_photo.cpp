/*
 * Turns a picked file into the hub's dish photo. pick asks the platform's file picker for a path,
 * reads the file and hands the bytes to prepared, which decodes them, applies the stored rotation,
 * shrinks and re-encodes them as JPEG. A picker that is missing or fails raises PickerUnavailable,
 * a cancel gives nullopt, and an unreadable file or picture raises std::runtime_error.
 */
#include "hub_photo.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace hub_photo {

QByteArray prepared(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A phone's photo carries its turn in the metadata; the picture itself is turned instead.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("That file is not a picture.");
    // Pictures are only ever shrunk: 4000 by 3000 becomes 1600 by 1200, and smaller ones keep
    // their size.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer outBuffer(&out);
    outBuffer.open(QIODevice::WriteOnly);
    // RGB888 drops any alpha channel before the JPEG encoding.
    if (!image.convertToFormat(QImage::Format_RGB888).save(&outBuffer, "JPEG", quality))
        throw std::runtime_error("The picture could not be prepared.");
    return out;
}

QCoro::Task<std::optional<QByteArray>> pick(PlatformServices services)
{
    if (!services.fileSelection)
        throw PickerUnavailable();
    QStringList picked;
    try {
        const QString title = QStringLiteral("Choose a photo of your dish");
        const QStringList types = QStringLiteral("jpg jpeg png webp bmp gif heic tif tiff").split(QLatin1Char(' '));
        picked = co_await services.fileSelection->pickFiles(title, types, false);
    } catch (const std::exception &) {
        // A picker error becomes one empty path, so it ends in the same PickerUnavailable as an
        // empty path does below.
        picked = QStringList{QString()};
    }
    if (picked.isEmpty())
        co_return std::nullopt;
    if (picked.first().isEmpty())
        throw PickerUnavailable();
    QFile f(picked.first());
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(f.fileName(), f.errorString()).toStdString());
    co_return prepared(f.readAll());
}

} // namespace hub_photo

#pragma once

#include "core/platform.h"

#include <QByteArray>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A dish photo for the hub: at most 1600 by 1600, JPEG at quality 82.
namespace hub_photo {

inline constexpr int maxSide = 1600;
inline constexpr int quality = 82;

// The picker could not open (there is none, or it failed).
struct PickerUnavailable : std::runtime_error
{
    PickerUnavailable() : std::runtime_error("Could not open the photo picker.") {}
};

// The picture in the hub's size and format; throws std::runtime_error when it is no picture.
QByteArray prepared(const QByteArray &bytes);

// Asks for a picture on disk and prepares it: none when the user picked nothing.
QCoro::Task<std::optional<QByteArray>> pick(PlatformServices services);

} // namespace hub_photo

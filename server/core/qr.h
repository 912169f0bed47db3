#pragma once

#include <string>
#include <string_view>

namespace kw::qr {

// The text as a QR code in an inline SVG element: one path of dark modules on a light square
// with the quiet zone around it, so that it scans in a dark page too. `label` names it for
// screen readers (escaped here). Throws when the text is too long for a QR code.
std::string svg(std::string_view text, std::string_view label);

}  // namespace kw::qr

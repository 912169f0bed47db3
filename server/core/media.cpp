#include "core/media.h"

#include "core/json_util.h"

#include <algorithm>
#include <cctype>

namespace kw::media {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerWord(char c) { return (c >= 'a' && c <= 'z') || isDigit(c); }

bool validPort(const std::string& port) {
    // The length and digit checks run first, so stoi never sees text it cannot parse or that
    // overflows. "0" and "70000" still fail the range check.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) return false;
    auto value = std::stoi(port);
    return value >= 1 && value <= 65535;
}

// A DNS name or IPv4 address, or a bracketed IPv6 address; nothing that could end the host part.
bool validHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[')
        return host.size() > 2 && host.back() == ']' && std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
               });
    if (host.front() == '-' || host.front() == '.') return false;
    return std::all_of(host.begin(), host.end(), [](char c) { return isLowerWord(c) || c == '-' || c == '.'; });
}

}  // namespace

bool validName(const std::string& name) {
    for (std::string_view ext : {".svg", ".jpg"}) {
        // Names over 120 characters, or with nothing before the extension, are skipped. "ab-1.jpg"
        // passes, while "Ab.jpg" or "a_b.svg" fail on their characters.
        if (name.size() <= ext.size() || name.size() > 120) continue;
        if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
        return std::all_of(name.begin(), name.end() - ext.size(), [](char c) { return isLowerWord(c) || c == '-'; });
    }
    return false;
}

std::string base(const std::string& hostHeader, const std::string& ownAddress) {
    const std::string h = lower(hostHeader);
    // The port follows the last ':' after any IPv6 bracket.
    auto bracket = h.rfind(']');
    // For "[::1]:8080" the last ':' follows the ']', so the host is "[::1]" and the port is
    // "8080". For "[::1]" the last ':' is inside the brackets, so the whole text is the host.
    auto colon = h.rfind(':');
    std::string host = h, port;
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = h.substr(0, colon);
        port = h.substr(colon + 1);
        if (!validPort(port)) return "http://" + ownAddress;
    }
    if (!validHost(host)) return "http://" + ownAddress;
    return "http://" + h;
}

std::optional<std::string> absolute(const std::optional<std::string>& stored, const std::string& base) {
    if (!stored || stored->rfind(kPrefix, 0) != 0) return stored;
    return base + *stored;
}

std::optional<std::string> storable(const std::optional<std::string>& url, const std::string& base) {
    if (!url || url->size() <= base.size() || url->compare(0, base.size(), base) != 0) return url;
    auto path = url->substr(base.size());
    if (path.rfind(kPrefix, 0) != 0 || !validName(path.substr(std::string_view(kPrefix).size()))) return url;
    return path;
}

}  // namespace kw::media

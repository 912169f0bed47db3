/*
 * Fetches a web page on a user's behalf while refusing private networks. parseAddress accepts only
 * plain http or https addresses. resolveChecked rejects a host when any of its addresses fails
 * isPublic, unless the policy lists it. fetchPage connects to the checked address and follows
 * redirects itself, so every hop passes the same checks. It reads at most the policy's byte limit
 * within one overall time limit, and failures surface as ApiError 400, 415 or 502, with
 * looksBlocked tagging refusals.
 */
#include "core/page_fetch.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/api.h"
#include "core/json_util.h"

namespace kw::fetch {

namespace {

bool validHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Only s is folded to lower case, so prefix must already be lower case; every call here passes a
// lower-case scheme.
bool startsWithCI(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool public4(uint32_t a) {
    // in compares the top bits of a with those of net, so in(net, 8) matches every address sharing
    // net's first octet. An address is public only when it falls in none of the listed blocks.
    const auto in = [a](uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return !(in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) ||
             in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0000200, 24) ||
             in(0xC0A80000, 16) || in(0xC6120000, 15) || in(0xC6336400, 24) || in(0xCB007100, 24) ||
             in(0xE0000000, 4) || in(0xF0000000, 4));
}

std::string hostForUrl(const std::string& host) {
    // IPv6 literals contain ':' and need brackets in a URL; names and IPv4 addresses never do.
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

bool allowedPrivate(const Policy& policy, const std::string& host) {
    // "*" allows every host; otherwise the host, lower-cased by parseAddress, must equal an entry
    // exactly.
    for (const auto& h : policy.privateHostsAllowed)
        if (h == "*" || h == host) return true;
    return false;
}

// The address to connect to: the first one the name resolves to, once every one of them has
// been checked (a name with one public and one private address is not a public name).
std::string resolveChecked(const Address& a, const Policy& policy) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const auto port = std::to_string(a.port);
    if (getaddrinfo(a.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        throw ApiError(502, "Could not find the site " + a.host + ".");
    std::string first;
    bool allPublic = true;
    for (auto* p = found; p; p = p->ai_next) {
        if (!isPublic(p->ai_addr)) allPublic = false;
        std::array<char, INET6_ADDRSTRLEN> text{};
        const void* raw = p->ai_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr);
        // Only the first address inet_ntop can write is kept, but the loop goes on so that every
        // address is still checked.
        if (first.empty() && inet_ntop(p->ai_family, raw, text.data(), text.size())) first = text.data();
    }
    freeaddrinfo(found);
    if (!allPublic && !allowedPrivate(policy, a.host))
        throw ApiError(400, "That address is on a private network, which this server does not fetch.");
    if (first.empty()) throw ApiError(502, "Could not find the site " + a.host + ".");
    return first;
}

bool isPageType(const std::string& contentType) {
    // A missing Content-Type counts as a page. Otherwise parameters after ';' are dropped and case
    // and spaces ignored, so "Text/HTML; charset=utf-8" counts as text/html.
    if (contentType.empty()) return true;
    std::string t = lower(contentType.substr(0, contentType.find(';')));
    t = trim(t);
    return t == "text/html" || t == "application/xhtml+xml" || t == "text/plain" || t == "application/xml" ||
           t == "text/xml" || t == "application/ld+json" || t == "application/json";
}

}  // namespace

std::optional<Address> parseAddress(const std::string& raw) {
    const std::string url = trim(raw);
    Address a;
    size_t rest;
    if (startsWithCI(url, "https://")) {
        a.scheme = "https";
        a.port = 443;
        rest = 8;
    } else if (startsWithCI(url, "http://")) {
        a.scheme = "http";
        a.port = 80;
        rest = 7;
    } else {
        return std::nullopt;
    }
    // Applied to the whole text: a space, control character or backslash anywhere makes the
    // address invalid.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\') return std::nullopt;
    const size_t end = url.find_first_of("/?#", rest);
    const std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    // A user name in an address only serves to disguise where it leads.
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    std::string hostPart = authority, portPart;
    // A bracketed host must be an IPv6 literal that inet_pton accepts, and only ":port" may follow
    // the ']'.
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        hostPart = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            portPart = after.substr(1);
        }
        in6_addr probe{};
        if (inet_pton(AF_INET6, hostPart.c_str(), &probe) != 1) return std::nullopt;
    } else {
        // Without brackets the last ':' splits off the port, so "host:81" gives port 81. Any other
        // ':' stays in the host and fails the character check.
        const size_t colon = authority.rfind(':');
        if (colon != std::string::npos) {
            hostPart = authority.substr(0, colon);
            portPart = authority.substr(colon + 1);
        }
        if (hostPart.empty() || !std::all_of(hostPart.begin(), hostPart.end(), validHostChar)) return std::nullopt;
    }
    if (!portPart.empty()) {
        // Five digits at most keeps stoi within int; 0 and values over 65535 are then refused.
        if (portPart.size() > 5 || !std::all_of(portPart.begin(), portPart.end(), ::isdigit)) return std::nullopt;
        a.port = std::stoi(portPart);
        if (a.port < 1 || a.port > 65535) return std::nullopt;
    }
    a.host = lower(hostPart);
    while (!a.host.empty() && a.host.back() == '.') a.host.pop_back();
    if (a.host.empty()) return std::nullopt;
    if (end == std::string::npos) {
        a.target = "/";
    } else {
        a.target = url.substr(end);
        // The fragment is never sent. A target that starts with '?' gets a leading '/' on the next
        // line.
        if (const size_t hash = a.target.find('#'); hash != std::string::npos) a.target.erase(hash);
        if (a.target.empty() || a.target.front() != '/') a.target.insert(0, "/");
    }
    return a;
}

bool isPublic(const sockaddr* address) {
    // IPv4 addresses are converted from network order before the prefix tests. Any family other
    // than IPv4 or IPv6 counts as not public.
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return public4(ntohl(in->sin_addr.s_addr));
    }
    if (address->sa_family != AF_INET6) return false;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    const uint8_t* b = in6->sin6_addr.s6_addr;
    const auto v4At = [b](int i) {
        return (uint32_t(b[i]) << 24) | (uint32_t(b[i + 1]) << 16) | (uint32_t(b[i + 2]) << 8) | uint32_t(b[i + 3]);
    };
    static const uint8_t zero[16] = {};
    // Unspecified, loopback, and IPv4 mapped or translated: judge the IPv4 address inside.
    if (std::memcmp(b, zero, 15) == 0) return false;
    static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(b, mapped, 12) == 0) return public4(v4At(12));
    static const uint8_t nat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(b, nat64, 12) == 0) return public4(v4At(12));
    if ((b[0] & 0xfe) == 0xfc) return false;                  // unique local
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return false;  // link-local
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return false;  // site-local (old)
    if (b[0] == 0xff) return false;                           // multicast
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;  // documentation
    if (b[0] == 0x20 && b[1] == 0x02) return public4(v4At(2));                       // 6to4
    // Any IPv6 address not caught above counts as public.
    return true;
}

std::string resolveLocation(const Address& base, const std::string& location) {
    const std::string loc = trim(location);
    // Absolute locations pass through unchanged; fetchPage then parses and checks them again like
    // the first address.
    if (startsWithCI(loc, "http://") || startsWithCI(loc, "https://")) return loc;
    const std::string origin = base.scheme + "://" + hostForUrl(base.host) +
                               ((base.scheme == "http" && base.port == 80) || (base.scheme == "https" && base.port == 443)
                                    ? ""
                                    : ":" + std::to_string(base.port));
    // A scheme-relative "//host/x" keeps the current scheme.
    if (loc.rfind("//", 0) == 0) return base.scheme + ":" + loc;
    if (!loc.empty() && loc.front() == '/') return origin + loc;
    // dir is the path up to and including its last '/'. For a target of "/a/b?x" it is "/a/", so a
    // location of "c" resolves to origin + "/a/c".
    std::string dir = base.target.substr(0, base.target.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    // An empty location repeats the current target, and one starting with '?' replaces only the
    // query.
    if (loc.empty()) return origin + base.target;
    if (loc.front() == '?') return origin + base.target.substr(0, base.target.find('?')) + loc;
    return origin + dir + loc;
}

// Judged only from the status and, for a 200 body under 64 KiB, its first 16 KiB in lower case, so
// the sign match ignores case.
bool looksBlocked(int status, const std::string& body) {
    // 503 is also what a site that is down says; trying from the device then costs little.
    if (status == 401 || status == 403 || status == 429 || status == 451 || status == 503) return true;
    // Some edges answer 200 with a challenge instead of the page.
    if (status == 200 && body.size() < 64 * 1024) {
        const std::string head = lower(body.substr(0, 16 * 1024));
        for (const char* sign : {"cf-challenge", "challenge-platform", "captcha-delivery", "px-captcha",
                                 "attention required! | cloudflare", "just a moment..."})
            if (head.find(sign) != std::string::npos) return true;
    }
    return false;
}

Page fetchPage(const std::string& url, const Policy& policy) {
    // Only the address the user gave is reported as a 400; an unusable redirect target later
    // becomes a 502.
    auto address = parseAddress(url);
    if (!address) throw ApiError(400, "That is not a web address (it must start with http:// or https://).");
    // Taken once before the loop, so totalTime bounds all hops together rather than each response.
    const auto started = std::chrono::steady_clock::now();
    std::string current = trim(url);
    for (int hop = 0;; ++hop) {
        const std::string ip = resolveChecked(*address, policy);
        const std::string origin = address->scheme + "://" + hostForUrl(address->host) + ":" + std::to_string(address->port);
        httplib::Client cli(origin);
        // Connect to the address that was checked, whatever the name resolves to by now.
        cli.set_hostname_addr_map({{address->host, ip}});
        cli.set_follow_location(false);
        // Policy durations are truncated to whole seconds.
        cli.set_connection_timeout(std::chrono::duration_cast<std::chrono::seconds>(policy.connectTimeout).count(), 0);
        cli.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(policy.readTimeout).count(), 0);
        cli.set_write_timeout(10, 0);
        const httplib::Headers headers = {
            {"User-Agent", policy.userAgent},
            {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
            {"Accept-Language", "en-US,en;q=0.9"},
            {"Accept-Encoding", "gzip, deflate, br"},
        };
        Page page;
        int status = 0;
        std::string location;
        bool timedOut = false;
        // When the first callback returns false, the body is not read. That happens for redirects
        // and for 2xx answers of another type, which are later reported as 415. Error statuses
        // keep their body so looksBlocked can inspect it.
        auto res = cli.Get(
            address->target, headers,
            [&](const httplib::Response& r) {
                status = r.status;
                location = r.get_header_value("Location");
                page.contentType = r.get_header_value("Content-Type");
                // A redirect's body and a picture's bytes are not read at all.
                if (status >= 300 && status < 400) return false;
                return status >= 400 || isPageType(page.contentType);
            },
            [&](const char* data, size_t length) {
                if (std::chrono::steady_clock::now() - started > policy.totalTime) {
                    timedOut = true;
                    return false;
                }
                // room is what is left of maxBytes. A chunk that reaches or passes it is truncated
                // to fit, marks the page cut and stops reading. With maxBytes 1000, 900 bytes held
                // and a 300-byte chunk, 100 bytes are kept.
                const size_t room = policy.maxBytes - page.body.size();
                page.body.append(data, std::min(room, length));
                if (length >= room) {
                    page.cut = true;
                    return false;
                }
                return true;
            });
        // The time-out is reported before any status check, whatever status had arrived.
        if (timedOut) throw ApiError(502, "The site took too long to send the page.");
        if (status >= 300 && status < 400 && !location.empty()) {
            // With maxRedirects 3, hops 0 to 2 may redirect, and a redirect on hop 3 is refused.
            if (hop >= policy.maxRedirects) throw ApiError(502, "That link redirects too many times.");
            current = resolveLocation(*address, location);
            address = parseAddress(current);
            if (!address) throw ApiError(502, "That link redirects to something that is not a web page.");
            continue;
        }
        // A status still 0 means no headers ever arrived, so the connection itself failed.
        if (status == 0 && !res) {
            if (res.error() == httplib::Error::SSLServerVerification)
                throw ApiError(502, "The site's certificate could not be checked.");
            throw ApiError(502, "The site did not answer — check the link, or try again in a moment.");
        }
        if (status >= 200 && status < 300 && !isPageType(page.contentType))
            throw ApiError(415, "That link is not a web page.");
        if (!res && !page.cut && status == 0)
            throw ApiError(502, "The site did not answer — check the link, or try again in a moment.");
        // Refusals carry blocked set to true in the error, alongside the status in the message.
        if (looksBlocked(status, page.body))
            throw ApiError(502, "The site refused the server (HTTP " + std::to_string(status) + ").", {{"blocked", true}});
        if (status < 200 || status >= 300)
            throw ApiError(502, "The site answered HTTP " + std::to_string(status) + " for that page.");
        // The address reported is the one reached after every redirect, not necessarily the one
        // passed in.
        page.url = current;
        return page;
    }
}

}  // namespace kw::fetch

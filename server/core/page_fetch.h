#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;

// Fetches outside web pages on a user's behalf. Every address a page or a redirect leads to
// is resolved first and refused when it is not on the public internet (loopback, private,
// link-local, …) unless the caller allows that host; the connection then goes to the address
// that was checked, so a name cannot resolve differently between check and fetch. Failures are
// kw::ApiError; a site that turns the server away has the flag "blocked" so the program can
// fetch the page itself.
namespace kw::fetch {

struct Policy {
    // Hosts (names or addresses, lower case) that may be fetched although they are not public;
    // "*" allows every host.
    std::vector<std::string> privateHostsAllowed;
    size_t maxBytes = 8u * 1024 * 1024;  // a longer page is cut there: recipes sit near the top
    int maxRedirects = 5;
    std::chrono::seconds connectTimeout{10};
    std::chrono::seconds readTimeout{20};
    std::chrono::seconds totalTime{40};
    std::string userAgent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36";
};

struct Page {
    std::string url;  // after redirects
    std::string body;
    std::string contentType;
    bool cut = false;  // longer than maxBytes
};

// A web page (HTML or text). Throws ApiError: 400 for an address that is not http(s) or not
// allowed, 502 for a site that cannot be reached or answers with an error (blocked when it
// refuses the server), 415 for a link to something that is not a page.
Page fetchPage(const std::string& url, const Policy& policy);

// The parts of an http(s) address; none for anything else (other schemes, user names in it,
// bad ports, spaces).
struct Address {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address without its brackets
    int port = 0;
    std::string target;  // path and query, at least "/"
};
std::optional<Address> parseAddress(const std::string& url);

// Whether an IPv4 or IPv6 socket address is on the public internet.
bool isPublic(const sockaddr* address);

// A redirect's Location read against the address it came from.
std::string resolveLocation(const Address& base, const std::string& location);

// "blocked" pages are refusals of the server by a site's edge (status and page).
bool looksBlocked(int status, const std::string& body);

}  // namespace kw::fetch

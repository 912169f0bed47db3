#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw::heuristics {

// One hit on a recipe site's own search page.
struct SearchResult {
    std::string url;    // absolute, without its fragment and tracking parameters
    std::string title;  // plain text, valid UTF-8
    std::optional<std::string> image;  // absolute
};

// The results a site's search page lists, in page order, at most maxItems. A schema.org ItemList
// in JSON-LD is taken when the page has one; otherwise the links to the site's own content
// pages (same host, subdomains allowed) that are not its navigation, listings or account pages.
// pageUrl is the search page's address after redirects: relative links are read against it
// and it decides which site is "the same". Never throws; linear in the page's size.
std::vector<SearchResult> readSearchResults(std::string_view html, const std::string& pageUrl, size_t maxItems = 24);

}  // namespace kw::heuristics

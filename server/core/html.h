#pragma once

#include <string>
#include <string_view>

namespace httplib {
struct Response;
}

namespace kw::html {

// Text made safe for HTML element content and quoted attribute values.
std::string escape(std::string_view text);

// A whole page in the server's look: inline styles only, nothing fetched from elsewhere.
// bodyHtml is placed as it stands; callers escape what they put into it.
std::string page(std::string_view title, std::string_view bodyHtml);

// Sets the page as the answer, with headers that keep the page from being framed, cached or scripted.
void answer(httplib::Response& res, int status, const std::string& pageHtml);

// The value of one cookie sent with the request ("" when absent).
std::string cookie(const std::string& cookieHeader, std::string_view name);

// True for well-formed UTF-8; counts the characters into length.
bool utf8Length(std::string_view text, size_t& length);

}  // namespace kw::html

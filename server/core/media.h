#pragma once

#include <optional>
#include <string>

// Addresses of the pictures the server serves under /media/. Recipes keep the path; answers give
// the client an absolute address on the host and port it reached the server by.
namespace kw::media {

constexpr const char* kPrefix = "/media/";

// A name the server could have made: lower-case words and digits joined by '-', then ".svg"
// (pictures it drew) or ".jpg" (photos it re-encoded).
bool validName(const std::string& name);

// "http://<host>" from the request's Host header when that is a plain host[:port]; anything else
// (empty, a user part, a path, quotes, spaces) falls back to the server's own address.
std::string base(const std::string& hostHeader, const std::string& ownAddress);

// A stored "/media/..." path as an address under base; any other value as it is.
std::optional<std::string> absolute(const std::optional<std::string>& stored, const std::string& base);

// The form to store for an address a client sends: one of ours under base goes back to its path,
// so that it keeps working when the port changes.
std::optional<std::string> storable(const std::optional<std::string>& url, const std::string& base);

}  // namespace kw::media

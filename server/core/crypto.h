#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw::crypto {

// Must run once before anything below.
bool init();

std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view hash, std::string_view password);

// A fresh random access token (hex) and the digest under which it is stored.
std::string newToken();
std::string tokenDigest(std::string_view token);

// Base32 (RFC 4648) without padding requirements; spaces ignored, case-insensitive.
std::optional<std::vector<uint8_t>> base32Decode(std::string_view text);

// RFC 6238 TOTP with HMAC-SHA1 and 6 digits for one 30-second step counter.
std::string totpCode(const std::vector<uint8_t>& key, uint64_t counter);

// True when code matches the step of unixTime or one step either side.
bool totpVerify(std::string_view base32Secret, std::string_view code, int64_t unixTime);

}  // namespace kw::crypto

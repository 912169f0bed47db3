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
// A hash no password matches: checking against it for an unknown e-mail costs the same time as
// for a known one, so timing does not tell them apart.
const std::string& decoyPasswordHash();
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
// The step the code matched, so that a used step can be refused the next time.
std::optional<int64_t> totpMatch(std::string_view base32Secret, std::string_view code, int64_t unixTime);

// A digest with a salt of its own ("s1$salt$digest"), for codes that are looked up per user.
std::string saltedDigest(std::string_view text);
// Compares in constant time; also reads the unsalted digests stored before salting.
bool digestMatches(std::string_view stored, std::string_view text);

// Secrets the server must read back (TOTP keys) are sealed with a key kept outside the database.
std::string newSecretKey();
bool isSealed(std::string_view stored);
std::string seal(std::string_view key, std::string_view plain);
std::optional<std::string> unseal(std::string_view key, std::string_view stored);

}  // namespace kw::crypto

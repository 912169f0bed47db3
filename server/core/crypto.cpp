/*
 * Wraps libsodium and OpenSSL for the server's secrets: password hashes, random access tokens
 * stored only as digests, TOTP codes, salted digests for per-user codes, and values sealed under
 * the server key. Results are hex, or hex behind a prefix ("s1$", "sb1:"), so they fit in text
 * columns. init has to succeed before any other call here.
 */
#include "core/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <cctype>
#include <stdexcept>

namespace kw::crypto {

bool init() { return sodium_init() >= 0; }

// crypto_pwhash_str writes a NUL-terminated string that holds its own salt and cost settings, so
// verifyPassword needs nothing else. A nonzero result is reported as running out of memory.
std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

const std::string& decoyPasswordHash() {
    // Built once, on first use, from a random token that is never kept, at the same cost as real
    // hashes.
    static const std::string hash = hashPassword(newToken());
    return hash;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    // Copied so the C call gets the NUL terminator it needs; a string_view need not end in one.
    std::string h(hash);
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

namespace {
std::string toHex(const unsigned char* data, size_t n) {
    // sodium_bin2hex needs room for its terminating NUL, hence size() + 1, which covers the
    // string's own terminator slot.
    std::string out(n * 2, '\0');
    sodium_bin2hex(out.data(), out.size() + 1, data, n);
    return out;
}
}  // namespace

std::string newToken() {
    unsigned char buf[32];
    // 32 random bytes give 64 hex characters.
    randombytes_buf(buf, sizeof buf);
    return toHex(buf, sizeof buf);
}

std::string tokenDigest(std::string_view token) {
    unsigned char out[crypto_generichash_BYTES];
    // Unkeyed BLAKE2b of crypto_generichash_BYTES, returned as hex.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return toHex(out, sizeof out);
}

std::optional<std::vector<uint8_t>> base32Decode(std::string_view text) {
    std::vector<uint8_t> out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        // Spaces, hyphens and '=' are skipped; any other character outside the alphabet rejects
        // the whole text.
        if (c == ' ' || c == '-' || c == '=') continue;
        int v;
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u >= 'A' && u <= 'Z')
            v = u - 'A';
        else if (u >= '2' && u <= '7')
            v = u - '2' + 26;
        else
            return std::nullopt;
        // Each symbol adds 5 bits, and a byte is emitted once 8 are held. Example: "MY" is 12 then
        // 24, bits 01100 11000; the first 8 give 0x66 and the last 2 are dropped. Only the low
        // bits of buffer are read, so bits shifted past 32 do not matter.
        buffer = (buffer << 5) | static_cast<uint32_t>(v);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xff));
        }
    }
    // Text that yields no full byte is refused: empty text, separators only, or a single symbol.
    if (out.empty()) return std::nullopt;
    return out;
}

std::string totpCode(const std::vector<uint8_t>& key, uint64_t counter) {
    unsigned char msg[8];
    // The counter goes in as 8 big-endian bytes.
    for (int i = 7; i >= 0; --i) {
        msg[i] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), msg, sizeof msg, mac, &macLen) || macLen < 20)
        throw std::runtime_error("HMAC-SHA1 failed");
    // The low 4 bits of the last MAC byte pick an offset of 0 to 15, and four bytes from there are
    // read with the top bit cleared. That value mod 1000000 is zero-padded, so 42 gives "000042".
    // Requiring macLen of at least 20 keeps offset + 3 inside the MAC.
    int offset = mac[macLen - 1] & 0x0f;
    uint32_t bin = (uint32_t(mac[offset] & 0x7f) << 24) | (uint32_t(mac[offset + 1]) << 16) |
                   (uint32_t(mac[offset + 2]) << 8) | uint32_t(mac[offset + 3]);
    std::string code = std::to_string(bin % 1000000);
    return std::string(6 - code.size(), '0') + code;
}

std::optional<int64_t> totpMatch(std::string_view base32Secret, std::string_view code, int64_t unixTime) {
    // Anything but exactly six ASCII digits fails before the key is decoded.
    if (code.size() != 6) return std::nullopt;
    for (char c : code)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    auto key = base32Decode(base32Secret);
    if (!key || unixTime < 0) return std::nullopt;
    int64_t step = unixTime / 30;
    std::optional<int64_t> matched;
    // Tries steps step-1 through step+1, about 30 s either side: at unixTime 65 the step is 2, so
    // steps 1, 2 and 3 are tried. Negative steps are skipped, and the earliest matching step is
    // kept.
    for (int64_t s = step - 1; s <= step + 1; ++s) {
        if (s < 0) continue;
        // Compare without an early exit so timing says nothing about which step matched.
        std::string expected = totpCode(*key, static_cast<uint64_t>(s));
        if (sodium_memcmp(expected.data(), code.data(), 6) == 0 && !matched) matched = s;
    }
    return matched;
}

bool totpVerify(std::string_view base32Secret, std::string_view code, int64_t unixTime) {
    return totpMatch(base32Secret, code, unixTime).has_value();
}

namespace {
constexpr std::string_view kSaltedPrefix = "s1$";
constexpr std::string_view kSealedPrefix = "sb1:";

std::string keyedDigest(std::string_view text, const unsigned char* salt, size_t saltLen) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), salt,
                       saltLen);
    return toHex(out, sizeof out);
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view hex) {
    // The length check requires every hex character to be consumed in pairs, so an odd length or a
    // stray character gives nullopt.
    std::vector<unsigned char> out(hex.size() / 2 + 1);
    size_t len = 0;
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0 ||
        len * 2 != hex.size())
        return std::nullopt;
    out.resize(len);
    return out;
}
}  // namespace

std::string saltedDigest(std::string_view text) {
    unsigned char salt[16];
    randombytes_buf(salt, sizeof salt);
    // The result is "s1$", 32 hex characters of salt, "$", and then the digest keyed by that salt.
    return std::string(kSaltedPrefix) + toHex(salt, sizeof salt) + "$" + keyedDigest(text, salt, sizeof salt);
}

bool digestMatches(std::string_view stored, std::string_view text) {
    std::string expected;
    if (stored.substr(0, kSaltedPrefix.size()) == kSaltedPrefix) {
        auto rest = stored.substr(kSaltedPrefix.size());
        auto dollar = rest.find('$');
        if (dollar == std::string_view::npos) return false;
        auto salt = fromHex(rest.substr(0, dollar));
        // A salt shorter than BLAKE2b's minimum key length cannot serve as the key, so the match
        // fails.
        if (!salt || salt->size() < crypto_generichash_KEYBYTES_MIN) return false;
        expected = keyedDigest(text, salt->data(), salt->size());
        stored = rest.substr(dollar + 1);
    } else {
        expected = tokenDigest(text);  // stored before digests were salted
    }
    // sodium_memcmp compares a fixed length, so the lengths are checked first; only that length
    // check can end the comparison early.
    return expected.size() == stored.size() && sodium_memcmp(expected.data(), stored.data(), stored.size()) == 0;
}

std::string newSecretKey() {
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    // Raw key bytes, not hex; seal and unseal require exactly crypto_secretbox_KEYBYTES.
    return std::string(reinterpret_cast<const char*>(key), sizeof key);
}

bool isSealed(std::string_view stored) { return stored.substr(0, kSealedPrefix.size()) == kSealedPrefix; }

std::string seal(std::string_view key, std::string_view plain) {
    if (key.size() != crypto_secretbox_KEYBYTES) throw std::runtime_error("server key has the wrong size");
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    // Each call gets a fresh random nonce, so sealing the same text twice gives different output.
    // The nonce is stored in clear ahead of the box.
    randombytes_buf(nonce, sizeof nonce);
    std::vector<unsigned char> box(plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(box.data(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.data()));
    return std::string(kSealedPrefix) + toHex(nonce, sizeof nonce) + toHex(box.data(), box.size());
}

std::optional<std::string> unseal(std::string_view key, std::string_view stored) {
    if (!isSealed(stored) || key.size() != crypto_secretbox_KEYBYTES) return std::nullopt;
    // The decoded bytes are the nonce, then the ciphertext with its MAC. Anything shorter than
    // nonce plus MAC cannot hold even an empty plaintext.
    auto bytes = fromHex(stored.substr(kSealedPrefix.size()));
    if (!bytes || bytes->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    std::string plain(bytes->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Gives nullopt when the key is wrong or the stored text was altered, since the MAC then fails
    // to verify.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   bytes->data() + crypto_secretbox_NONCEBYTES,
                                   bytes->size() - crypto_secretbox_NONCEBYTES, bytes->data(),
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return std::nullopt;
    return plain;
}

}  // namespace kw::crypto

// auth/login, auth/logout and me.
#include <algorithm>
#include <cctype>

#include "core/api.h"
#include "core/clock.h"
#include "core/crypto.h"
#include "core/json_util.h"
#include "core/throttle.h"
#include "routes/routes.h"
#include "store/accounts.h"

namespace kw {

namespace {

// The same text answers both an unknown e-mail and a wrong password, so the reply does not tell
// whether an account exists.
const char* const kWrongLogin = "Wrong e-mail or password.";
const char* const kDisabled = "This account has been disabled. Ask the server's administrator.";

// Recovery codes are compared without case, spaces or dashes so "recover 0001" works too.
std::string normaliseCode(const std::string& code) {
    // Keeps every character except whitespace and dashes and upper-cases the rest, so " ab-cd 12"
    // becomes "ABCD12".
    std::string out;
    for (char c : code)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Checks the typed code against each unused recovery code of the user and claims the first whose
// digest matches. The result is whatever claimRecoveryCode returns, so a match that cannot be
// claimed still fails. A code that normalises to nothing is refused before any lookup.
bool useRecoveryCode(db::Database& db, int64_t userId, const std::string& code) {
    auto normal = normaliseCode(code);
    if (normal.empty()) return false;
    // Codes stored before dashes were dropped from the stored form keep theirs.
    std::string withDashes;
    // Builds a second form that drops only whitespace and upper-cases, so "ab-12" is tried as
    // "AB-12" as well as "AB12".
    for (char c : code)
        if (!std::isspace(static_cast<unsigned char>(c)))
            withDashes += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [id, stored] : accounts::unusedRecoveryCodes(db, userId))
        if (crypto::digestMatches(stored, normal) || crypto::digestMatches(stored, withDashes))
            return accounts::claimRecoveryCode(db, id);
    return false;
}

json login(Request& req) {
    const auto& body = req.body();
    auto email = trim(readText(body, "email").value_or(""));
    auto password = readText(body, "password").value_or("");
    auto device = trim(readText(body, "device").value_or(""));
    auto code = trim(readText(body, "code").value_or(""));
    if (email.empty() || password.empty()) throw ApiError(400, "Email and password are required.");

    const auto accountKey = lower(email);
    const auto addressKey = req.ip();
    // The longer of the two waits wins, so a throttled e-mail (lower-cased) or a throttled client
    // address refuses the attempt before any password check.
    auto wait = std::max(signInAccountThrottle().waitSeconds(accountKey), signInAddressThrottle().waitSeconds(addressKey));
    if (wait > 0) {
        req.note("warn", "auth", "Sign-in refused: too many attempts.");
        throw ApiError(429, tooManyAttemptsText(wait), {{"retry_after", wait}});
    }
    // The log names the account when there is one, never what was typed.
    std::optional<int64_t> accountId;
    // Counts a failure against both the account and address throttles and logs it, then returns
    // the error for the caller to throw. accountId is captured by reference, so failures after it
    // is set carry the account in the log.
    auto refuse = [&](const std::string& text, json flags = json::object()) {
        signInAccountThrottle().failed(accountKey);
        signInAddressThrottle().failed(addressKey);
        req.note("warn", "auth", "Sign-in failed: " + text, accountId);
        return ApiError(401, text, std::move(flags));
    };

    auto account = accounts::findLogin(req.db, email);
    if (!account) {
        // Runs the same password check against a decoy hash, so an unknown e-mail costs the same
        // hashing work as a known one.
        crypto::verifyPassword(crypto::decoyPasswordHash(), password);
        throw refuse(kWrongLogin);
    }
    accountId = account->user.id;
    if (!crypto::verifyPassword(account->passwordHash, password)) throw refuse(kWrongLogin);
    // Said only to whoever knows the password.
    if (account->disabled) {
        req.note("warn", "auth", "Sign-in refused: the account is disabled.", accountId);
        throw ApiError(403, kDisabled);
    }
    const auto& user = account->user;
    const auto& totpSecret = account->totpSecret;
    const auto& lastStep = account->totpLastStep;

    // Two-factor applies only when a sealed secret is stored and is not empty.
    if (totpSecret && !totpSecret->empty()) {
        if (code.empty()) {
            req.note("info", "auth", "Sign-in asked for the two-factor code.", accountId);
            throw ApiError(401, "Two-factor sign-in is on — enter the code from your authenticator app.",
                           {{"needs_code", true}});
        }
        // A secret that cannot be unsealed is a server error, not a refusal, so it is not counted
        // against either throttle.
        auto secret = crypto::unseal(req.config.secretKey, *totpSecret);
        if (!secret) throw std::runtime_error("a two-factor secret cannot be read with this server's key");
        std::string digits;
        // Spaces are removed, so "123 456" is checked as "123456".
        for (char c : code)
            if (c != ' ') digits += c;
        if (auto step = crypto::totpMatch(*secret, digits, unixSeconds())) {
            // A step is good once: the same code seen again (read over a shoulder, replayed) is refused.
            bool fresh = (!lastStep || *step > *lastStep) && accounts::claimTotpStep(req.db, user.id, *step);
            if (!fresh)
                throw refuse("That code was already used — wait for the next one.", {{"needs_code", true}});
        } else if (!useRecoveryCode(req.db, user.id, code)) {
            throw refuse("That code is not right — try again.", {{"needs_code", true}});
        }
    }

    // A successful sign-in resets only the account throttle.
    signInAccountThrottle().succeeded(accountKey);
    auto token = crypto::newToken();
    // Only the token's digest is stored. The raw token is returned once in the response, and the
    // device label is cut to 100 characters.
    accounts::addToken(req.db, user.id, crypto::tokenDigest(token), device.substr(0, 100));
    req.note("info", "auth", "Signed in.", user.id);
    return {{"token", token}, {"user", userJson(user)}};
}

json logout(Request& req) {
    // Deletes only the token that authenticated this request, so other sessions stay signed in.
    accounts::deleteToken(req.db, req.me().tokenId);
    return {{"ok", true}};
}

json me(Request& req) { return {{"user", userJson(req.me())}}; }

}  // namespace

void addAuthRoutes(Router& router) {
    router.add("POST", "auth/login", Access::Public, login);
    router.add("POST", "auth/logout", Access::Member, logout);
    router.add("GET", "me", Access::Member, me);
}

}  // namespace kw

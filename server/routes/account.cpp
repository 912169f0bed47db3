// The signed-in user's own account: name and e-mail, password, and deleting it.
#include <chrono>

#include "core/api.h"
#include "core/crypto.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/throttle.h"
#include "core/web_form.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/accounts.h"

namespace kw {

namespace {

// The sign-up page's limits.
constexpr size_t kMaxName = 100;
// Like kMaxName, this counts characters as characters() measures them, which is UTF-8 code points
// and not bytes.
constexpr size_t kMaxEmail = 254;
// Both password bounds are checked in changePassword on the new password's length in UTF-8
// characters. The current password is never measured.
constexpr size_t kMinPassword = 8;
constexpr size_t kMaxPassword = 1024;

// Someone holding a stolen sign-in must not be able to guess the password through these routes.
Throttle& passwordThrottle() {
    static Throttle t({5, std::chrono::minutes(15), std::chrono::minutes(1), std::chrono::minutes(60)});
    return t;
}

// Checks the account's password; a wrong one answers 403 with `wrongText`.
void checkPassword(Request& req, const std::string& password, const char* wrongText) {
    // The throttle is keyed by account id, so failures on one account never delay another account.
    const auto key = "user:" + std::to_string(req.me().id);
    // The throttle is asked before the password is verified, so a caller who is being held back
    // gets 429 even when the password they give is correct.
    if (auto wait = passwordThrottle().waitSeconds(key); wait > 0)
        throw ApiError(429, tooManyAttemptsText(wait), {{"retry_after", wait}});
    // An empty password counts as a failure without calling verifyPassword, because || stops at
    // the first true test.
    if (password.empty() || !crypto::verifyPassword(accounts::passwordHash(req.db, req.me().id), password)) {
        passwordThrottle().failed(key);
        throw ApiError(403, wrongText);
    }
    passwordThrottle().succeeded(key);
}

size_t characters(const std::string& text) {
    size_t n = 0;
    // Text that is not valid UTF-8 is refused here rather than being given a length.
    if (!html::utf8Length(text, n)) badRequest("The text holds characters that cannot be used.");
    return n;
}

json profile(Request& req) {
    const auto& body = req.body();
    // The stored account supplies the values for fields the body leaves out. If that account no
    // longer exists, the request is answered 401.
    auto current = accounts::find(req.db, req.me().id);
    if (!current) throw ApiError(401, "Not logged in.");
    // A field left out keeps its value.
    auto name = trim(readText(body, "name").value_or(current->name.value_or("")));
    auto email = trim(readText(body, "email").value_or(current->email));
    if (name.empty()) badRequest("Please enter your name.");
    if (characters(name) > kMaxName || webform::hasControl(name))
        badRequest("Your name can be at most " + std::to_string(kMaxName) + " characters, on one line.");
    if (email.empty()) badRequest("Please enter your e-mail address.");
    if (characters(email) > kMaxEmail)
        badRequest("The e-mail address can be at most " + std::to_string(kMaxEmail) + " characters.");
    if (!webform::plausibleEmail(email)) badRequest("Please enter a valid e-mail address, such as name@example.com.");

    // The check that no other account uses the e-mail address and the write of the profile run in
    // one transaction and are committed together.
    db::Transaction tx(req.db);
    if (accounts::emailTakenByOther(req.db, email, req.me().id))
        throw ApiError(409, "Another account already uses this e-mail address.");
    accounts::setProfile(req.db, req.me().id, name, email);
    tx.commit();
    req.note("info", "auth", "Profile changed.");
    // The account is read back after the commit, so the answer shows what was stored.
    return {{"user", userJson(*accounts::find(req.db, req.me().id))}};
}

json changePassword(Request& req) {
    const auto& body = req.body();
    // Passwords are taken exactly as typed, as sign-in takes them.
    auto current = readText(body, "current").value_or("");
    auto fresh = readText(body, "new").value_or("");
    size_t length = 0;
    // The new password is checked before checkPassword runs. A new password that is too short or
    // too long is therefore refused without counting a throttle failure.
    if (!html::utf8Length(fresh, length)) badRequest("The new password holds characters that cannot be used.");
    if (length < kMinPassword)
        badRequest("The new password must be at least " + std::to_string(kMinPassword) + " characters long.");
    if (length > kMaxPassword)
        badRequest("The new password can be at most " + std::to_string(kMaxPassword) + " characters.");
    checkPassword(req, current, "Your current password is wrong.");
    // Hashing is slow on purpose: it runs before the write.
    accounts::setPassword(req.db, req.me().id, crypto::hashPassword(fresh), req.me().tokenId);
    req.note("info", "auth", "Password changed; other sign-ins ended.");
    return {{"ok", true}};
}

json deleteAccount(Request& req) {
    // The password is checked before the transaction opens, so slow verification does not run
    // inside it.
    checkPassword(req, readText(req.body(), "password").value_or(""), "Your password is wrong.");
    db::Transaction tx(req.db);
    auto me = accounts::listed(req.db, req.me().id);
    if (!me) throw ApiError(401, "Not logged in.");
    // Only an enabled administrator is protected as the last one. An administrator whose account
    // is disabled can always delete their own account.
    if (me->user.isAdmin && !me->disabled && accounts::enabledAdmins(req.db) <= 1)
        throw ApiError(409,
                       "You are the server's last administrator. Make someone else an administrator before "
                       "deleting your account.");
    accounts::remove(req.db, req.me().id);
    tx.commit();
    // Not tied to the id: an account made later may be given it again.
    req.note("info", "auth", "Account " + std::to_string(req.me().id) + " was deleted by its owner.", 0);
    return {{"ok", true}};
}

}  // namespace

void addAccountRoutes(Router& router) {
    // All three routes are open to any signed-in member. Each one acts only on req.me().id, the
    // caller's own account.
    router.add("POST", "auth/profile", Access::Member, profile);
    router.add("POST", "auth/password", Access::Member, changePassword);
    router.add("POST", "auth/delete", Access::Member, deleteAccount);
}

}  // namespace kw

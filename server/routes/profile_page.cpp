// "/profile.php": the account's own page in the browser, where two-factor sign-in is turned on
// and off ("Two-factor settings" in the program opens it at #two-factor). The page signs in on
// its own: a short-lived session kept in memory, named by a cookie sent to this page only.
#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "core/api.h"
#include "core/url_encode.h"
#include "core/clock.h"
#include "core/crypto.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/qr.h"
#include "core/throttle.h"
#include "core/web_form.h"
#include "db/connections.h"
#include "routes/pages.h"
#include "store/accounts.h"

namespace kw {

namespace {

// The page's one path. It serves as the form action and as the Path of both cookies, so the
// browser sends them only to this page.
constexpr const char* kPath = "/profile.php";
// Name of the cookie that carries the form token; each rendered form sets it again.
constexpr const char* kCsrfCookie = "kw_profile_csrf";
constexpr const char* kSessionCookie = "kw_profile_session";
constexpr const char* kIssuer = "Kettlewise";
// Largest form body read. Anything larger gets a 413 before any token is checked.
constexpr size_t kMaxBody = 16 * 1024;

using Clock = std::chrono::steady_clock;
// How long a signed-in session lives; each find extends it by this much again.
constexpr auto kIdle = std::chrono::minutes(30);
// Between a right password and its code.
constexpr auto kCodeWait = std::chrono::minutes(5);
// A secret shown for set-up but not yet confirmed with a code.
constexpr auto kPendingLife = std::chrono::minutes(10);
// Wrong codes after a right password before the password must be typed again.
constexpr int kCodeTries = 5;
// Size cap of the session table, enforced in SessionStore::open.
constexpr size_t kMaxSessions = 10000;

// One browser session. After the right password it waits for a code with signedIn false and a
// short deadline. After the code, or when no code is needed, it is signed in with kIdle.
struct WebSession {
    int64_t userId = 0;
    bool signedIn = false;  // false: the password was right, the code is still to come
    std::string passwordMark;  // the password hash's digest at sign-in: a new password ends the session
    Clock::time_point expires;
    // Wrong codes since the password; at kCodeTries the session ends.
    int codeMisses = 0;
    std::string pendingSecret;  // base32, shown for set-up; kept here only, never stored or logged
    // Deadline for pendingSecret; find clears the secret once this passes.
    Clock::time_point pendingUntil;
};

// Only the tokens' digests are kept as keys, so the table itself signs nobody in.
class SessionStore {
public:
    // Returns the raw token for the cookie and keys the session by its digest. When the table is
    // full, expired sessions go first. If it is still full, the one with the earliest expiry is
    // dropped, so a new sign-in always gets a place.
    std::string open(WebSession s) {
        auto token = crypto::newToken();
        std::lock_guard lock(mutex_);
        auto now = Clock::now();
        if (sessions_.size() >= kMaxSessions) {
            std::erase_if(sessions_, [&](const auto& kv) { return kv.second.expires <= now; });
            if (sessions_.size() >= kMaxSessions)
                sessions_.erase(std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
                    return a.second.expires < b.second.expires;
                }));
        }
        sessions_[crypto::tokenDigest(token)] = std::move(s);
        return token;
    }

    // The live session under the token; a signed-in one's idle time starts again.
    std::optional<WebSession> find(const std::string& token) {
        // An empty cookie value is never looked up.
        if (token.empty()) return std::nullopt;
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(crypto::tokenDigest(token));
        if (it == sessions_.end()) return std::nullopt;
        auto now = Clock::now();
        // Expired sessions are removed here, when they are next asked for, as well as when open
        // needs room.
        if (it->second.expires <= now) {
            sessions_.erase(it);
            return std::nullopt;
        }
        // Only a signed-in session's expiry is extended. One still waiting for a code keeps its
        // kCodeWait deadline. The caller gets a copy, so any change it makes must be written back
        // with save.
        if (it->second.signedIn) it->second.expires = now + kIdle;
        // An expired set-up secret is cleared in the stored session too, so confirmSetUp then
        // reports the set-up as expired.
        if (!it->second.pendingSecret.empty() && it->second.pendingUntil <= now) it->second.pendingSecret.clear();
        return it->second;
    }

    // False when the session ended in the meantime (signed out in another tab).
    bool save(const std::string& token, const WebSession& s) {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(crypto::tokenDigest(token));
        // save never brings back a session that was closed. It overwrites the whole stored
        // session, expiry included, with the caller's copy.
        if (it == sessions_.end()) return false;
        it->second = s;
        return true;
    }

    void close(const std::string& token) {
        if (token.empty()) return;
        std::lock_guard lock(mutex_);
        sessions_.erase(crypto::tokenDigest(token));
    }

private:
    // Guards sessions_, and every public method locks it.
    std::mutex mutex_;
    std::unordered_map<std::string, WebSession> sessions_;
};

// Someone holding a signed-in browser must not be able to guess the password or codes here.
Throttle& changeThrottle() {
    // One throttle for the whole process. confirmSetUp and turnOff key it by user id, separately
    // from the sign-in throttles.
    static Throttle t({5, std::chrono::minutes(15), std::chrono::minutes(1), std::chrono::minutes(60)});
    return t;
}

// Base32 with the RFC 4648 alphabet and no '=' padding. buffer keeps the bits not yet written;
// each 5 bits become one character. Example: the single byte 0xFF gives "7" (31), and its last 3
// bits padded with zeros give 11100 (28), "4".
std::string base32(const unsigned char* data, size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < size; ++i) {
        buffer = (buffer << 8) | data[i];
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // Leftover bits are padded with zeros on the right. For 20 bytes (160 bits) nothing is left
    // over and the result is exactly 32 characters.
    if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
    return out;
}

// 20 random bytes from libsodium, encoded as base32 and then wiped from the stack. Only the text
// form lives on.
std::string newTotpSecret() {
    unsigned char key[20];
    randombytes_buf(key, sizeof key);
    auto secret = base32(key, sizeof key);
    sodium_memzero(key, sizeof key);
    return secret;
}

// The e-mail is percent-encoded. The secret needs no encoding because the base32 alphabet holds
// only letters and digits. The URI asks the app for 6-digit codes every 30 seconds.
std::string otpauthUri(const std::string& email, const std::string& secret) {
    return std::string("otpauth://totp/") + kIssuer + ":" + percentEncode(email) + "?secret=" + secret +
           "&issuer=" + kIssuer + "&digits=6&period=30";
}

// "ABCD EFGH ...", easier to copy by hand.
std::string grouped(const std::string& secret) {
    // Adds a space before every fourth character after the first. Example: a 32-character secret
    // becomes 8 groups of 4, 39 characters in all.
    std::string out;
    for (size_t i = 0; i < secret.size(); ++i) {
        if (i && i % 4 == 0) out += ' ';
        out += secret[i];
    }
    return out;
}

// Codes are often typed with a space in the middle ("123 456").
std::string digitsOf(const std::string& code) {
    // Only spaces are removed; any other character is passed on to totpMatch as it is.
    std::string out;
    for (char c : code)
        if (c != ' ') out += c;
    return out;
}

// An empty token clears the cookie with Max-Age=0. HttpOnly keeps it from page scripts, and
// SameSite=Strict keeps it off requests started by other sites.
std::string sessionCookie(const std::string& token) {
    const auto attributes = std::string("; Path=") + kPath + "; HttpOnly; SameSite=Strict";
    if (token.empty()) return std::string(kSessionCookie) + "=" + attributes + "; Max-Age=0";
    // No Max-Age: it ends with the browser, or sooner on the server.
    return std::string(kSessionCookie) + "=" + token + attributes;
}

// The account behind a signed-in session, as it is now.
struct Account {
    User user;
    // The sealed secret as stored; it must be unsealed with the server's key before codes can be
    // checked.
    std::optional<std::string> sealedSecret;
    // Last code step already used; a code counts only when its step is greater.
    std::optional<int64_t> lastStep;
    std::string passwordHash;
    // On only when a sealed secret is present and not empty.
    bool twoFactor() const { return sealedSecret && !sealedSecret->empty(); }
};

// Everything one request needs. session is a copy taken from the store, so changes to it count
// only after save. outcome and userId are read after the request for the log.
struct Visit {
    const httplib::Request& req;
    httplib::Response& res;
    db::Database& db;
    const ServerConfig& config;
    SessionStore& sessions;
    std::string token;  // the session cookie's value
    std::optional<WebSession> session;
    std::string outcome;  // for the administrators' log; never a field's value
    std::optional<int64_t> userId;
};

// None when the account is gone, disabled or its password changed since signing in.
std::optional<Account> accountOf(db::Database& db, const WebSession& s) {
    auto user = accounts::find(db, s.userId);
    if (!user) return std::nullopt;
    // The login is looked up again by e-mail. Its id must still match the session's user, and the
    // account must not be disabled.
    auto login = accounts::findLogin(db, user->email);
    if (!login || login->user.id != s.userId || login->disabled) return std::nullopt;
    // The digest of the current password hash must equal the one taken at sign-in. A changed
    // password changes the hash and ends the session here.
    if (crypto::tokenDigest(login->passwordHash) != s.passwordMark) return std::nullopt;
    return Account{login->user, login->totpSecret, login->totpLastStep, login->passwordHash};
}

// The start of a form: its token and what it asks the page to do.
std::string formStart(const std::string& csrf, const char* action, const char* anchor = "") {
    // Every form carries the CSRF token and the action in hidden fields. The anchor is added to
    // the action URL, so the answer opens at that section.
    return std::string("<form method=\"post\" action=\"") + kPath + anchor +
           "\" accept-charset=\"utf-8\">\n<input type=\"hidden\" name=\"csrf\" value=\"" + csrf +
           "\">\n<input type=\"hidden\" name=\"action\" value=\"" + action + "\">\n";
}

// Both texts are HTML-escaped; an empty text adds nothing.
std::string messages(const std::string& error, const std::string& notice) {
    std::string out;
    if (!error.empty()) out += "<p class=\"error\" role=\"alert\">" + html::escape(error) + "</p>\n";
    if (!notice.empty()) out += "<p class=\"notice\" role=\"status\">" + html::escape(notice) + "</p>\n";
    return out;
}

// Accepts 6 digits, or 7 characters when a space is typed in the middle. digitsOf removes that
// space again.
const char* const kCodeField =
    "<input id=\"code\" name=\"code\" inputmode=\"numeric\" autocomplete=\"one-time-code\" required "
    "maxlength=\"7\" pattern=\"[0-9 ]{6,7}\">\n";

// Every page goes through html::page, so all have the same frame.
void send(Visit& v, int status, const std::string& title, const std::string& body) {
    html::answer(v.res, status, html::page(title, body));
}

// Every form carries a fresh token, set again as the cookie it must come back with.
void showSignIn(Visit& v, int status, const std::string& email = {}, const std::string& error = {},
                const std::string& notice = {}) {
    // A new token is made on each render and set as the CSRF cookie. The next post must carry the
    // same value in its form and its cookie. The e-mail given back is escaped.
    auto csrf = crypto::newToken();
    std::string body = "<h1>Your profile</h1>\n<p>Sign in with your Kettlewise account to change how you sign "
                       "in.</p>\n" + messages(error, notice) + formStart(csrf, "sign-in") +
                       "<label for=\"email\">E-mail</label>\n"
                       "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required "
                       "maxlength=\"254\" value=\"" + html::escape(email) + "\">\n"
                       "<label for=\"password\">Password</label>\n"
                       "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" "
                       "required maxlength=\"1024\">\n"
                       "<button type=\"submit\">Sign in</button>\n</form>\n";
    send(v, status, "Sign in", body);
    v.res.set_header("Set-Cookie", webform::tokenCookie(kCsrfCookie, kPath, csrf));
}

// The code form and the Cancel form share one token. Cancel posts sign-out and ends the
// half-signed-in session.
void showCodeStep(Visit& v, int status, const std::string& error = {}) {
    auto csrf = crypto::newToken();
    std::string body = "<h1>Two-factor sign-in</h1>\n<p>Enter the 6-digit code from your authenticator app.</p>\n" +
                       messages(error, {}) + formStart(csrf, "code") +
                       "<label for=\"code\">Code</label>\n" + kCodeField +
                       "<button type=\"submit\">Sign in</button>\n</form>\n" + formStart(csrf, "sign-out") +
                       "<button type=\"submit\">Cancel</button>\n</form>\n";
    send(v, status, "Two-factor sign-in", body);
    v.res.set_header("Set-Cookie", webform::tokenCookie(kCsrfCookie, kPath, csrf));
}

// Shows one of three states. When two-factor is on, it can be turned off. During a set-up it shows
// the QR code, the key and the confirm form. When off, it offers to start. A pending secret is
// ignored once two-factor is on.
std::string twoFactorSection(const std::string& csrf, const Account& account, const WebSession& s) {
    std::string out = "<section id=\"two-factor\">\n<h2>Two-factor sign-in</h2>\n";
    if (account.twoFactor()) {
        out += "<p>Two-factor sign-in is <strong>on</strong>: signing in asks for a code from your authenticator "
               "app.</p>\n" + formStart(csrf, "disable", "#two-factor") +
               "<label for=\"password\">Current password</label>\n"
               "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" "
               "required maxlength=\"1024\">\n<label for=\"code\">Code from your app</label>\n" + kCodeField +
               "<button type=\"submit\">Turn off two-factor sign-in</button>\n</form>\n";
    } else if (!s.pendingSecret.empty()) {
        // The QR code and the grouped key both carry the pending secret. It appears only on this
        // page and is never stored before it is confirmed.
        out += "<p>Scan this code with your authenticator app:</p>\n" +
               qr::svg(otpauthUri(account.user.email, s.pendingSecret), "QR code for your authenticator app") +
               "\n<p>Or type this key into the app: <code class=\"secret\">" + grouped(s.pendingSecret) +
               "</code></p>\n" + formStart(csrf, "confirm", "#two-factor") +
               "<label for=\"code\">Enter the 6-digit code from your app</label>\n" + kCodeField +
               "<button type=\"submit\">Turn on two-factor sign-in</button>\n</form>\n" +
               formStart(csrf, "cancel", "#two-factor") + "<button type=\"submit\">Cancel</button>\n</form>\n";
    } else {
        out += "<p>Two-factor sign-in is <strong>off</strong>. With it on, signing in also asks for a 6-digit code "
               "from an authenticator app on your phone.</p>\n" + formStart(csrf, "start", "#two-factor") +
               "<button type=\"submit\">Turn on two-factor sign-in</button>\n</form>\n";
    }
    return out + "</section>\n";
}

void showProfile(Visit& v, int status, const Account& account, const std::string& error = {},
                 const std::string& notice = {}) {
    // Needs v.session to be set, since the two-factor section reads the pending secret from it.
    auto csrf = crypto::newToken();
    const auto& u = account.user;
    std::string body = "<h1>Your profile</h1>\n<p>Signed in as <strong>" + html::escape(u.name.value_or(u.email)) +
                       "</strong><br>" + html::escape(u.email) + "</p>\n" + messages(error, notice) +
                       twoFactorSection(csrf, account, *v.session) + formStart(csrf, "sign-out") +
                       "<button type=\"submit\">Sign out</button>\n</form>\n";
    send(v, status, "Your profile", body);
    v.res.set_header("Set-Cookie", webform::tokenCookie(kCsrfCookie, kPath, csrf));
}

// Sent when the form token does not match; nothing has been done at that point.
void showRefusal(Visit& v) {
    send(v, 403, "Form expired",
         "<h1>This form has expired</h1>\n<p>Nothing was changed: the form was not sent from this page, or it was "
         "open for too long.</p>\n<p><a href=\"/profile.php\">Open the page again</a> and send it from there.</p>\n");
}

// Replaces the visitor's session with a new one under a new token, so a token known before
// signing in is worth nothing after.
void startSession(Visit& v, WebSession s) {
    // The old token is closed before a new one is opened, so any token known before a sign-in step
    // stops working.
    v.sessions.close(v.token);
    v.token = v.sessions.open(s);
    v.session = std::move(s);
    v.res.set_header("Set-Cookie", sessionCookie(v.token));
}

// Ends the session in the store and tells the browser to drop its cookie.
void endSession(Visit& v) {
    v.sessions.close(v.token);
    v.token.clear();
    v.session.reset();
    v.res.set_header("Set-Cookie", sessionCookie({}));
}

// Checks the password. Then it opens either a waiting session that expects a code or a signed-in
// one. Both throttles are checked before the password is hashed.
void signIn(Visit& v, const httplib::Params& form) {
    auto email = trim(webform::field(form, "email"));
    // Passwords are taken exactly as typed, as the program's sign-in takes them.
    auto password = webform::field(form, "password");
    if (email.empty() || password.empty()) {
        v.outcome = "Sign-in refused: a field was empty.";
        return showSignIn(v, 400, email, "Please enter your e-mail address and password.");
    }
    // One throttle counts per lowercased e-mail, the other per remote address. The longer of the
    // two waits wins.
    const auto accountKey = lower(email);
    const auto addressKey = v.req.remote_addr;
    auto wait = std::max(signInAccountThrottle().waitSeconds(accountKey), signInAddressThrottle().waitSeconds(addressKey));
    if (wait > 0) {
        v.outcome = "Sign-in refused: too many attempts.";
        return showSignIn(v, 429, email, tooManyAttemptsText(wait));
    }
    auto login = accounts::findLogin(v.db, email);
    // The user id is set even when the password is wrong, so the log names the account that was
    // tried.
    if (login) v.userId = login->user.id;
    if (!login || !crypto::verifyPassword(login->passwordHash, password)) {
        // An unknown e-mail costs the same hashing as a known one.
        if (!login) crypto::verifyPassword(crypto::decoyPasswordHash(), password);
        // A failure counts against both the account and the address.
        signInAccountThrottle().failed(accountKey);
        signInAddressThrottle().failed(addressKey);
        v.outcome = "Sign-in failed: wrong e-mail or password.";
        return showSignIn(v, 401, email, "Wrong e-mail or password.");
    }
    // A disabled account is reported only after the right password.
    if (login->disabled) {
        v.outcome = "Sign-in refused: the account is disabled.";
        return showSignIn(v, 403, email, "This account has been disabled. Ask the server's administrator.");
    }
    const bool needsCode = login->totpSecret && !login->totpSecret->empty();
    WebSession s;
    s.userId = login->user.id;
    s.signedIn = !needsCode;
    s.passwordMark = crypto::tokenDigest(login->passwordHash);
    // A session waiting for a code gets the short kCodeWait deadline, so an unfinished sign-in
    // soon lapses.
    s.expires = Clock::now() + (needsCode ? kCodeWait : kIdle);
    startSession(v, s);
    if (needsCode) {
        v.outcome = "Sign-in asked for the two-factor code.";
        return showCodeStep(v, 200);
    }
    // Success is recorded here only when no code is needed; otherwise signInCode records it after
    // the code.
    signInAccountThrottle().succeeded(accountKey);
    v.outcome = "Signed in.";
    showProfile(v, 200, Account{login->user, {}, {}, login->passwordHash});
}

void signInCode(Visit& v, const httplib::Params& form) {
    // Only a session waiting for a code can take one; a missing or already signed-in session is
    // sent back to sign in.
    if (!v.session || v.session->signedIn) {
        v.outcome = "Code refused: no sign-in was waiting for one.";
        return showSignIn(v, 401, {}, "Your sign-in has expired. Please sign in again.");
    }
    auto user = accounts::find(v.db, v.session->userId);
    auto login = user ? accounts::findLogin(v.db, user->email) : std::nullopt;
    v.userId = v.session->userId;
    // The account may have changed since the password step. If it is gone, disabled or has no
    // secret now, the waiting session ends.
    if (!login || login->disabled || !login->totpSecret || login->totpSecret->empty()) {
        endSession(v);
        v.outcome = "Code refused: the account changed since the password was checked.";
        return showSignIn(v, 401, {}, "Your sign-in has expired. Please sign in again.");
    }
    const auto accountKey = lower(login->user.email);
    // Only the account throttle is waited on here, but below a wrong code counts against both.
    if (auto wait = signInAccountThrottle().waitSeconds(accountKey); wait > 0) {
        v.outcome = "Code refused: too many attempts.";
        return showCodeStep(v, 429, tooManyAttemptsText(wait));
    }
    // A secret that cannot be unsealed throws; the outer handler then shows the failure page.
    auto secret = crypto::unseal(v.config.secretKey, *login->totpSecret);
    if (!secret) throw std::runtime_error("a two-factor secret cannot be read with this server's key");

    std::string error;
    if (auto step = crypto::totpMatch(*secret, digitsOf(webform::field(form, "code")), unixSeconds())) {
        // A step is good once, as in the program's sign-in.
        bool fresh = (!login->totpLastStep || *step > *login->totpLastStep) &&
                     accounts::claimTotpStep(v.db, login->user.id, *step);
        if (fresh) {
            signInAccountThrottle().succeeded(accountKey);
            // Signing in with the code also gets a new token.
            WebSession s = *v.session;
            s.signedIn = true;
            s.codeMisses = 0;
            s.expires = Clock::now() + kIdle;
            startSession(v, s);
            v.outcome = "Signed in with a two-factor code.";
            return showProfile(v, 200, Account{login->user, login->totpSecret, *step, login->passwordHash});
        }
        error = "That code was already used — wait for the next one.";
    } else {
        error = "That code is not right — try again.";
    }
    signInAccountThrottle().failed(accountKey);
    signInAddressThrottle().failed(v.req.remote_addr);
    // The miss is counted on the visit's copy and written back by save below.
    v.session->codeMisses++;
    // Example: with kCodeTries at 5, the fifth wrong code ends the session, and the password must
    // be given again.
    if (v.session->codeMisses >= kCodeTries) {
        endSession(v);
        v.outcome = "Sign-in ended after too many wrong codes.";
        return showSignIn(v, 401, login->user.email, "Too many wrong codes. Please sign in again.");
    }
    v.sessions.save(v.token, *v.session);
    v.outcome = "Sign-in failed: wrong two-factor code.";
    showCodeStep(v, 401, error);
}

// Each start makes a new secret and replaces any earlier pending one. An app set up from the old
// secret no longer matches.
void startSetUp(Visit& v, const Account& account) {
    if (account.twoFactor()) {
        v.outcome = "Two-factor set-up refused: it is already on.";
        return showProfile(v, 409, account, "Two-factor sign-in is already on.");
    }
    v.session->pendingSecret = newTotpSecret();
    v.session->pendingUntil = Clock::now() + kPendingLife;
    v.sessions.save(v.token, *v.session);
    v.outcome = "Two-factor set-up started.";
    showProfile(v, 200, account);
}

void confirmSetUp(Visit& v, const Account& account, const httplib::Params& form) {
    if (account.twoFactor()) {
        v.outcome = "Two-factor set-up refused: it is already on.";
        return showProfile(v, 409, account, "Two-factor sign-in is already on.");
    }
    if (v.session->pendingSecret.empty()) {
        v.outcome = "Two-factor set-up refused: it had expired.";
        return showProfile(v, 409, account, "The set-up has expired. Please start it again.");
    }
    // The change throttle is keyed by user id, so it does not depend on the address.
    const auto key = std::to_string(account.user.id);
    if (auto wait = changeThrottle().waitSeconds(key); wait > 0) {
        v.outcome = "Two-factor set-up refused: too many attempts.";
        return showProfile(v, 429, account, tooManyAttemptsText(wait));
    }
    // The code is checked against the pending plaintext secret, which exists only in the session.
    auto step = crypto::totpMatch(v.session->pendingSecret, digitsOf(webform::field(form, "code")), unixSeconds());
    if (!step) {
        changeThrottle().failed(key);
        v.outcome = "Two-factor set-up: the code was wrong.";
        // The same secret stays on the page, so the app set up from it can try again.
        return showProfile(v, 400, account,
                           "That code is not right. Check that your phone's clock is right and try the next code.");
    }
    // Stored sealed, as every two-factor secret is; the confirming code cannot also sign in.
    if (!accounts::setTotpSecret(v.db, account.user.id, crypto::seal(v.config.secretKey, v.session->pendingSecret),
                                 *step)) {
        // A false from setTotpSecret is reported as two-factor already being on.
        v.outcome = "Two-factor set-up refused: it is already on.";
        return showProfile(v, 409, account, "Two-factor sign-in is already on.");
    }
    changeThrottle().succeeded(key);
    // The pending secret is cleared and written back, so it is not shown again.
    v.session->pendingSecret.clear();
    v.sessions.save(v.token, *v.session);
    // The account is read again, so the page shows the new state with the stored secret.
    auto now = accountOf(v.db, *v.session);
    if (!now) throw std::runtime_error("the account went while two-factor sign-in was turned on");
    v.outcome = "Two-factor sign-in turned on.";
    showProfile(v, 200, *now, {},
                "Two-factor sign-in is on. From now on Kettlewise asks for a code from your app when you sign in.");
}

// Clears any pending secret. An account with two-factor already on is left as it is.
void cancelSetUp(Visit& v, const Account& account) {
    v.session->pendingSecret.clear();
    v.sessions.save(v.token, *v.session);
    v.outcome = "Two-factor set-up cancelled.";
    showProfile(v, 200, account, {}, account.twoFactor() ? "" : "Two-factor sign-in stays off.");
}

// Turning off needs the current password and a fresh code. Both failures count against the change
// throttle.
void turnOff(Visit& v, const Account& account, const httplib::Params& form) {
    if (!account.twoFactor()) {
        v.outcome = "Turning two-factor sign-in off refused: it is off.";
        return showProfile(v, 409, account, "Two-factor sign-in is already off.");
    }
    const auto key = std::to_string(account.user.id);
    if (auto wait = changeThrottle().waitSeconds(key); wait > 0) {
        v.outcome = "Turning two-factor sign-in off refused: too many attempts.";
        return showProfile(v, 429, account, tooManyAttemptsText(wait));
    }
    auto password = webform::field(form, "password");
    if (password.empty() || !crypto::verifyPassword(account.passwordHash, password)) {
        changeThrottle().failed(key);
        v.outcome = "Turning two-factor sign-in off refused: wrong password.";
        return showProfile(v, 403, account, "Your password is wrong. Two-factor sign-in stays on.");
    }
    auto secret = crypto::unseal(v.config.secretKey, *account.sealedSecret);
    if (!secret) throw std::runtime_error("a two-factor secret cannot be read with this server's key");
    auto step = crypto::totpMatch(*secret, digitsOf(webform::field(form, "code")), unixSeconds());
    // The same rule as signing in: a newer step than the last one used, and claimTotpStep must
    // accept it.
    bool fresh = step && (!account.lastStep || *step > *account.lastStep) &&
                 accounts::claimTotpStep(v.db, account.user.id, *step);
    if (!fresh) {
        changeThrottle().failed(key);
        v.outcome = "Turning two-factor sign-in off refused: wrong or used code.";
        return showProfile(v, 403, account,
                           step ? "That code was already used — wait for the next one."
                                : "That code is not right. Two-factor sign-in stays on.");
    }
    changeThrottle().succeeded(key);
    // The session stays signed in; the page is shown as an account without a secret.
    accounts::clearTotpSecret(v.db, account.user.id);
    v.outcome = "Two-factor sign-in turned off.";
    showProfile(v, 200, Account{account.user, {}, {}, account.passwordHash}, {},
                "Two-factor sign-in is off. Signing in asks only for your password.");
}

// What a GET shows, and what a post falls back to when its session is gone.
void showCurrent(Visit& v, int status = 200, const std::string& error = {}) {
    // A session still waiting for a code sees the code step. A signed-in session with a valid
    // account sees the profile. Anything else sees the sign-in form.
    if (v.session && !v.session->signedIn) return showCodeStep(v, status, error);
    if (v.session) {
        if (auto account = accountOf(v.db, *v.session)) {
            v.userId = account->user.id;
            return showProfile(v, status, *account, error);
        }
        // The account is gone or has changed, so the session is ended and its cookie cleared.
        endSession(v);
    } else if (!v.token.empty()) {
        // A cookie for a session that ended: the browser can forget it.
        v.res.set_header("Set-Cookie", sessionCookie({}));
        v.token.clear();
    }
    // Any status other than 200 becomes 401 on the sign-in form.
    showSignIn(v, status == 200 ? 200 : 401, {}, error);
}

// The order is size limit, then CSRF token, then the actions that need no sign-in, then the
// account check for the rest. No action runs before the token matches.
void receive(Visit& v, const httplib::ContentReader& reader) {
    httplib::Params form;
    if (!webform::readForm(reader, kMaxBody, form)) {
        v.outcome = "The form was too large.";
        return send(v, 413, "Form too large",
                    "<h1>The form is too large</h1>\n<p><a href=\"/profile.php\">Open the page again</a>.</p>\n");
    }
    // The token is checked even for sign-in.
    if (!webform::tokenMatches(v.req, kCsrfCookie, form)) {
        v.outcome = "The form had expired or was not sent from its page.";
        if (v.session) v.userId = v.session->userId;
        return showRefusal(v);
    }
    const auto action = webform::field(form, "action");
    if (action == "sign-in") return signIn(v, form);
    if (action == "code") return signInCode(v, form);
    if (action == "sign-out") {
        if (v.session) v.userId = v.session->userId;
        endSession(v);
        v.outcome = "Signed out.";
        return showSignIn(v, 200, {}, {}, "You are signed out.");
    }

    std::optional<Account> account;
    if (v.session && v.session->signedIn) account = accountOf(v.db, *v.session);
    if (!account) {
        v.outcome = "Refused: not signed in.";
        // Only a signed-in session whose account is no longer valid is ended. A session still
        // waiting for a code is kept, and showCurrent shows the code step again.
        if (v.session && v.session->signedIn) endSession(v);
        return showCurrent(v, 401, "Please sign in first.");
    }
    v.userId = account->user.id;
    if (action == "start") return startSetUp(v, *account);
    if (action == "confirm") return confirmSetUp(v, *account, form);
    if (action == "cancel") return cancelSetUp(v, *account);
    if (action == "disable") return turnOff(v, *account, form);
    // An unknown action changes nothing and shows the profile with a 400.
    v.outcome = "Refused: an unknown action.";
    showProfile(v, 400, *account, "The page did not understand that. Please try again.");
}

// The page shown when a request throws; it says nothing about the cause.
std::string failedPage() {
    return html::page("Something went wrong",
                      "<h1>Something went wrong</h1>\n<p>Nothing was changed. Please try again later.</p>\n");
}

}  // namespace

// Sessions are held by a shared_ptr captured by both handlers, so they outlive this function. They
// live only in memory and end when the process stops. connections and config are captured by
// reference.
void addProfilePage(httplib::Server& server, db::Connections& connections, const ServerConfig& config) {
    auto sessions = std::make_shared<SessionStore>();
    // The dot is escaped because the server matches route paths as regular expressions.
    const std::string path = R"(/profile\.php)";
    auto visit = [sessions, &connections, &config](const httplib::Request& req, httplib::Response& res) {
        // Each request looks up its session once, here; handlers then work on that copy.
        auto token = html::cookie(req.get_header_value("Cookie"), kSessionCookie);
        return Visit{req, res, connections.get(), config, *sessions, token, sessions->find(token), {}, std::nullopt};
    };
    server.Get(path, [visit](const httplib::Request& req, httplib::Response& res) {
        webform::logged(req, res, failedPage(), [&] {
            auto v = visit(req, res);
            showCurrent(v);
        });
    });
    // The POST handler takes a content reader, so receive can stop reading past kMaxBody.
    server.Post(path, [visit, &connections](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
        std::string outcome;
        std::optional<int64_t> userId;
        webform::logged(req, res, failedPage(), [&] {
            auto v = visit(req, res);
            receive(v, reader);
            outcome = v.outcome;
            userId = v.userId;
        });
        // Logged outside the guarded block, so a request that threw is still recorded with the
        // default outcome.
        webform::record(connections.get(), req, res.status, "profile",
                        outcome.empty() ? "Something went wrong; nothing was changed." : outcome, userId);
    });
}

}  // namespace kw

// The account's page in the browser, "/profile.php" (signing in there, two-factor sign-in turned
// on and off), and the update's download page with the files it links to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "core/crypto.h"
#include "db/database.h"
#include "server_process.h"

#ifdef KW_TESTS_READ_QR
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#endif

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// What a test needs from one HTTP answer: status, body, Content-Type, every Set-Cookie value, and
// the form token, error, notice and two-factor secret found in the HTML. A field that is not found
// stays empty, and status 0 means no answer came.
struct WebPage {
    int status = 0;
    std::string body, contentType, token, error, notice, secret;
    std::vector<std::string> setCookies;
    bool has(const std::string& text) const { return body.find(text) != std::string::npos; }
};

// Each field is taken from the first regex match in the body. The secret is shown in groups of
// base32 letters (A-Z, 2-7) separated by spaces; the spaces are removed so it can be compared and
// decoded.
WebPage toPage(const httplib::Result& res) {
    WebPage p;
    if (!res) return p;
    p.status = res->status;
    p.body = res->body;
    p.contentType = res->get_header_value("Content-Type");
    for (size_t i = 0; i < res->get_header_value_count("Set-Cookie"); ++i)
        p.setCookies.push_back(res->get_header_value("Set-Cookie", i));
    std::smatch m;
    static const std::regex token(R"re(name="csrf" value="([^"]*)")re");
    if (std::regex_search(p.body, m, token)) p.token = m[1];
    static const std::regex error(R"(<p class="error" role="alert">([^<]*)</p>)");
    if (std::regex_search(p.body, m, error)) p.error = m[1];
    static const std::regex notice(R"(<p class="notice" role="status">([^<]*)</p>)");
    if (std::regex_search(p.body, m, notice)) p.notice = m[1];
    static const std::regex secret(R"(<code class="secret">([A-Z2-7 ]+)</code>)");
    if (std::regex_search(p.body, m, secret)) p.secret = std::regex_replace(m[1].str(), std::regex(" "), "");
    return p;
}

// Joins the fields into a form body, each key and value percent-encoded by cpp-httplib's helper
// and the pairs joined by "&". The order is kept, so a key given twice is sent twice.
std::string formEncode(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
    }
    return out;
}

// A browser on "/profile.php": keeps the cookies the page sets and sends each form with the
// token of the page it came from.
class Browser {
public:
    explicit Browser(int port) : port_(port) {}

    WebPage open() { return keep(client().Get("/profile.php", headers())); }

    // Adds the token from the last page received and the action name after the given fields. The
    // token sent is therefore whatever the previous open(), send() or post() returned.
    WebPage send(const std::string& action, Fields fields = {}) {
        fields.emplace_back("csrf", last.token);
        fields.emplace_back("action", action);
        return post(fields);
    }

    // Posts the fields exactly as given, with no token added; the forged-form test relies on this.
    WebPage post(const Fields& fields) {
        return keep(client().Post("/profile.php", headers(), formEncode(fields), "application/x-www-form-urlencoded"));
    }

    // Opens the page first so that send() has a current token and its cookie, then posts the
    // sign-in form.
    WebPage signIn(const std::string& email, const std::string& password = "kettlewise") {
        open();
        return send("sign-in", {{"email", email}, {"password", password}});
    }

    // Cookie jar keyed by name. Copying a Browser copies the jar and last, which the forged-form
    // test uses to act as the same signed-in browser.
    std::map<std::string, std::string> cookies;
    WebPage last;

private:
    httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }
    // Joins the jar into a single Cookie header such as "a=1; b=2", in name order; an empty jar
    // sends no Cookie header at all.
    httplib::Headers headers() const {
        std::string header;
        for (const auto& [name, value] : cookies) header += (header.empty() ? "" : "; ") + name + "=" + value;
        return header.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", header}};
    }
    // Stores the page in last, then applies each Set-Cookie. The name runs up to the first "=",
    // and the value up to the first ";" or to the end when there is none. A cookie carrying
    // Max-Age=0 is removed instead of stored. "kw_profile_session=ab12; Path=/profile.php;
    // HttpOnly" stores ab12.
    WebPage keep(const httplib::Result& res) {
        last = toPage(res);
        for (const auto& c : last.setCookies) {
            auto eq = c.find('='), end = c.find(';');
            auto name = c.substr(0, eq), value = c.substr(eq + 1, end - eq - 1);
            if (c.find("Max-Age=0") != std::string::npos)
                cookies.erase(name);
            else
                cookies[name] = value;
        }
        return last;
    }
    int port_;
};

// The phone's app: each code it gives is one the server has not seen and still takes (the
// server accepts the step before and after its own).
struct Authenticator {
    // The base32 secret is decoded into raw key bytes once, at construction.
    explicit Authenticator(const std::string& secret) : key(*kw::crypto::base32Decode(secret)) {}
    std::vector<uint8_t> key;
    // The last 30-second time step whose code was handed out; -1 before the first.
    int64_t used = -1;

    // Returns the code for the earliest step that is after used and no earlier than the window
    // start. During the first 20 seconds of a step the window includes the previous step; after
    // that it starts at the current one. If used+1 is already past now+1, it waits a second and
    // tries again. At t=1000, now=33 and t%30=10, so the calls give steps 32, 33 and 34, and a
    // fourth waits.
    std::string next() {
        for (;;) {
            const auto t = static_cast<int64_t>(std::time(nullptr));
            const auto now = t / 30;
            // Last step's code only while this step has time left to reach the server in.
            const auto first = std::max(used + 1, t % 30 < 20 ? now - 1 : now);
            if (first <= now + 1) {
                used = first;
                return kw::crypto::totpCode(key, static_cast<uint64_t>(first));
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    // One that matches no step near now.
    std::string wrong() const {
        const auto now = static_cast<int64_t>(std::time(nullptr)) / 30;
        return kw::crypto::totpCode(key, static_cast<uint64_t>(now + 50));
    }
};

// Returns the whole Set-Cookie line of the session cookie, attributes included, or an empty string
// when this answer set none.
std::string sessionCookieOf(const WebPage& page) {
    for (const auto& c : page.setCookies)
        if (c.rfind("kw_profile_session=", 0) == 0) return c;
    return {};
}

// Signs in through the JSON route without a token. The code is added only when it is not empty, so
// the default shows whether an account asks for one.
Reply apiSignIn(int port, const std::string& email, const std::string& code = {},
                const std::string& password = "kettlewise") {
    json body = {{"email", email}, {"password", password}};
    if (!code.empty()) body["code"] = code;
    return Api(port).post("auth/login", body);
}

// One server serves the whole suite, started before its first test and deleted after its last.
// Accounts, used codes and failed-attempt counts therefore carry over from one test to the next,
// and several tests make an account of their own with newAccount.
class ProfilePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static ServerProcess* server;
    static int port() { return server->port(); }
};
ServerProcess* ProfilePage::server = nullptr;

}  // namespace

// The e-mail is typed in capitals and shown in lower case, so sign-in ignores case. The session
// cookie must be HttpOnly, SameSite=Strict and limited to the page's path, with a value of 64
// lower-case hex characters.
TEST_F(ProfilePage, SignsInWithAStrictSessionCookieAndSignsOut) {
    Browser browser(port());
    auto form = browser.open();
    ASSERT_EQ(form.status, 200);
    EXPECT_EQ(form.contentType, "text/html; charset=utf-8");
    for (const char* field : {R"(name="email")", R"(name="password")", R"(method="post")"})
        EXPECT_TRUE(form.has(field)) << field;
    EXPECT_TRUE(sessionCookieOf(form).empty());

    auto signedIn = browser.send("sign-in", {{"email", "MILO@kettlewise.test"}, {"password", "kettlewise"}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_TRUE(signedIn.has("milo@kettlewise.test"));
    EXPECT_TRUE(signedIn.has(R"(id="two-factor")"));
    EXPECT_TRUE(signedIn.has("Turn on two-factor sign-in"));
    EXPECT_FALSE(signedIn.has("kettlewise\""));  // the password is not echoed back
    const auto cookie = sessionCookieOf(signedIn);
    for (const char* attr : {"HttpOnly", "SameSite=Strict", "Path=/profile.php"})
        EXPECT_NE(cookie.find(attr), std::string::npos) << cookie;
    const auto session = browser.cookies["kw_profile_session"];
    EXPECT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{64}"))) << session;
    EXPECT_TRUE(browser.open().has(R"(id="two-factor")"));

    // The sign-out answer must carry the session cookie with Max-Age=0, because only that makes
    // keep() drop it from the jar, as the count check below requires.
    auto out = browser.send("sign-out");
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.notice, "You are signed out.");
    EXPECT_EQ(browser.cookies.count("kw_profile_session"), 0u);
    // The old cookie names nothing any more on the server either.
    Browser replay(port());
    replay.cookies["kw_profile_session"] = session;
    auto again = replay.open();
    EXPECT_FALSE(again.has(R"(id="two-factor")"));
    EXPECT_TRUE(again.has(R"(name="password")"));
}

// A wrong password and an unknown e-mail get the same 401 and the same text. Each case uses a
// fresh Browser, so no session or token carries over, and the typed e-mail is put back into the
// form.
TEST_F(ProfilePage, WrongPasswordsAreRefusedThenSlowedDown) {
    newAccount(*server, "guessed@kettlewise.test", "Guessed");
    struct Case {
        std::string why, email, password;
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"wrong password", "guessed@kettlewise.test", "not-the-password", 401, "Wrong e-mail or password."},
        {"unknown e-mail", "nobody-here@kettlewise.test", "kettlewise", 401, "Wrong e-mail or password."},
        {"no password", "guessed@kettlewise.test", "", 400, "Please enter your e-mail address and password."},
    };
    for (const auto& c : cases) {
        Browser browser(port());
        auto r = browser.signIn(c.email, c.password);
        EXPECT_EQ(r.status, c.status) << c.why;
        EXPECT_EQ(r.error, c.error) << c.why;
        EXPECT_TRUE(sessionCookieOf(r).empty()) << c.why;
        EXPECT_FALSE(r.has(R"(id="two-factor")")) << c.why;
        EXPECT_TRUE(r.has("value=\"" + c.email + "\"")) << c.why;  // kept for the next try
    }

    // After ten wrong guesses even the right password waits.
    for (int i = 0; i < 10; ++i) Browser(port()).signIn("guessed@kettlewise.test", "guess-" + std::to_string(i));
    auto locked = Browser(port()).signIn("guessed@kettlewise.test");
    EXPECT_EQ(locked.status, 429);
    EXPECT_NE(locked.error.find("Too many attempts"), std::string::npos) << locked.error;
    EXPECT_TRUE(sessionCookieOf(locked).empty());
}

// A signed-in page session ends once the account's password is changed through the API, and again
// once an administrator disables the account. A sign-in after that is refused with 403, and the
// error mentions that the account is disabled.
TEST_F(ProfilePage, ASessionEndsWithADisabledAccountOrANewPassword) {
    auto ada = Api::login(port(), "ada@kettlewise.test");
    auto cook = newAccount(*server, "short-lived@kettlewise.test", "Short Lived");
    // The new account's own API session reads its user id, which the admin route below needs.
    const auto id = cook.get("me").body["user"]["id"].get<int64_t>();

    Browser browser(port());
    ASSERT_TRUE(browser.signIn("short-lived@kettlewise.test").has(R"(id="two-factor")"));
    ASSERT_EQ(cook.post("auth/password", {{"current", "kettlewise"}, {"new", "another-password"}}).status, 200);
    EXPECT_FALSE(browser.open().has(R"(id="two-factor")"));

    ASSERT_TRUE(browser.signIn("short-lived@kettlewise.test", "another-password").has(R"(id="two-factor")"));
    ASSERT_EQ(ada.post("admin/users/" + std::to_string(id), {{"disabled", true}}).status, 200);
    EXPECT_FALSE(browser.open().has(R"(id="two-factor")"));
    auto refused = browser.signIn("short-lived@kettlewise.test", "another-password");
    EXPECT_EQ(refused.status, 403);
    EXPECT_NE(refused.error.find("disabled"), std::string::npos) << refused.error;
}

// "start" shows a QR image and a 32-letter base32 secret. Until a code confirms it, the API still
// signs in without a code, and a wrong code leaves the same secret on the page.
TEST_F(ProfilePage, TwoFactorTurnedOnWithACodeAndOffWithPasswordAndCode) {
    const std::string email = "milo@kettlewise.test";
    Browser browser(port());
    ASSERT_EQ(browser.signIn(email).status, 200);

    auto setUp = browser.send("start");
    ASSERT_EQ(setUp.status, 200) << setUp.body;
    EXPECT_TRUE(setUp.has("<svg"));
    ASSERT_TRUE(std::regex_match(setUp.secret, std::regex("[A-Z2-7]{32}"))) << setUp.secret;  // 20 bytes
    const auto secret = setUp.secret;
    EXPECT_TRUE(setUp.has("Enter the 6-digit code from your app"));
    Authenticator phone(secret);
    // Shown is not turned on.
    EXPECT_EQ(apiSignIn(port(), email).status, 200);

    auto wrong = browser.send("confirm", {{"code", phone.wrong()}});
    EXPECT_EQ(wrong.status, 400);
    EXPECT_FALSE(wrong.error.empty());
    EXPECT_EQ(wrong.secret, secret);  // the same one, for the app already set up from it
    EXPECT_EQ(browser.open().secret, secret);
    EXPECT_EQ(apiSignIn(port(), email).status, 200);

    const auto confirming = phone.next();
    // The code is sent split by a space, as in "123 456", and the confirm step still accepts it.
    auto on = browser.send("confirm", {{"code", confirming.substr(0, 3) + " " + confirming.substr(3)}});
    ASSERT_EQ(on.status, 200) << on.body;
    EXPECT_NE(on.notice.find("Two-factor sign-in is on"), std::string::npos) << on.notice;
    EXPECT_TRUE(on.has("Turn off two-factor sign-in"));
    // Once the feature is on, neither the answer nor a fresh page shows the secret, whole or in
    // its spaced groups, nor the QR image.
    for (const auto& page : {on, browser.open()}) {
        EXPECT_FALSE(page.has(secret));
        EXPECT_FALSE(page.has(secret.substr(0, 4) + " " + secret.substr(4, 4)));
        EXPECT_FALSE(page.has("<svg"));
    }
    {
        // The database is read directly: the column holds a sealed value that does not contain the
        // plain secret.
        kw::db::Database db(server->dbPath());
        auto stored = db.scalarText("SELECT totp_secret FROM users WHERE email = ?", {email}).value_or("");
        EXPECT_TRUE(kw::crypto::isSealed(stored)) << stored;
        EXPECT_EQ(stored.find(secret), std::string::npos);
    }

    // The program's sign-in now asks for a code, and takes each code once.
    auto asked = apiSignIn(port(), email);
    EXPECT_EQ(asked.status, 401);
    EXPECT_EQ(asked.body.value("needs_code", false), true) << asked.body.dump();
    // The code that confirmed the setup now counts as used, so signing in with it is refused;
    // phone.next() moves on to a later step that the server has not seen.
    EXPECT_EQ(apiSignIn(port(), email, confirming).status, 401);
    const auto signInCode = phone.next();
    EXPECT_EQ(apiSignIn(port(), email, signInCode).status, 200);

    struct Attempt {
        std::string why, password, code, error;
    };
    // offCode is taken before the refusals and is not used by them except with a wrong password.
    // After each refused disable, the page still offers to turn the feature off, and the API still
    // asks for a code.
    const auto offCode = phone.next();
    const std::vector<Attempt> refused = {
        {"wrong password", "not-my-password", offCode, "Your password is wrong"},
        {"wrong code", "kettlewise", phone.wrong(), "That code is not right"},
        {"a used code", "kettlewise", signInCode, "already used"},
        {"no code", "kettlewise", "", "That code is not right"},
    };
    for (const auto& a : refused) {
        auto r = browser.send("disable", {{"password", a.password}, {"code", a.code}});
        EXPECT_EQ(r.status, 403) << a.why;
        EXPECT_NE(r.error.find(a.error), std::string::npos) << a.why << ": " << r.error;
        EXPECT_TRUE(r.has("Turn off two-factor sign-in")) << a.why;
    }
    EXPECT_EQ(apiSignIn(port(), email).status, 401);

    // A code refused with a wrong password was not used up.
    auto off = browser.send("disable", {{"password", "kettlewise"}, {"code", offCode}});
    ASSERT_EQ(off.status, 200) << off.body;
    EXPECT_NE(off.notice.find("Two-factor sign-in is off"), std::string::npos) << off.notice;
    EXPECT_TRUE(off.has("Turn on two-factor sign-in"));
    EXPECT_EQ(apiSignIn(port(), email).status, 200);

    // The administrators' log tells what happened on the page, and nothing that was typed.
    auto logs = Api::login(port(), "ada@kettlewise.test").get("admin/logs", {{"level", "debug"}, {"limit", "500"}});
    ASSERT_EQ(logs.status, 200);
    const auto text = logs.body.dump();
    for (const auto& typed : {secret, confirming, signInCode, std::string("not-my-password")})
        EXPECT_EQ(text.find(typed), std::string::npos) << typed;
    bool turnedOn = false, turnedOff = false;
    for (const auto& e : logs.body["entries"]) {
        const bool page = e["source"] == "web" && e["request"] == "POST /profile.php" && e["user_email"] == email;
        turnedOn |= page && e["message"] == "Two-factor sign-in turned on.";
        turnedOff |= page && e["message"] == "Two-factor sign-in turned off.";
    }
    EXPECT_TRUE(turnedOn);
    EXPECT_TRUE(turnedOff);
}

// Uses an account that already asks for a code, with the Authenticator built from the same secret.
// The second step shows only the code field.
TEST_F(ProfilePage, AnAccountWithTwoFactorGivesACodeToSignIn) {
    const std::string email = "tess@kettlewise.test";
    Authenticator phone("JBSWY3DPEHPK3PXP");
    Browser browser(port());
    auto step = browser.signIn(email);
    ASSERT_EQ(step.status, 200);
    EXPECT_TRUE(step.has(R"(name="code")"));
    EXPECT_FALSE(step.has(R"(id="two-factor")"));
    EXPECT_FALSE(step.has(R"(name="password")"));  // asked once, on the first step
    // A password alone opens nothing.
    EXPECT_FALSE(browser.open().has(R"(id="two-factor")"));
    // Before the code is given, the half-finished session cannot act: "start" gets 401 and no
    // account page.
    auto early = browser.send("start");
    EXPECT_EQ(early.status, 401);
    EXPECT_FALSE(early.has(R"(id="two-factor")"));

    auto wrong = browser.send("code", {{"code", phone.wrong()}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_NE(wrong.error.find("not right"), std::string::npos) << wrong.error;
    const auto code = phone.next();
    auto in = browser.send("code", {{"code", code}});
    ASSERT_EQ(in.status, 200) << in.body;
    EXPECT_TRUE(in.has(R"(id="two-factor")"));
    EXPECT_TRUE(in.has("Turn off two-factor sign-in"));

    // The same code read over a shoulder signs nobody else in.
    Browser other(port());
    // A second browser passes the password step to reach the code form, then replays the code the
    // first browser just used.
    other.signIn(email);
    auto replayed = other.send("code", {{"code", code}});
    EXPECT_EQ(replayed.status, 401);
    EXPECT_NE(replayed.error.find("already used"), std::string::npos) << replayed.error;

    // Five wrong codes (the replayed one counts) after one right password end the attempt: the
    // password is asked again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(other.send("code", {{"code", phone.wrong()}}).status, 401);
    EXPECT_TRUE(other.cookies.count("kw_profile_session"));
    auto last = other.send("code", {{"code", phone.wrong()}});
    EXPECT_NE(last.error.find("Too many wrong codes"), std::string::npos) << last.error;
    EXPECT_TRUE(last.has(R"(name="password")"));
    EXPECT_EQ(other.cookies.count("kw_profile_session"), 0u);
}

// Each case copies the signed-in browser, jar and all, and posts "start" or "sign-out" with no
// token, with a made-up token, or with the right token but without the kw_profile_csrf cookie.
// Every one gets 403 and a page linking back to /profile.php. Afterwards the original is still
// signed in with no secret set up, so neither action ran.
TEST_F(ProfilePage, FormsWithoutTheirTokenChangeNothing) {
    newAccount(*server, "forged@kettlewise.test", "Forged");
    Browser browser(port());
    ASSERT_TRUE(browser.signIn("forged@kettlewise.test").has(R"(id="two-factor")"));
    const auto token = browser.last.token;
    struct Case {
        std::string why;
        bool withCookie;
        std::optional<std::string> field;
    };
    const std::vector<Case> cases = {
        {"no token", true, std::nullopt},
        {"another token", true, std::string(64, 'a')},
        {"no cookie for it", false, token},
    };
    for (const auto& action : {"start", "sign-out"})
        for (const auto& c : cases) {
            Browser forger = browser;
            if (!c.withCookie) forger.cookies.erase("kw_profile_csrf");
            Fields fields = {{"action", action}};
            if (c.field) fields.emplace_back("csrf", *c.field);
            auto r = forger.post(fields);
            EXPECT_EQ(r.status, 403) << action << ", " << c.why;
            EXPECT_TRUE(r.has("/profile.php")) << action << ", " << c.why;
        }
    auto still = browser.open();
    EXPECT_TRUE(still.has("Turn on two-factor sign-in"));  // signed in, nothing set up
    EXPECT_TRUE(still.secret.empty());

    // A stranger who has opened the page but posts sign-in without a token gets 403 and no
    // session, even with the right password.
    Browser stranger(port());
    stranger.open();
    auto forgedSignIn =
        stranger.post({{"action", "sign-in"}, {"email", "forged@kettlewise.test"}, {"password", "kettlewise"}});
    EXPECT_EQ(forgedSignIn.status, 403);
    EXPECT_TRUE(sessionCookieOf(forgedSignIn).empty());
}

// Skipped unless built with ZXing. Otherwise the QR image is redrawn from its SVG path and read
// back. The address must carry the e-mail percent-encoded ("&" as %26, "+" as %2B, "@" as %40) and
// the secret shown on the page.
TEST_F(ProfilePage, QrCodeReadsAsTheAuthenticatorAddress) {
#ifndef KW_TESTS_READ_QR
    GTEST_SKIP() << "built without ZXing to read the code";
#else
    newAccount(*server, "q&a+cook@kettlewise.test", "Q and A");
    Browser browser(port());
    ASSERT_EQ(browser.signIn("q&a+cook@kettlewise.test").status, 200);
    auto page = browser.send("start");
    ASSERT_FALSE(page.secret.empty());

    // The path's runs of dark modules drawn into a picture, four pixels a module.
    std::smatch m;
    // The viewBox gives the code's side in modules, and the two sides must match.
    ASSERT_TRUE(std::regex_search(page.body, m, std::regex(R"re(<svg[^>]*viewBox="0 0 (\d+) (\d+)")re")));
    const int side = std::stoi(m[1]), scale = 4;
    ASSERT_EQ(side, std::stoi(m[2]));
    // An all-white 8-bit grey picture, side*4 pixels square; a 33-module code becomes 132 by 132
    // pixels.
    std::vector<uint8_t> pixels(static_cast<size_t>(side * scale) * side * scale, 255);
    // Each run is "M x,y h w v1 h-w z", a one-module-high bar starting at column x, w modules
    // wide, on row y. M3,5h2v1h-2z blackens pixel rows 20 to 23 across columns 12 to 19.
    static const std::regex run(R"(M(\d+),(\d+)h(\d+)v1h-\d+z)");
    int runs = 0;
    for (std::sregex_iterator it(page.body.begin(), page.body.end(), run), end; it != end; ++it, ++runs) {
        const int x0 = std::stoi((*it)[1]), y = std::stoi((*it)[2]), width = std::stoi((*it)[3]);
        for (int py = y * scale; py < (y + 1) * scale; ++py)
            for (int px = x0 * scale; px < (x0 + width) * scale; ++px) pixels[size_t(py) * side * scale + px] = 0;
    }
    ASSERT_GT(runs, 0);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // Width and height are both side*scale, matching the row length the loop above wrote with.
    auto read = ZXing::ReadBarcode({pixels.data(), side * scale, side * scale, ZXing::ImageFormat::Lum}, hints);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.text(), "otpauth://totp/Kettlewise:q%26a%2Bcook%40kettlewise.test?secret=" + page.secret +
                               "&issuer=Kettlewise&digits=6&period=30");
#endif
}

namespace {

// One GET without cookies or a token, turned into a WebPage.
WebPage getPage(int port, const std::string& path) { return toPage(httplib::Client("127.0.0.1", port).Get(path)); }

}  // namespace

// Starts with no offer, publishes one through the admin settings, and checks the page. The sha256
// shows in lower case, markup in the version name and notes comes out as entities, and 3*1024*1024
// bytes shows as "3.0 MB". Publishing null removes the offer again.
TEST(DownloadPage, ShowsThePublishedOfferEscaped) {
    ServerProcess server;
    EXPECT_TRUE(getPage(server.port(), "/download.php").has("No update is published."));

    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const std::string sha = "ABCDEF0123456789" + std::string(48, 'a');
    const std::string shaShown = "abcdef0123456789" + std::string(48, 'a');
    const auto url = "http://127.0.0.1:" + std::to_string(server.port()) + "/downloads/kettlewise-9.1-linux.tar.gz";
    const json offer = {{"version_name", "9.1 <beta>"}, {"version_code", 91}, {"url", url}, {"sha256", sha},
                        {"notes", "Faster search & <b>bold</b> fixes"}, {"size", 3 * 1024 * 1024}};
    ASSERT_EQ(ada.post("admin/settings", {{"update", offer}}).status, 200);

    auto page = getPage(server.port(), "/download.php");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    for (const auto& shown : {std::string("9.1 &lt;beta&gt;"), std::string("<dd>91</dd>"), shaShown,
                              std::string("Faster search &amp; &lt;b&gt;bold&lt;/b&gt; fixes"),
                              "href=\"" + url + "\"", std::string("3.0 MB")})
        EXPECT_TRUE(page.has(shown)) << shown;
    EXPECT_FALSE(page.has("<beta>"));
    EXPECT_FALSE(page.has("<b>bold"));
    EXPECT_FALSE(page.has("No update is published."));

    ASSERT_EQ(ada.post("admin/settings", {{"update", nullptr}}).status, 200);
    EXPECT_TRUE(getPage(server.port(), "/download.php").has("No update is published."));
}

// The startup offer (--update-json) is shown when none was published; only web addresses and
// paths on this server become links.
TEST(DownloadPage, ShowsTheStartupOfferAndLinksOnlyToWebAddresses) {
    struct Case {
        std::string url;
        bool linked;
    };
    const std::vector<Case> cases = {
        {"/downloads/kettlewise-9.1-linux.tar.gz", true},
        {"javascript:alert(1)", false},
        {"//elsewhere.test/kettlewise.zip", false},
    };
    // Each case writes its offer to its own temporary file and starts a server that reads it at
    // startup; the file is removed once that server is up.
    for (const auto& c : cases) {
        char path[] = "/tmp/kw-update-XXXXXX";
        // mkstemp creates and opens the file. Only the name is needed, so the descriptor is closed
        // and the file is rewritten through an ofstream.
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        std::ofstream(path) << json{{"version_name", "9.1"}, {"version_code", "91"}, {"url", c.url},
                                    {"sha256", std::string(64, 'b')}}
                                   .dump();
        // version_code is the string "91" here and still shows as <dd>91</dd>.
        ServerProcess server({"--demo", "--update-json", path});
        std::remove(path);
        EXPECT_EQ(Api(server.port()).get("app/version").body["url"], c.url);
        auto page = getPage(server.port(), "/download.php");
        EXPECT_TRUE(page.has("<dd>91</dd>")) << c.url;
        EXPECT_TRUE(page.has(std::string(64, 'b'))) << c.url;
        // The address always appears as text, but only the path on this server gets an href; the
        // javascript: address and the scheme-relative one appear without a link.
        EXPECT_EQ(page.has("href=\"" + c.url + "\""), c.linked) << c.url;
        EXPECT_TRUE(page.has(c.url)) << c.url;
    }
}

// Files go into the downloads folder under the server's directory. The three ordinary files come
// back whole with an attachment header: gzip and zip get their own types, and the .txt file gets
// application/octet-stream.
TEST(DownloadPage, ServesPlainFilesFromTheDownloadsFolderOnly) {
    ServerProcess server;
    const std::filesystem::path data = server.dir();
    const auto folder = data / "downloads";
    std::filesystem::create_directories(folder / "sub");
    // Larger than one read, so the file goes out in pieces.
    std::string build;
    // 300000 bytes, each i*7919 mod 251, so the bytes take values from 0 to 250 across the file
    // instead of repeating a single value.
    for (uint32_t i = 0; i < 300000; ++i) build += static_cast<char>(i * 7919u % 251);
    std::ofstream(folder / "kettlewise-9.1-linux.tar.gz", std::ios::binary) << build;
    std::ofstream(folder / "kettlewise-9.1-windows.zip", std::ios::binary) << "PK zip";
    std::ofstream(folder / "notes_9.1.txt") << "plain";
    // Traps in and beside the folder: a dot file, a file in a subfolder, a file outside the
    // folder, a symlink to that file and a named pipe.
    std::ofstream(folder / ".hidden") << "outside-secret";
    std::ofstream(folder / "sub" / "inner.bin") << "outside-secret";
    std::ofstream(data / "secret.txt") << "outside-secret";
    std::filesystem::create_symlink(data / "secret.txt", folder / "link.bin");
    // Opening a FIFO for reading waits for a writer, so the requests below use a 5-second read
    // timeout, which ends the request instead of waiting on indefinitely.
    ASSERT_EQ(mkfifo((folder / "pipe.bin").c_str(), 0600), 0);

    struct Served {
        std::string name, type, body;
    };
    for (const auto& s : std::vector<Served>{{"kettlewise-9.1-linux.tar.gz", "application/gzip", build},
                                             {"kettlewise-9.1-windows.zip", "application/zip", "PK zip"},
                                             {"notes_9.1.txt", "application/octet-stream", "plain"}}) {
        auto r = httplib::Client("127.0.0.1", server.port()).Get("/downloads/" + s.name);
        ASSERT_TRUE(r) << s.name;
        EXPECT_EQ(r->status, 200) << s.name;
        EXPECT_EQ(r->get_header_value("Content-Type"), s.type) << s.name;
        EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"" + s.name + "\"");
        // Compared with == inside EXPECT_TRUE, so a mismatch prints only the size and not 300000
        // bytes.
        EXPECT_TRUE(r->body == s.body) << s.name << ": " << r->body.size() << " bytes";
    }

    // Every path here gets 404 and none of the planted text: a plain or encoded "..", an encoded
    // slash, a subfolder, the folder itself, a dot file, a link, a pipe, an absolute path and a
    // missing name.
    for (const std::string path :
         {"/downloads/..%2Fsecret.txt", "/downloads/%2e%2e%2fsecret.txt", "/downloads/../secret.txt",
          "/downloads/%2e%2e", "/downloads/sub/inner.bin", "/downloads/sub%2Finner.bin", "/downloads/sub",
          "/downloads/.hidden", "/downloads/link.bin", "/downloads/pipe.bin", "/downloads/missing.zip",
          "/downloads/", "/downloads/%2Ftmp%2Fsecret.txt"}) {
        httplib::Client cli("127.0.0.1", server.port());
        cli.set_read_timeout(5, 0);
        auto r = cli.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("outside-secret"), std::string::npos) << path;
    }
}

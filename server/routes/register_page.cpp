// "/register.php": the sign-up form that "New here? Create an account" opens in the browser.
#include <httplib.h>

#include "core/api.h"
#include "core/crypto.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/web_form.h"
#include "db/connections.h"
#include "routes/pages.h"
#include "store/accounts.h"
#include "store/settings.h"

namespace kw {

namespace {

// Name of the cookie that carries the sign-up token. showForm sets it for the /register.php path
// only, registerAccount compares it with the hidden csrf field, and a successful sign-up sends it
// again empty.
constexpr const char* kCookie = "kw_register_csrf";
// The limits are counted in characters, because problemWith measures them with html::utf8Length,
// so a name of 100 two-byte letters passes. showForm repeats them as maxlength and minlength so
// the browser stops most mistakes first, but only problemWith enforces them.
constexpr size_t kMaxName = 100;
constexpr size_t kMaxEmail = 254;
constexpr size_t kMinPassword = 8;
constexpr size_t kMaxPassword = 1024;
// Well above the longest form the limits allow, even with every character percent-encoded.
constexpr size_t kMaxBody = 64 * 1024;

// What the form is shown again with after a refusal: the typed name and e-mail, both trimmed, and
// the message. The passwords are never kept, so they must be typed again.
struct Form {
    std::string name, email, error;
};

// Every form carries a fresh token, set again as the cookie it must come back with.
void showForm(httplib::Response& res, int status, const Form& form) {
    // A new token on every render, including a form shown again after an error, so the cookie and
    // the hidden field set below always hold the same value.
    auto token = crypto::newToken();
    std::string body = "<h1>Create an account</h1>\n<p>Your account starts with a household of its own.</p>\n";
    if (!form.error.empty()) body += "<p class=\"error\" role=\"alert\">" + html::escape(form.error) + "</p>\n";
    body += "<form method=\"post\" action=\"/register.php\" accept-charset=\"utf-8\">\n"
            "<input type=\"hidden\" name=\"csrf\" value=\"" + token + "\">\n"
            "<label for=\"name\">Name</label>\n"
            "<input id=\"name\" name=\"name\" autocomplete=\"name\" required maxlength=\"" + std::to_string(kMaxName) +
            "\" value=\"" + html::escape(form.name) + "\">\n"
            "<label for=\"email\">E-mail</label>\n"
            "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"email\" required maxlength=\"" +
            std::to_string(kMaxEmail) + "\" value=\"" + html::escape(form.email) + "\">\n"
            "<label for=\"password\">Password</label>\n"
            "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"new-password\" required "
            "minlength=\"" + std::to_string(kMinPassword) + "\" maxlength=\"" + std::to_string(kMaxPassword) + "\">\n"
            "<p class=\"hint\">At least " + std::to_string(kMinPassword) + " characters.</p>\n"
            "<label for=\"confirm\">Confirm password</label>\n"
            "<input id=\"confirm\" name=\"confirm\" type=\"password\" autocomplete=\"new-password\" required "
            "maxlength=\"" + std::to_string(kMaxPassword) + "\">\n"
            "<button type=\"submit\">Create account</button>\n</form>\n";
    // The cookie is added after the page, with the same token just written into the hidden field.
    // A form whose page was never loaded has no matching cookie.
    html::answer(res, status, html::page("Create an account", body));
    res.set_header("Set-Cookie", webform::tokenCookie(kCookie, "/register.php", token));
}

// Shown when the token does not match. Nothing that was typed is kept, and the link loads a form
// with a new token.
void showRefusal(httplib::Response& res) {
    html::answer(res, 403,
                 html::page("Form expired",
                            "<h1>This form has expired</h1>\n<p>No account was created: the form was not sent from "
                            "this page, or it was open for too long.</p>\n<p><a href=\"/register.php\">Open the "
                            "form again</a> and send it from there.</p>\n"));
}

// The first thing wrong with the form, or "" when it may create an account.
std::string problemWith(const Form& form, const std::string& password, const std::string& confirm) {
    // Every field must be well-formed UTF-8 before any length is trusted. Control characters are
    // refused in the name only; the e-mail is left to plausibleEmail and the passwords may hold
    // anything. Only the first problem is reported: an empty name and a 3-character password give
    // just "Please enter your name."
    size_t nameLength = 0, emailLength = 0, passwordLength = 0, confirmLength = 0;
    if (!html::utf8Length(form.name, nameLength) || !html::utf8Length(form.email, emailLength) ||
        !html::utf8Length(password, passwordLength) || !html::utf8Length(confirm, confirmLength) ||
        webform::hasControl(form.name))
        return "The form holds characters that cannot be used. Please type the fields again.";
    if (form.name.empty()) return "Please enter your name.";
    if (nameLength > kMaxName) return "Your name can be at most " + std::to_string(kMaxName) + " characters.";
    if (form.email.empty()) return "Please enter your e-mail address.";
    if (emailLength > kMaxEmail)
        return "The e-mail address can be at most " + std::to_string(kMaxEmail) + " characters.";
    if (!webform::plausibleEmail(form.email)) return "Please enter a valid e-mail address, such as name@example.com.";
    // Counted in characters: "ééééééé" is 14 bytes but 7 characters, so it is refused.
    if (passwordLength < kMinPassword)
        return "The password must be at least " + std::to_string(kMinPassword) + " characters long.";
    if (passwordLength > kMaxPassword)
        return "The password can be at most " + std::to_string(kMaxPassword) + " characters.";
    // Compared byte for byte and untrimmed, so a trailing space in only one of the two fields is a
    // mismatch.
    if (password != confirm) return "The two passwords do not match.";
    return {};
}

const char* const kClosedText = "This server is not taking new accounts. Ask its administrator for one.";

void showClosed(httplib::Response& res) {
    html::answer(res, 403,
                 html::page("Sign-up is closed", std::string("<h1>Sign-up is closed</h1>\n<p>") + kClosedText + "</p>\n"));
}

// Handed to webform::logged by both handlers as the page for a request that fails. It is built on
// every request, whether it is used or not.
std::string failedPage() {
    return html::page("Something went wrong",
                      "<h1>Something went wrong</h1>\n<p>No account was created. Please try again later.</p>\n");
}

// Used both when the early check finds the address and when the write itself refuses it.
const char* const kTaken =
    "An account with this e-mail address already exists. Sign in with it in Kettlewise, or use another address.";

// `outcome` is what the administrators' log says of it; `created` the new account.
void registerAccount(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                     db::Database& db, std::string& outcome, std::optional<int64_t>& created) {
    httplib::Params params;
    // The body is read with a cap of kMaxBody bytes. A false result is answered with 413 before
    // any other check.
    if (!webform::readForm(reader, kMaxBody, params)) {
        outcome = "The form was too large.";
        html::answer(res, 413,
                     html::page("Form too large", "<h1>The form is too large</h1>\n<p><a href=\"/register.php\">"
                                                  "Open the form again</a>.</p>\n"));
        return;
    }
    // Read in full first, so that a kept-alive connection stays in step.
    if (!settings::registrationOpen(db)) {
        outcome = "Sign-up refused: it is closed.";
        showClosed(res);
        return;
    }
    // Checked after the open setting, so a stale form on a closed server is told that sign-up is
    // closed, not that the form expired.
    if (!webform::tokenMatches(req, kCookie, params)) {
        outcome = "The form had expired or was not sent from its page.";
        showRefusal(res);
        return;
    }

    Form form{trim(webform::field(params, "name")), trim(webform::field(params, "email")), {}};
    // Passwords are taken exactly as typed, as sign-in takes them.
    auto password = webform::field(params, "password");
    auto confirm = webform::field(params, "confirm");
    form.error = problemWith(form, password, confirm);
    if (!form.error.empty()) {
        outcome = form.error;
        showForm(res, 400, form);
        return;
    }
    // A cheap look-up that refuses a known address with 409 before the slow hash below.
    if (accounts::emailTaken(db, form.email)) {
        form.error = kTaken;
        outcome = "The e-mail address is taken.";
        showForm(res, 409, form);
        return;
    }
    // Hashing is slow on purpose; it runs before the write transaction, which checks the e-mail again.
    auto hash = crypto::hashPassword(password);
    auto user = accounts::createWithHousehold(db, form.email, form.name, hash);
    // A 0 from createWithHousehold is answered like a taken address. This covers a sign-up that
    // claimed the address between the check above and the write.
    if (user == 0) {
        form.error = kTaken;
        outcome = "The e-mail address is taken.";
        showForm(res, 409, form);
        return;
    }
    outcome = "Account created.";
    // Passed back so the record line can name the new account.
    created = user;
    auto done = "<h1>Your account is ready</h1>\n<p>Welcome, " + html::escape(form.name) +
                ". Your account has a new household of its own.</p>\n<p>You can now sign in with <strong>" +
                html::escape(form.email) + "</strong> in Kettlewise.</p>\n";
    html::answer(res, 200, html::page("Account created", done));
    // The token cookie is set again for the same name and path with an empty token and the last
    // flag set, replacing the one the used form came with.
    res.set_header("Set-Cookie", webform::tokenCookie(kCookie, "/register.php", {}, true));
}


}  // namespace

void addRegisterPage(httplib::Server& server, db::Connections& connections) {
    // httplib treats the path as a regular expression, so the dot is escaped to match only a
    // literal ".".
    const std::string path = R"(/register\.php)";
    server.Get(path, [&connections](const httplib::Request& req, httplib::Response& res) {
        // Whether sign-up is open is read on every request, so a change by the administrators
        // shows on the next page load.
        webform::logged(req, res, failedPage(), [&] {
            if (settings::registrationOpen(connections.get()))
                showForm(res, 200, {});
            else
                showClosed(res);
        });
    });
    server.Post(path, [&connections](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        // outcome stays empty if registerAccount throws before setting it; the record then uses
        // the generic text below.
        std::string outcome;
        std::optional<int64_t> created;
        webform::logged(req, res, failedPage(),
                        [&] { registerAccount(req, res, reader, connections.get(), outcome, created); });
        // Runs after logged returns, so it records the status the response finally holds, failures
        // included.
        webform::record(connections.get(), req, res.status, "register",
                        outcome.empty() ? "Something went wrong; no account was made." : outcome, created);
    });
}

}  // namespace kw

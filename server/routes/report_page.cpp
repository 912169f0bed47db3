// "/copyright.php?hub=ID": reporting a hub share from the browser. Anyone who can see the hub
// may report; the report keeps the share's title and handle even if the share goes later.
#include <httplib.h>

#include <chrono>
#include <optional>

#include "core/clock.h"
#include "core/crypto.h"
#include "core/html.h"
#include "core/json_util.h"
#include "core/throttle.h"
#include "core/web_form.h"
#include "db/connections.h"
#include "db/database.h"
#include "routes/pages.h"

namespace kw {

namespace {

// Cookie for the report form's token, scoped by tokenCookie to kPath. showForm sets a new one each
// time, and receive compares it with the hidden field and sends it again empty once a report is
// stored.
constexpr const char* kCookie = "kw_report_csrf";
constexpr const char* kPath = "/copyright.php";
// kMaxDetails and kMaxEmail count characters, as problemWith measures them with html::utf8Length.
// kMaxBody caps the raw form in bytes.
constexpr size_t kMaxDetails = 2000;
constexpr size_t kMaxEmail = 254;
constexpr size_t kMaxBody = 32 * 1024;

// key is both the radio value sent back and what hub_reports stores; label is only shown.
struct Reason {
    const char* key;
    const char* label;
};
// The radios appear in this order, and problemWith accepts no reason outside these four keys.
constexpr Reason kReasons[] = {
    {"copyright", "It copies my work without permission"},
    {"unsafe", "It is offensive or unsafe"},
    {"spam", "It is spam or not a recipe"},
    {"other", "Something else"},
};

// Reports are free, but a flood from one address is slowed down.
Throttle& reportThrottle() {
    // A function-local static, so every report request shares one Throttle, which is built on the
    // first call.
    static Throttle t({10, std::chrono::hours(1), std::chrono::minutes(10), std::chrono::hours(6)});
    return t;
}

struct Shared {
    int64_t id = 0;
    std::string title, handle;
};

// Only 1 to 18 decimal digits reach the query. Eighteen nines is below the int64 maximum, so
// std::stoll cannot overflow, and "", "-3" or "12a" give nullopt without touching the database.
// Leading zeros are accepted, so "007" finds share 7.
std::optional<Shared> shareOf(db::Database& db, const std::string& idText) {
    if (idText.empty() || idText.size() > 18 || idText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto st = db.prepare("SELECT id, title, handle FROM hub_shares WHERE id = ?");
    st.bind(1, std::stoll(idText));
    if (!st.step()) return std::nullopt;
    return Shared{st.i64(0), st.text(1), st.text(2)};
}

struct Form {
    std::string reason, details, contact, error;
};

// The form posts back to its own ?hub= address so receive can find the share again. As with
// sign-up, each render gets a fresh token for both the hidden field and the cookie.
void showForm(httplib::Response& res, int status, const Shared& s, const Form& form) {
    auto token = crypto::newToken();
    std::string body = "<h1>Report a shared recipe</h1>\n<p>&ldquo;" + html::escape(s.title) + "&rdquo;, shared by " +
                       html::escape(s.handle) + " on the Kettlewise recipe hub.</p>\n";
    if (!form.error.empty()) body += "<p class=\"error\" role=\"alert\">" + html::escape(form.error) + "</p>\n";
    body += "<form method=\"post\" action=\"" + std::string(kPath) + "?hub=" + std::to_string(s.id) +
            "\" accept-charset=\"utf-8\">\n<input type=\"hidden\" name=\"csrf\" value=\"" + token +
            "\">\n<fieldset>\n<legend>What is wrong with it?</legend>\n";
    for (const auto& r : kReasons) {
        const std::string key = r.key;
        // The chosen reason stays checked when the form is shown again. Keys and labels are
        // constants, so they go in unescaped.
        body += "<label><input type=\"radio\" name=\"reason\" value=\"" + key + "\"" +
                (form.reason == key ? " checked" : "") + " required> " + r.label + "</label>\n";
    }
    body += "</fieldset>\n<label for=\"details\">Tell us more</label>\n"
            "<textarea id=\"details\" name=\"details\" rows=\"6\" maxlength=\"" + std::to_string(kMaxDetails) + "\">" +
            html::escape(form.details) +
            "</textarea>\n<p class=\"hint\">For your own work, say where it was first published.</p>\n"
            "<label for=\"contact\">Your e-mail (optional)</label>\n"
            "<input id=\"contact\" name=\"contact\" type=\"email\" autocomplete=\"email\" maxlength=\"" +
            std::to_string(kMaxEmail) + "\" value=\"" + html::escape(form.contact) +
            "\">\n<p class=\"hint\">Only if you would like an answer.</p>\n"
            "<button type=\"submit\">Send report</button>\n</form>\n";
    html::answer(res, status, html::page("Report a shared recipe", body));
    res.set_header("Set-Cookie", webform::tokenCookie(kCookie, kPath, token));
}

void showGone(httplib::Response& res) {
    html::answer(res, 404,
                 html::page("Not on the hub", "<h1>This share is no longer on the hub</h1>\n<p>It may have been "
                                              "withdrawn by its cook. There is nothing left to report.</p>\n"));
}

// Checks the characters first, then the reason, details and contact, and returns only the first
// problem. Details may be empty only for "spam", so "other" with no details is refused. Contact is
// optional, but if given it must be at most kMaxEmail characters and pass plausibleEmail.
std::string problemWith(const Form& form) {
    size_t detailsLength = 0, contactLength = 0;
    if (!html::utf8Length(form.details, detailsLength) || !html::utf8Length(form.contact, contactLength) ||
        webform::hasControl(form.details, true) || webform::hasControl(form.contact))
        return "The form holds characters that cannot be used. Please type it again.";
    bool known = false;
    // The reason is compared untrimmed, so " spam" is not a known reason.
    for (const auto& r : kReasons) known = known || form.reason == r.key;
    if (!known) return "Please choose what is wrong with the recipe.";
    if (detailsLength > kMaxDetails) return "Please keep it to " + std::to_string(kMaxDetails) + " characters.";
    if (form.reason != "spam" && form.details.empty()) return "Please tell us a little more.";
    if (contactLength > kMaxEmail || (!form.contact.empty() && !webform::plausibleEmail(form.contact)))
        return "Please enter a valid e-mail address, or leave it empty.";
    return {};
}

// `outcome` is what the administrators' log says of it.
void receive(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
             db::Database& db, std::string& outcome) {
    // The share is looked up first, but the form is read in full before any answer, including the
    // 404 for a share that is gone.
    auto share = shareOf(db, req.get_param_value("hub"));
    httplib::Params params;
    if (!webform::readForm(reader, kMaxBody, params)) {
        outcome = "The report was too long.";
        html::answer(res, 413, html::page("Report too long", "<h1>The report is too long</h1>\n<p>Please shorten it "
                                                             "and send it again.</p>\n"));
        return;
    }
    if (!share) {
        outcome = "The share reported is no longer on the hub.";
        showGone(res);
        return;
    }
    // The reason is taken exactly as sent; details and contact are trimmed.
    Form form{webform::field(params, "reason"), trim(webform::field(params, "details")),
              trim(webform::field(params, "contact")), {}};
    // Unlike sign-up, an expired token shows the form again with 403. The reason and text are
    // kept, and a new token comes with it, so sending once more works.
    if (!webform::tokenMatches(req, kCookie, params)) {
        form.error = "The form had expired. Nothing was sent; please send it again.";
        outcome = "The form had expired or was not sent from its page.";
        showForm(res, 403, *share, form);
        return;
    }
    form.error = problemWith(form);
    if (!form.error.empty()) {
        outcome = form.error;
        showForm(res, 400, *share, form);
        return;
    }
    // Throttled per remote address, and only after the form is valid, so refused forms never
    // count.
    const auto key = "report:" + req.remote_addr;
    // A non-zero wait refuses the report with 429 and tells the reporter how long to wait, keeping
    // what they typed.
    if (auto wait = reportThrottle().waitSeconds(key)) {
        form.error = tooManyAttemptsText(wait);
        outcome = "Too many reports from one address.";
        showForm(res, 429, *share, form);
        return;
    }
    // Every report counts towards the limit, not only failed ones.
    reportThrottle().failed(key);
    // Title and handle are copied into the report, so it keeps them if the share later goes. An
    // empty contact is stored as NULL.
    db.insert("INSERT INTO hub_reports (share_id, title, handle, reason, details, contact, created_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)",
              {share->id, share->title, share->handle, form.reason, form.details,
               form.contact.empty() ? db::Value(nullptr) : db::Value(form.contact), nowStamp()});
    outcome = "Report received about share " + std::to_string(share->id) + ".";
    html::answer(res, 200,
                 html::page("Report sent", "<h1>Thank you</h1>\n<p>Your report about &ldquo;" +
                                               html::escape(share->title) +
                                               "&rdquo; reached the server's administrators.</p>\n"));
    // The used token is sent again empty, as after a sign-up.
    res.set_header("Set-Cookie", webform::tokenCookie(kCookie, kPath, {}, true));
}

std::string failedPage() {
    return html::page("Something went wrong",
                      "<h1>Something went wrong</h1>\n<p>The report was not sent. Please try again later.</p>\n");
}

}  // namespace

void addReportPage(httplib::Server& server, db::Connections& connections) {
    const std::string path = R"(/copyright\.php)";
    server.Get(path, [&connections](const httplib::Request& req, httplib::Response& res) {
        webform::logged(req, res, failedPage(), [&] {
            // A missing, malformed or unknown hub gives the 404 page instead of a form.
            auto share = shareOf(connections.get(), req.get_param_value("hub"));
            if (share)
                showForm(res, 200, *share, {});
            else
                showGone(res);
        });
    });
    server.Post(path, [&connections](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        std::string outcome;
        webform::logged(req, res, failedPage(), [&] { receive(req, res, reader, connections.get(), outcome); });
        // No account id is passed here. The log shows the outcome, or the generic text if receive
        // threw before setting it.
        webform::record(connections.get(), req, res.status, "report",
                        outcome.empty() ? "Something went wrong; the report was not kept." : outcome);
    });
}

}  // namespace kw

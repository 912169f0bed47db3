// The pages opened in the browser: "/register.php" (the form, its CSRF pairing, account creation
// and its refusals) and the hub's report page "/copyright.php".
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "db/database.h"
#include "server_process.h"

namespace {

// What a test needs from one HTTP answer. A failed request leaves it as built, with status 0 and
// every string empty.
struct Page {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string setCookie;
    std::string token;  // the form's hidden CSRF field
    std::string error;  // the message above the form
};

// Copies the status, body and two headers, then uses a regex to pull the first hidden CSRF value
// and the first alert paragraph out of the body. A missing match leaves that field empty, which
// the tests read as "no token" or "no error".
Page toPage(const httplib::Result& res) {
    Page p;
    // A failed connection gives no response object, so the zeroed Page goes back and status checks
    // fail rather than reading a response that is not there.
    if (!res) return p;
    p.status = res->status;
    p.body = res->body;
    p.contentType = res->get_header_value("Content-Type");
    p.setCookie = res->get_header_value("Set-Cookie");
    std::smatch m;
    // Static, so the pattern is compiled once. It needs the attributes in exactly this order and
    // quoting; other markup for the hidden field leaves the token empty.
    static const std::regex field(R"re(name="csrf" value="([^"]*)")re");
    if (std::regex_search(p.body, m, field)) p.token = m[1];
    // The capture stops at the first '<', so a message with markup inside comes back cut short.
    static const std::regex error(R"(<p class="error" role="alert">([^<]*)</p>)");
    if (std::regex_search(p.body, m, error)) p.error = m[1];
    return p;
}

// Builds a form-urlencoded body in the given order, encoding names and values alike. For example,
// {{"a","1"},{"b","2"}} gives "a=1&b=2", and a name given twice stays as two pairs.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        // The separator goes before every pair but the first, so an empty list gives an empty
        // body.
        if (!out.empty()) out += '&';
        out += httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
    }
    return out;
}

// One server serves the whole suite, so accounts made in one test are still there in the next.
// Each test therefore uses e-mail addresses of its own.
class RegisterPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static ServerProcess* server;

    // A new client per call sends only what is given here, so no cookie from an earlier answer
    // comes along and each fetch is a fresh form.
    static Page get() {
        httplib::Client cli("127.0.0.1", server->port());
        return toPage(cli.Get("/register.php"));
    }
    // The Cookie header is left out when empty, so a case can post with no cookie at all rather
    // than an empty one.
    static Page post(const std::string& cookie, const std::vector<std::pair<std::string, std::string>>& fields) {
        httplib::Client cli("127.0.0.1", server->port());
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        return toPage(cli.Post("/register.php", headers, formEncode(fields), "application/x-www-form-urlencoded"));
    }
    // A fresh form, then a post of it with its own token and cookie.
    static Page submit(const std::string& name, const std::string& email, const std::string& password,
                       const std::string& confirm) {
        auto form = get();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. With no token the post still goes out and the caller's checks fail.
        EXPECT_FALSE(form.token.empty());
        // The cookie carries the same token as the hidden field, which is the pairing the form
        // needs.
        return post("kw_register_csrf=" + form.token,
                    {{"csrf", form.token}, {"name", name}, {"email", email}, {"password", password},
                     {"confirm", confirm}});
    }
    // Asks the JSON sign-in route. The tests read 401 as "no account was made with these details".
    static int loginStatus(const std::string& email, const std::string& password) {
        return Api(server->port()).post("auth/login", {{"email", email}, {"password", password}}).status;
    }
};
// The single definition of the static pointer, null until SetUpTestSuite runs.
ServerProcess* RegisterPage::server = nullptr;

TEST_F(RegisterPage, FormCarriesATokenAlsoSetAsAStrictCookie) {
    auto page = get();
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    for (const char* field : {R"(name="name")", R"(name="email")", R"(name="password")", R"(name="confirm")",
                              R"(method="post")", R"(action="/register.php")"})
        EXPECT_NE(page.body.find(field), std::string::npos) << field;
    // Nothing loaded from elsewhere and no script.
    for (const char* absent : {"<script", "<link", "src=", "http://", "https://"})
        EXPECT_EQ(page.body.find(absent), std::string::npos) << absent;

    // regex_match needs the whole token to match, so it must be exactly 64 lowercase hex
    // characters.
    EXPECT_TRUE(std::regex_match(page.token, std::regex("[0-9a-f]{64}"))) << page.token;
    // rfind from position 0 checks that Set-Cookie begins with the name=value pair. The ';' that
    // follows makes sure the value is not merely a prefix of a longer one.
    EXPECT_EQ(page.setCookie.rfind("kw_register_csrf=" + page.token + ";", 0), 0u) << page.setCookie;
    for (const char* attr : {"HttpOnly", "SameSite=Strict", "Path=/register.php"})
        EXPECT_NE(page.setCookie.find(attr), std::string::npos) << attr;
    EXPECT_NE(get().token, page.token);  // a new one every time
}

// Each case breaks or leaves out one half of the cookie/field pair. All must get 403, and none may
// create the account.
TEST_F(RegisterPage, PostsWithoutAMatchingTokenPairAreRefused) {
    auto form = get();
    auto other = get();
    auto sameLength = form.token;
    // Changes only the last character: '0' becomes '1' and anything else becomes '0'. The value
    // always differs, and the length stays the same.
    sameLength.back() = sameLength.back() == '0' ? '1' : '0';
    struct Case {
        std::string why;
        std::string cookie;
        // nullopt leaves the csrf field out of the body. An empty string instead sends "csrf="
        // with no value.
        std::optional<std::string> field;
    };
    std::vector<Case> cases = {
        {"neither", "", std::nullopt},
        {"cookie only", "kw_register_csrf=" + form.token, std::nullopt},
        {"field only", "", form.token},
        {"another form's token", "kw_register_csrf=" + form.token, other.token},
        {"one character off", "kw_register_csrf=" + form.token, sameLength},
        {"a prefix", "kw_register_csrf=" + form.token, form.token.substr(0, 32)},
        {"both empty", "kw_register_csrf=", ""},
        {"token under another cookie name", "csrf=" + form.token, form.token},
    };
    // One address for every case, so the single login check after the loop covers them all.
    const std::string email = "csrf-victim@kettlewise.test";
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"name", "Victim"}, {"email", email}, {"password", "long enough pw"}, {"confirm", "long enough pw"}};
        // The csrf pair goes last, after the account fields.
        if (c.field) fields.emplace_back("csrf", *c.field);
        auto r = post(c.cookie, fields);
        EXPECT_EQ(r.status, 403) << c.why;
        EXPECT_EQ(r.contentType, "text/html; charset=utf-8") << c.why;
        EXPECT_NE(r.body.find("/register.php"), std::string::npos) << c.why;  // a way back to a fresh form
    }
    // 401 shows that no case got through and created the account.
    EXPECT_EQ(loginStatus(email, "long enough pw"), 401);
}

TEST_F(RegisterPage, NewAccountSignsInToAnEmptyHouseholdOfItsOwn) {
    // The name is padded with spaces and the e-mail is mixed case. The profile checks below expect
    // the name trimmed and the e-mail kept exactly as typed.
    auto done = submit("  Nadia Quill ", "Nadia.Quill@Example.test", "correct horse", "correct horse");
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(done.contentType, "text/html; charset=utf-8");
    EXPECT_NE(done.body.find("Nadia.Quill@Example.test"), std::string::npos);
    EXPECT_NE(done.body.find("sign in"), std::string::npos);
    // The password must not appear anywhere in the confirmation page.
    EXPECT_EQ(done.body.find("correct horse"), std::string::npos);
    // Success shows a confirmation, not the form again.
    EXPECT_EQ(done.body.find("<form"), std::string::npos);
    EXPECT_TRUE(done.error.empty());

    // The e-mail is matched without case, as sign-in does for every account.
    auto nadia = Api::login(server->port(), "nadia.quill@example.test", "correct horse");
    auto me = nadia.get("me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["user"]["name"], "Nadia Quill");
    EXPECT_EQ(me.body["user"]["email"], "Nadia.Quill@Example.test");
    // Owning a household is not running the server.
    EXPECT_EQ(me.body["user"]["is_admin"], false);
    // 403 on an admin route confirms the new account has no admin rights.
    EXPECT_EQ(nadia.post("admin/design", {{"site", "classic"}}).status, 403);

    // No recipes, tags or activity: the household starts empty.
    auto recipes = nadia.get("recipes");
    ASSERT_EQ(recipes.status, 200);
    EXPECT_EQ(recipes.body["total"], 0);
    EXPECT_EQ(nadia.get("tags").body["tags"], json::array());
    EXPECT_EQ(nadia.get("activity").body["events"], json::array());
    // What the new account saves stays out of the demo household.
    ASSERT_EQ(nadia.post("recipes", {{"recipe", {{"title", "Zanzibar Pilau"}}}}).status, 200);
    auto ada = Api::login(server->port(), "ada@kettlewise.test");
    EXPECT_EQ(ada.get("recipes", {{"q", "zanzibar"}}).body["total"], 0);
    EXPECT_EQ(nadia.get("recipes").body["total"], 1);
}

// Each case breaks one field. The answer must carry the case's status, an error containing the key
// phrase, and a form ready to send again.
TEST_F(RegisterPage, BadFieldsShowTheFormAgainWithTheReason) {
    // 1025 characters, one more than the 1024 that this case's message names.
    const std::string longPw(1025, 'p');
    struct Case {
        std::string why;
        std::string name, email, password, confirm;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {"e-mail taken, other case", "Ada Two", "ADA@Kettlewise.TEST", "long enough pw", "long enough pw", 409,
         "already"},
        {"short password", "Shorty", "shorty@example.test", "seven77", "seven77", 400, "at least 8"},
        {"passwords differ", "Typo", "typo@example.test", "long enough pw", "long enough pq", 400, "do not match"},
        {"no name", "   ", "noname@example.test", "long enough pw", "long enough pw", 400, "name"},
        {"not an e-mail", "Nomail", "nomail.example.test", "long enough pw", "long enough pw", 400, "e-mail"},
        {"name too long", std::string(101, 'n'), "longname@example.test", "long enough pw", "long enough pw", 400,
         "100"},
        {"e-mail too long", "Longmail", std::string(250, 'm') + "@x.test", "long enough pw", "long enough pw", 400,
         "254"},
        {"password too long", "Longpw", "longpw@example.test", longPw, longPw, 400, "1024"},
    };
    for (const auto& c : cases) {
        // submit fetches a fresh form every time, so each case posts a valid token pair and only
        // the field under test is wrong.
        auto r = submit(c.name, c.email, c.password, c.confirm);
        EXPECT_EQ(r.status, c.status) << c.why;
        EXPECT_EQ(r.contentType, "text/html; charset=utf-8") << c.why;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.why << ": " << r.error;
        // The form comes back, ready to send again, without the password in it.
        EXPECT_FALSE(r.token.empty()) << c.why;
        // The form shown again sets a cookie for its own new token, so it can be posted straight
        // back.
        EXPECT_NE(r.setCookie.find("kw_register_csrf=" + r.token), std::string::npos) << c.why;
        // For the long-password case, this looks for the whole run of 1025 'p's.
        EXPECT_EQ(r.body.find(c.password), std::string::npos) << c.why;
        // Skipped for the taken address, which does hold an account. The check after the loop
        // covers that account instead.
        if (c.status != 409) {
            // 401 shows that no account was made from the refused details.
            EXPECT_EQ(loginStatus(c.email, c.password), 401) << c.why;
        }
    }
    // The taken address still belongs to Ada.
    EXPECT_EQ(loginStatus("ada@kettlewise.test", "kettlewise"), 200);

    // What was typed is kept for a second try.
    auto again = submit("Kept Name", "kept@example.test", "short", "short");
    // Both typed values come back as value attributes, even though this submission was refused for
    // its short password.
    EXPECT_NE(again.body.find(R"(value="Kept Name")"), std::string::npos);
    EXPECT_NE(again.body.find(R"(value="kept@example.test")"), std::string::npos);
}

// Values shown back in the page must be HTML-escaped, both on a refused form and on the
// confirmation page.
TEST_F(RegisterPage, EchoedValuesAreEscaped) {
    const std::string name = R"(<script>alert("x")</script> & 'co')";
    // The e-mail tries to close the attribute's quote and open a tag.
    auto shown = submit(name, R"(x"><b>@example.test)", "short", "short");
    EXPECT_EQ(shown.status, 400);
    EXPECT_EQ(shown.body.find("<script>"), std::string::npos);
    EXPECT_EQ(shown.body.find("<b>"), std::string::npos);
    // The expected form: < > " & ' appear as &lt; &gt; &quot; &amp; &#39; in turn.
    EXPECT_NE(shown.body.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;co&#39;"),
              std::string::npos)
        << shown.body;

    // A valid submission with markup in the name. The account is made, and the confirmation shows
    // the name escaped.
    auto created = submit("<i>Ivy</i>", "ivy@example.test", "long enough pw", "long enough pw");
    ASSERT_EQ(created.status, 200);
    EXPECT_EQ(created.body.find("<i>Ivy"), std::string::npos);
    EXPECT_NE(created.body.find("&lt;i&gt;Ivy&lt;/i&gt;"), std::string::npos) << created.body;
}


// The hub's report page, for the demo's shares: Olga's borscht.
class ReportPage : public ::testing::Test {
protected:
    // The server is a member, so every test gets a fresh server and reports stored in one test
    // never reach another. SetUp finds the share through hub search and asserts that exactly one
    // result comes back.
    void SetUp() override {
        auto ada = Api::login(server.port(), "ada@kettlewise.test");
        auto found = ada.get("hub/search", {{"q", "borscht"}, {"sort", "new"}});
        ASSERT_EQ(found.status, 200);
        ASSERT_EQ(found.body["results"].size(), 1u);
        // The share id comes from the search result rather than being written into the test.
        share = found.body["results"][0]["id"].get<int64_t>();
    }
    std::string path(int64_t id) const { return "/copyright.php?hub=" + std::to_string(id); }
    Page get(const std::string& target) {
        httplib::Client cli("127.0.0.1", server.port());
        return toPage(cli.Get(target));
    }
    Page post(const std::string& target, const std::string& cookie,
              const std::vector<std::pair<std::string, std::string>>& fields) {
        httplib::Client cli("127.0.0.1", server.port());
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        return toPage(cli.Post(target, headers, formEncode(fields), "application/x-www-form-urlencoded"));
    }
    // Reads the table straight from the server's database file. -1 means the query gave no value,
    // which no check expects.
    int64_t reportsStored() {
        kw::db::Database db(server.dbPath());
        return db.scalarInt("SELECT COUNT(*) FROM hub_reports").value_or(-1);
    }
    // Built before SetUp runs and destroyed after each test.
    ServerProcess server;
    int64_t share = 0;
};

TEST_F(ReportPage, AReportIsKeptWithTheSharesTitleAndHandle) {
    auto form = get(path(share));
    ASSERT_EQ(form.status, 200) << form.body;
    // The apostrophe shows as &#39;, so the title is escaped in the page.
    EXPECT_NE(form.body.find("Olga&#39;s Beet Borscht"), std::string::npos) << form.body;
    EXPECT_NE(form.body.find("beetqueen"), std::string::npos);
    // No text starting with "olga@" may appear in the form.
    EXPECT_EQ(form.body.find("olga@"), std::string::npos);
    // The report form uses its own cookie name, separate from the registration one.
    EXPECT_NE(form.setCookie.find("kw_report_csrf=" + form.token), std::string::npos);
    EXPECT_NE(form.setCookie.find("SameSite=Strict"), std::string::npos);

    auto sent = post(path(share), "kw_report_csrf=" + form.token,
                     {{"csrf", form.token}, {"reason", "copyright"}, {"details", "First printed in my book, 2019.\nPage 12."},
                      {"contact", "me@author.example"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_NE(sent.body.find("Thank you"), std::string::npos);
    // The stored row is read directly. The title is stored unescaped, and the details keep their
    // newline.
    kw::db::Database db(server.dbPath());
    auto st = db.prepare("SELECT share_id, title, handle, reason, details, contact FROM hub_reports");
    // step() moves to the first row; false would mean no report was stored.
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.i64(0), share);
    EXPECT_EQ(st.text(1), "Olga's Beet Borscht");
    EXPECT_EQ(st.text(2), "beetqueen");
    EXPECT_EQ(st.text(3), "copyright");
    EXPECT_EQ(st.text(4), "First printed in my book, 2019.\nPage 12.");
    EXPECT_EQ(st.text(5), "me@author.example");
}

TEST_F(ReportPage, RefusesForgedBadAndGoneReports) {
    auto form = get(path(share));
    ASSERT_FALSE(form.token.empty());
    const std::string cookie = "kw_report_csrf=" + form.token;
    struct Case {
        const char* what;
        std::string cookie, token, reason, details, contact;
        int status;
    } cases[] = {
        {"no cookie", "", form.token, "spam", "", "", 403},
        {"another token", cookie, std::string(64, 'a'), "spam", "", "", 403},
        {"no reason", cookie, form.token, "", "It is bad", "", 400},
        {"unknown reason", cookie, form.token, "dislike", "It is bad", "", 400},
        {"no details for a copyright claim", cookie, form.token, "copyright", "   ", "", 400},
        {"details too long", cookie, form.token, "other", std::string(2001, 'x'), "", 400},
        {"control characters", cookie, form.token, "other", std::string("bad\x01"), "", 400},
        {"not an address", cookie, form.token, "other", "It is bad", "me at home", 400},
    };
    // Every refusal must come with its status and a visible error message.
    for (const auto& c : cases) {
        auto page = post(path(share), c.cookie,
                         {{"csrf", c.token}, {"reason", c.reason}, {"details", c.details}, {"contact", c.contact}});
        EXPECT_EQ(page.status, c.status) << c.what;
        EXPECT_FALSE(page.error.empty()) << c.what;
    }
    // None of the refused posts stored a row.
    EXPECT_EQ(reportsStored(), 0);

    // An answer shows the typed text back, escaped.
    auto echoed = post(path(share), cookie, {{"csrf", form.token}, {"reason", "other"}, {"details", ""},
                                             {"contact", "<script>@x.y"}});
    // Refused, and the typed contact must not come back as a raw tag.
    EXPECT_EQ(echoed.status, 400);
    EXPECT_EQ(echoed.body.find("<script>"), std::string::npos);

    // An id that matches no share, an id that is not a number, and no id at all. Each gives 404
    // for both the form and a post.
    for (const std::string target : {path(999999), std::string("/copyright.php?hub=abc"), std::string("/copyright.php")}) {
        EXPECT_EQ(get(target).status, 404) << target;
        // Even with a valid token pair, a post to a missing share answers 404.
        EXPECT_EQ(post(target, cookie, {{"csrf", form.token}, {"reason", "spam"}}).status, 404) << target;
    }
    // Still no rows after the 404 posts.
    EXPECT_EQ(reportsStored(), 0);
}

}  // namespace

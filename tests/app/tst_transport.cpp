/*
 * Runs ApiClient and the session calls against a ScriptedPeer, a local HTTP server that answers
 * with queued replies (`push`) or a handler and records each request it receives. Each test builds
 * a client on `peer.url()` and drives one call to completion through `run` or `waitTask`. It then
 * checks the JSON answer, or the fields of the thrown ApiException: error text, optional status,
 * blocked flag and optional data. The tests cover how failed answers become errors, refused
 * connections, receive and connect time-outs, the shape of outgoing requests, the failure hook,
 * upload progress and the login body. The failure hook is static on ApiClient, so `cleanup` clears
 * it after every test.
 */
#include <QRegularExpression>
#include "api/api_client.h"
#include "api/session_api.h"
#include "scripted_peer.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>
#include "wait.h"

using namespace std::chrono_literals;

namespace {

// Holds the answer when the call returns and the failure when it throws an ApiException; any other
// exception passes through `run` to the test.
struct Outcome
{
    std::optional<QJsonObject> answer;
    std::optional<ApiException> failure;
};

// Drives the task through `waitTask` and turns an ApiException into a value, so tests can check
// failures with QCOMPARE.
Outcome run(QCoro::Task<QJsonObject> task)
{
    Outcome o;
    try {
        o.answer = waitTask(std::move(task));
    } catch (const ApiException &e) {
        o.failure = e;
    }
    return o;
}

} // namespace

class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    // The hook is global to ApiClient, and one test installs a throwing hook, so it is cleared
    // after every test to keep it from reaching later ones.
    void cleanup() { ApiClient::setFailureHook({}); }

    // Every row of the failure table, against a scripted peer.
    void failureTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Tests compare `status().value_or(-1)`, so -1 stands for an error that carries no HTTP
        // status.
        QTest::addColumn<int>("expectStatus"); // -1: none
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("hasData");

        QTest::newRow("html 500") << 500 << QByteArray("text/html") << QByteArray("<html><body>Oops</body></html>")
                                  << "Server error (HTTP 500)." << 500 << false << false;
        // A 2xx answer that is not a JSON object is an error without a status, whether it is a
        // JSON list or not JSON at all.
        QTest::newRow("200 with a list") << 200 << QByteArray("application/json") << QByteArray("[1,2,3]")
                                         << "Unexpected response from server." << -1 << false << false;
        QTest::newRow("200 not json") << 200 << QByteArray("text/plain") << QByteArray("hello")
                                      << "Unexpected response from server." << -1 << false << false;
        QTest::newRow("401 error object") << 401 << QByteArray("application/json")
                                          << QByteArray(R"({"error":"Not logged in."})")
                                          << "Not logged in." << 401 << false << true;
        // Only the JSON value true sets `blocked`; the next row shows that the string "true" does
        // not.
        QTest::newRow("blocked true") << 422 << QByteArray("application/json")
                                      << QByteArray(R"({"error":"The site refused.","blocked":true})")
                                      << "The site refused." << 422 << true << true;
        QTest::newRow("blocked as text") << 422 << QByteArray("application/json")
                                         << QByteArray(R"({"error":"The site refused.","blocked":"true"})")
                                         << "The site refused." << 422 << false << true;
        // A non-text error value is turned into text, so 42 becomes "42", and the body is kept as
        // data.
        QTest::newRow("error as number") << 400 << QByteArray("application/json") << QByteArray(R"({"error":42})")
                                         << "42" << 400 << false << true;
        // A null error falls back to the generic text for the status, and no data is attached.
        QTest::newRow("null error") << 404 << QByteArray("application/json") << QByteArray(R"({"error":null})")
                                    << "Server error (HTTP 404)." << 404 << false << false;
        QTest::newRow("404 error list") << 404 << QByteArray("application/json") << QByteArray(R"(["error"])")
                                        << "Server error (HTTP 404)." << 404 << false << false;
    }

    void failureTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, expectStatus);
        QFETCH(bool, blocked);
        QFETCH(bool, hasData);

        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // Reply fields are status, content type, body and a stall flag; the flag is false here, so
        // the peer answers in full.
        peer.push({status, contentType, body, false});
        auto client = ApiClient::create(peer.url(), QStringLiteral("tok"));
        const Outcome o = run(client->call(QStringLiteral("GET"), QStringLiteral("recipes")));
        QVERIFY(o.failure);
        QCOMPARE(o.failure->error(), error);
        QCOMPARE(o.failure->status().value_or(-1), expectStatus);
        QCOMPARE(o.failure->blocked(), blocked);
        QCOMPARE(o.failure->data().has_value(), hasData);
        // The attached data must equal the body as sent, compared in compact JSON form so spacing
        // does not matter.
        if (hasData)
            QCOMPARE(QJsonDocument(*o.failure->data()).toJson(QJsonDocument::Compact),
                     QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact));
    }

    void refusedConnectionNamesTheAddressAsHeld()
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port; closing the server right away leaves an address
        // where the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close(); // nothing listens there now

        auto client = ApiClient::create(address);
        const Outcome o = run(client->call(QStringLiteral("GET"), QStringLiteral("me")));
        QVERIFY(o.failure);
        QCOMPARE(o.failure->error(), QStringLiteral("Could not reach the server at ") + address + QStringLiteral("."));
        // A connection failure carries neither an HTTP status nor data.
        QVERIFY(!o.failure->status());
        QVERIFY(!o.failure->data());
    }

    void stalledAnswerHitsTheReceiveTimeout()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // The stall flag is set, so the peer accepts the request and never answers.
        peer.push({200, "application/json", {}, true});
        auto client = ApiClient::create(peer.url());
        QElapsedTimer t;
        t.start();
        // The last argument is a per-call receive time-out of 300 ms; finishing in well under 5 s
        // shows it was used instead of the default.
        const Outcome o = run(client->callRaw(QStringLiteral("GET"), QStringLiteral("site"), {}, {}, {}, 300ms));
        QVERIFY(o.failure);
        QCOMPARE(o.failure->error(), QStringLiteral("The server took too long to respond."));
        QVERIFY(!o.failure->status());
        QVERIFY2(t.elapsed() < 5000, "the per-call receive time-out must replace the default");
    }

    // Headers and part of the body, then silence: still the time-out, never "Server error (HTTP 200)".
    void stallAfterTheHeadersIsATimeout()
    {
        // Any Qt warning matching "device" or "not open" fails this test, so abandoning the
        // half-read reply must not raise one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device|not open")));
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        ScriptedPeer::Reply r{200, "application/json", R"({"design":"classic","app_setting":null})", false};
        // The peer sends the status line, the headers and part of the body, then goes silent.
        r.stallAfterHeaders = true;
        peer.push(r);
        auto client = ApiClient::create(peer.url());
        const Outcome o = run(client->callRaw(QStringLiteral("GET"), QStringLiteral("site"), {}, {}, {}, 300ms));
        QVERIFY(o.failure);
        QCOMPARE(o.failure->error(), QStringLiteral("The server took too long to respond."));
        QVERIFY(!o.failure->status());
    }

    // Calls waiting in the per-host queue behind slow answers are not "connecting": with more
    // calls in flight than Qt opens connections, every one of them gets its answer.
    void queuedCallsDoNotHitTheConnectTimeout()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.setHandler([](const ScriptedPeer::Request &) {
            // Each answer is held back 700 ms, longer than the 400 ms connect time-out set below.
            ScriptedPeer::Reply r{200, "application/json", R"({"ok":true})", false};
            r.delayMs = 700;
            return r;
        });
        auto client = ApiClient::create(peer.url());
        client->setConnectTimeout(400ms);
        // Eight calls are more than the six connections Qt opens to one host, so some wait in its
        // queue for at least 700 ms; they must not be counted as still connecting.
        constexpr int calls = 8;
        int done = 0;
        QStringList failures;
        for (int i = 0; i < calls; ++i) {
            // The client and both counters are passed as parameters, not captures, so they live in
            // the coroutine frame after the temporary lambda is gone; `done` and `failures`
            // outlive the calls because the test waits until all eight finish.
            [](std::shared_ptr<ApiClient> c, int &done, QStringList &failures) -> QCoro::Task<void> {
                try {
                    co_await c->call(QStringLiteral("GET"), QStringLiteral("site"));
                } catch (const ApiException &e) {
                    failures << e.error();
                }
                ++done;
            }(client, done, failures);
        }
        QTRY_COMPARE_WITH_TIMEOUT(done, calls, 10000);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

        // A host that never answers the connection still hits the connect time-out.
        auto nowhere = ApiClient::create(QStringLiteral("http://10.255.255.1:9"));
        nowhere->setConnectTimeout(300ms);
        QElapsedTimer t;
        t.start();
        const Outcome o = run(nowhere->call(QStringLiteral("GET"), QStringLiteral("site")));
        QVERIFY(o.failure);
        // Failing in well under 5 s shows the connect clock runs while the connection is being set
        // up.
        QVERIFY2(t.elapsed() < 5000, "the connect clock must run while a connection is being made");
    }

    // "app_design" missing or null means the site's own design; a value of its own wins.
    void siteDesignFallsBack_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("appDesign");
        QTest::newRow("null") << QByteArray(R"({"design":"harvest","app_design":null})") << "harvest";
        QTest::newRow("missing") << QByteArray(R"({"design":"harvest"})") << "harvest";
        QTest::newRow("its own") << QByteArray(R"({"design":"harvest","app_design":"slate"})") << "slate";
    }
    void siteDesignFallsBack()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, appDesign);
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({200, "application/json", body, false});
        const api::SiteInfo site = waitTask(api::site(ApiClient::create(peer.url())));
        QCOMPARE(site.appDesign.value_or(QStringLiteral("<none>")), appDesign);
    }

    void framingOfACall()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({200, "application/json", R"({"ok":true})", false});
        peer.push({200, "application/json", R"({"ok":true})", false});
        // A server address with a path: calls go below that path.
        auto client = ApiClient::create(peer.url() + QStringLiteral("/kitchen"), QStringLiteral("secret-token"));
        const Outcome o = run(client->call(QStringLiteral("POST"), QStringLiteral("recipes/12"),
                                           QJsonObject{{QStringLiteral("a"), 1}},
                                           QVariantMap{{QStringLiteral("page"), 1}, {QStringLiteral("q"), QStringLiteral("a b&c")}}));
        QVERIFY(o.answer);
        QCOMPARE(o.answer->value(QStringLiteral("ok")).toBool(), true);

        const auto &req = peer.requests().at(0);
        QCOMPARE(req.method, QByteArray("POST"));
        const QUrl target(QString::fromUtf8(req.target));
        // Every route goes to one entry script below the base path; the route itself travels as
        // the query item "r", which comes first.
        QCOMPARE(target.path(), QStringLiteral("/kitchen/api/index.php"));
        const QUrlQuery query(target);
        QCOMPARE(query.queryItems().first().first, QStringLiteral("r"));
        QCOMPARE(query.queryItemValue(QStringLiteral("r")), QStringLiteral("recipes/12"));
        // The space and the ampersand in "a b&c" must be encoded so that they decode back to the
        // same value and do not split the query.
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a b&c"));
        QCOMPARE(query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
        // The token is sent as a Bearer credential, and both Accept and Content-Type are JSON when
        // a JSON body is present.
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(req.header("Accept"), QByteArray("application/json"));
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(req.body).object().value(QStringLiteral("a")).toInt(), 1);

        // Without a token: no Authorization header; without a body: no content type.
        auto anonymous = ApiClient::create(peer.url(), QString());
        // Uses the second pushed reply; an empty token sends no Authorization header, and a call
        // without a body sends no Content-Type.
        QVERIFY(run(anonymous->call(QStringLiteral("GET"), QStringLiteral("site"))).answer);
        QVERIFY(peer.requests().at(1).header("Authorization").isEmpty());
        QVERIFY(peer.requests().at(1).header("Content-Type").isEmpty());

        // A POST without a body still declares its empty length.
        peer.push({200, "application/json", R"({"ok":true})", false});
        QVERIFY(run(anonymous->call(QStringLiteral("POST"), QStringLiteral("auth/logout"))).answer);
        // A POST without a body still sends Content-Length 0.
        QCOMPARE(peer.requests().at(2).header("Content-Length"), QByteArray("0"));
    }

    void failureHookSeesEachFailureOnceWithTheRoute()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({500, "text/html", "<p>no</p>", false});
        peer.push({401, "application/json", R"({"error":"Not logged in."})", false});

        struct Call { QString route; std::optional<int> status; QString error; };
        QList<Call> calls;
        ApiClient::setFailureHook([&](const QString &route, std::optional<int> status, const QString &error) {
            calls.append({route, status, error});
            // The hook throws after recording, to show its failure does not change what the caller
            // gets.
            throw std::runtime_error("the hook itself fails");
        });
        auto client = ApiClient::create(peer.url(), QStringLiteral("t"));
        const Outcome first = run(client->call(QStringLiteral("GET"), QStringLiteral("recipes"),
                                               {}, QVariantMap{{QStringLiteral("q"), QStringLiteral("x")}}));
        const Outcome second = run(client->call(QStringLiteral("GET"), QStringLiteral("me")));

        QCOMPARE(calls.size(), 2);
        // The hook gets the route alone, without the query items of the call.
        QCOMPARE(calls[0].route, QStringLiteral("recipes"));
        QCOMPARE(calls[0].status.value_or(-1), 500);
        QCOMPARE(calls[0].error, QStringLiteral("Server error (HTTP 500)."));
        QCOMPARE(calls[1].route, QStringLiteral("me"));
        // A throwing hook leaves what the caller receives alone.
        QVERIFY(first.failure && second.failure);
        // Each caller still gets its own error and status even though the hook threw each time.
        QCOMPARE(second.failure->error(), QStringLiteral("Not logged in."));
        QCOMPARE(second.failure->status().value_or(-1), 401);
    }

    void multipartReportsUploadProgress()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({200, "application/json", R"({"job":{"id":1}})", false});
        auto client = ApiClient::create(peer.url(), QStringLiteral("t"));
        MultipartForm form;
        form.fields.append({QStringLiteral("kind"), QStringLiteral("file")});
        // 200 000 bytes of file content; the quotes in the file name are not sent, as the check on
        // the body below shows.
        form.files.append({QStringLiteral("file"), QStringLiteral("my \"recipes\".csv"), QStringLiteral("text/csv"),
                           QByteArray(200000, 'x')});
        qint64 lastSent = 0, lastTotal = 0;
        const Outcome o = run(client->call(QStringLiteral("POST"), QStringLiteral("import/jobs"), ApiBody(form), {},
                                           [&](qint64 sent, qint64 total) {
                                               lastSent = sent;
                                               lastTotal = total;
                                           }));
        QVERIFY(o.answer);
        // The reported total exceeds the 200 000 file bytes because the multipart boundaries and
        // part headers count too; the last report must reach that total.
        QVERIFY2(lastTotal > 200000, qPrintable(QStringLiteral("%1 of %2").arg(lastSent).arg(lastTotal)));
        QCOMPARE(lastSent, lastTotal);
        const auto &req = peer.requests().at(0);
        QVERIFY(req.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(req.body.contains("name=\"kind\""));
        QVERIFY(req.body.contains("filename=\"my recipes.csv\""));
    }

    void loginSendsCodeOnlyWhenGiven()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // The token arrives as a number, the user id as text, the name empty and is_admin as 1, to
        // test how each is converted.
        peer.push({200, "application/json", R"({"token":12345,"user":{"id":"7","email":"a@b","name":"","is_admin":1}})", false});
        auto client = ApiClient::create(peer.url());
        // No code is given, and the password has spaces around it, which must be sent unchanged.
        const auto r = waitTask(api::login(client, QStringLiteral("a@b"), QStringLiteral(" pw "),
                                                 QStringLiteral("linux"), std::nullopt));
        // The numeric token 12345 becomes the text "12345", and the id "7" becomes 7; an empty
        // name counts as no name.
        QCOMPARE(r.token, QStringLiteral("12345"));
        QVERIFY(r.user);
        QCOMPARE(r.user->id, 7);
        QVERIFY(!r.user->name);
        QVERIFY(!r.user->isAdmin); // only JSON true counts
        const QJsonObject sent = QJsonDocument::fromJson(peer.requests().at(0).body).object();
        // Without a code, the request body has no "code" key at all.
        QVERIFY(!sent.contains(QStringLiteral("code")));
        QCOMPARE(sent.value(QStringLiteral("password")).toString(), QStringLiteral(" pw "));
        QCOMPARE(sent.value(QStringLiteral("device")).toString(), QStringLiteral("linux"));
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"

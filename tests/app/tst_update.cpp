// The update check: what the server's answer and "Later" make of the banner, the half-hour
// rule on return, failures silent or shown, the download opened, and the banner in the window.
#include "signed_in.h"
#include "core/update_controller.h"
#include "scripted_peer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// Builds a 200 JSON offer whose version_code is `code` and whose name and relative download path
// derive from it, so offer(42) names "2.42" and points at "/download/kettlewise-2.42.zip"; `notes`
// goes into the JSON unescaped.
ScriptedPeer::Reply offer(qint64 code, const char *notes = "Faster search")
{
    return {200, "application/json",
            QStringLiteral(R"({"available":true,"version_name":"2.%1","version_code":%1,"url":"/download/kettlewise-2.%1.zip","notes":"%2"})")
                .arg(code).arg(QLatin1String(notes)).toUtf8(),
            false};
}
ScriptedPeer::Reply none() { return {200, "application/json", R"({"available":false})", false}; }
ScriptedPeer::Reply broken() { return {500, "application/json", R"({"error":"The update shelf fell over."})", false}; }

// One scripted server, one fake platform and one client source shared by every controller that
// restart() creates, so preferences written by one run are read by the next.
struct Fixture
{
    ScriptedPeer peer;
    FakePlatform platform;
    ClientSource clients;
    std::unique_ptr<UpdateController> update;
    QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
    QString build = QStringLiteral("41");

    // Returns false when the peer cannot listen, so the caller's QVERIFY stops the test before any
    // client points at a dead address.
    bool start()
    {
        if (!peer.listen())
            return false;
        clients.set(ApiClient::create(peer.url(), QStringLiteral("tok")));
        restart();
        return true;
    }
    // A new run of the program, with the same preferences.
    void restart()
    {
        // A fresh controller over the same prefs and urls objects, which is what lets a "Later"
        // from the previous run carry over.
        update = std::make_unique<UpdateController>(&clients, platform.prefs, platform.urls);
        // The controller reads time only through this hook, so tests move `now` by hand instead of
        // waiting.
        update->clock = [this] { return now; };
        // Reports version "1.4" with build `build`, compared against the offered version_code;
        // tests change `build` before start().
        update->ownVersion = [this] { return std::make_optional(std::pair(QStringLiteral("1.4"), build)); };
    }
    // Blocks until the check's task finishes, so the asserts that follow see its final state.
    void check(bool manual) { waitTask(update->check(manual)); }
};

} // namespace

class UpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installQmlWarningGuard(); }

    void theAnswerDecidesTheBanner_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<int>("reply"); // 0 none, 1 build 42 offered
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("banner");
        // Build 41 against an offered 42 is older, so the offer shows; with build 42 the same
        // offer counts as up to date.
        QTest::newRow("newer offered") << "41" << 1 << int(UpdateState::Available) << true;
        QTest::newRow("nothing offered") << "41" << 0 << int(UpdateState::UpToDate) << false;
        QTest::newRow("same build") << "42" << 1 << int(UpdateState::UpToDate) << false;
        // A build number that does not parse as a number never suppresses an offer: the check
        // treats it as older than any code.
        QTest::newRow("a build number that is no number") << "dev" << 1 << int(UpdateState::Available) << true;
    }
    void theAnswerDecidesTheBanner()
    {
        QFETCH(QString, build);
        QFETCH(int, reply);
        QFETCH(int, phase);
        QFETCH(bool, banner);
        Fixture f;
        f.build = build;
        QVERIFY(f.start());
        f.peer.push(reply ? offer(42) : none());
        f.check(false);
        QCOMPARE(int(f.update->state().phase), phase);
        QCOMPARE(f.update->showBanner(), banner);
        // The time of the check comes from the injected clock, even when the answer is "up to
        // date".
        QCOMPARE(f.update->state().lastCheck, std::optional<QDateTime>(f.now));
        // The request path is parsed as a URL only to read its query; the platform name must
        // travel with every check.
        const QUrlQuery query(QUrl(QString::fromUtf8(f.peer.requests().first().target)));
        QCOMPARE(query.queryItemValue(QStringLiteral("platform")), UpdateController::platformName);
    }

    void laterHoldsUntilANewerBuild()
    {
        Fixture f;
        QVERIFY(f.start());
        f.peer.push(offer(42));
        f.check(false);
        QVERIFY(f.update->showBanner());
        f.update->dismiss();
        QVERIFY(!f.update->showBanner());
        // "Later" stores the offered version_code as a number, not the version name.
        QCOMPARE(f.platform.prefs->values.value(UpdateController::dismissedKey).toLongLong(), 42);

        // After a restart the same build stays quiet; a manual check shows it anyway.
        f.restart();
        f.peer.push(offer(42));
        f.check(false);
        QVERIFY(!f.update->showBanner());
        // Dismissal hides only the banner; the phase still reports the offer.
        QCOMPARE(f.update->phase(), int(UpdateState::Available));
        f.peer.push(offer(42));
        f.check(true);
        // A manual check shows the dismissed build regardless of the stored code.
        QVERIFY(f.update->showBanner());

        // An even newer build shows again.
        f.restart();
        f.peer.push(offer(43));
        f.check(false);
        QVERIFY(f.update->showBanner());
        QCOMPARE(f.update->versionName(), QStringLiteral("2.43"));
    }

    void failuresAreSilentUnlessAskedFor()
    {
        Fixture f;
        QVERIFY(f.start());
        // A plain-text 404, as from a server that has no update route, still ends in Failed.
        f.peer.push({404, "text/plain", "no such route", false}); // a server without the endpoint
        f.check(false);
        QCOMPARE(f.update->phase(), int(UpdateState::Failed));
        // An automatic check that fails keeps its error text empty, so nothing is shown to the
        // user.
        QCOMPARE(f.update->errorText(), QString());
        QVERIFY(!f.update->showBanner());

        f.peer.push(offer(42));
        f.check(false);
        f.peer.push(broken());
        f.check(true);
        QCOMPARE(f.update->phase(), int(UpdateState::Failed));
        // A manual check surfaces the server's own "error" field as the text.
        QCOMPARE(f.update->errorText(), QStringLiteral("The update shelf fell over."));
        // The build found before stays on offer, with the error in the banner.
        QVERIFY(f.update->showBanner());
        QCOMPARE(f.update->versionName(), QStringLiteral("2.42"));

        // Signed out: nothing is asked.
        f.clients.set(nullptr);
        // Counted before the check, because a signed-out check must add no request.
        const qsizetype asked = f.peer.requests().size();
        f.check(true);
        QCOMPARE(f.peer.requests().size(), asked);
    }

    void staleAfterHalfAnHour()
    {
        Fixture f;
        QVERIFY(f.start());
        // Every request gets "nothing offered" from this handler, however many checks run, instead
        // of one pushed reply per check.
        f.peer.setHandler([](const ScriptedPeer::Request &) { return none(); });
        // No check has happened yet, so there is no last-check time to be stale.
        f.update->checkIfStale(); // before the first check: nothing
        QCOMPARE(f.peer.requests().size(), 0);
        f.update->checkOnce();
        QTRY_COMPARE(f.update->phase(), int(UpdateState::UpToDate));
        // A second checkOnce sends nothing; the count of one below covers it as well as the
        // 29-minute check.
        f.update->checkOnce();
        // 29 minutes is 1740 seconds, under the half hour, so checkIfStale stays quiet.
        f.now = f.now.addSecs(29 * 60);
        f.update->checkIfStale();
        QTest::qWait(50);
        QCOMPARE(f.peer.requests().size(), 1);
        // Now exactly 1800 seconds have passed, which already counts as stale and sends a second
        // request.
        f.now = f.now.addSecs(60);
        f.update->checkIfStale();
        QTRY_COMPARE(f.peer.requests().size(), 2);
    }

    void notesAndDownload()
    {
        Fixture f;
        QVERIFY(f.start());
        // Notes of only blanks fall back to "General update".
        f.peer.push(offer(42, "   "));
        f.check(false);
        QCOMPARE(f.update->notes(), QStringLiteral("General update"));
        f.update->install();
        // The relative download path is resolved against the server's address before it is opened.
        QCOMPARE(f.platform.urls->opened, (QList<QUrl>{QUrl(f.peer.url() + QStringLiteral("/download/kettlewise-2.42.zip"))}));

        // Nothing but a web address reaches the browser.
        f.peer.push({200, "application/json", "{\"available\":true,\"version_code\":50,\"url\":\"file:\x2f\x2f/etc/passwd\"}", false});
        f.check(true);
        f.update->install();
        // The list still holds only the earlier address: install opened nothing for a url that is
        // not a web address.
        QCOMPARE(f.platform.urls->opened.size(), 1);
    }

    // The server's offer shows as the library's first card: "Later" hides it, "Download" opens
    // the build's address on the household's server.
    void theBannerInTheLibrary()
    {
        QTemporaryDir dir;
        QFile offerFile(dir.filePath(QStringLiteral("update.json")));
        QVERIFY(offerFile.open(QIODevice::WriteOnly));
        // The test server serves this file as its update answer via --update-json.
        offerFile.write(R"({"version_name":"9.1","version_code":91,"url":"/download/kettlewise-9.1.zip","notes":"Faster search"})");
        offerFile.close();
        SignedIn page;
        QVERIFY(page.server.start({QStringLiteral("--update-json"), offerFile.fileName()}));
        page.signInAs(TestServer::adminEmail, page.platform.services());
        QVERIFY(showAppFrame(page.view, QSize(900, 700)));
        // Polled, because the banner appears only after the window's own check completes.
        QTRY_VERIFY(page.find("updateBanner"));
        QCOMPARE(page.find("updateTitle")->property("text").toString(), QStringLiteral("Update to 9.1"));
        // The detail line joins the offer's notes with the unzip hint.
        QCOMPARE(page.find("updateDetail")->property("text").toString(),
                 QStringLiteral("Faster search · unzip over the current install folder."));
        clickItem(&page.view, page.find("updateDownload"));
        QCOMPARE(page.platform.urls->opened,
                 (QList<QUrl>{QUrl(page.server.url() + QStringLiteral("/download/kettlewise-9.1.zip"))}));
        clickItem(&page.view, page.find("updateLater"));
        QTRY_VERIFY(!page.find("updateBanner"));
        // Pressing "Later" in the window stores the offered code, 91, just as dismiss() does.
        QCOMPARE(page.platform.prefs->values.value(UpdateController::dismissedKey).toLongLong(), 91);
    }
};

QTEST_MAIN(UpdateTest)
#include "tst_update.moc"

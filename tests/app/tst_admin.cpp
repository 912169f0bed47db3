// The administrators' pages: the combined log with its filters, details and clearing, the
// server's settings with secrets that never come back, and the accounts with their menus; a
// member is refused with the server's words. In the real window against the demo server.
#include "signed_in.h"
#include "api/admin_api.h"
#include "screens/admin_logs_model.h"
#include "screens/admin_settings_model.h"
#include "screens/admin_users_model.h"

#include <QJsonDocument>
#include <QSignalSpy>

// Admin pages are tested in two ways: their text builders are called directly, and their pages are
// driven in the real window against the demo server. Each page test signs in afresh with SignedIn.
class AdminTest : public QObject
{
    Q_OBJECT

    static bool openPage(SignedIn &page, const char *route, const char *ready)
    {
        // Opens a route and waits up to 10 s for the named item. It then waits up to 500 ms for
        // one more frame so the page is drawn before clicks or position checks; it returns true
        // whether or not that frame arrives.
        page.state->router()->push(QString::fromLatin1(route));
        if (!QTest::qWaitFor([&] { return page.find(ready) != nullptr; }, 10000))
            return false;
        QSignalSpy drawn(&page.view, &QQuickWindow::frameSwapped);
        drawn.wait(500);
        return true;
    }
    // Parses JSON text into a LogEntry. Text that does not parse gives an empty object, and so an
    // entry made only of defaults.
    static LogEntry entry(const char *json) { return LogEntry::fromJson(QJsonDocument::fromJson(json).object()); }
    static std::shared_ptr<ApiClient> client(SignedIn &page) { return page.state->apiClient(); }

private slots:
    void initTestCase() { installQmlWarningGuard(); }

    // What a record row, the statistics line and the details sheet say.
    void logTexts()
    {
        // A full record: a warning from the app with a tag, a user's e-mail and nested details.
        const LogEntry e = entry(R"({"id":7,"ts":"2026-12-18 09:41:07","level":"warn","source":"app","tag":"api",
            "message":"cart/add 403","user_email":"ada@kettlewise.test","details":{"status":403,"route":{"path":"cart/add"}}})");
        // The short time drops the year and the seconds, keeping month-day hour:minute.
        QCOMPARE(e.shortTime(), QStringLiteral("12-18 09:41"));
        QVariantMap row = AdminLogsModel::rowFor(e);
        // The meta line joins source, tag, the e-mail's part before '@', and the short time with "
        // · ".
        QCOMPARE(row.value("meta").toString(), QStringLiteral("app · api · ada · 12-18 09:41"));
        QCOMPARE(row.value("icon").toString(), QStringLiteral("warning"));
        // Defaults for what the server left out; no e-mail, no name part.
        const LogEntry bare = entry(R"({"ts":"short"})");
        // A time too short to cut is shown as it stands.
        QCOMPARE(bare.shortTime(), QStringLiteral("short"));
        // An entry without a source defaults to "server". The empty tag keeps its place, which
        // gives the double space, but with no e-mail the name part is left out entirely.
        QCOMPARE(AdminLogsModel::rowFor(bare).value("meta").toString(), QStringLiteral("server ·  · short"));
        const QList<std::pair<const char *, const char *>> icons{
            {"error", "error"}, {"warn", "warning"}, {"debug", "bug"}, {"info", "info"}, {"odd", "info"}};
        for (const auto &[level, icon] : icons) {
            LogEntry x;
            x.level = QLatin1String(level);
            QCOMPARE(AdminLogsModel::rowFor(x).value("icon").toString(), QLatin1String(icon));
        }
        // Debug rows are shown muted.
        QVERIFY(AdminLogsModel::rowFor(entry(R"({"level":"debug"})")).value("muted").toBool());

        // Stats that have not yet arrived read "Loading…".
        QCOMPARE(AdminLogsModel::statsLineFor(LogStats{}), QStringLiteral("Loading…"));
        // Levels missing from last_24h count as 0, and total supplies the number of rows kept.
        const LogStats s = LogStats::fromJson(QJsonDocument::fromJson(R"({"last_24h":{"error":2,"info":9},"total":40})").object());
        QCOMPARE(AdminLogsModel::statsLineFor(s),
                 QStringLiteral("Last 24 h: 2 errors · 0 warnings · 9 info · 0 debug — 40 rows kept. Times are UTC."));

        // Nested details indent by two spaces.
        QCOMPARE(AdminLogsModel::detailsJson(*e.details),
                 QStringLiteral("{\n  \"route\": {\n    \"path\": \"cart/add\"\n  },\n  \"status\": 403\n}"));
    }

    void settingsAndUserTexts()
    {
        ServerSettings s = ServerSettings::fromJson(QJsonDocument::fromJson(
            "{\"enabled\":true,\"connected_shoppers\":1,\"default_redirect_uri\":\"http:/" "/h/kroger/callback\","
            "\"kroger\":{\"redirect_uri\":\"\",\"modality\":\"curbside\"},\"llm\":{\"provider\":\"mystery\"},"
            "\"allow_registration\":null}").object());
        // An empty redirect_uri in the section falls back to the server's default_redirect_uri.
        QCOMPARE(s.krogerRedirectUri, QStringLiteral("http:/" "/h/kroger/callback"));
        // An unrecognised modality reads as "PICKUP", and an unknown LLM provider reads as the
        // default one.
        QCOMPARE(s.krogerModality, QStringLiteral("PICKUP"));
        QCOMPARE(s.llmProvider, QStringLiteral("anthropic"));
        // A null allow_registration counts as open.
        QVERIFY(s.allowRegistration);
        // The line says whether keys are saved and uses the singular for exactly one connected
        // account and the plural otherwise, including for 0.
        QCOMPARE(AdminSettingsModel::krogerLineFor(s), QStringLiteral("Keys saved · 1 connected shopper account."));
        s.krogerEnabled = false;
        s.connectedShoppers = 0;
        QCOMPARE(AdminSettingsModel::krogerLineFor(s), QStringLiteral("No keys yet · 0 connected shopper accounts."));

        // Secrets go only when typed, removals only when chosen, every text trimmed.
        QVariantMap boxes{{"krogerClientId", " id "}, {"krogerSecret", "  "}, {"llmKey", " sk-1 "},
                          {"llmClearKey", false}, {"instacartClearKey", true}, {"krogerModality", "DELIVERY"},
                          {"allowRegistration", false}};
        // The draft trims every text. A secret that is only spaces is left out, so the stored one
        // is kept. A clear box that is false is left out, and one that is true is sent on its own
        // for that section.
        const QJsonObject body = AdminSettingsModel::draftFrom(boxes).toJson();
        QCOMPARE(body.value("kroger").toObject().value("client_id").toString(), QStringLiteral("id"));
        QVERIFY(!body.value("kroger").toObject().contains("client_secret"));
        QCOMPARE(body.value("kroger").toObject().value("modality").toString(), QStringLiteral("DELIVERY"));
        QCOMPARE(body.value("llm").toObject().value("api_key").toString(), QStringLiteral("sk-1"));
        QVERIFY(!body.value("llm").toObject().contains("clear_key"));
        QCOMPARE(body.value("instacart").toObject(), (QJsonObject{{"clear_key", true}}));
        QCOMPARE(body.value("allow_registration").toBool(true), false);

        // me is the signed-in user's id. Each case gives a JSON user and the title, subtitle and
        // badge its row must show.
        struct Case { const char *json; qint64 me; const char *title; const char *subtitle; const char *badge; };
        const QList<Case> users{
            {R"({"id":1,"name":"Ada","email":"a@x","is_admin":true,"recipes":1})", 1, "Ada (you)", "a@x · 1 recipe · admin", "shield"},
            {R"({"id":2,"name":"","email":"m@x","recipes":0})", 1, "m@x", "m@x · 0 recipes · member", "person"},
            {R"({"id":3,"name":"Tess","email":"t@x","is_admin":true,"disabled":true,"recipes":5})", 1, "Tess", "t@x · 5 recipes · disabled", "block"}};
        for (const Case &c : users) {
            const QVariantMap row = AdminUsersModel::rowFor(AdminUser::fromJson(QJsonDocument::fromJson(c.json).object()), c.me);
            QCOMPARE(row.value("title").toString(), QString::fromUtf8(c.title));
            QCOMPARE(row.value("subtitle").toString(), QString::fromUtf8(c.subtitle));
            QCOMPARE(row.value("badge").toString(), QLatin1String(c.badge));
        }
    }

    // The log as an administrator reads it: records and statistics, filters, the search, a
    // record's details, auto-refresh picking up a new record, and clearing.
    void logsPage()
    {
        SignedIn page;
        QVERIFY(page.start());
        // Something to find: a refused sign-in leaves a server record.
        try {
            // A wrong password makes login throw; the exception is swallowed because the only
            // purpose here is the record the refusal leaves on the server.
            waitTask(api::login(ApiClient::create(page.server.url()), QStringLiteral("milo@kettlewise.test"),
                                QStringLiteral("wrong-password"), QStringLiteral("linux"), std::nullopt));
        } catch (const std::exception &) {
        }
        QVERIFY(openPage(page, "/settings/logs", "adminLog0"));
        QTRY_VERIFY(page.find("adminLogsStats")->property("text").toString().startsWith(QStringLiteral("Last 24 h: ")));
        // The page opens on the Info level and every source, with the keyboard in the search
        // field.
        QVERIFY(page.find("adminLogsLevelInfo")->property("chosen").toBool());
        QVERIFY(page.find("adminLogsSourceEverywhere")->property("chosen").toBool());
        QTRY_VERIFY(page.find("adminLogsSearch")->hasActiveFocus());

        // Errors from the app only: none yet.
        clickItem(&page.view, page.find("adminLogsLevelErrors"));
        clickItem(&page.view, page.find("adminLogsSourceApp"));
        // Errors from the app alone match nothing yet, so the empty state and its text show.
        QTRY_VERIFY(page.find("adminLogsEmpty"));
        QCOMPARE(page.find("adminLogsEmpty")->property("text").toString(), QStringLiteral("Nothing matches these filters."));
        clickItem(&page.view, page.find("adminLogsLevelAll"));
        clickItem(&page.view, page.find("adminLogsSourceEverywhere"));
        QTRY_VERIFY(page.find("adminLog0"));

        // A search by the keyboard; the clear button brings every record back.
        page.find("adminLogsSearch")->forceActiveFocus();
        // The search runs on Return, and the clear button appears once a search is set.
        type(page, QStringLiteral("sign-in failed"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(page.find("adminLogsSearchClear"));
        auto *logs = qobject_cast<AdminLogsModel *>(findByName(page.view.contentItem(), QStringLiteral("adminLogsModel")));
        QTRY_VERIFY(!logs->loading());
        QVERIFY(logs->count() >= 1);
        // The search reads messages and details.
        for (int i = 0; i < logs->count(); ++i) {
            // Every row found must contain the phrase, ignoring case, in its message, its details
            // JSON or its key-value pairs, so the search reaches past the message.
            const QVariantMap d = logs->details(i);
            const QString all = d.value("message").toString() + d.value("json").toString()
                                + QJsonDocument::fromVariant(d.value("pairs")).toJson();
            QVERIFY2(all.contains(QStringLiteral("sign-in failed"), Qt::CaseInsensitive), qPrintable(all));
        }
        // Clearing the search must give back more rows than the search found.
        const int found = logs->count();
        clickItem(&page.view, page.find("adminLogsSearchClear"));
        QTRY_VERIFY(logs->search().isEmpty() && !logs->loading() && logs->count() > found);

        // Enter on a record opens its details; Escape closes them and the row has the keyboard.
        page.find("adminLog0")->forceActiveFocus(Qt::TabFocusReason);
        // Return on a focused record opens its details, whose time is marked UTC.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "adminLogDetails"));
        QVERIFY(page.find("adminLogDetailTime")->property("text").toString().endsWith(QStringLiteral(" UTC")));
        QVERIFY(!page.find("adminLogDetailsLevel")->property("text").toString().isEmpty());
        // Escape closes the details and gives the keyboard back to the record that opened them.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "adminLogDetails"));
        QTRY_VERIFY(page.find("adminLog0")->hasActiveFocus());

        // Auto-refresh shows a record made meanwhile, and keeps the keyboard on its row.
        QQuickItem *autoButton = page.find("adminLogsAuto");
        // The button's tip switches between starting and stopping, which shows the refresh is on.
        QCOMPARE(autoButton->property("tip").toString(), QStringLiteral("Auto-refresh every 8 s"));
        clickItem(&page.view, autoButton);
        QCOMPARE(autoButton->property("tip").toString(), QStringLiteral("Stop auto-refresh"));
        page.find("adminLog0")->forceActiveFocus(Qt::TabFocusReason);
        // A second refused sign-in made after this count must show up without any click.
        const int before = logs->count();
        try {
            waitTask(api::login(ApiClient::create(page.server.url()), QStringLiteral("tess@kettlewise.test"),
                                QStringLiteral("wrong-again"), QStringLiteral("linux"), std::nullopt));
        } catch (const std::exception &) {
        }
        // The 12 s wait covers one full 8 s refresh interval plus the time the request takes.
        QTRY_VERIFY_WITH_TIMEOUT(logs->count() > before, 12000);
        // The refresh must leave the keyboard on the top record.
        QTRY_VERIFY(page.find("adminLog0") && page.find("adminLog0")->hasActiveFocus());
        clickItem(&page.view, autoButton);
        QVERIFY(!logs->autoRefresh());

        // Clearing asks first, then says how many went.
        ToastLog toasts(page);
        // Return in the More menu picks its first entry, which opens the clear dialog.
        clickItem(&page.view, page.find("adminLogsMore"));
        QVERIFY(opened(page, "adminLogsMenu"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "adminLogsClearDialog"));
        // Cancel has the keyboard first, so Return alone never clears the log.
        QVERIFY(page.find("adminLogsClearCancel")->hasActiveFocus());
        clickItem(&page.view, page.find("adminLogsClearConfirm"));
        // The toast's count changes from run to run, so only its fixed start and end are checked.
        QTRY_VERIFY(toasts.saw(QStringLiteral("Cleared ")) && toasts.saw(QStringLiteral(" rows.")));
        QTRY_VERIFY(!logs->loading());
        // Clearing leaves at most two rows in the list.
        QVERIFY(logs->count() <= 2);
    }

    // Saved settings come back without their secrets; sign-ups close; the tests are enabled by
    // what is stored.
    void serverSettingsPage()
    {
        SignedIn page;
        QVERIFY(page.start());
        // The page opens with the keyboard in the client id field. With no keys stored, both test
        // buttons are disabled and there is no box to remove a key.
        QVERIFY(openPage(page, "/settings/server", "adminKrogerClientId"));
        QTRY_VERIFY(page.find("adminKrogerClientId")->hasActiveFocus());
        QVERIFY(!page.find("adminKrogerTest")->isEnabled());
        QVERIFY(!page.find("adminLlmTest")->isEnabled());
        QVERIFY(!page.find("adminLlmClearKey"));
        QCOMPARE(page.find("adminKrogerSecret")->property("placeholderText").toString(), QStringLiteral("paste the secret"));

        // The client id goes into the field that already has the keyboard; each secret field is
        // given the keyboard before it is typed into.
        type(page, QStringLiteral("kitchen-app"));
        page.find("adminKrogerSecret")->forceActiveFocus();
        type(page, QStringLiteral("s3cret"));
        page.find("adminLlmKey")->forceActiveFocus();
        type(page, QStringLiteral("sk-test"));
        QQuickItem *signUps = page.find("adminAllowSignUps");
        QVERIFY(signUps->property("on").toBool());
        // The switch's clicked signal is invoked directly, which toggles sign-ups off without a
        // mouse.
        QMetaObject::invokeMethod(signUps, "clicked");
        ToastLog toasts(page);
        page.find("adminSettingsSave")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(toasts.saw(QStringLiteral("Settings saved.")));

        // The boxes for secrets are empty again and say one is kept; the tests may run.
        QTRY_COMPARE(page.find("adminKrogerSecret")->property("text").toString(), QString());
        // After saving, the secret fields are empty again and their placeholder says a secret is
        // kept and what leaving the field blank does.
        QCOMPARE(page.find("adminKrogerSecret")->property("placeholderText").toString(),
                 QStringLiteral("•••••••• saved — leave blank to keep"));
        QCOMPARE(page.find("adminLlmKey")->property("text").toString(), QString());
        // With keys stored, both tests can run, and a box to remove the LLM key appears.
        QVERIFY(page.find("adminKrogerTest")->isEnabled());
        QVERIFY(page.find("adminLlmTest")->isEnabled());
        QVERIFY(page.find("adminLlmClearKey"));
        QCOMPARE(page.find("adminKrogerLine")->property("text").toString(), QStringLiteral("Keys saved · 0 connected shopper accounts."));
        // The keyboard is back on Save after the work.
        QTRY_VERIFY(page.find("adminSettingsSave")->hasActiveFocus());

        // The stored settings come back with flags for the secrets but not the secrets themselves,
        // and sign-up is now closed.
        const ServerSettings stored = waitTask(api::adminSettings(client(page)));
        QCOMPARE(stored.krogerClientId, QStringLiteral("kitchen-app"));
        QVERIFY(stored.krogerHasSecret && stored.llmHasKey);
        QVERIFY(!stored.allowRegistration);

        // "Use default" puts the server's address back.
        page.find("adminKrogerRedirect")->forceActiveFocus();
        // Select-all followed by typing replaces the address, and "Use default" then puts the
        // server's default address back.
        QTest::keySequence(&page.view, QKeySequence::SelectAll);
        type(page, QStringLiteral("x"));
        clickItem(&page.view, page.find("adminKrogerUseDefault"));
        QCOMPARE(page.find("adminKrogerRedirect")->property("text").toString(), stored.defaultRedirectUri);

        // Removing the key turns smart clean-up's test off again.
        page.find("adminLlmClearKey")->forceActiveFocus(Qt::TabFocusReason);
        // Space ticks the clear box. Saving removes the key, which hides the box, disables the LLM
        // test, and clears the flag on the server.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(page.find("adminLlmClearKey")->property("checked").toBool());
        page.find("adminSettingsSave")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(!page.find("adminLlmClearKey"));
        QVERIFY(!page.find("adminLlmTest")->isEnabled());
        QVERIFY(!waitTask(api::adminSettings(client(page))).llmHasKey);
    }

    // Each page opened from the settings page comes back by Escape and by the back arrow, one
    // and two pages deep; the keyboard walks the log from the search to the records; the pages
    // keep inside a small window and a large one.
    void goingInAndBack()
    {
        SignedIn page;
        QVERIFY(page.start());
        // The same round trip runs for each row of the settings page.
        for (const char *row : {"settingsLogs", "settingsServer", "settingsUsers", "settingsHomeAutomation"}) {
            page.state->router()->push(QStringLiteral("/settings"));
            QTRY_VERIFY(page.find(row));
            page.find(row)->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&page.view, Qt::Key_Return);
            // Return on a settings row opens the page behind it, which leaves the /settings route.
            QTRY_VERIFY(page.state->router()->location() != QLatin1String("/settings"));
            QSignalSpy drawn(&page.view, &QQuickWindow::frameSwapped);
            drawn.wait(500);
            // Escape until the page is left: a field with the keyboard takes the first one.
            for (int i = 0; i < 3 && page.state->router()->location() != QLatin1String("/settings"); ++i) {
                QTest::keyClick(&page.view, Qt::Key_Escape);
                QTest::qWait(50);
            }
            QTRY_COMPARE(page.state->router()->location(), QStringLiteral("/settings"));
            // The keyboard is back on the row the page was opened from.
            QTRY_VERIFY2(page.find(row) && page.find(row)->hasActiveFocus(), row);
            // The focused row opens the same page again, this time for the back arrow.
            QTest::keyClick(&page.view, Qt::Key_Return);
            QTRY_VERIFY(page.state->router()->location() != QLatin1String("/settings"));
            drawn.wait(500);
            // The first back arrow returns to /settings and the second to the home route.
            clickItem(&page.view, page.find("backButton"));
            QTRY_COMPARE(page.state->router()->location(), QStringLiteral("/settings"));
            clickItem(&page.view, page.find("backButton"));
            QTRY_COMPARE(page.state->router()->location(), QStringLiteral("/"));
        }

        QVERIFY(openPage(page, "/settings/logs", "adminLog0"));
        QTRY_VERIFY(page.find("adminLogsSearch")->hasActiveFocus());
        // Tab moves from the search field to the first record, and Backtab moves back.
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QTRY_VERIFY(page.find("adminLog0")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Backtab);
        QTRY_VERIFY(page.find("adminLogsSearch")->hasActiveFocus());
        // At a narrow size and a wide one, each checked item must start at or after the window's
        // left edge and end within its width, with 1 pixel allowed for rounding.
        for (const QSize size : {QSize(420, 560), QSize(1600, 1000)}) {
            page.view.resize(size);
            QSignalSpy drawn(&page.view, &QQuickWindow::frameSwapped);
            drawn.wait(500);
            for (const char *name : {"adminLogsSearch", "adminLog0", "adminLogsStats"}) {
                QQuickItem *item = page.find(name);
                const QPointF left = item->mapToScene(QPointF(0, 0));
                QVERIFY2(left.x() >= 0 && left.x() + item->width() <= size.width() + 1, name);
            }
        }
    }

    // Every account but one's own has a menu; a member made admin shows the shield, a disabled
    // account is struck through; a member is refused with the server's words.
    void usersPage()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPage(page, "/settings/users", "adminUser0"));
        auto *users = qobject_cast<AdminUsersModel *>(findByName(page.view.contentItem(), QStringLiteral("adminUsersModel")));
        // The administrator's own row and the member's row are found by title, because the row
        // order comes from the server.
        int ada = -1, milo = -1;
        const QVariantList rows = users->rows();
        for (int i = 0; i < rows.size(); ++i) {
            const QString title = rows.at(i).toMap().value("title").toString();
            if (title == QLatin1String("Ada (you)"))
                ada = i;
            if (title == QLatin1String("Milo"))
                milo = i;
        }
        QVERIFY(ada >= 0 && milo >= 0);
        // The administrator's own row has no menu button, so an account cannot change itself.
        QVERIFY(!page.find(qPrintable(QStringLiteral("adminUserMore%1").arg(ada))));
        // A row's object name is built from its index, so it stays valid only while the rows keep
        // their order.
        const QByteArray miloRow = QStringLiteral("adminUser%1").arg(milo).toLatin1();

        // By the keyboard: Enter on Milo's row opens the menu on "Make admin".
        page.find(miloRow.constData())->forceActiveFocus(Qt::TabFocusReason);
        // Return on the member's row opens its menu with the role entry offering "Make admin", and
        // a second Return applies it.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "adminUserMenu"));
        QCOMPARE(page.find("adminUserRole")->property("text").toString(), QStringLiteral("Make admin"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(page.find(miloRow.constData())
                    && page.find(miloRow.constData())->property("subtitle").toString().endsWith(QStringLiteral(" · admin")));
        // Once made admin, the row ends in " · admin" and shows the shield badge.
        QCOMPARE(users->rows().at(milo).toMap().value("badge").toString(), QStringLiteral("shield"));

        // By the mouse: disable sign-in.
        clickItem(&page.view, page.find(qPrintable(QStringLiteral("adminUserMore%1").arg(milo))));
        QVERIFY(opened(page, "adminUserMenu"));
        // Turning sign-in off marks the row disabled and strikes its font through.
        clickItem(&page.view, page.find("adminUserSignIn"));
        QTRY_VERIFY(page.find(miloRow.constData())->property("subtitle").toString().endsWith(QStringLiteral(" · disabled")));
        QVERIFY(page.find(miloRow.constData())->property("font").value<QFont>().strikeOut());
        // Signing in with the right password must now throw; QFAIL stops the test if it returns.
        try {
            waitTask(api::login(ApiClient::create(page.server.url()), QStringLiteral("milo@kettlewise.test"),
                                QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
            QFAIL("a disabled account signed in");
        } catch (const std::exception &) {
        }

        // A member reaching the page reads the server's refusal.
        SignedIn member;
        // The member starts its own server and signs in with the member's e-mail, then shows the
        // window at 900 × 700.
        QVERIFY(member.server.start());
        member.signInAs(TestServer::memberEmail, member.platform.services());
        QVERIFY(showAppFrame(member.view, QSize(900, 700)));
        // Each of the three admin pages shows the server's refusal to a member in its error text.
        QVERIFY(openPage(member, "/settings/users", "adminUsersError"));
        QTRY_COMPARE(member.find("adminUsersError")->property("text").toString(), QStringLiteral("Only an administrator can do that."));
        QVERIFY(openPage(member, "/settings/logs", "adminLogsError"));
        QTRY_COMPARE(member.find("adminLogsError")->property("text").toString(), QStringLiteral("Only an administrator can do that."));
        QVERIFY(openPage(member, "/settings/server", "adminSettingsError"));
        QTRY_COMPARE(member.find("adminSettingsError")->property("text").toString(), QStringLiteral("Only an administrator can do that."));
    }
};

QTEST_MAIN(AdminTest)
#include "tst_admin.moc"

// The settings page: its texts from the state they read, what an administrator and a member
// see, every row reached by the keyboard and acting, the lock's switch, the update row, the
// course sort and logging out, in the real window against the demo server.
#include "signed_in.h"
#include "screens/settings_screen_model.h"

#include <QJsonDocument>
#include <QSignalSpy>

// Each private slot runs as one test. Every test except theRowsTexts builds its own SignedIn, so
// each starts with a fresh window, state and signed-in session.
class SettingsTest : public QObject
{
    Q_OBJECT

    // The settings page open and drawn.
    static bool openSettings(SignedIn &page)
    {
        // The page moving focus to the account row is the sign that it is open. After 5 seconds
        // without that, this returns false so the caller's QVERIFY fails instead of reading rows
        // that are not there.
        page.state->router()->push(QStringLiteral("/settings"));
        if (!QTest::qWaitFor([&] { return page.find("settingsAccount") && page.find("settingsAccount")->hasActiveFocus(); }, 5000))
            return false;
        // Laid out and drawn: rows sit where they are read from.
        QSignalSpy drawn(&page.view, &QQuickWindow::frameSwapped);
        // The spy waits for one swapped frame, at most 500 ms, and its result is ignored.
        // Positions read later through mapToScene need the first layout to have been drawn.
        drawn.wait(500);
        return true;
    }
    // This dereferences the found row without a check, so it is only called with rows the caller
    // knows exist.
    static QString subtitle(SignedIn &page, const char *row) { return page.find(row)->property("subtitle").toString(); }
    // A row taken by the keyboard (which scrolls it into view) and acted on with Enter.
    static void press(SignedIn &page, const char *row)
    {
        // Tab-reason focus is what scrolls the row into view. Return then goes to whichever item
        // holds focus, which is this row.
        page.find(row)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&page.view, Qt::Key_Return);
    }

private slots:
    // The guard is installed once, before the first test slot runs.
    void initTestCase() { installQmlWarningGuard(); }

    void theRowsTexts()
    {
        // The title falls back from the name to the email, and then to "Signed in" when both are
        // empty.
        QCOMPARE(SettingsScreenModel::accountTitleFor(QStringLiteral("Ada"), QStringLiteral("ada@x")), QStringLiteral("Ada"));
        QCOMPARE(SettingsScreenModel::accountTitleFor(QString(), QStringLiteral("ada@x")), QStringLiteral("ada@x"));
        QCOMPARE(SettingsScreenModel::accountTitleFor(QString(), QString()), QStringLiteral("Signed in"));

        // With the first flag off the line says the lock is unavailable. With it on, the second
        // flag picks between the enabled line and the offer to enable.
        QCOMPARE(SettingsScreenModel::lockLineFor(false, false),
                 QStringLiteral("Not available — set up a screen lock or biometrics on this device first."));
        QCOMPARE(SettingsScreenModel::lockLineFor(true, true),
                 QStringLiteral("Asked when the app opens and after 5 minutes in the background."));
        QCOMPARE(SettingsScreenModel::lockLineFor(true, false), QStringLiteral("Lock the app behind biometrics or your device PIN."));

        // Here "auto" gives the admin's default wording, and a named design such as "garden"
        // counts as chosen on this device.
        QCOMPARE(SettingsScreenModel::designLineFor(QStringLiteral("Garden"), QStringLiteral("auto")),
                 QStringLiteral("Garden — the default your admin picked"));
        QCOMPARE(SettingsScreenModel::designLineFor(QStringLiteral("Garden"), QStringLiteral("garden")),
                 QStringLiteral("Garden — chosen on this device"));

        // Each phase is checked with version "2.1" and an empty error. Only the Available line
        // carries the version.
        const QList<std::pair<int, QString>> phases{
            {UpdateState::Idle, QStringLiteral("Tap to check for a new version.")},
            {UpdateState::Checking, QStringLiteral("Checking…")},
            {UpdateState::UpToDate, QStringLiteral("You are on the latest version.")},
            {UpdateState::Available, QStringLiteral("Version 2.1 is available.")},
            {UpdateState::Failed, QStringLiteral("Update check failed.")}};
        for (const auto &[phase, line] : phases)
            QCOMPARE(SettingsScreenModel::updateLineFor(phase, QStringLiteral("2.1"), QString()), line);
        // A non-empty error text replaces the generic Failed line.
        QCOMPARE(SettingsScreenModel::updateLineFor(UpdateState::Failed, QString(), QStringLiteral("Offline.")), QStringLiteral("Offline."));

        // The version gets a "v" prefix and the build is wrapped as "(build 7)". With both empty,
        // only the tagline is left.
        QCOMPARE(SettingsScreenModel::aboutLineFor(QStringLiteral("1.4.0"), QStringLiteral("7")),
                 QStringLiteral("v1.4.0 (build 7) · your kitchen assistant."));
        QCOMPARE(SettingsScreenModel::aboutLineFor(QString(), QString()), QStringLiteral("your kitchen assistant."));

        // A course the server left out counts 0.
        const QJsonObject answer = QJsonDocument::fromJson(R"({"classified":12,"changed":3,"counts":{"main":7,"dessert":5}})").object();
        // The title takes "classified" (12) as the recipe count and "changed" (3) as the changed
        // count.
        QCOMPARE(SettingsScreenModel::sortedTitle(answer), QStringLiteral("Sorted 12 recipes — 3 changed"));
        // The lines always come in this fixed course order. Main (7) and Dessert (5) come from
        // "counts", and the six courses missing from it show 0.
        QCOMPARE(SettingsScreenModel::sortedLines(answer),
                 (QStringList{"Main: 7", "Side: 0", "Breakfast: 0", "Dessert: 5", "Snack / appetizer: 0", "Drink: 0",
                              "Sauce / condiment: 0", "Bread: 0"}));
    }

    // Only administrators see the ADMIN group; everyone reaches every row with the arrows, down
    // to "Log out", and the account row opens the profile.
    void whoSeesWhatAndTheKeyboard()
    {
        // Both accounts run through the same checks. Each pass makes its own SignedIn, server and
        // window, so nothing carries over between the admin and the member.
        for (const char *email : {TestServer::adminEmail, TestServer::memberEmail}) {
            // The emails are C strings, so QLatin1String compares their contents rather than their
            // pointers.
            const bool admin = QLatin1String(email) == QLatin1String(TestServer::adminEmail);
            SignedIn page;
            QVERIFY(page.server.start());
            page.signInAs(email, page.platform.services());
            // The 900×700 window sets the height that the scrolled-to-the-end check below measures
            // against.
            QVERIFY(showAppFrame(page.view, QSize(900, 700)));
            QVERIFY(openSettings(page));
            // For a member these ADMIN rows are not created at all, so find returns null.
            QCOMPARE(page.find("settingsServer") != nullptr, admin);
            QCOMPARE(page.find("settingsUsers") != nullptr, admin);
            QCOMPARE(page.find("settingsLogs") != nullptr, admin);
            // The demo server names the admin Ada and the member Milo.
            QCOMPARE(page.find("settingsAccount")->property("text").toString(), admin ? QStringLiteral("Ada") : QStringLiteral("Milo"));
            QVERIFY(subtitle(page, "settingsAccount").endsWith(QStringLiteral(" · name, email and password")));
            QVERIFY(page.find("settingsAboutLine")->property("text").toString().startsWith(QLatin1Char('v')));

            QStringList walked;
            // At most 30 Down presses, so a focus chain that never reaches "Log out" ends the loop
            // instead of hanging. The walked names are printed when the check fails.
            for (int i = 0; i < 30 && !page.find("settingsLogOut")->hasActiveFocus(); ++i) {
                QTest::keyClick(&page.view, Qt::Key_Down);
                // The active focus item may be missing or not a QQuickItem; qobject_cast returns
                // null then, and the step is not recorded.
                if (auto *item = qobject_cast<QQuickItem *>(page.view.activeFocusItem()))
                    walked << item->objectName();
            }
            QVERIFY2(page.find("settingsLogOut")->hasActiveFocus(), qPrintable(walked.join(QLatin1Char(' '))));
            // The member's chain must pass over the logs row because that row does not exist for
            // them.
            QCOMPARE(walked.contains(QStringLiteral("settingsLogs")), admin);
            for (const char *row : {"settingsImport", "settingsDuplicates", "settingsFixQueue", "settingsSortCourses",
                                    "settingsPantry", "settingsHousehold", "settingsHomeAutomation", "settingsLock",
                                    "settingsDesign", "settingsUpdate"})
                QVERIFY2(walked.contains(QLatin1String(row)), row);
            // Scrolled along: the last row is in the window.
            QQuickItem *last = page.find("settingsLogOut");
            // The bottom edge of the last row, in scene coordinates, must lie inside the window.
            // The extra pixel allows for rounding.
            QVERIFY(last->mapToScene(QPointF(0, last->height())).y() <= page.view.height() + 1);

            QTest::keyClick(&page.view, Qt::Key_Home);
            // Focus is forced onto the account row whatever Home did, so the following Return acts
            // on that row.
            page.find("settingsAccount")->forceActiveFocus();
            QTest::keyClick(&page.view, Qt::Key_Return);
            // Navigation happens asynchronously, so the QTRY macros poll until the location
            // matches or the default timeout passes. Escape then leads back to /settings.
            QTRY_COMPARE(page.state->router()->location(), QStringLiteral("/settings/profile"));
            QTest::keyClick(&page.view, Qt::Key_Escape);
            QTRY_COMPARE(page.state->router()->location(), QStringLiteral("/settings"));
            QTRY_VERIFY(page.find("settingsScreen"));
        }
    }

    // The rows that open pages open theirs.
    void rowsOpenTheirPages()
    {
        // The session is an administrator's, so the server, users and logs rows all exist.
        SignedIn page;
        QVERIFY(page.server.start());
        page.signInAs(TestServer::adminEmail, page.platform.services());
        QVERIFY(showAppFrame(page.view, QSize(900, 700)));
        const QList<std::pair<const char *, QString>> rows{
            {"settingsServer", QStringLiteral("/settings/server")},   {"settingsUsers", QStringLiteral("/settings/users")},
            {"settingsLogs", QStringLiteral("/settings/logs")},       {"settingsImport", QStringLiteral("/import")},
            {"settingsDuplicates", QStringLiteral("/duplicates")},    {"settingsFixQueue", QStringLiteral("/fix-queue")},
            {"settingsHousehold", QStringLiteral("/settings/household")},
            {"settingsHomeAutomation", QStringLiteral("/settings/home-automation")}};
        // The second back pops the /settings entry that openSettings pushed, so the next pass
        // pushes it again rather than stacking pages.
        for (const auto &[row, location] : rows) {
            QVERIFY(openSettings(page));
            // Emitting "clicked" directly needs neither the mouse nor the row being scrolled into
            // view.
            QMetaObject::invokeMethod(page.find(row), "clicked");
            QTRY_COMPARE(page.state->router()->location(), location);
            page.state->router()->back();
            QTRY_COMPARE(page.state->router()->location(), QStringLiteral("/settings"));
            page.state->router()->back();
        }
        // The pantry row is checked by its screen appearing, not by a router location.
        QVERIFY(openSettings(page));
        QMetaObject::invokeMethod(page.find("settingsPantry"), "clicked");
        QTRY_VERIFY(page.find("pantryScreen"));
    }

    // The lock's switch asks first and follows the lock; on a device that cannot confirm its user
    // it is off, disabled and says so. The update row checks by hand.
    void lockSwitchAndUpdateRow()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openSettings(page));
        QQuickItem *lockSwitch = page.find("settingsLockSwitch");
        // On a device that supports it, the lock starts enabled for use and switched off.
        QVERIFY(lockSwitch && lockSwitch->isEnabled() && !lockSwitch->property("checked").toBool());
        QCOMPARE(subtitle(page, "settingsLock"), QStringLiteral("Lock the app behind biometrics or your device PIN."));

        // The fake authenticator is set to refuse. The press asks it, the refusal shows a toast,
        // and the switch must stay off.
        page.platform.auth->confirm = false;
        press(page, "settingsLock");
        QTRY_COMPARE(page.state->toasts()->message(), QStringLiteral("Could not verify — the lock was not enabled."));
        QTRY_VERIFY(!lockSwitch->property("checked").toBool());

        page.platform.auth->confirm = true;
        // The switch itself, by the mouse, once the keyboard has brought it into view.
        page.find("settingsLock")->forceActiveFocus(Qt::TabFocusReason);
        // The short wait lets the scroll settle, so the click lands on where the switch is now
        // drawn.
        QTest::qWait(50);
        clickItem(&page.view, lockSwitch);
        QTRY_VERIFY(page.state->appLock()->enabled());
        QVERIFY(lockSwitch->property("checked").toBool());
        QCOMPARE(subtitle(page, "settingsLock"), QStringLiteral("Asked when the app opens and after 5 minutes in the background."));
        // The fake records each prompt's reason: one for the refused attempt and one for the
        // accepted attempt.
        QCOMPARE(page.platform.auth->reasons, (QStringList{"Confirm to enable the app lock", "Confirm to enable the app lock"}));
        page.find("settingsLock")->forceActiveFocus();
        // Space on the focused row switches the lock back off.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QTRY_VERIFY(!page.state->appLock()->enabled());

        // The demo server reports no newer version, so the row says so and no download row is
        // shown.
        press(page, "settingsUpdate");
        QTRY_COMPARE(subtitle(page, "settingsUpdate"), QStringLiteral("You are on the latest version."));
        QVERIFY(!page.find("settingsUpdateDownload"));

        // Support is turned off before start, so this second page is built for a device that
        // cannot confirm its user. Both pages stay alive until the test ends.
        SignedIn bare;
        bare.platform.auth->support = false;
        QVERIFY(bare.start());
        QVERIFY(openSettings(bare));
        QVERIFY(!bare.find("settingsLockSwitch")->isEnabled());
        QCOMPARE(subtitle(bare, "settingsLock"),
                 QStringLiteral("Not available — set up a screen lock or biometrics on this device first."));
    }

    // The course sort asks first, then lists every course; logging out leads to the sign-in page.
    void sortCoursesAndLogOut()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openSettings(page));
        // The row opens a confirmation dialog. The result dialog may take up to 20 seconds because
        // the server sorts every recipe first.
        press(page, "settingsSortCourses");
        QVERIFY(opened(page, "sortCoursesDialog"));
        clickItem(&page.view, page.find("sortCoursesGo"));
        QVERIFY(opened(page, "sortedDialog", 20000));
        QObject *dialog = findByName(page.view.contentItem(), QStringLiteral("sortedDialog"));
        QVERIFY(dialog->property("title").toString().startsWith(QStringLiteral("Sorted ")));
        const QStringList lines = dialog->property("lines").toStringList();
        // Eight lines from Main to Bread, the same fixed order checked in theRowsTexts.
        QCOMPARE(lines.size(), 8);
        QVERIFY(lines.first().startsWith(QStringLiteral("Main: ")));
        QVERIFY(lines.last().startsWith(QStringLiteral("Bread: ")));
        clickItem(&page.view, page.find("sortedOk"));
        QVERIFY(closed(page, "sortedDialog"));

        press(page, "settingsLogOut");
        // Logging out replaces the whole window with the full-screen /login route and ends the
        // session.
        QTRY_COMPARE(page.state->router()->fullScreen(), QStringLiteral("/login"));
        QVERIFY(!page.state->session()->isLoggedIn());
    }

    // The profile against the server: a new name shows everywhere; mismatched new passwords send
    // nothing; a wrong current password is the server's refusal and keeps the boxes; a right one
    // empties them and this device stays signed in; two-factor opens the website; deleting asks
    // for the password and ends on the sign-in page.
    void profileAgainstTheServer()
    {
        SignedIn page;
        QVERIFY(page.server.start());
        page.signInAs(TestServer::memberEmail, page.platform.services());
        QVERIFY(showAppFrame(page.view, QSize(900, 700)));
        QVERIFY(openSettings(page));
        // Return works here because openSettings left focus on the account row, which opens the
        // profile.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(page.find("profileName") && page.find("profileName")->hasActiveFocus());
        QCOMPARE(page.find("profileName")->property("text").toString(), QStringLiteral("Milo"));
        QCOMPARE(page.find("profileEmail")->property("text").toString(), QString::fromLatin1(TestServer::memberEmail));

        // The text is cleared first so typing replaces the name rather than adding to it. Typing
        // goes to profileName, which holds focus.
        page.find("profileName")->setProperty("text", QString());
        type(page, QStringLiteral("Milo B."));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_COMPARE(page.state->toasts()->message(), QStringLiteral("Profile saved."));
        QCOMPARE(page.state->session()->userName(), QStringLiteral("Milo B."));

        // The three boxes are set directly rather than typed, and then the change button is
        // pressed by keyboard.
        auto fill = [&](const char *current, const char *next, const char *again) {
            page.find("profileCurrentPassword")->setProperty("text", QString::fromLatin1(current));
            page.find("profileNewPassword")->setProperty("text", QString::fromLatin1(next));
            page.find("profileAgainPassword")->setProperty("text", QString::fromLatin1(again));
            press(page, "profileChangePassword");
        };
        // Toasts are cleared so the mismatch check reads a new message. That check uses QCOMPARE
        // without polling because the page decides the mismatch without asking the server.
        page.state->toasts()->clear();
        fill("kettlewise", "a new password", "another one");
        QCOMPARE(page.state->toasts()->message(), QStringLiteral("The new passwords do not match."));
        // The server rejects this, and the new password stays in its box so it can be corrected.
        fill("wrong guess", "a new password", "a new password");
        QTRY_COMPARE(page.state->toasts()->message(), QStringLiteral("Your current password is wrong."));
        QCOMPARE(page.find("profileNewPassword")->property("text").toString(), QStringLiteral("a new password"));
        fill(TestServer::password, "a new password", "a new password");
        QTRY_COMPARE(page.state->toasts()->message(), QStringLiteral("Password changed — your other devices were signed out."));
        for (const char *box : {"profileCurrentPassword", "profileNewPassword", "profileAgainPassword"})
            QCOMPARE(page.find(box)->property("text").toString(), QString());
        // The client's own call still succeeds after the change, which shows this device kept its
        // session.
        QVERIFY(waitTask(api::me(page.state->apiClient())).has_value()); // still signed in here

        press(page, "profileTwoFactor");
        // The fake URL opener records each URL. Two-factor goes to the server's profile page at
        // its anchor.
        QCOMPARE(page.platform.urls->opened.last(), QUrl(page.server.url() + QStringLiteral("/profile.php#two-factor")));

        press(page, "profileDelete");
        QVERIFY(opened(page, "deleteAccountDialog"));
        QTRY_VERIFY(page.find("deleteAccountPassword") && page.find("deleteAccountPassword")->hasActiveFocus());
        // This is not the current password, which has been "a new password" since the change
        // above. Deletion is refused and the session remains.
        type(page, QStringLiteral("kettlewise"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_COMPARE(page.state->toasts()->message(), QStringLiteral("Your password is wrong."));
        QVERIFY(page.state->session()->isLoggedIn());
        press(page, "profileDelete");
        QVERIFY(opened(page, "deleteAccountDialog"));
        QTRY_VERIFY(page.find("deleteAccountPassword") && page.find("deleteAccountPassword")->hasActiveFocus());
        type(page, QStringLiteral("a new password"));
        clickItem(&page.view, page.find("deleteAccountConfirm"));
        QTRY_COMPARE(page.state->router()->fullScreen(), QStringLiteral("/login"));
        // After the deletion, a fresh client signing in with the last password must yield a
        // failure.
        auto again = apiFailureOf(api::login(ApiClient::create(page.server.url()), QString::fromLatin1(TestServer::memberEmail),
                                             QStringLiteral("a new password"), QStringLiteral("linux"), std::nullopt));
        QVERIFY(again.has_value());
    }
};

// QTEST_MAIN supplies main() to run every slot. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"

// Home-automation keys: the last-used line, the zone list and the local zone's guess, and the
// page against the demo server: making a key by the keyboard, the dialog that shows it once,
// the calendar address that works, revoking, and the 20-key limit.
#include "signed_in.h"
#include "api/keys_api.h"
#include "screens/home_automation_model.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTimeZone>

class HomeAutomationTest : public QObject
{
    Q_OBJECT

    static bool openPage(SignedIn &page)
    {
        // Pushes the route, then waits up to 10 s for the guide link to exist and hold focus,
        // which signals the page has opened.
        page.state->router()->push(QStringLiteral("/settings/home-automation"));
        if (!QTest::qWaitFor([&] { return page.find("homeAutomationHaGuide") && page.find("homeAutomationHaGuide")->hasActiveFocus(); }, 10000))
            return false;
        // Waits up to 500 ms for a frame to be swapped, so the page is drawn before clicks land.
        // The wait's result is ignored.
        QSignalSpy drawn(&page.view, &QQuickWindow::frameSwapped);
        drawn.wait(500);
        return true;
    }
    static HomeAutomationModel *model(SignedIn &page)
    {
        // qobject_cast yields null if the named object is not a HomeAutomationModel.
        return qobject_cast<HomeAutomationModel *>(findByName(page.view.contentItem(), QStringLiteral("homeAutomationModel")));
    }
    static QByteArray fetch(const QString &url, int *status)
    {
        QNetworkAccessManager nam;
        // A local manager and reply; the signal spy spins the event loop for up to 10 s until the
        // reply finishes.
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(10000);
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

private slots:
    // Runs once, before the first test.
    void initTestCase() { installQmlWarningGuard(); }

    void lastUsedAndRows()
    {
        const QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());
        // Boundaries: under 120 s reads "just now"; minutes, hours and days are floored, so 3599 s
        // gives 59 min and 86399 s gives 23 h.
        const QList<std::pair<qint64, QString>> ago{{90, "used just now"},     {119, "used just now"},
                                                    {120, "used 2 min ago"},   {3599, "used 59 min ago"},
                                                    {3600, "used 1 h ago"},    {86399, "used 23 h ago"},
                                                    {86400, "used 1 d ago"},   {59 * 86400, "used 59 d ago"}};
        for (const auto &[seconds, text] : ago)
            QCOMPARE(ApiKeyInfo::ago(now.addSecs(-seconds), now), text);
        QCOMPARE(ApiKeyInfo::ago(std::nullopt, now), QStringLiteral("never used"));
        const QDateTime old = now.addDays(-70);
        // A time 70 days old is shown as its local calendar date in yyyy-MM-dd form.
        QCOMPARE(ApiKeyInfo::ago(old, now), QStringLiteral("used ") + old.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));

        // Server times are UTC with a space or a "T"; anything else is never used.
        for (const char *json : {R"({"last_used_at":"2026-12-18 11:58:30"})", R"({"last_used_at":"2026-12-18T11:58:30"})"}) {
            const ApiKeyInfo k = ApiKeyInfo::fromJson(QJsonDocument::fromJson(json).object());
            QVERIFY(k.lastUsed);
            // Both separators parse to the same UTC instant, 11:58:30.
            QCOMPARE(k.lastUsed->toUTC(), QDateTime(QDate(2026, 12, 18), QTime(11, 58, 30), QTimeZone::utc()));
        }
        QVERIFY(!ApiKeyInfo::fromJson(QJsonDocument::fromJson(R"({"last_used_at":"yesterday"})").object()).lastUsed);

        const ApiKeyInfo bare = ApiKeyInfo::fromJson(QJsonDocument::fromJson(R"({"id":3,"name":"Display","hint":"kw_…9f2a","can":[]})").object());
        const QVariantMap row = HomeAutomationModel::rowFor(bare, now);
        // An empty "can" list is shown as "Read only".
        QCOMPARE(row.value("can").toString(), QStringLiteral("Read only"));
        // With no timezone the row shows UTC, and with no last_used_at it shows "never used".
        QCOMPARE(row.value("use").toString(), QStringLiteral("UTC · never used"));
        const ApiKeyInfo two = ApiKeyInfo::fromJson(QJsonDocument::fromJson(
            R"({"can":["Change the grocery list","Change the pantry"],"timezone":"Europe/Paris"})").object());
        // Several scopes are joined with " · ".
        QCOMPARE(HomeAutomationModel::rowFor(two, now).value("can").toString(), QStringLiteral("Change the grocery list · Change the pantry"));
    }

    void zones()
    {
        const QStringList all = zones::names();
        // UTC comes first, and the rest are sorted, which is why is_sorted starts one past the
        // beginning.
        QCOMPARE(all.first(), QStringLiteral("UTC"));
        QVERIFY(all.contains(QStringLiteral("Europe/Paris")) && all.contains(QStringLiteral("America/Argentina/Buenos_Aires")));
        // Names such as Etc/GMT+5 and US/Pacific are left out of the list.
        QVERIFY(!all.contains(QStringLiteral("Etc/GMT+5")) && !all.contains(QStringLiteral("US/Pacific")));
        QVERIFY(std::is_sorted(all.begin() + 1, all.end()));
        // Matching ignores case and treats a space as the underscore, so "new york" finds only
        // America/New_York; an empty query keeps every zone.
        QCOMPARE(HomeAutomationModel::zonesMatching(all, QStringLiteral("new york")), QStringList{QStringLiteral("America/New_York")});
        QCOMPARE(HomeAutomationModel::zonesMatching(all, QString()).size(), all.size());

        const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), QTimeZone::utc());
        const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0), QTimeZone::utc());
        struct Case { int offset; const char *abbreviation; QDateTime when; const char *zone; };
        // Each case gives a UTC offset in seconds, an abbreviation and a date, and the expected
        // guess. 12345 s fits no zone, so the guess falls back to UTC.
        const QList<Case> cases{
            {3600, "CET", winter, "Europe/Paris"},           // the abbreviation picks Paris among the +1 zones
            {0, "GMT", winter, "Europe/London"},
            {-18000, "EST", winter, "America/New_York"},
            {-14400, "EDT", summer, "America/New_York"},     // not Halifax, which is also -4 in summer
            {-25200, "MST", summer, "America/Phoenix"},      // Denver is MDT in summer
            {3600, "WAT", winter, "Africa/Lagos"},
            {3600, "XYZ", winter, "Europe/Paris"},           // no abbreviation fits: the first +1 of the list
            {20700, "+0545", winter, "Asia/Kathmandu"},      // none of the thirty: the full list
            {12345, "ODD", winter, "UTC"}};
        for (const Case &c : cases)
            QCOMPARE(zones::guess(c.offset, QLatin1String(c.abbreviation), c.when, all), QLatin1String(c.zone));
        // The local guess must be a name from the same list.
        QVERIFY(all.contains(zones::guessLocal()));
    }

    // A key made by the keyboard: the dialog shows it once with a calendar address that the
    // server answers; the list shows what it may do; Done leaves no copy; revoking stops it.
    void makeUseAndRevokeAKey()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPage(page));
        HomeAutomationModel *keys = model(page);
        // A fresh account has no keys, so the empty state shows along with the make button.
        QTRY_VERIFY(page.find("homeAutomationEmpty"));
        QVERIFY(page.find("homeAutomationMake"));

        clickItem(&page.view, page.find("homeAutomationHaGuide"));
        // The guide opens the server's integrations page at its home-assistant anchor.
        QCOMPARE(page.platform.urls->opened.last(), QUrl(page.server.url() + QStringLiteral("/integrations.php#home-assistant")));

        page.find("homeAutomationMake")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "homeAutomationCreate"));
        QTRY_VERIFY(page.find("homeAutomationName")->hasActiveFocus());
        // The grocery scope starts ticked and the plan scope unticked.
        QVERIFY(page.find("homeAutomationScope_grocery")->property("checked").toBool());
        QVERIFY(!page.find("homeAutomationScope_plan")->property("checked").toBool());
        type(page, QStringLiteral("Wall tablet"));
        // Read only: the grocery box unticked by Space.
        page.find("homeAutomationScope_grocery")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(!page.find("homeAutomationScope_grocery")->property("checked").toBool());

        // The zone picker filters as one types; Down and Enter choose.
        page.find("homeAutomationZone")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "homeAutomationZonePicker"));
        QTRY_VERIFY(page.find("homeAutomationZoneSearch")->hasActiveFocus());
        type(page, QStringLiteral("kiritimati"));
        // Typing narrows the list to a single zone; Down selects it and Return chooses it, which
        // closes the picker.
        QTRY_COMPARE(page.find("homeAutomationZones")->property("count").toInt(), 1);
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(closed(page, "homeAutomationZonePicker"));
        QCOMPARE(page.find("homeAutomationZone")->property("subtitle").toString(), QStringLiteral("Pacific/Kiritimati"));

        clickItem(&page.view, page.find("homeAutomationCreateKey"));
        QVERIFY(opened(page, "homeAutomationNewKey", 10000));
        QObject *dialog = findByName(page.view.contentItem(), QStringLiteral("homeAutomationNewKey"));
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Key for “Wall tablet”"));
        const QString key = dialog->property("key").toString();
        const QString calendar = dialog->property("calendarUrl").toString();
        QVERIFY(!key.isEmpty());
        // The calendar address is the server's calendar.ics path, with the key as a query
        // parameter.
        QVERIFY(calendar.startsWith(page.server.url() + QStringLiteral("/api/v1/calendar.ics?key=")));
        // The copy-key button holds focus, so the Return pressed below copies the key.
        QVERIFY(page.find("homeAutomationCopyKey")->hasActiveFocus());
        // Only the buttons close it.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        // Escape leaves the dialog open.
        QVERIFY(dialog->property("opened").toBool());

        ToastLog toasts(page);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QCOMPARE(page.platform.clipboard->text(), key);
        QTRY_VERIFY(toasts.saw(QStringLiteral("Key copied.")));
        clickItem(&page.view, page.find("homeAutomationCopyCalendar"));
        QCOMPARE(page.platform.clipboard->text(), calendar);
        QTRY_VERIFY(toasts.saw(QStringLiteral("Calendar address copied.")));

        int status = 0;
        const QByteArray ics = fetch(calendar, &status);
        // The server must answer the calendar address with 200 and an iCalendar body.
        QCOMPARE(status, 200);
        QVERIFY(ics.startsWith("BEGIN:VCALENDAR"));

        clickItem(&page.view, page.find("homeAutomationNewKeyDone"));
        QVERIFY(closed(page, "homeAutomationNewKey"));
        // After Done the dialog's key property is cleared.
        QCOMPARE(dialog->property("key").toString(), QString());
        QTRY_VERIFY(page.find("homeAutomationKey0"));
        const QString subtitle = page.find("homeAutomationKey0")->property("subtitle").toString();
        // The new row's subtitle shows the read-only scope and the chosen zone on their own lines,
        // and it must not contain the key.
        QVERIFY2(subtitle.contains(QStringLiteral("\nRead only\nPacific/Kiritimati · ")), qPrintable(subtitle));
        QVERIFY(!subtitle.contains(key));

        // Revoking asks first; the address stops working.
        page.find("homeAutomationRevoke0")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "homeAutomationRevokeDialog"));
        QCOMPARE(findByName(page.view.contentItem(), QStringLiteral("homeAutomationRevokeDialog"))->property("title").toString(),
                 QStringLiteral("Revoke “Wall tablet”?"));
        clickItem(&page.view, page.find("homeAutomationRevokeConfirm"));
        QTRY_VERIFY(toasts.saw(QStringLiteral("Key revoked.")));
        QTRY_VERIFY(page.find("homeAutomationEmpty"));
        // After revoking, the same address is answered with 401.
        fetch(calendar, &status);
        QCOMPARE(status, 401);
        QVERIFY(keys->rows().isEmpty());
    }

    // An empty name becomes "Home automation"; at 20 keys the button goes, and revoking one brings
    // it back; the sheet starts on the first key's zone.
    void nameDefaultAndTheLimit()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPage(page));
        HomeAutomationModel *keys = model(page);
        QTRY_VERIFY(keys->loaded());
        QSignalSpy made(keys, &HomeAutomationModel::keyMade);
        // The name is only spaces, and the scopes are passed as plan then grocery.
        keys->create(QStringLiteral("   "), {QStringLiteral("plan"), QStringLiteral("grocery")}, QStringLiteral("Europe/Paris"));
        QVERIFY(made.wait(10000));
        // The second argument of keyMade is the name used: a blank name becomes "Home automation".
        QCOMPARE(made.first().at(1).toString(), QStringLiteral("Home automation"));
        QVERIFY(opened(page, "homeAutomationNewKey"));
        clickItem(&page.view, page.find("homeAutomationNewKeyDone"));
        QTRY_COMPARE(keys->rows().size(), 1);
        // startZone takes the first key's zone.
        QCOMPARE(keys->startZone(), QStringLiteral("Europe/Paris"));
        // The scopes go in the offered order.
        QVERIFY(keys->rows().first().toMap().value("can").toString().startsWith(QStringLiteral("Change the grocery list · ")));

        // Makes maxKeys minus one more keys straight through the API, with no scopes and UTC,
        // named k1 onwards.
        for (int i = 1; i < HomeAutomationModel::maxKeys; ++i)
            waitTask(api::apiKeyCreate(page.state->apiClient(), ApiKeyDraft{QStringLiteral("k%1").arg(i), {}, QStringLiteral("UTC")}));
        // Reloads so the model reads the keys made through the API.
        keys->reload();
        QTRY_COMPARE(keys->rows().size(), HomeAutomationModel::maxKeys);
        QTRY_VERIFY(!page.find("homeAutomationMake"));
        // Revokes the last row by its id; dropping below the limit brings the make button back.
        keys->revoke(keys->rows().last().toMap().value("id").toLongLong());
        QTRY_VERIFY(page.find("homeAutomationMake"));
    }
};

// QTEST_MAIN runs the test slots. The .moc include is required for the Q_OBJECT class declared in
// this file.
QTEST_MAIN(HomeAutomationTest)
#include "tst_home_automation.moc"

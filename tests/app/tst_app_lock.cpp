// The app lock: what start-up makes of the stored switch and the device's answer, the five
// minutes away, the prompt's failures and their texts, turning it on and off, and the real
// window starting locked, re-locking over a recipe and unlocking by the password dialog.
#include "signed_in.h"
#include "core/app_lock.h"

#include <QSignalSpy>

namespace {

// Asks through the program's password dialog, as the desktop's authentication does, and takes
// one password.
class PasswordAuthentication : public DeviceAuthentication
{
public:
    QCoro::Task<bool> supported() override { co_return true; }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        const std::optional<QString> given = co_await prompt(reason, QStringLiteral("cook"));
        co_return given && *given == QStringLiteral("open sesame");
    }
    void setPasswordPrompt(PasswordPrompt p) override { prompt = std::move(p); }
    PasswordPrompt prompt;
};

struct Clock
{
    QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
    void advance(qint64 seconds) { now = now.addSecs(seconds); }
};

} // namespace

class AppLockTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppLockController> restored(FakePlatform &platform, Clock *clock = nullptr)
    {
        auto lock = std::make_unique<AppLockController>(platform.prefs, platform.auth);
        if (clock)
            lock->clock = [clock] { return clock->now; };
        waitTask(lock->restore());
        return lock;
    }

private slots:
    void initTestCase() { installQmlWarningGuard(); }

    void restoreFollowsTheSwitchAndTheDevice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("device"); // 1 supported, 0 not, -1 the check fails
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("locked");
        QTest::newRow("never set") << QVariant() << 1 << true << false;
        QTest::newRow("on") << QVariant(true) << 1 << true << true;
        QTest::newRow("off") << QVariant(false) << 1 << true << false;
        // A lock that was on stays on and locked when the check stops answering.
        QTest::newRow("on, device lost it") << QVariant(true) << 0 << false << true;
        QTest::newRow("on, check fails") << QVariant(true) << -1 << false << true;
        QTest::newRow("off, check fails") << QVariant(false) << -1 << false << false;
    }
    void restoreFollowsTheSwitchAndTheDevice()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, device);
        QFETCH(bool, available);
        QFETCH(bool, locked);
        FakePlatform platform;
        if (stored.isValid())
            platform.prefs->setValue(AppLockController::storeKey, stored);
        platform.auth->support = device == 1;
        platform.auth->failSupport = device < 0;
        auto lock = restored(platform);
        QCOMPARE(lock->available(), available);
        QCOMPARE(lock->enabled(), locked);
        QCOMPARE(lock->locked(), locked);
        QVERIFY(!lock->busy());
        QCOMPARE(lock->errorText(), locked && !available ? AppLockController::checkDownText : QString());
        QVERIFY(platform.auth->reasons.isEmpty()); // restoring never prompts
    }

    void relocksAfterFiveMinutesAway_data()
    {
        QTest::addColumn<QList<qint64>>("pauses"); // seconds before each pause, from the start
        QTest::addColumn<qint64>("resumeAt");
        QTest::addColumn<bool>("locked");
        QTest::newRow("4:59 away") << QList<qint64>{0} << qint64(299) << false;
        QTest::newRow("5:00 away") << QList<qint64>{0} << qint64(300) << true;
        QTest::newRow("hidden then paused counts from hiding") << QList<qint64>{0, 200} << qint64(300) << true;
        QTest::newRow("resumed without leaving") << QList<qint64>{} << qint64(3600) << false;
    }
    void relocksAfterFiveMinutesAway()
    {
        QFETCH(QList<qint64>, pauses);
        QFETCH(qint64, resumeAt);
        QFETCH(bool, locked);
        FakePlatform platform;
        Clock clock;
        auto lock = restored(platform, &clock);
        QVERIFY(!waitTask(lock->setEnabled(true)));
        const QDateTime start = clock.now;
        for (qint64 at : pauses) {
            clock.now = start.addSecs(at);
            lock->onPaused();
        }
        clock.now = start.addSecs(resumeAt);
        lock->onResumed();
        QCOMPARE(lock->locked(), locked);

        // The leaving moment is used once: a second resume does not lock again.
        if (locked) {
            QVERIFY(waitTask(lock->unlock()));
            lock->onResumed();
            QVERIFY(!lock->locked());
        }
    }

    void aLockThatIsOffNeverLocks()
    {
        FakePlatform platform;
        Clock clock;
        auto lock = restored(platform, &clock);
        lock->onPaused();
        clock.advance(3600);
        lock->onResumed();
        QVERIFY(!lock->locked());
    }

    void unlockFailuresSayWhy_data()
    {
        QTest::addColumn<int>("how"); // 0 cancelled, 1 platform words, 2 platform silent, 3 other failure
        QTest::addColumn<QString>("error");
        QTest::newRow("cancelled") << 0 << QStringLiteral("Not recognised — try again.");
        QTest::newRow("the platform's words") << 1 << QStringLiteral("Authentication service is not answering.");
        QTest::newRow("the platform silent") << 2 << QStringLiteral("Biometric authentication is not available.");
        QTest::newRow("anything else") << 3 << QStringLiteral("Authentication failed: the prompt crashed");
    }
    void unlockFailuresSayWhy()
    {
        QFETCH(int, how);
        QFETCH(QString, error);
        FakePlatform platform;
        platform.prefs->setValue(AppLockController::storeKey, true);
        auto lock = restored(platform);
        QVERIFY(lock->locked());
        platform.auth->confirm = false;
        if (how == 1)
            platform.auth->failure = QStringLiteral("Authentication service is not answering.");
        if (how == 2)
            platform.auth->failure = QString();
        platform.auth->otherFailure = how == 3;
        QVERIFY(!waitTask(lock->unlock()));
        QVERIFY(lock->locked());
        QVERIFY(!lock->busy());
        QCOMPARE(lock->errorText(), error);
        QCOMPARE(platform.auth->reasons, QStringList{QStringLiteral("Unlock Kettlewise")});

        // The next try clears the error and, confirmed, unlocks.
        platform.auth->failure.reset();
        platform.auth->otherFailure = false;
        platform.auth->confirm = true;
        QVERIFY(waitTask(lock->unlock()));
        QVERIFY(!lock->locked());
        QCOMPARE(lock->errorText(), QString());
        // Unlocked already: no prompt.
        QVERIFY(waitTask(lock->unlock()));
        QCOMPARE(platform.auth->reasons.size(), 2);
    }

    void oneQuestionAtATime()
    {
        FakePlatform platform;
        platform.prefs->setValue(AppLockController::storeKey, true);
        auto lock = restored(platform);
        platform.auth->delay = std::chrono::milliseconds(100);
        auto first = lock->unlock();
        QVERIFY(lock->busy());
        QVERIFY(!waitTask(lock->unlock())); // refused while the prompt is open
        QVERIFY(waitTask(std::move(first)));
        QCOMPARE(platform.auth->reasons.size(), 1);
    }

    void turningOnAsksFirst()
    {
        FakePlatform platform;
        auto lock = restored(platform);

        platform.auth->confirm = false;
        QCOMPARE(waitTask(lock->setEnabled(true)), std::optional<QString>(QStringLiteral("Could not verify — the lock was not enabled.")));
        QVERIFY(!lock->enabled());
        QVERIFY(!platform.prefs->values.contains(AppLockController::storeKey));
        QCOMPARE(platform.auth->reasons.last(), QStringLiteral("Confirm to enable the app lock"));

        platform.auth->failure = QStringLiteral("PAM says no.");
        QCOMPARE(waitTask(lock->setEnabled(true)), std::optional<QString>(QStringLiteral("PAM says no.")));
        QVERIFY(!lock->enabled());

        platform.auth->failure.reset();
        platform.auth->confirm = true;
        QCOMPARE(waitTask(lock->setEnabled(true)), std::nullopt);
        QVERIFY(lock->enabled());
        QVERIFY(!lock->locked());
        QCOMPARE(platform.prefs->values.value(AppLockController::storeKey).toBool(), true);

        // Off needs no prompt.
        const qsizetype asked = platform.auth->reasons.size();
        QCOMPARE(waitTask(lock->setEnabled(false)), std::nullopt);
        QVERIFY(!lock->enabled());
        QCOMPARE(platform.prefs->values.value(AppLockController::storeKey).toBool(), false);
        QCOMPARE(platform.auth->reasons.size(), asked);

        // A device that cannot confirm its user: refused without asking.
        FakePlatform bare;
        bare.auth->support = false;
        auto none = restored(bare);
        QCOMPARE(waitTask(none->setEnabled(true)),
                 std::optional<QString>(QStringLiteral("This device has no biometrics or screen lock set up.")));
        QVERIFY(bare.auth->reasons.isEmpty());
    }

    // Started with the lock on, the window opens on the lock page with the prompt already asked;
    // a wrong try leaves the error and the button, and the button unlocks to the library.
    void theWindowStartsLocked()
    {
        SignedIn page;
        page.platform.prefs->setValue(AppLockController::storeKey, true);
        page.platform.auth->confirm = false;
        QVERIFY(page.server.start());
        page.signInAs(TestServer::adminEmail, page.platform.services());
        // Signed in before, as a start with a kept session is.
        QCOMPARE(page.state->router()->fullScreen(), QString());
        waitTask(page.state->appLock()->restore());
        QCOMPARE(page.state->router()->fullScreen(), QStringLiteral("/locked"));
        QVERIFY(showAppFrame(page.view, QSize(900, 700)));
        QTRY_VERIFY(page.find("lockScreen"));
        QTRY_COMPARE(page.platform.auth->reasons, QStringList{QStringLiteral("Unlock Kettlewise")});
        QTRY_VERIFY(page.find("lockError"));
        QCOMPARE(page.find("lockError")->property("text").toString(), QStringLiteral("Not recognised — try again."));
        QQuickItem *button = page.find("unlockButton");
        QVERIFY(button && button->isEnabled());
        QTRY_VERIFY(button->hasActiveFocus());

        page.platform.auth->confirm = true;
        QTest::keyClick(&page.view, Qt::Key_Space);
        QTRY_VERIFY(page.find("libraryScreen"));
        QVERIFY(!page.find("lockScreen"));
        QCOMPARE(page.state->router()->location(), QStringLiteral("/"));
    }

    // The lock is on but the password check does not answer: the program stays locked, says
    // why and offers to sign out; signing in again opens it, and the lock can be turned off.
    void aCheckThatDoesNotAnswerKeepsItLocked()
    {
        SignedIn page;
        page.platform.prefs->setValue(AppLockController::storeKey, true);
        page.platform.auth->failSupport = true;
        QVERIFY(page.server.start());
        page.signInAs(TestServer::adminEmail, page.platform.services());
        waitTask(page.state->appLock()->restore());
        QVERIFY(showAppFrame(page.view, QSize(900, 700)));
        QTRY_VERIFY(page.find("lockScreen"));
        QCOMPARE(page.find("lockError")->property("text").toString(), AppLockController::checkDownText);
        QTest::qWait(100);
        QVERIFY(page.platform.auth->reasons.isEmpty()); // nothing to ask it
        QQuickItem *signOut = page.find("lockSignOut");
        QVERIFY(signOut);
        // Tab from Unlock reaches it; Enter signs out.
        QTRY_VERIFY(page.find("unlockButton")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QTRY_VERIFY(signOut->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(page.find("loginScreen"));
        QVERIFY(!page.state->appLock()->locked());

        auto r = waitTask(api::login(ApiClient::create(page.server.url()), QString::fromLatin1(TestServer::adminEmail),
                                     QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        waitTask(page.state->session()->signIn(page.server.url(), r.token, r.user));
        QTRY_VERIFY(page.find("libraryScreen"));
        QVERIFY(page.state->appLock()->enabled());
        QCOMPARE(waitTask(page.state->appLock()->setEnabled(false)), std::nullopt);
        QVERIFY(!page.state->appLock()->enabled());
    }

    // Five minutes away over a recipe: the lock page; the password dialog takes the account's
    // password (a wrong one and Escape are refused), and unlocking lands on the library.
    void relockingOverARecipeAndThePasswordDialog()
    {
        SignedIn page;
        auto auth = std::make_shared<PasswordAuthentication>();
        PlatformServices services = page.platform.services();
        services.deviceAuthentication = auth;
        QVERIFY(page.server.start());
        page.signInAs(TestServer::adminEmail, services);
        QVERIFY(showAppFrame(page.view, QSize(900, 700)));
        QTRY_VERIFY(page.state->library()->count() > 0);
        Clock clock;
        page.state->appLock()->clock = [&clock] { return clock.now; };

        // Turning it on asks for the password too.
        page.state->appLock()->requestEnabled(true);
        QVERIFY(opened(page, "passwordDialog"));
        QCOMPARE(findByName(page.view.contentItem(), QStringLiteral("passwordDialog"))->property("title").toString(),
                 QStringLiteral("Confirm to enable the app lock"));
        QTRY_VERIFY(page.find("devicePasswordField") && page.find("devicePasswordField")->hasActiveFocus());
        type(page, QStringLiteral("open sesame"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(page.state->appLock()->enabled());
        QVERIFY(closed(page, "passwordDialog"));

        const qint64 id = page.state->library()->recipes().first().id.value_or(0);
        page.state->router()->push(QStringLiteral("/recipe/%1").arg(id));
        QTRY_VERIFY(page.find("recipeScreen"));
        emit page.state->paused();
        clock.advance(300);
        emit page.state->resumed();
        QCOMPARE(page.state->router()->fullScreen(), QStringLiteral("/locked"));
        QTRY_VERIFY(page.find("lockScreen"));
        QTRY_VERIFY(!page.find("recipeScreen"));

        // The prompt opens by itself over the lock page; a wrong password is not recognised.
        QVERIFY(opened(page, "passwordDialog"));
        QVERIFY(page.find("lockScreen") && page.find("unlockButton"));
        QTRY_VERIFY(page.find("devicePasswordField") && page.find("devicePasswordField")->hasActiveFocus());
        type(page, QStringLiteral("guess"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_COMPARE(page.state->appLock()->errorText(), QStringLiteral("Not recognised — try again."));
        QVERIFY(closed(page, "passwordDialog"));
        QVERIFY(page.find("lockScreen"));

        // Escape cancels the next try.
        clickItem(&page.view, page.find("unlockButton"));
        QVERIFY(opened(page, "passwordDialog"));
        QTRY_VERIFY(page.find("devicePasswordField") && page.find("devicePasswordField")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "passwordDialog"));
        QTRY_VERIFY(!page.state->appLock()->busy());
        QVERIFY(page.state->appLock()->locked());

        clickItem(&page.view, page.find("unlockButton"));
        QVERIFY(opened(page, "passwordDialog"));
        QTRY_VERIFY(page.find("devicePasswordField") && page.find("devicePasswordField")->hasActiveFocus());
        type(page, QStringLiteral("open sesame"));
        clickItem(&page.view, page.find("passwordContinue"));
        QTRY_VERIFY(page.find("libraryScreen"));
        QCOMPARE(page.state->router()->location(), QStringLiteral("/"));
        // The field keeps nothing once it has handed the password over.
        QCOMPARE(findByName(page.view.contentItem(), QStringLiteral("devicePasswordField"))->property("text").toString(), QString());
    }
};

QTEST_MAIN(AppLockTest)
#include "tst_app_lock.moc"

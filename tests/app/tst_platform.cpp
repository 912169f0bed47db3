#include "services/linux_services.h"
#include "services/pam_authentication.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QLocalServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Plays the desktop's screen saver on a private bus: hands out cookies, notes releases.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString &app, const QString &reason)
    {
        inhibited.append(app + QStringLiteral(": ") + reason);
        return ++lastCookie;
    }
    void UnInhibit(uint cookie) { released.append(cookie); }

public:
    QStringList inhibited;
    QList<uint> released;
    uint lastCookie = 40;
};

// The desktop implementations of the platform services.
class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutSecretServiceTheTokenStaysInMemory()
    {
        // No session bus at all, as on a bare machine: nothing may be written anywhere.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kettlewise-test-bus");
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());

        KeychainSecretStorage secrets(QStringLiteral("KettlewiseTest"));
        QVERIFY(secrets.usingMemory());
        QVERIFY(!waitTask(secrets.read(QStringLiteral("token"))));
        waitTask(secrets.write(QStringLiteral("token"), QStringLiteral("s3cret-token")));
        QCOMPARE(waitTask(secrets.read(QStringLiteral("token"))).value_or(QString()), QStringLiteral("s3cret-token"));

        // Not a byte of it on disk.
        QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("s3cret-token"), qPrintable(f.fileName()));
        }

        waitTask(secrets.remove(QStringLiteral("token")));
        QVERIFY(!waitTask(secrets.read(QStringLiteral("token"))));
    }

    // A session bus is one named in the environment or the user bus socket; without either the
    // program gives D-Bus an address that fails at once, and a real session keeps its own.
    void sessionBusWithoutStartingOne_data()
    {
        QTest::addColumn<QByteArray>("address");      // DBUS_SESSION_BUS_ADDRESS; empty: unset
        QTest::addColumn<QString>("runtimeBus");       // $XDG_RUNTIME_DIR/bus: socket, file, none, or no runtime dir
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QByteArray>("addressAfter");  // after preventSessionBusAutolaunch()
        QTest::newRow("desktop session") << QByteArray("unix:path=/run/user/1000/bus") << "none" << true
                                         << QByteArray("unix:path=/run/user/1000/bus");
        QTest::newRow("user bus socket, no address") << QByteArray() << "socket" << true << QByteArray();
        QTest::newRow("no bus") << QByteArray() << "none" << false << QByteArray("disabled:");
        QTest::newRow("a plain file named bus") << QByteArray() << "file" << false << QByteArray("disabled:");
        QTest::newRow("no runtime dir") << QByteArray() << "unset" << false << QByteArray("disabled:");
    }

    void sessionBusWithoutStartingOne()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, runtimeBus);
        QFETCH(bool, configured);
        QFETCH(QByteArray, addressAfter);
        auto keep = [](const char *name) {
            return qScopeGuard([name, was = qEnvironmentVariableIsSet(name), value = qgetenv(name)] {
                if (was)
                    qputenv(name, value);
                else
                    qunsetenv(name);
            });
        };
        auto keepAddress = keep("DBUS_SESSION_BUS_ADDRESS");
        auto keepRuntime = keep("XDG_RUNTIME_DIR");

        QTemporaryDir runtime;
        QLocalServer socket;
        if (runtimeBus == QLatin1String("socket")) {
            QVERIFY(socket.listen(runtime.filePath(QStringLiteral("bus"))));
        } else if (runtimeBus == QLatin1String("file")) {
            QFile file(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (runtimeBus == QLatin1String("unset"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        if (address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        QCOMPARE(sessionBusConfigured(), configured);
        preventSessionBusAutolaunch();
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), addressAfter);
        // The address set for no bus still reads as no bus.
        QCOMPARE(sessionBusConfigured(), configured);
        if (!configured)
            QVERIFY(!KeychainSecretStorage::secretServiceAvailable());
    }

    // The display is kept on while asked and released after, also when released before the
    // screen saver has answered; without a screen saver nothing fails and nothing waits.
    void keepAwakeThroughTheScreenSaver()
    {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address")});
        QVERIFY2(daemon.waitForStarted(5000), "dbus-daemon is missing");
        auto stop = qScopeGuard([&] {
            daemon.kill();
            daemon.waitForFinished(3000);
        });
        QVERIFY(daemon.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QDBusConnection serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("saver"));
        QDBusConnection clientBus = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        auto disconnect = qScopeGuard([] {
            QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        });
        QVERIFY(serviceBus.isConnected() && clientBus.isConnected());

        {
            // Nobody answers on this bus yet.
            ScreenSaverKeepAwake nobody(clientBus);
            QElapsedTimer t;
            t.start();
            nobody.setKeepAwake(true);
            nobody.setKeepAwake(false);
            QVERIFY(t.elapsed() < 500);
        }

        FakeScreenSaver saver;
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        ScreenSaverKeepAwake awake(clientBus);
        awake.setKeepAwake(true);
        awake.setKeepAwake(true); // asked twice, inhibited once
        QTRY_COMPARE(saver.inhibited, QStringList{QStringLiteral("Kettlewise: Cooking")});
        QTest::qWait(50);
        QCOMPARE(saver.inhibited.size(), 1);
        awake.setKeepAwake(false);
        QTRY_COMPARE(saver.released, QList<uint>{41});

        // Off again before the answer came: released as soon as it comes.
        awake.setKeepAwake(true);
        awake.setKeepAwake(false);
        QTRY_COMPARE(saver.released, (QList<uint>{41, 42}));
        QCOMPARE(saver.inhibited.size(), 2);
    }

    void preferenceStoreRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        {
            SettingsPreferenceStore prefs(path);
            QVERIFY(!prefs.value(QStringLiteral("serverUrl")));
            prefs.setValue(QStringLiteral("serverUrl"), QStringLiteral("http://h:8080"));
            prefs.setValue(QStringLiteral("user"), QStringLiteral(R"({"id":1})"));
            prefs.remove(QStringLiteral("user"));
        }
        SettingsPreferenceStore again(path);
        QCOMPARE(again.value(QStringLiteral("serverUrl"))->toString(), QStringLiteral("http://h:8080"));
        QVERIFY(!again.value(QStringLiteral("user")));
    }

    // The lock's PAM check: the program's own service (as the setup installs it) answers for this
    // account; a wrong password is a refusal rather than a failure; without a prompt it cannot ask.
    void accountPasswordThroughPam()
    {
        PamAuthentication pam;
        QVERIFY(!PamAuthentication::account().isEmpty());
        QCOMPARE(PamAuthentication::service(), QStringLiteral("kettlewise"));
        QVERIFY(waitTask(pam.supported()));
        QVERIFY_THROWS_EXCEPTION(DeviceAuthenticationError, waitTask(pam.authenticate(QStringLiteral("Unlock Kettlewise"))));

        QStringList asked;
        pam.setPasswordPrompt([&asked](QString reason, QString account) -> QCoro::Task<std::optional<QString>> {
            asked << reason << account;
            co_return QStringLiteral("certainly not the password");
        });
        QVERIFY(!waitTask(pam.authenticate(QStringLiteral("Unlock Kettlewise"))));
        QCOMPARE(asked, (QStringList{QStringLiteral("Unlock Kettlewise"), PamAuthentication::account()}));

        pam.setPasswordPrompt([](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        QVERIFY(!waitTask(pam.authenticate(QStringLiteral("Unlock Kettlewise"))));
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"

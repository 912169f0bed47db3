#include "services/linux_services.h"
#include "wait.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

// The desktop implementations of the storage services.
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
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"

// The desktop's print and share services. The print portal is spoken to over a private session
// bus (a dbus-daemon of the test's own) where the test plays the portal: what the program sends
// it, what it makes of the answers, and that it never starts a bus of its own.
#include "services/desktop_printing.h"
#include "services/linux_services.h"

#include "fake_platform.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <unistd.h>

namespace {

constexpr char portalName[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";

// The Print interface as xdg-desktop-portal offers it: each call answers at once with its
// request object, and the person's answer comes later as that object's Response signal.
class FakePrintPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Print")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakePrintPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint version() const { return 2; }

    struct Call
    {
        QString method;
        QString parent;
        QString title;
        QVariantMap options;
        QByteArray document; // what the descriptor of Print read
    };
    QList<Call> calls;
    int prepareAnswer = 0;    // the dialog's code: 0 done, 1 cancelled; -1 never answers
    int printAnswer = 0;
    std::optional<QDBusConnection> forger; // sends a Response of its own first, claiming "done"

public slots:
    QDBusObjectPath PreparePrint(const QString &parent, const QString &title, const QVariantMap &,
                                 const QVariantMap &, const QVariantMap &options, const QDBusMessage &message)
    {
        calls.append({QStringLiteral("PreparePrint"), parent, title, options, {}});
        const QVariantMap results{{QStringLiteral("token"), uint(4242)},
                                  {QStringLiteral("settings"), QVariantMap{{QStringLiteral("n-copies"), QStringLiteral("2")}}},
                                  {QStringLiteral("page-setup"), QVariantMap{{QStringLiteral("PPDName"), QStringLiteral("A4")}}}};
        return answerLater(message, options, prepareAnswer, results);
    }

    QDBusObjectPath Print(const QString &parent, const QString &title, const QDBusUnixFileDescriptor &fd,
                          const QVariantMap &options, const QDBusMessage &message)
    {
        QFile file;
        QByteArray document;
        if (file.open(::dup(fd.fileDescriptor()), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            document = file.readAll();
        calls.append({QStringLiteral("Print"), parent, title, options, document});
        return answerLater(message, options, printAnswer, {});
    }

private:
    QDBusObjectPath answerLater(const QDBusMessage &message, const QVariantMap &options, int code, QVariantMap results)
    {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/')
                             + options.value(QStringLiteral("handle_token")).toString();
        auto respond = [path](QDBusConnection bus, uint c, QVariantMap r) {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << c << r;
            bus.send(signal);
        };
        if (forger)
            respond(*forger, 0, {{QStringLiteral("token"), uint(1)}});
        if (code >= 0)
            QTimer::singleShot(50, this, [this, respond, code, results] { respond(m_bus, uint(code), results); });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
};

} // namespace

class DesktopPrintTest : public QObject
{
    Q_OBJECT

private slots:
    // Without a session bus there is no system dialog, and asking does not start a bus.
    void noSessionBusNoSystemDialog()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        PortalPrinting printing;
        QVERIFY(!waitTask(printing.hasSystemDialog()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitTask(printing.printPdf("%PDF-1.3", QStringLiteral("Soup"))));
    }

    // A bus without the portal: the program draws its own dialog.
    void busWithoutPortal()
    {
        if (!privateBus())
            QSKIP("No dbus-daemon to run a private session bus.");
        PortalPrinting printing;
        QVERIFY(!waitTask(printing.hasSystemDialog()));
    }

    // With the portal: its dialog first, then the very pages through a file descriptor, with the
    // token the dialog gave and the recipe's title as the job's name.
    void portalPrintsThePages()
    {
        if (!privateBus())
            QSKIP("No dbus-daemon to run a private session bus.");
        Portal portal(m_address);
        QVERIFY(portal.registered());
        PortalPrinting printing;
        QVERIFY(waitTask(printing.hasSystemDialog()));

        const QByteArray pdf = "%PDF-1.3\n" + QByteArray(200000, 'x') + "\n%%EOF\n";
        QVERIFY(waitTask(printing.printPdf(pdf, QStringLiteral("Pasta e fagioli"))));
        const auto &calls = portal.fake->calls;
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].method, QStringLiteral("PreparePrint"));
        QCOMPARE(calls[0].title, QStringLiteral("Pasta e fagioli"));
        QVERIFY(calls[0].options.value(QStringLiteral("modal")).toBool());
        QCOMPARE(calls[1].method, QStringLiteral("Print"));
        QCOMPARE(calls[1].title, QStringLiteral("Pasta e fagioli"));
        QCOMPARE(calls[1].options.value(QStringLiteral("token")).toUInt(), 4242u);
        QCOMPARE(calls[1].document, pdf);
        // Two requests, two request objects.
        QVERIFY(calls[0].options.value(QStringLiteral("handle_token")) != calls[1].options.value(QStringLiteral("handle_token")));
    }

    // Cancelled in the dialog: nothing printed, no error.
    void cancelledInTheDialog()
    {
        if (!privateBus())
            QSKIP("No dbus-daemon to run a private session bus.");
        Portal portal(m_address);
        portal.fake->prepareAnswer = 1;
        PortalPrinting printing;
        QVERIFY(!waitTask(printing.printPdf("%PDF-1.3", QStringLiteral("Soup"))));
        QCOMPARE(portal.fake->calls.size(), 1);

        portal.fake->calls.clear();
        portal.fake->prepareAnswer = 0;
        portal.fake->printAnswer = 2;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitTask(printing.printPdf("%PDF-1.3", QStringLiteral("Soup"))));
        QCOMPARE(portal.fake->calls.size(), 2);
    }

    // Only the portal answers for its requests: another client's "done" on the same object does
    // not print anything.
    void answersFromOthersAreIgnored()
    {
        if (!privateBus())
            QSKIP("No dbus-daemon to run a private session bus.");
        Portal portal(m_address);
        portal.fake->forger = QDBusConnection::connectToBus(m_address, QStringLiteral("forger"));
        portal.fake->prepareAnswer = 1;
        PortalPrinting printing;
        QVERIFY(!waitTask(printing.printPdf("%PDF-1.3", QStringLiteral("Soup"))));
        QCOMPARE(portal.fake->calls.size(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("forger"));
    }

    // The portal leaving the bus while its dialog is open ends the wait with an error.
    void portalGoneWhileWaiting()
    {
        if (!privateBus())
            QSKIP("No dbus-daemon to run a private session bus.");
        Portal portal(m_address);
        portal.fake->prepareAnswer = -1;
        QTimer::singleShot(300, [&portal] { portal.leave(); });
        PortalPrinting printing;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitTask(printing.printPdf("%PDF-1.3", QStringLiteral("Soup"))));
    }

    // Sharing on the desktop: text to the clipboard, files not to a share sheet.
    void sharingIsTheClipboard()
    {
        auto clipboard = std::make_shared<MemoryClipboard>();
        DesktopSharing sharing(clipboard);
        waitTask(sharing.shareText(QStringLiteral("2 cups flour"), QStringLiteral("Bread")));
        QCOMPARE(clipboard->text(), QStringLiteral("2 cups flour"));
        QVERIFY(!sharing.sharesFiles());
        const PlatformServices services = registerLinuxServices();
        QVERIFY(services.printing && services.sharing && !services.sharing->sharesFiles());
    }

    void cleanupTestCase()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

private:
    // The test's own session bus, started on first use (after the test without one).
    bool privateBus()
    {
        if (!m_address.isEmpty())
            return true;
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return false;
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:path=" + m_dir.filePath(QStringLiteral("bus")).toUtf8() + "</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n");
        config.close();
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return !m_address.isEmpty() && sessionBusConfigured() && QDBusConnection::sessionBus().isConnected();
    }

    // The fake portal on a connection of its own, under the portal's name.
    struct Portal
    {
        explicit Portal(const QString &address)
            : bus(QDBusConnection::connectToBus(address, QStringLiteral("portal"))), fake(new FakePrintPortal(bus))
        {
            m_registered = bus.registerObject(QLatin1String(portalPath), fake.get(),
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
                           && bus.registerService(QLatin1String(portalName));
        }
        ~Portal() { leave(); }
        bool registered() const { return m_registered; }
        void leave()
        {
            if (!m_registered)
                return;
            m_registered = false;
            bus.unregisterService(QLatin1String(portalName));
            bus.unregisterObject(QLatin1String(portalPath));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }

        QDBusConnection bus;
        std::unique_ptr<FakePrintPortal> fake;

    private:
        bool m_registered = false;
    };

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    DesktopPrintTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktop_print.moc"

#include "desktop_printing.h"

#include "linux_services.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QWindow>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

#include <optional>
#include <stdexcept>

namespace {

constexpr char requestInterface[] = "org.freedesktop.portal.Request";
// The portal may be started by the bus for the call (D-Bus activation): that and the call's
// answer get this long. The person's answer in its dialog has no limit.
constexpr int callTimeoutMs = 15000;

// The window the portal's dialog belongs to: an X11 window by its id. Wayland wants a handle
// exported through a protocol Qt 6.4 does not offer; there the dialog stands on its own.
QString parentWindow()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const QWindowList all = QGuiApplication::topLevelWindows();
        for (QWindow *w : all)
            if (w->isVisible()) {
                window = w;
                break;
            }
    }
    return window ? QStringLiteral("x11:") + QString::number(window->winId(), 16) : QString();
}

// The session bus, where there is one to join: asking for it otherwise would start one.
std::optional<QDBusConnection> sessionBus()
{
    if (!sessionBusConfigured())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

struct PortalAnswer
{
    uint code;
    QVariantMap results;
};

// Calls one portal method that answers later through a request object, and waits for the answer.
QCoro::Task<PortalAnswer> portalRequest(QDBusConnection bus, QString method, QVariantList args, QVariantMap options)
{
    const QString token = QStringLiteral("kettlewise%1").arg(QRandomGenerator::global()->generate());
    options.insert(QStringLiteral("handle_token"), token);
    // The request object's path is made from this connection's name and the token: listening
    // there before the call means the answer cannot slip by.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;

    PortalResponse answer;
    auto listen = [&bus, &answer](const QString &at, bool on) {
        const char *slot = SLOT(response(uint,QVariantMap,QDBusMessage));
        return on ? bus.connect(QString(), at, QLatin1String(requestInterface), QStringLiteral("Response"), &answer, slot)
                  : bus.disconnect(QString(), at, QLatin1String(requestInterface), QStringLiteral("Response"), &answer, slot);
    };
    if (!listen(requestPath, true))
        throw std::runtime_error("the desktop portal cannot be listened to.");
    QDBusServiceWatcher watcher(QLatin1String(PortalPrinting::service), bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &answer, &PortalResponse::portalGone);

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(PortalPrinting::service),
                                                       QLatin1String(PortalPrinting::path),
                                                       QLatin1String(PortalPrinting::interface), method);
    call.setArguments(args << options);
    const QDBusPendingCall pending = bus.asyncCall(call, callTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(reply.errorMessage().isEmpty() ? std::string("the desktop portal did not answer.")
                                                                 : reply.errorMessage().toStdString());
    // Portals from before request tokens choose the path themselves.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != requestPath) {
        listen(requestPath, false);
        requestPath = handle;
        listen(requestPath, true);
    }
    answer.setPortal(reply.service());
    if (!answer.done)
        co_await qCoro(&answer, &PortalResponse::finished);
    listen(requestPath, false);
    co_return PortalAnswer{answer.code, answer.results};
}

} // namespace

void PortalResponse::setPortal(const QString &uniqueName)
{
    m_portal = uniqueName;
    for (const Early &e : std::exchange(m_early, {}))
        if (e.sender == m_portal)
            finish(e.code, e.results);
}

void PortalResponse::response(uint code, const QVariantMap &results, const QDBusMessage &message)
{
    if (done)
        return;
    if (m_portal.isEmpty())
        m_early.append({message.service(), code, results});
    else if (message.service() == m_portal)
        finish(code, results);
}

void PortalResponse::portalGone()
{
    finish(2, {});
}

void PortalResponse::finish(uint c, const QVariantMap &r)
{
    if (done)
        return;
    done = true;
    code = c;
    results = r;
    emit finished();
}

QCoro::Task<bool> PortalPrinting::hasSystemDialog()
{
    const std::optional<QDBusConnection> bus = sessionBus();
    // The pages go to the portal as a file descriptor.
    if (!bus || !(bus->connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        co_return false;
    // The frontend only offers the Print interface where a backend implements it.
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QLatin1String(interface) << QStringLiteral("version");
    const QDBusPendingCall pending = bus->asyncCall(get, callTimeoutMs);
    const QDBusMessage reply = co_await pending;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<bool> PortalPrinting::printPdf(QByteArray pdf, QString jobName)
{
    const std::optional<QDBusConnection> bus = sessionBus();
    if (!bus)
        throw std::runtime_error("there is no desktop session to print through.");
    const QString parent = parentWindow();
    const QVariantMap modal{{QStringLiteral("modal"), true}};

    // The dialog first: printer, paper, copies. (The arguments are built apart from the co_await:
    // GCC 12 cannot keep an initializer list alive across one.)
    const QVariantList prepareArgs{parent, jobName, QVariant::fromValue(QVariantMap()), QVariant::fromValue(QVariantMap())};
    const PortalAnswer prepared = co_await portalRequest(*bus, QStringLiteral("PreparePrint"), prepareArgs, modal);
    if (prepared.code == 1)
        co_return false;
    if (prepared.code != 0)
        throw std::runtime_error("the print dialog failed.");

    // Then the pages, read by the portal from a file of their own.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        throw std::runtime_error("the pages could not be written to a temporary file.");
    QFile reader(file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        throw std::runtime_error("the pages could not be read back.");
    QVariantMap options = modal;
    options.insert(QStringLiteral("token"), prepared.results.value(QStringLiteral("token")).toUInt());
    const QVariantList printArgs{parent, jobName, QVariant::fromValue(QDBusUnixFileDescriptor(reader.handle()))};
    const PortalAnswer printed = co_await portalRequest(*bus, QStringLiteral("Print"), printArgs, options);
    if (printed.code == 1)
        co_return false;
    if (printed.code != 0)
        throw std::runtime_error("the system could not print the pages.");
    co_return true;
}

QCoro::Task<void> DesktopSharing::shareText(QString text, QString subject)
{
    Q_UNUSED(subject);
    if (m_clipboard)
        m_clipboard->setText(text);
    co_return;
}

QCoro::Task<void> DesktopSharing::shareFile(QString path, QString mimeType)
{
    Q_UNUSED(path);
    Q_UNUSED(mimeType);
    throw std::runtime_error("this desktop has no share sheet.");
    co_return;
}

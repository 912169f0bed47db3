#include "linux_services.h"

#include "desktop_printing.h"
#include "pam_authentication.h"

#include <QClipboard>
#include <stdexcept>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSettings>
#include <QTextToSpeech>
#include <QTimer>
#include <algorithm>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An address of a kind neither libdbus nor GDBus knows: connecting fails without a fallback.
constexpr char noSessionBus[] = "disabled:";
} // namespace

bool sessionBusConfigured()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == noSessionBus)
        return false;
    if (!address.isEmpty())
        return true;
    // Where libdbus and GDBus look when no address is given, with libdbus's conditions.
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        return false;
    struct stat st;
    return ::stat((runtimeDir + "/bus").constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

void preventSessionBusAutolaunch()
{
    if (!sessionBusConfigured())
        qputenv("DBUS_SESSION_BUS_ADDRESS", noSessionBus);
}

SettingsPreferenceStore::SettingsPreferenceStore(QString iniPath) : m_path(std::move(iniPath)) {}

static std::unique_ptr<QSettings> openSettings(const QString &path)
{
    if (path.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Kettlewise"), QStringLiteral("Kettlewise"));
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::optional<QVariant> SettingsPreferenceStore::value(const QString &key) const
{
    auto s = openSettings(m_path);
    if (!s->contains(key))
        return std::nullopt;
    return s->value(key);
}

void SettingsPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    auto s = openSettings(m_path);
    s->setValue(key, value);
    s->sync();
    if (s->status() != QSettings::NoError)
        throw std::runtime_error("Could not write the preference store.");
}

void SettingsPreferenceStore::remove(const QString &key)
{
    auto s = openSettings(m_path);
    s->remove(key);
    s->sync();
}

KeychainSecretStorage::KeychainSecretStorage(QString service)
    : m_service(std::move(service)), m_memoryOnly(!secretServiceAvailable())
{
    if (m_memoryOnly)
        qWarning("No Secret Service on the session bus: the access token is kept in memory for this run only.");
}

bool KeychainSecretStorage::secretServiceAvailable()
{
    // Without a bus, asking for one would start one.
    if (!sessionBusConfigured())
        return false;
    // Asking a bus without the service would stall on D-Bus time-outs at every start.
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name))
        return true;
    const QStringList activatable = bus.interface()->activatableServiceNames();
    return activatable.contains(name);
}

void KeychainSecretStorage::fallBackToMemory(const QString &why)
{
    if (!m_memoryOnly)
        qWarning("Secret storage failed (%s): the access token is kept in memory for this run only.", qPrintable(why));
    m_memoryOnly = true;
}

QCoro::Task<std::optional<QString>> KeychainSecretStorage::read(QString key)
{
    if (m_memoryOnly) {
        auto it = m_memory.constFind(key);
        co_return it == m_memory.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    // One failed read (a locked keyring the user dismissed) is not a reason to stop storing
    // tokens there for the rest of the run: this read finds nothing, the next one tries again.
    if (job->error() != QKeychain::EntryNotFound)
        qWarning("Secret storage could not be read (%s).", qPrintable(job->errorString()));
    auto it = m_memory.constFind(key);
    co_return it == m_memory.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> KeychainSecretStorage::write(QString key, QString value)
{
    if (!m_memoryOnly) {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError)
            co_return;
        fallBackToMemory(job->errorString());
    }
    m_memory.insert(key, value);
}

QCoro::Task<void> KeychainSecretStorage::remove(QString key)
{
    m_memory.remove(key);
    if (m_memoryOnly)
        co_return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // A token the keyring still holds must not be reported as gone.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw std::runtime_error("The keyring refused to forget the sign-in: " + job->errorString().toStdString());
}

namespace {

// Qt's speech engines: speech-dispatcher where it runs and has voices, else Flite. The state
// changes of QTextToSpeech do not name the utterance, so one utterance is under way at a time and
// it is done when the engine went back to Ready after it started speaking.
class SpeechService : public TextToSpeech
{
public:
    bool available() const override { return engine() != nullptr; }

    bool setLanguage(const QString &bcp47) override
    {
        QTextToSpeech *e = engine();
        if (!e)
            return false;
        // An engine without that language keeps its own voice: that beats not reading at all.
        const QLocale wanted(bcp47);
        if (e->availableLocales().contains(wanted))
            e->setLocale(wanted);
        return true;
    }

    // The app's scales (rate 0.5 and pitch 1 are the voice's own) onto Qt's -1 .. 1 around 0.
    bool setRate(double rate) override
    {
        QTextToSpeech *e = engine();
        if (e)
            e->setRate(std::clamp((rate - 0.5) * 2, -1.0, 1.0));
        return e != nullptr;
    }
    bool setPitch(double pitch) override
    {
        QTextToSpeech *e = engine();
        if (e)
            e->setPitch(std::clamp(pitch - 1.0, -1.0, 1.0));
        return e != nullptr;
    }

    void speak(const QString &text, std::function<void(bool)> onDone) override
    {
        finish(false);
        m_onDone = std::move(onDone);
        QTextToSpeech *e = engine();
        if (!e) {
            finish(false);
            return;
        }
        // A stop the engine has not finished yet would end this utterance with its Ready.
        if (e->state() == QTextToSpeech::Speaking || e->state() == QTextToSpeech::Paused) {
            m_waiting = text;
            return;
        }
        e->say(text);
    }

    void stop() override
    {
        finish(false);
        if (m_tts)
            m_tts->stop();
    }

private:
    // Loading the speech engine's plug-ins is slow: not before the first use.
    QTextToSpeech *engine() const
    {
        if (m_tried)
            return m_tts.get();
        m_tried = true;
        const QStringList engines = QTextToSpeech::availableEngines();
        for (const QString &name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
            if (!engines.contains(name))
                continue;
            auto tts = std::make_unique<QTextToSpeech>(name);
            if (tts->state() == QTextToSpeech::Error || tts->availableVoices().isEmpty()) {
                qInfo("Speech engine %s is not usable (%s).", qPrintable(name), qPrintable(tts->errorString()));
                continue;
            }
            m_tts = std::move(tts);
            auto *self = const_cast<SpeechService *>(this);
            QObject::connect(m_tts.get(), &QTextToSpeech::stateChanged, &m_context,
                             [self](QTextToSpeech::State s) { self->stateChanged(s); });
            QObject::connect(m_tts.get(), &QTextToSpeech::errorOccurred, &m_context,
                             [self] { self->finish(false); });
            return m_tts.get();
        }
        qWarning("No speech engine works here: nothing is read aloud.");
        return nullptr;
    }

    void stateChanged(QTextToSpeech::State s)
    {
        switch (s) {
        case QTextToSpeech::Speaking:
            m_started = true;
            break;
        case QTextToSpeech::Ready:
            if (!m_waiting.isEmpty())
                m_tts->say(std::exchange(m_waiting, QString()));
            else if (m_started)
                finish(true);
            break;
        case QTextToSpeech::Error:
            finish(false);
            break;
        case QTextToSpeech::Paused:
            break;
        }
    }

    // Ends the utterance under way, if any; its callback runs from the event loop.
    void finish(bool spoken)
    {
        m_waiting.clear();
        m_started = false;
        if (!m_onDone)
            return;
        QTimer::singleShot(0, &m_context, [done = std::exchange(m_onDone, {}), spoken] { done(spoken); });
    }

    mutable std::unique_ptr<QTextToSpeech> m_tts;
    mutable bool m_tried = false;
    std::function<void(bool)> m_onDone;
    QString m_waiting; // said once the engine's stop has come through
    bool m_started = false;
    // Goes first, with the connections and the callbacks not yet run.
    mutable QObject m_context;
};


// Speech recognition is inert on the desktop.
class InertSpeechRecognition : public SpeechRecognition
{
public:
    bool available() const override { return false; }
    void stop() override {}
};

class DesktopUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        // Only web addresses leave the program.
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            return false;
        return QDesktopServices::openUrl(url);
    }
};

class DesktopClipboard : public Clipboard
{
public:
    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
    QString text() const override { return QGuiApplication::clipboard()->text(); }
};

} // namespace

namespace {
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

ScreenSaverKeepAwake::ScreenSaverKeepAwake(std::optional<QDBusConnection> bus) : m_bus(std::move(bus))
{
    if (!m_bus && sessionBusConfigured())
        m_bus = QDBusConnection::sessionBus();
}

void ScreenSaverKeepAwake::setKeepAwake(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    if (!m_bus || !m_bus->isConnected())
        return;
    if (on)
        inhibit();
    else
        release();
}

void ScreenSaverKeepAwake::inhibit()
{
    if (m_pending || m_cookie)
        return;
    m_pending = true;
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("Kettlewise") << QStringLiteral("Cooking");
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, 5000));
    // The watcher may outlive this object (the reply comes later): it holds only what it needs.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, watcher, alive = std::weak_ptr<bool>(m_alive)](QDBusPendingCallWatcher *) {
                         watcher->deleteLater();
                         if (alive.expired())
                             return;
                         m_pending = false;
                         const QDBusMessage reply = watcher->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                             return; // no screen saver: ignored
                         m_cookie = reply.arguments().constFirst().toUInt();
                         if (!m_wanted) // released while the call was on its way
                             release();
                     });
}

void ScreenSaverKeepAwake::release()
{
    if (!m_cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("UnInhibit"));
    call << *m_cookie;
    m_cookie.reset();
    m_bus->asyncCall(call, 5000);
}

PlatformServices registerLinuxServices()
{
    PlatformServices s;
    // In the host's fixed order: file selection, text to speech, device authentication, printing,
    // sharing, speech recognition, opening addresses. File selection is registered by the page
    // that brings it. Nothing here touches D-Bus or a printer before it is used.
    const auto clipboard = std::make_shared<DesktopClipboard>();
    s.textToSpeech = std::make_shared<SpeechService>();
    s.deviceAuthentication = std::make_shared<PamAuthentication>();
    s.printing = std::make_shared<PortalPrinting>();
    s.sharing = std::make_shared<DesktopSharing>(clipboard);
    s.speechRecognition = std::make_shared<InertSpeechRecognition>();
    s.urlOpener = std::make_shared<DesktopUrlOpener>();
    s.clipboard = clipboard;
    s.keepAwake = std::make_shared<ScreenSaverKeepAwake>();
    s.preferences = std::make_shared<SettingsPreferenceStore>();
    s.secrets = std::make_shared<KeychainSecretStorage>();
    return s;
}

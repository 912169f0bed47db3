#pragma once

#include "core/platform.h"

#include <QDBusConnection>
#include <QHash>
#include <memory>
#include <optional>
#include <QString>

// The desktop implementations of the platform services.

class SettingsPreferenceStore : public PreferenceStore
{
public:
    // An empty path means the user's own store; tests pass a temporary file.
    explicit SettingsPreferenceStore(QString iniPath = {});
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    QString m_path;
};

// Whether a session bus is there to join without starting one: an address in the environment, or
// the user bus socket of a systemd or elogind session in $XDG_RUNTIME_DIR.
bool sessionBusConfigured();
// Without such a bus, libdbus and GDBus start one of their own (dbus-launch "autolaunch") that
// outlives the program. Call before anything uses D-Bus: it leaves a real session untouched and
// otherwise gives an address that fails at once.
void preventSessionBusAutolaunch();

// The Secret Service through QtKeychain. Where none answers on the session bus, or there is no
// session bus, secrets live in memory for this run only: never written in the clear.
class KeychainSecretStorage : public SecretStorage
{
public:
    explicit KeychainSecretStorage(QString service = QStringLiteral("Kettlewise"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    static bool secretServiceAvailable();
    bool usingMemory() const { return m_memoryOnly; }

private:
    void fallBackToMemory(const QString &why);

    QString m_service;
    bool m_memoryOnly;
    QHash<QString, QString> m_memory;
};

// Keeps the display on through the freedesktop screen saver's Inhibit call on the session bus.
// Where no bus or no screen saver answers, nothing happens; calls never block.
class ScreenSaverKeepAwake : public KeepAwake
{
public:
    // Tests pass a bus of their own; otherwise the session bus, when one is configured.
    explicit ScreenSaverKeepAwake(std::optional<QDBusConnection> bus = std::nullopt);
    void setKeepAwake(bool on) override;

private:
    void inhibit();
    void release();

    std::optional<QDBusConnection> m_bus;
    bool m_wanted = false;
    bool m_pending = false;     // an Inhibit call is on its way
    std::optional<uint> m_cookie;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

PlatformServices registerLinuxServices();

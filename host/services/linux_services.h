#pragma once

#include "core/platform.h"

#include <QHash>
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

// The Secret Service through QtKeychain. Where none answers on the session bus, secrets live in
// memory for this run only: never written in the clear.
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

PlatformServices registerLinuxServices();

#pragma once

#include "core/platform.h"

#include <QHash>
#include <QList>
#include <QUrl>

// Platform fakes for tests.

class MemoryPreferenceStore : public PreferenceStore
{
public:
    std::optional<QVariant> value(const QString &key) const override
    {
        auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : std::optional<QVariant>(*it);
    }
    void setValue(const QString &key, const QVariant &v) override
    {
        log.append(QStringLiteral("set ") + key);
        values.insert(key, v);
    }
    void remove(const QString &key) override
    {
        log.append(QStringLiteral("remove ") + key);
        values.remove(key);
    }
    QHash<QString, QVariant> values;
    QStringList log;
};

class MemorySecretStorage : public SecretStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (failWrites)
            throw std::runtime_error("secret storage is locked");
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        if (failRemoves)
            throw std::runtime_error("secret storage is locked");
        values.remove(key);
        co_return;
    }
    QHash<QString, QString> values;
    bool failWrites = false;
    bool failRemoves = false;
};

class RecordingUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return !noBrowser;
    }
    QList<QUrl> opened;
    bool noBrowser = false;
};

struct FakePlatform
{
    std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<MemorySecretStorage> secrets = std::make_shared<MemorySecretStorage>();
    std::shared_ptr<RecordingUrlOpener> urls = std::make_shared<RecordingUrlOpener>();

    PlatformServices services() const
    {
        PlatformServices s;
        s.preferences = prefs;
        s.secrets = secrets;
        s.urlOpener = urls;
        return s;
    }
};

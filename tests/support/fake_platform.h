#pragma once

#include "core/platform.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

// Platform fakes for tests.

class MemoryPreferenceStore : public PreferenceStore
{
public:
    std::optional<QVariant> value(const QString &key) const override
    {
        if (failReads)
            throw std::runtime_error("preference store unreadable");
        auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : std::optional<QVariant>(*it);
    }
    void setValue(const QString &key, const QVariant &v) override
    {
        if (failWrites)
            throw std::runtime_error("preference store read-only");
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
    bool failReads = false;
    bool failWrites = false;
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

// A speech engine the test drives: it records what it was asked to say and holds each
// utterance until the test finishes it.
class FakeTextToSpeech : public TextToSpeech
{
public:
    bool available() const override { return !failSettings; }
    bool setLanguage(const QString &bcp47) override { return setting(QStringLiteral("language ") + bcp47); }
    bool setRate(double rate) override { return setting(QStringLiteral("rate ") + QString::number(rate)); }
    bool setPitch(double pitch) override { return setting(QStringLiteral("pitch ") + QString::number(pitch)); }
    void speak(const QString &text, std::function<void(bool)> onDone) override
    {
        spoken.append(text);
        end(false);
        pending = std::move(onDone);
        if (failSpeech)
            end(false);
    }
    void stop() override
    {
        ++stops;
        end(false);
        if (failStop)
            throw std::runtime_error("speech engine gone");
    }

    // The utterance under way was spoken (or failed), as the engine would report it.
    void finishUtterance(bool ok = true)
    {
        if (auto done = std::exchange(pending, {}))
            done(ok);
    }
    bool busy() const { return bool(pending); }

    QStringList spoken;
    QStringList settings;
    int stops = 0;
    bool failSettings = false; // every setting is refused
    bool failSpeech = false;   // every utterance fails
    bool failStop = false;     // stop throws

private:
    bool setting(const QString &what)
    {
        settings.append(what);
        return !failSettings;
    }
    // Like the real engine: an ended utterance reports from the event loop.
    void end(bool ok)
    {
        if (auto done = std::exchange(pending, {}))
            QTimer::singleShot(0, [done, ok] { done(ok); });
    }
    std::function<void(bool)> pending;
};

class FakeSpeechRecognition : public SpeechRecognition
{
public:
    bool available() const override { return false; }
    void stop() override { ++stops; }
    int stops = 0;
};

// The clipboard as a string.
class MemoryClipboard : public Clipboard
{
public:
    void setText(const QString &text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// Whether the display is asked to stay on, and how often that changed.
class RecordingKeepAwake : public KeepAwake
{
public:
    void setKeepAwake(bool on) override
    {
        awake = on;
        ++changes;
    }
    bool awake = false;
    int changes = 0;
};

// A system print dialog that records what it was handed; it can be absent, cancelled or failing.
class RecordingPrinting : public Printing
{
public:
    QCoro::Task<bool> hasSystemDialog() override { co_return systemDialog; }
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override
    {
        jobs.append({jobName, pdf});
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay); // the person in the dialog
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return !cancel;
    }
    struct Job
    {
        QString name;
        QByteArray pdf;
    };
    QList<Job> jobs;
    bool systemDialog = true;
    bool cancel = false;
    std::chrono::milliseconds delay{0};
    QString failure; // thrown as the dialog's error when set
};

// A share sheet that records what it was handed, with the file's bytes as they were then.
class RecordingSharing : public Sharing
{
public:
    QCoro::Task<void> shareText(QString text, QString) override
    {
        texts.append(text);
        co_return;
    }
    bool sharesFiles() const override { return filesToo; }
    QCoro::Task<void> shareFile(QString path, QString mimeType) override
    {
        QFile f(path);
        files.append({path, mimeType, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()});
        co_return;
    }
    struct File
    {
        QString path;
        QString mimeType;
        QByteArray content;
    };
    QStringList texts;
    QList<File> files;
    bool filesToo = true;
};

// A file chooser that hands over the paths it was given (or none: the person cancelled).
class ScriptedFileSelection : public FileSelection
{
public:
    QCoro::Task<QStringList> pickFiles(QString, QStringList extensions, bool) override
    {
        asked.append(extensions);
        co_return next;
    }
    QStringList next;
    QList<QStringList> asked;
};

// Device authentication that answers as told: supported or not (or failing to say), and each
// prompt confirmed, cancelled or failing with the platform's words, after an optional wait.
class ScriptedDeviceAuthentication : public DeviceAuthentication
{
public:
    QCoro::Task<bool> supported() override
    {
        if (failSupport)
            throw DeviceAuthenticationError(QStringLiteral("no answer"));
        co_return support;
    }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        reasons.append(reason);
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (failure)
            throw DeviceAuthenticationError(*failure);
        if (otherFailure)
            throw std::runtime_error("the prompt crashed");
        co_return confirm;
    }
    bool support = true;
    bool failSupport = false;
    bool confirm = true;
    std::optional<QString> failure; // the platform's own error text
    bool otherFailure = false;
    std::chrono::milliseconds delay{0};
    QStringList reasons;
};

struct FakePlatform
{
    std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<MemorySecretStorage> secrets = std::make_shared<MemorySecretStorage>();
    std::shared_ptr<RecordingUrlOpener> urls = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<FakeTextToSpeech> speech = std::make_shared<FakeTextToSpeech>();
    std::shared_ptr<FakeSpeechRecognition> recognition = std::make_shared<FakeSpeechRecognition>();
    std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
    std::shared_ptr<RecordingKeepAwake> keepAwake = std::make_shared<RecordingKeepAwake>();
    std::shared_ptr<ScriptedFileSelection> files = std::make_shared<ScriptedFileSelection>();
    std::shared_ptr<ScriptedDeviceAuthentication> auth = std::make_shared<ScriptedDeviceAuthentication>();

    PlatformServices services() const
    {
        PlatformServices s;
        s.textToSpeech = speech;
        s.speechRecognition = recognition;
        s.preferences = prefs;
        s.secrets = secrets;
        s.urlOpener = urls;
        s.clipboard = clipboard;
        s.keepAwake = keepAwake;
        s.fileSelection = files;
        s.deviceAuthentication = auth;
        return s;
    }
};

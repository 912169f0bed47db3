#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

// The platform services the app reaches only through these interfaces. The host registers the
// desktop implementations; tests register their own.

class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// Protected storage for secrets. When the platform has none, implementations keep secrets in
// memory for the run and never write them in the clear.
class SecretStorage
{
public:
    virtual ~SecretStorage() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

class FileSelection
{
public:
    virtual ~FileSelection() = default;
    // Returns chosen local paths; empty when the user cancelled.
    virtual QCoro::Task<QStringList> pickFiles(QString title, QStringList extensions, bool multiple) = 0;
};

// The settings return false when the engine refused them (or there is no engine).
class TextToSpeech
{
public:
    virtual ~TextToSpeech() = default;
    virtual bool available() const = 0;
    virtual bool setLanguage(const QString &bcp47) = 0;
    virtual bool setRate(double rate) = 0;   // 0 slowest, 0.5 normal, 1 fastest
    virtual bool setPitch(double pitch) = 0; // 0.5 low, 1 normal, 2 high
    // onDone runs once, after speak has returned: true when the text was spoken, false when it
    // failed or was stopped.
    virtual void speak(const QString &text, std::function<void(bool spoken)> onDone) = 0;
    virtual void stop() = 0;
};

// A failure of the device's authentication itself, with its own words (possibly none).
class DeviceAuthenticationError : public std::runtime_error
{
public:
    explicit DeviceAuthenticationError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Confirms that the person at the device is its user.
class DeviceAuthentication
{
public:
    // Asks, in the program's own window, for the account's password; none when cancelled.
    using PasswordPrompt = std::function<QCoro::Task<std::optional<QString>>(QString reason, QString account)>;

    virtual ~DeviceAuthentication() = default;
    // Whether the device can confirm its user; may throw when it cannot tell.
    virtual QCoro::Task<bool> supported() = 0;
    // True when confirmed; false when refused or cancelled. A failure of the platform throws
    // DeviceAuthenticationError.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    // Platforms without a prompt of their own ask through this one.
    virtual void setPasswordPrompt(PasswordPrompt) {}
};

class Printing
{
public:
    virtual ~Printing() = default;
    // Whether the system has a print dialog of its own here. Where it has none, the program draws
    // its own and prints through Qt.
    virtual QCoro::Task<bool> hasSystemDialog() = 0;
    // The system's print dialog for these finished pages, with that job name: true when they went
    // to a printer, false when the person cancelled. Throws when the dialog failed.
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};

class Sharing
{
public:
    virtual ~Sharing() = default;
    virtual QCoro::Task<void> shareText(QString text, QString subject) = 0;
    // Whether files reach a share sheet. Where they cannot (the desktop), the program offers to
    // save the file instead.
    virtual bool sharesFiles() const = 0;
    virtual QCoro::Task<void> shareFile(QString path, QString mimeType) = 0;
};

class SpeechRecognition
{
public:
    virtual ~SpeechRecognition() = default;
    virtual bool available() const = 0;
    virtual void stop() = 0;
};

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl &url) = 0;
};

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
};

class KeepAwake
{
public:
    virtual ~KeepAwake() = default;
    virtual void setKeepAwake(bool on) = 0;
};

// Notifications the system shows at a set moment, even with the window hidden. The desktop has
// none: the host registers nothing here.
class SystemNotifications
{
public:
    virtual ~SystemNotifications() = default;
    virtual bool available() = 0;
    // One notification per id; scheduling an id again moves it. May throw.
    virtual void schedule(int id, const QDateTime &utc, const QString &text) = 0;
    virtual void cancel(int id) = 0;
};

// A short buzz of the device. The desktop cannot: the host registers nothing here.
class Vibration
{
public:
    virtual ~Vibration() = default;
    virtual void vibrate() = 0;
};

// The services of one process, registered by the host in its fixed order.
struct PlatformServices
{
    std::shared_ptr<FileSelection> fileSelection;
    std::shared_ptr<TextToSpeech> textToSpeech;
    std::shared_ptr<DeviceAuthentication> deviceAuthentication;
    std::shared_ptr<Printing> printing;
    std::shared_ptr<Sharing> sharing;
    std::shared_ptr<SpeechRecognition> speechRecognition;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<KeepAwake> keepAwake;
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<SecretStorage> secrets;
    std::shared_ptr<SystemNotifications> notifications; // none on the desktop
    std::shared_ptr<Vibration> vibration;                // none on the desktop
};

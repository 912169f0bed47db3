#pragma once

#include "core/platform.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

struct AppLockState
{
    bool available = false;
    bool enabled = false;
    bool locked = false;
    bool busy = false;
    std::optional<QString> error;
};

// Keeps the program behind the device's own authentication when the user asks for it: at start
// and after five minutes away. Locking never touches the session; it only holds navigation.
class AppLockController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
public:
    static constexpr qint64 relockAfterSeconds = 300;
    static inline const QString storeKey = QStringLiteral("appLockEnabled");
    // The lock is on but the device's check does not answer: the program stays locked.
    static inline const QString checkDownText =
        QStringLiteral("This computer's password check is not answering, so Kettlewise cannot confirm it is you. "
                       "Try again, or sign out and sign in with your Kettlewise account.");

    AppLockController(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<DeviceAuthentication> auth,
                      QObject *parent = nullptr);

    const AppLockState &state() const { return m_state; }
    bool available() const { return m_state.available; }
    bool enabled() const { return m_state.enabled; }
    bool locked() const { return m_state.locked; }
    bool busy() const { return m_state.busy; }
    QString errorText() const { return m_state.error.value_or(QString()); }

    QCoro::Task<void> restore();
    void onPaused();
    void onResumed();
    // Prompts and unlocks; whether the program is unlocked afterwards.
    QCoro::Task<bool> unlock();
    // None on success, else the text to show.
    QCoro::Task<std::optional<QString>> setEnabled(bool on);

    // Signing out (or starting signed out) ends the lock: a fresh sign-in proves the user.
    void sessionEnded();

    // For the pages: the lock page's button and the settings switch (its refusal is a toast).
    Q_INVOKABLE void requestUnlock();
    Q_INVOKABLE void requestEnabled(bool on);

    // Now, replaceable by tests.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    void changed();
    // A refusal of the settings switch.
    void refused(const QString &text);

private:
    struct Answer
    {
        bool confirmed = false;
        std::optional<QString> error; // what the platform said went wrong
    };
    void publish(AppLockState next);
    // Holds nothing of the controller across the wait: the program may close meanwhile.
    static QCoro::Task<Answer> prompt(std::shared_ptr<DeviceAuthentication> auth, QString reason);

    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<DeviceAuthentication> m_auth;
    AppLockState m_state;
    std::optional<QDateTime> m_leftAt;
};

// The password prompt the desktop's device authentication asks through: one question at a time,
// answered by the window's dialog.
class PasswordPrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QString account READ account NOTIFY changed)
public:
    using QObject::QObject;
    bool asking() const { return m_asking; }
    QString reason() const { return m_reason; }
    QString account() const { return m_account; }

    // None when cancelled, or when another question is already open.
    QCoro::Task<std::optional<QString>> ask(QString reason, QString account);
    Q_INVOKABLE void answer(const QString &password);
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void answered(bool given, QString password);

private:
    bool m_asking = false;
    QString m_reason;
    QString m_account;
};

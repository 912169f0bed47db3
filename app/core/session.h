#pragma once

#include <QtQml/qqmlregistration.h>
#include "models/user.h"
#include "platform.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

struct Session
{
    bool restored = false;
    QString serverUrl;
    std::optional<QString> token;
    std::optional<AppUser> user;

    bool isLoggedIn() const { return token && !token->isEmpty() && !serverUrl.isEmpty(); }
    bool operator==(const Session &) const = default;
};

// Trimmed, "http://" added when no scheme is given, trailing "/" removed.
QString normalizeServerUrl(const QString &text);

struct SessionConfig
{
    QString defaultServerUrl;
    QString retiredDevServer; // a stored address with this exact host and port is replaced
    static SessionConfig fromBuild();
};

// Who is signed in to which server. Every change publishes a new Session.
class SessionNotifier : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)

public:
    SessionNotifier(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<SecretStorage> secrets,
                    SessionConfig config = SessionConfig::fromBuild(), QObject *parent = nullptr);

    const Session &state() const { return m_state; }
    bool isLoggedIn() const { return m_state.isLoggedIn(); }
    QString serverUrl() const { return m_state.serverUrl; }
    QString userName() const;
    QString userEmail() const { return m_state.user ? m_state.user->email : QString(); }
    bool isAdmin() const { return m_state.user && m_state.user->isAdmin; }

    QCoro::Task<void> restore();
    QCoro::Task<void> signIn(QString serverUrl, QString token, std::optional<AppUser> user);
    QCoro::Task<void> signOut();
    void updateUser(const AppUser &user);

    static inline const QString keyServerUrl = QStringLiteral("serverUrl");
    static inline const QString keyToken = QStringLiteral("token");
    static inline const QString keyUser = QStringLiteral("user");

signals:
    void changed();

private:
    void publish(Session s);

    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<SecretStorage> m_secrets;
    SessionConfig m_config;
    Session m_state;
};

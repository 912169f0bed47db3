#include "session.h"

#include <QJsonDocument>

#ifndef KW_DEFAULT_SERVER_URL
#define KW_DEFAULT_SERVER_URL "https://kettlewise.app"
#endif
#ifndef KW_RETIRED_DEV_SERVER
#define KW_RETIRED_DEV_SERVER "192.168.1.50"
#endif

QString normalizeServerUrl(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    if (!s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        s.prepend(QLatin1String("http://"));
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

SessionConfig SessionConfig::fromBuild()
{
    return {QStringLiteral(KW_DEFAULT_SERVER_URL), QStringLiteral(KW_RETIRED_DEV_SERVER)};
}

SessionNotifier::SessionNotifier(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<SecretStorage> secrets,
                                 SessionConfig config, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_secrets(std::move(secrets)), m_config(std::move(config))
{
    m_state.serverUrl = m_config.defaultServerUrl;
}

QString SessionNotifier::userName() const
{
    if (!m_state.user)
        return {};
    return m_state.user->name.value_or(m_state.user->email);
}

void SessionNotifier::publish(Session s)
{
    m_state = std::move(s);
    emit changed();
}

QCoro::Task<void> SessionNotifier::restore()
{
    QString url = m_prefs->value(keyServerUrl).value_or(QVariant()).toString();
    if (url.isEmpty())
        url = m_config.defaultServerUrl;
    if (!m_config.retiredDevServer.isEmpty() && url.contains(m_config.retiredDevServer)) {
        url = m_config.defaultServerUrl;
        m_prefs->setValue(keyServerUrl, url);
    }

    std::optional<QString> token = co_await m_secrets->read(keyToken);
    // Earlier versions kept the token in the plain store: move it into the secret storage.
    if (auto legacy = m_prefs->value(keyToken)) {
        const QString legacyToken = legacy->toString();
        if (!token && !legacyToken.isEmpty()) {
            co_await m_secrets->write(keyToken, legacyToken);
            token = legacyToken;
        }
        m_prefs->remove(keyToken);
    }

    std::optional<AppUser> user;
    if (auto stored = m_prefs->value(keyUser)) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toString().toUtf8(), &err);
        if (err.error == QJsonParseError::NoError && doc.isObject())
            user = AppUser::fromJson(doc.object());
    }

    Session s = m_state;
    s.restored = true;
    s.serverUrl = url;
    s.token = token;
    s.user = user;
    publish(std::move(s));
}

QCoro::Task<void> SessionNotifier::signIn(QString serverUrl, QString token, std::optional<AppUser> user)
{
    m_prefs->setValue(keyServerUrl, serverUrl);
    if (user)
        m_prefs->setValue(keyUser, QString::fromUtf8(QJsonDocument(user->toJson()).toJson(QJsonDocument::Compact)));
    else
        m_prefs->remove(keyUser);
    co_await m_secrets->write(keyToken, token);

    Session s = m_state;
    s.restored = true;
    s.serverUrl = serverUrl;
    s.token = token;
    s.user = user;
    publish(std::move(s));
}

QCoro::Task<void> SessionNotifier::signOut()
{
    m_prefs->remove(keyUser);
    co_await m_secrets->remove(keyToken);
    Session s = m_state;
    s.token.reset();
    s.user.reset();
    publish(std::move(s));
}

void SessionNotifier::updateUser(const AppUser &user)
{
    m_prefs->setValue(keyUser, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    Session s = m_state;
    s.user = user;
    publish(std::move(s));
}

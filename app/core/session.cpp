/*
 * Keeps who is signed in to which server, split between the plain preference store (address, and
 * user as compact JSON) and secret storage (token). restore runs first; signIn, signOut and
 * updateUser follow, and each builds a new Session from a copy of the current one and publishes
 * it, which emits changed. A stored address on the retired server is switched to the default and
 * its token and user dropped.
 */
#include "session.h"

#include <QJsonDocument>
#include <QUrl>

#ifndef KW_DEFAULT_SERVER_URL
// Build settings may define either macro to replace these defaults.
#define KW_DEFAULT_SERVER_URL "https://kettlewise.app"
#endif
#ifndef KW_RETIRED_DEV_SERVER
#define KW_RETIRED_DEV_SERVER "http://192.0.2.10:8080"
#endif

namespace {

// The same server: scheme-less addresses read as http, ports compared with their defaults.
bool sameServer(const QString &a, const QString &b)
{
    const QUrl ua(normalizeServerUrl(a)), ub(normalizeServerUrl(b));
    if (!ua.isValid() || !ub.isValid() || ua.host().isEmpty())
        return false;
    auto port = [](const QUrl &u) { return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80); };
    return ua.host().compare(ub.host(), Qt::CaseInsensitive) == 0 && port(ua) == port(ub);
}

} // namespace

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
    // A missing or empty stored address falls back to the build default.
    QString url = m_prefs->value(keyServerUrl).value_or(QVariant()).toString();
    if (url.isEmpty())
        url = m_config.defaultServerUrl;
    bool retired = false;
    if (!m_config.retiredDevServer.isEmpty() && sameServer(url, m_config.retiredDevServer)) {
        // The old server's token and user mean nothing to the new one, and must not travel there.
        retired = true;
        url = m_config.defaultServerUrl;
        // When the secret removal throws, the stored address stays, so the next restore finds the
        // retired server and repeats these steps; this run still uses the default address and no
        // token.
        m_prefs->remove(keyToken);
        m_prefs->remove(keyUser);
        try {
            co_await m_secrets->remove(keyToken);
            // Only once the token is gone: otherwise the next start would send it to the new address.
            m_prefs->setValue(keyServerUrl, url);
        } catch (const std::exception &e) {
            qWarning("The retired server's sign-in could not be removed (%s); trying again at the next start.", e.what());
        }
    }

    std::optional<QString> token = retired ? std::nullopt : co_await m_secrets->read(keyToken);
    // Earlier versions kept the token in the plain store: move it into the secret storage.
    if (auto legacy = m_prefs->value(keyToken)) {
        const QString legacyToken = legacy->toString();
        // A token already in secret storage wins over the plain-store one. If the secret write
        // throws, the plain-store entry is not removed.
        if (!token && !legacyToken.isEmpty()) {
            co_await m_secrets->write(keyToken, legacyToken);
            token = legacyToken;
        }
        m_prefs->remove(keyToken);
    }

    std::optional<AppUser> user;
    // Unparsable or non-object JSON leaves the user empty instead of failing the restore.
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
    // The address and user are stored before the token, so a throwing secret write ends the call
    // with them stored but the session not published.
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
    // The token goes first: when the storage refuses, nothing changes and the caller says so.
    co_await m_secrets->remove(keyToken);
    // The server address stays in the store and the state, only the token and user go.
    m_prefs->remove(keyUser);
    Session s = m_state;
    s.token.reset();
    s.user.reset();
    publish(std::move(s));
}

void SessionNotifier::updateUser(const AppUser &user)
{
    // The token is left as it is; only the user is stored and published.
    m_prefs->setValue(keyUser, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    Session s = m_state;
    s.user = user;
    publish(std::move(s));
}

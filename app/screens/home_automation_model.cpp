/*
 * Lists, creates and revokes the account's API keys and builds the pickers for scopes and time
 * zones. reload, create and revoke each fetch the current ApiClient, return early when there is
 * none, and run a coroutine that holds the model through a QPointer, so a page closed mid-request
 * is left untouched. create and revoke both finish by calling reload. create also emits keyMade
 * with the new key and a calendar link built from serverUrl. rows is rebuilt from m_keys on every
 * read.
 */
#include "home_automation_model.h"

#include "api/api_exception.h"
#include "api/keys_api.h"
#include "app.h"

#include <QUrl>

QVariantMap HomeAutomationModel::rowFor(const ApiKeyInfo &k, const QDateTime &now)
{
    // "can" reads "Read only" when the key has no scopes. "use" pairs the key's time zone with how
    // long ago it was last used, measured against the now passed in.
    return {{QStringLiteral("id"), k.id},
            {QStringLiteral("name"), k.name},
            {QStringLiteral("hint"), k.hint},
            {QStringLiteral("can"), k.can.isEmpty() ? QStringLiteral("Read only") : k.can.join(QStringLiteral(" · "))},
            {QStringLiteral("use"), k.timezone + QStringLiteral(" · ") + ApiKeyInfo::ago(k.lastUsed, now)}};
}

QVariantList HomeAutomationModel::rows() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVariantList out;
    for (const ApiKeyInfo &k : m_keys)
        out.append(rowFor(k, now));
    return out;
}

QString HomeAutomationModel::startZone() const
{
    // Uses the first key's zone when there is one. Otherwise the local guess is computed once and
    // cached in m_guessedZone for later calls.
    if (!m_keys.isEmpty())
        return m_keys.first().timezone;
    if (m_guessedZone.isEmpty())
        m_guessedZone = zones::guessLocal();
    return m_guessedZone;
}

QVariantList HomeAutomationModel::scopeChoices() const
{
    QVariantList out;
    // Only the "grocery" scope starts ticked.
    for (const QString &s : keyscopes::keys)
        out.append(QVariantMap{{QStringLiteral("scope"), s},
                               {QStringLiteral("label"), keyscopes::label(s)},
                               {QStringLiteral("ticked"), s == QLatin1String("grocery")}});
    return out;
}

QStringList HomeAutomationModel::zonesMatching(const QStringList &all, const QString &typed)
{
    // The match is a case-insensitive substring test with spaces read as underscores, so "new
    // york" becomes "new_york" and matches "America/New_York". Empty input returns the whole list.
    const QString needle = typed.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    if (needle.isEmpty())
        return all;
    QStringList out;
    for (const QString &name : all) {
        if (name.toLower().contains(needle))
            out.append(name);
    }
    return out;
}

QVariantList HomeAutomationModel::zoneChoices(const QString &typed) const
{
    QVariantList out;
    for (const QString &name : zonesMatching(zones::names(), typed))
        out.append(QVariantMap{{QStringLiteral("name"), name},
                               {QStringLiteral("label"), QString(name).replace(QLatin1Char('_'), QLatin1Char(' '))}});
    return out;
}

void HomeAutomationModel::reload()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    // On failure m_keys keeps its old contents and only m_error is set. m_loaded becomes true
    // either way.
    m_loading = true;
    emit changed();
    [](QPointer<HomeAutomationModel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<QList<ApiKeyInfo>> keys;
        QString failure;
        try {
            keys = co_await api::apiKeys(client);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        self->m_loading = false;
        self->m_loaded = true;
        if (keys) {
            self->m_keys = *keys;
            self->m_error.clear();
        } else {
            self->m_error = failure;
        }
        emit self->changed();
    }(this, client);
}

void HomeAutomationModel::create(const QString &name, const QStringList &scopes, const QString &zone)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // m_busy blocks a second create while one is running. A blank name defaults to "Home
    // automation". Scopes are kept in keyscopes::keys order, and any not in that list are dropped.
    if (!client || m_busy)
        return;
    ApiKeyDraft draft;
    draft.name = name.trimmed().isEmpty() ? QStringLiteral("Home automation") : name.trimmed();
    for (const QString &s : keyscopes::keys) {
        if (scopes.contains(s))
            draft.scopes.append(s);
    }
    draft.timezone = zone;
    m_busy = true;
    emit changed();
    [](QPointer<HomeAutomationModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       ApiKeyDraft draft) -> QCoro::Task<void> {
        std::optional<api::NewApiKey> made;
        QString failure;
        try {
            made = co_await api::apiKeyCreate(client, draft);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // The failure toast goes through app, so it still shows after the page has closed.
        if (!made && app)
            app->toasts()->show(failure);
        if (!self)
            co_return;
        self->reload();
        self->m_busy = false;
        emit self->changed();
        if (made) {
            const QString name = made->info.name.isEmpty() ? draft.name : made->info.name;
            // The key is percent-encoded into the query string of serverUrl plus
            // "/api/v1/calendar.ics?key=".
            const QString calendar = self->serverUrl() + QStringLiteral("/api/v1/calendar.ics?key=")
                                     + QString::fromLatin1(QUrl::toPercentEncoding(made->key));
            emit self->keyMade(made->key, name, calendar);
        }
    }(this, m_app, client, draft);
}

void HomeAutomationModel::revoke(qint64 id)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    // Unlike create there is no busy guard. On success a toast is shown and the list reloads; a
    // failure only shows a toast.
    [](QPointer<HomeAutomationModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       qint64 id) -> QCoro::Task<void> {
        try {
            co_await api::apiKeyRevoke(client, id);
            if (app)
                app->toasts()->show(QStringLiteral("Key revoked."));
            if (self)
                self->reload();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(this, m_app, client, id);
}

void HomeAutomationModel::copy(const QString &text, const QString &what)
{
    // Without a clipboard backend nothing is copied and no toast is shown.
    if (!m_app || !m_app->platform().clipboard)
        return;
    m_app->platform().clipboard->setText(text);
    m_app->toasts()->show(what + QStringLiteral(" copied."));
}

QString HomeAutomationModel::serverUrl() const
{
    return m_app ? m_app->session()->serverUrl() : QString();
}

void HomeAutomationModel::openGuide(const QString &section)
{
    if (!m_app || !m_app->platform().urlOpener)
        return;
    QString url = serverUrl() + QStringLiteral("/integrations.php");
    // A non-empty section is appended as a fragment, for example "/integrations.php#section".
    if (!section.isEmpty())
        url += QLatin1Char('#') + section;
    m_app->platform().urlOpener->openUrl(QUrl(url));
}

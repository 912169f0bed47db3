/*
 * Checks the household's server for a newer build. check() publishes Checking, asks the current
 * API client for app/version with the platform as a query, then re-reads m_state after the await
 * and publishes UpToDate, Available or Failed. Every state change goes through publish(), which
 * replaces the state and emits changed. checkOnce() and checkIfStale() start automatic checks.
 * dismiss() stores the offered code so later automatic checks keep the banner hidden, and
 * install() resolves the download address and hands it to the UrlOpener.
 */
#include "update_controller.h"

#include "api/api_exception.h"
#include "models/json_read.h"

#include <QPointer>
#include <QUrl>

// Missing or unreadable numbers become 0, and an offer with code 0 is never newer than a parsed
// current code. Blank notes are replaced with fixed text.
AppUpdate AppUpdate::fromJson(const QJsonObject &o)
{
    AppUpdate u;
    u.versionName = json::text(o.value(QStringLiteral("version_name")));
    u.versionCode = json::integerCut(o.value(QStringLiteral("version_code"))).value_or(0);
    u.url = json::text(o.value(QStringLiteral("url")));
    u.size = json::integerCut(o.value(QStringLiteral("size"))).value_or(0);
    u.sha256 = json::text(o.value(QStringLiteral("sha256")));
    u.notes = json::text(o.value(QStringLiteral("notes")));
    if (u.notes.trimmed().isEmpty())
        u.notes = QStringLiteral("General update");
    return u;
}

UpdateController::UpdateController(ClientSource *clients, std::shared_ptr<PreferenceStore> prefs,
                                   std::shared_ptr<UrlOpener> urls, QObject *parent)
    : QObject(parent), m_clients(clients), m_prefs(std::move(prefs)), m_urls(std::move(urls))
{
    // The default reads the compiled-in version text and build number; the member is public and
    // can be replaced.
    ownVersion = [] { return std::make_optional(std::pair(QStringLiteral(KW_VERSION), QStringLiteral(KW_BUILD_NUMBER))); };
}

QString UpdateController::currentVersion() const
{
    // An empty function or a nullopt result gives an empty string.
    const auto own = ownVersion ? ownVersion() : std::nullopt;
    return own ? own->first : QString();
}

void UpdateController::publish(UpdateState next)
{
    m_state = std::move(next);
    emit changed();
}

void UpdateController::checkOnce()
{
    if (m_checkedOnce)
        return;
    // Set before the check runs, so even a failed first check is not repeated by checkOnce().
    m_checkedOnce = true;
    check(false);
}

void UpdateController::checkIfStale()
{
    // Does nothing before the first checkOnce() or while a check is in flight. Example: the last
    // check was 1800 s ago, 1800 >= staleAfterSeconds, so it checks again.
    if (!m_checkedOnce || m_state.phase == UpdateState::Checking)
        return;
    if (!m_state.lastCheck || m_state.lastCheck->secsTo(clock()) >= staleAfterSeconds)
        check(false);
}

QCoro::Task<void> UpdateController::check(bool manual)
{
    // With no client or no readable version, it returns silently without publishing, and the phase
    // stays as it was.
    const std::shared_ptr<ApiClient> client = m_clients ? m_clients->current() : nullptr;
    if (!client)
        co_return;
    const auto own = ownVersion ? ownVersion() : std::nullopt;
    if (!own)
        co_return;
    // Lets the code after the await detect that the controller was destroyed meanwhile, and then
    // touch no member.
    QPointer<UpdateController> self(this);
    bool parsed = false;
    // An unparsable build number becomes 0, so any offered code above 0 counts as newer.
    const qint64 code = own->second.toLongLong(&parsed);
    // Starts from the current state, so an earlier offer and the dismissed flag survive the
    // Checking phase.
    UpdateState next = m_state;
    next.phase = UpdateState::Checking;
    next.currentVersion = own->first;
    next.currentCode = parsed ? code : 0;
    next.error.reset();
    publish(next);

    std::optional<AppUpdate> offered;
    std::optional<QString> failure;
    try {
        const QVariantMap query{{QStringLiteral("platform"), platformName}};
        const QJsonObject answer = co_await client->call(QStringLiteral("GET"), QStringLiteral("app/version"), {}, query);
        // Only a JSON boolean true counts; a string or a number does not.
        if (answer.value(QStringLiteral("available")) == QJsonValue(true))
            offered = AppUpdate::fromJson(answer);
    } catch (const ApiException &e) {
        failure = e.error();
    } catch (const std::exception &e) {
        failure = QStringLiteral("Update check failed: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Re-reads the state, since dismiss() may have changed it during the await.
    next = m_state;
    next.lastCheck = clock();
    if (failure) {
        // An update found earlier stays on offer.
        next.phase = UpdateState::Failed;
        // Only manual checks surface the error text; automatic failures change only the phase.
        if (manual)
            next.error = failure;
    } else if (!offered || next.currentCode >= offered->versionCode) {
        next.phase = UpdateState::UpToDate;
        next.update.reset();
        next.dismissed = false;
    } else {
        // Example: the stored code is 42. An offer of 42 found by an automatic check stays
        // dismissed, while 43 shows the banner again. A manual check always clears the dismissal.
        // No store or no stored value gives 0.
        const qint64 laterFor = m_prefs ? m_prefs->value(dismissedKey).value_or(QVariant(0)).toLongLong() : 0;
        next.phase = UpdateState::Available;
        next.dismissed = !manual && laterFor >= offered->versionCode;
        next.update = offered;
    }
    publish(next);
}

void UpdateController::dismiss()
{
    if (!m_state.update)
        return;
    if (m_prefs)
        m_prefs->setValue(dismissedKey, m_state.update->versionCode);
    UpdateState next = m_state;
    next.dismissed = true;
    publish(next);
}

void UpdateController::install()
{
    if (!m_state.update || !m_urls)
        return;
    // A path is on the household's server; only a web address is handed to the browser.
    QUrl url(m_state.update->url);
    if (url.isRelative())
        if (const auto client = m_clients ? m_clients->current() : nullptr)
            url = QUrl(client->serverUrl() + QLatin1Char('/')).resolved(url);
    // Any other scheme, or a relative address with no client, is not opened, and nothing is
    // reported.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        m_urls->openUrl(url);
}

/*
 * Backs the page where sites are picked from a catalogue and the user's own sites are edited.
 * refreshRows builds both lists from the sites holder, filtering the catalogue by m_search and
 * m_category and marking entries in m_chosen, and hands them to two KeyedRows models. It runs on
 * every changed signal, which fires on holder changes, filter edits, choice toggles and busy
 * flips. The actions call the server in coroutines that hold QPointers; on success they invalidate
 * the sites holder so it reloads, and failures become toasts.
 */
#include "site_catalog_model.h"

#include "api/api_exception.h"
#include "api/sites_api.h"
#include "app.h"
#include "core/router.h"
#include "state/sites.h"
#include "util/keyed_rows.h"
#include "util/toasts.h"

#include <QPointer>
#include <QUrl>

SiteCatalogModel::SiteCatalogModel(QObject *parent)
    : PageModel(parent), m_catalogList(new KeyedRows(this)), m_siteList(new KeyedRows(this))
{
    // Connected in the constructor so that every changed signal refreshes the rows; without an app
    // both lists come out empty.
    connect(this, &SiteCatalogModel::changed, this, &SiteCatalogModel::refreshRows);
}

void SiteCatalogModel::refreshRows()
{
    QVariantList catalog;
    QVariantList mine;
    if (m_app) {
        // Catalogue rows are keyed by url, the same value m_chosen holds; the user's site rows are
        // keyed by id.
        for (const CatalogSite &c : filtered(m_app->sites()->catalog().value.catalog, m_search, m_category))
            catalog.append(QVariantMap{{QStringLiteral("key"), c.url},
                                       {QStringLiteral("name"), c.name},
                                       {QStringLiteral("url"), c.url},
                                       {QStringLiteral("host"), c.host()},
                                       {QStringLiteral("added"), c.added},
                                       {QStringLiteral("chosen"), m_chosen.contains(c.url)},
                                       {QStringLiteral("searchable"), c.searchUrl.has_value()}});
        for (const RecipeSite &s : m_app->sites()->sites().value)
            mine.append(QVariantMap{{QStringLiteral("key"), QString::number(s.id)},
                                    {QStringLiteral("id"), s.id},
                                    {QStringLiteral("name"), s.name},
                                    {QStringLiteral("url"), s.url},
                                    {QStringLiteral("searchUrl"), s.searchUrl.value_or(QString())},
                                    {QStringLiteral("tag"), s.tag.value_or(QString())},
                                    {QStringLiteral("searchable"), s.canSearch()}});
    }
    // Rows are compared first, so a changed signal that moves no row, such as a busy flip, neither
    // resets a model nor emits its rows signal.
    if (catalog != m_catalogRows) {
        m_catalogRows = catalog;
        m_catalogList->setRows(catalog);
        emit catalogRowsChanged();
    }
    if (mine != m_siteRows) {
        m_siteRows = mine;
        m_siteList->setRows(mine);
        emit siteRowsChanged();
    }
}

void SiteCatalogModel::connectHolders()
{
    connect(m_app->sites(), &SitesNotifier::changed, this, &SiteCatalogModel::changed);
    // Fills both lists once the app is set, before the holder has changed.
    emit changed();
}

void SiteCatalogModel::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit changed();
}

void SiteCatalogModel::setCategory(const QString &category)
{
    if (category == m_category)
        return;
    m_category = category;
    emit changed();
}

QStringList SiteCatalogModel::categories() const
{
    return m_app ? m_app->sites()->catalog().value.categories : QStringList();
}

QList<CatalogSite> SiteCatalogModel::filtered(const QList<CatalogSite> &catalog, const QString &search,
                                              const QString &category)
{
    // The search is trimmed and lowercased; names are lowercased before matching, the host is
    // matched as returned. " Food " matches the name "Good Food" or a host containing "food".
    const QString wanted = search.trimmed().toLower();
    QList<CatalogSite> out;
    for (const CatalogSite &c : catalog) {
        // An empty category keeps every entry; a set one drops entries with no category.
        if (!category.isEmpty() && c.category.value_or(QString()) != category)
            continue;
        if (!wanted.isEmpty() && !c.name.toLower().contains(wanted) && !c.host().contains(wanted))
            continue;
        out.append(c);
    }
    return out;
}

QString SiteCatalogModel::addedMessage(qint64 added, qint64 skipped)
{
    // (1, 0) gives "Added 1 site."; (3, 2) gives "Added 3 sites (2 already there).".
    QString text = QStringLiteral("Added %1 site%2").arg(added).arg(added == 1 ? "" : "s");
    if (skipped >= 1)
        text += QStringLiteral(" (%1 already there)").arg(skipped);
    return text + QLatin1Char('.');
}

QAbstractItemModel *SiteCatalogModel::catalogList() const { return m_catalogList; }
QAbstractItemModel *SiteCatalogModel::siteList() const { return m_siteList; }

bool SiteCatalogModel::catalogLoading() const { return m_app && m_app->sites()->catalog().loading; }

QString SiteCatalogModel::catalogError() const
{
    return m_app ? m_app->sites()->catalog().error.value_or(QString()) : QString();
}

bool SiteCatalogModel::catalogLoaded() const
{
    return m_app && !m_app->sites()->catalog().loading && !m_app->sites()->catalog().error;
}

QList<CatalogSite> SiteCatalogModel::notAddedFiltered() const
{
    QList<CatalogSite> out;
    if (!m_app)
        return out;
    // Entries already added are left out, so All/None act only on those not yet among the user's
    // sites.
    for (const CatalogSite &c : filtered(m_app->sites()->catalog().value.catalog, m_search, m_category))
        if (!c.added)
            out.append(c);
    return out;
}

QString SiteCatalogModel::allNoneText() const
{
    const QList<CatalogSite> open = notAddedFiltered();
    // "None" only when every visible not-added entry is chosen; an empty list reads "All", and
    // allNoneEnabled turns the button off then.
    const bool all = !open.isEmpty()
                     && std::all_of(open.begin(), open.end(), [this](const CatalogSite &c) { return m_chosen.contains(c.url); });
    return all ? QStringLiteral("None") : QStringLiteral("All");
}

bool SiteCatalogModel::allNoneEnabled() const { return !notAddedFiltered().isEmpty(); }

QString SiteCatalogModel::addText() const
{
    // The count covers every chosen url, including entries the current filter hides.
    return m_chosen.isEmpty() ? QStringLiteral("Add to my sites")
                              : QStringLiteral("Add %1 to my sites").arg(m_chosen.size());
}

int SiteCatalogModel::siteCount() const { return m_app ? int(m_app->sites()->sites().value.size()) : 0; }
bool SiteCatalogModel::sitesLoading() const { return m_app && m_app->sites()->sites().loading; }

QString SiteCatalogModel::sitesError() const
{
    return m_app ? m_app->sites()->sites().error.value_or(QString()) : QString();
}

void SiteCatalogModel::toggle(const QString &url)
{
    if (m_chosen.contains(url))
        m_chosen.remove(url);
    else
        m_chosen.insert(url);
    emit changed();
}

void SiteCatalogModel::allNone()
{
    const QList<CatalogSite> open = notAddedFiltered();
    // Reads the button's current text so the action matches it: None unchooses the visible
    // not-added entries, All chooses them; choices outside the filter are left as they are.
    const bool none = allNoneText() == QLatin1String("None");
    for (const CatalogSite &c : open) {
        if (none)
            m_chosen.remove(c.url);
        else
            m_chosen.insert(c.url);
    }
    emit changed();
}

void SiteCatalogModel::showError(const std::exception &e)
{
    if (m_app)
        m_app->toasts()->show(failureText(e));
}

void SiteCatalogModel::addChosen()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // m_busy blocks a second import while one is running; an empty choice sends nothing.
    if (!client || m_chosen.isEmpty() || m_busy)
        return;
    QList<CatalogSite> entries;
    // Every chosen entry of the whole catalogue, whatever the filter shows now.
    for (const CatalogSite &c : m_app->sites()->catalog().value.catalog)
        if (m_chosen.contains(c.url))
            entries.append(c);
    m_busy = true;
    emit changed();
    [](QPointer<SiteCatalogModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QList<CatalogSite> entries) -> QCoro::Task<void> {
        try {
            const api::SitesImported done = co_await api::sitesImport(client, entries);
            // The choice is cleared only on success; after a failure it stays for another try.
            if (self)
                self->m_chosen.clear();
            if (app) {
                app->sites()->invalidate();
                app->toasts()->show(addedMessage(done.added, done.skipped));
            }
        } catch (const std::exception &e) {
            if (self)
                self->showError(e);
        }
        // The busy flag is reset on both the success and the failure path.
        if (self) {
            self->m_busy = false;
            emit self->changed();
        }
    }(QPointer<SiteCatalogModel>(this), m_app, client, entries);
}

void SiteCatalogModel::retryCatalog()
{
    if (m_app)
        m_app->sites()->reloadCatalog();
}

void SiteCatalogModel::saveSite(qint64 id, const QString &name, const QString &url, const QString &searchUrl,
                                const QString &tag)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    // All four texts are trimmed before they reach the coroutine.
    [](QPointer<SiteCatalogModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 id,
       QString name, QString url, QString searchUrl, QString tag) -> QCoro::Task<void> {
        try {
            // A positive id updates that site; zero or a negative id adds a new one.
            if (id > 0)
                co_await api::siteUpdate(client, id, name, url, searchUrl, tag);
            else
                co_await api::siteAdd(client, url, name, searchUrl, tag);
            if (app)
                app->sites()->invalidate();
        } catch (const std::exception &e) {
            if (self)
                self->showError(e);
        }
    }(QPointer<SiteCatalogModel>(this), m_app, client, id, name.trimmed(), url.trimmed(), searchUrl.trimmed(),
      tag.trimmed());
}

void SiteCatalogModel::removeSite(qint64 id)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    [](QPointer<SiteCatalogModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       qint64 id) -> QCoro::Task<void> {
        try {
            // The rows are not edited locally; invalidating the holder is the only update made
            // here.
            co_await api::siteDelete(client, id);
            if (app)
                app->sites()->invalidate();
        } catch (const std::exception &e) {
            if (self)
                self->showError(e);
        }
    }(QPointer<SiteCatalogModel>(this), m_app, client, id);
}

void SiteCatalogModel::openSite(const QString &url)
{
    if (m_app)
        m_app->router()->push(QStringLiteral("/import/site?url=") + QString::fromLatin1(QUrl::toPercentEncoding(url)));
}

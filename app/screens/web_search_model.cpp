/*
 * Runs one query against every searchable household site that is not switched off, with one
 * coroutine per site. Answers go into per-site Hit records keyed by site id, and m_order keeps the
 * sites in their listed order. sections turns the hits into QML maps in that order, each in a
 * waiting, done or error state. The switched-off ids are read from preferences in connectHolders
 * and written back on every toggle. A generation counter ties each answer to the search that asked
 * for it.
 */
#include "web_search_model.h"

#include "api/api_exception.h"
#include "api/sites_api.h"
#include "app.h"
#include "core/platform.h"
#include "core/router.h"
#include "state/sites.h"
#include "util/toasts.h"

#include <QPointer>
#include <QUrl>

namespace {
// Preference key for the switched-off site ids, stored as a sorted list of decimal strings.
const QString kOffKey = QStringLiteral("websearch_off");

// Reserved characters such as / : ? & are escaped too, so a whole URL can sit as one query value
// inside a route.
QString encoded(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }
} // namespace

WebSearchModel::WebSearchModel(QObject *parent) : PageModel(parent) {}

void WebSearchModel::connectHolders()
{
    if (auto prefs = m_app->platform().preferences) {
        for (const QString &t : prefs->value(kOffKey).value_or(QVariant()).toStringList()) {
            bool ok = false;
            const qint64 id = t.toLongLong(&ok);
            // Stored entries that do not parse as integers are skipped.
            if (ok)
                m_off.insert(id);
        }
    }
    // Forwarding the sites' changes keeps chips and hasSearchable current.
    connect(m_app->sites(), &SitesNotifier::changed, this, &WebSearchModel::changed);
    emit changed();
}

QList<RecipeSite> WebSearchModel::searchable() const
{
    QList<RecipeSite> out;
    if (!m_app)
        return out;
    // Only sites that can search appear as chips or get searched.
    for (const RecipeSite &s : m_app->sites()->sites().value)
        if (s.canSearch())
            out.append(s);
    return out;
}

bool WebSearchModel::sitesLoading() const { return m_app && m_app->sites()->sites().loading; }

QVariantList WebSearchModel::chips() const
{
    QVariantList out;
    for (const RecipeSite &s : searchable())
        out.append(QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("name"), s.name}, {QStringLiteral("on"), !m_off.contains(s.id)}});
    return out;
}

QVariantList WebSearchModel::sections() const
{
    QVariantList out;
    for (qint64 id : m_order) {
        // A site switched off after a search loses its section at once; its hit is kept and shows
        // again if the site is switched back on before the next search.
        if (m_off.contains(id) || !m_hits.contains(id))
            continue;
        const Hit &h = m_hits[id];
        QVariantList results;
        for (const WebResult &r : h.results.value_or(QList<WebResult>()))
            results.append(QVariantMap{{QStringLiteral("url"), r.url},
                                       {QStringLiteral("title"), r.label()},
                                       {QStringLiteral("image"), r.image.value_or(QString())}});
        // The error is checked first; a hit with neither results nor an error is waiting, and an
        // empty result list counts as done with count 0.
        const QString state = h.error ? QStringLiteral("error") : h.results ? QStringLiteral("done") : QStringLiteral("waiting");
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("name"), h.site.name},
                               {QStringLiteral("state"), state},
                               {QStringLiteral("error"), h.error.value_or(QString())},
                               {QStringLiteral("count"), results.size()},
                               {QStringLiteral("results"), results}});
    }
    return out;
}

void WebSearchModel::run(const QString &given)
{
    const QString text = given.trimmed();
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Blank text does nothing, e.g. "  " trims to "".
    if (text.isEmpty() || !client)
        return;
    QList<RecipeSite> sites;
    for (const RecipeSite &s : searchable())
        if (!m_off.contains(s.id))
            sites.append(s);
    // With every site off, the earlier sections stay as they were.
    if (sites.isEmpty()) {
        m_app->toasts()->show(QStringLiteral("Turn on at least one site first."));
        return;
    }
    emit searchStarted();
    // The signal only fires when the text differs, so the box is not reset while the user types.
    if (m_query != text) {
        m_query = text;
        emit queryChanged();
    }
    m_searched = true;
    const quint64 generation = ++m_generation;
    m_order.clear();
    m_hits.clear();
    // Every site gets a waiting hit before any request goes out, so all sections appear at once.
    for (const RecipeSite &s : sites) {
        m_order.append(s.id);
        m_hits.insert(s.id, Hit{s, std::nullopt, std::nullopt});
    }
    emit changed();
    for (const RecipeSite &s : sites) {
        [](QPointer<WebSearchModel> self, std::shared_ptr<ApiClient> client, quint64 generation, qint64 id,
           QString text) -> QCoro::Task<void> {
            std::optional<QList<WebResult>> results;
            QString failure;
            try {
                results = co_await api::searchSite(client, id, text);
            } catch (const std::exception &e) {
                failure = failureText(e);
            }
            // An answer to an older search is dropped.
            if (!self || self->m_generation != generation || !self->m_hits.contains(id))
                co_return;
            // An answer is also dropped when its hit no longer exists.
            Hit &hit = self->m_hits[id];
            if (results)
                hit.results = results;
            else
                hit.error = failure;
            emit self->changed();
        }(QPointer<WebSearchModel>(this), client, generation, s.id, text);
    }
}

void WebSearchModel::toggleSite(qint64 id)
{
    if (m_off.contains(id))
        m_off.remove(id);
    else
        m_off.insert(id);
    if (m_app && m_app->platform().preferences) {
        QStringList stored;
        for (qint64 off : m_off)
            stored.append(QString::number(off));
        // Sorting gives the same stored list for the same set, whatever the hash order.
        stored.sort();
        m_app->platform().preferences->setValue(kOffKey, stored);
    }
    emit changed();
}

void WebSearchModel::openResult(const QString &url)
{
    if (m_app)
        m_app->router()->push(QStringLiteral("/add?url=") + encoded(url));
}

void WebSearchModel::openSite(qint64 id)
{
    if (!m_app || !m_hits.contains(id))
        return;
    // The link is built from the current query, and only sites in the latest search have a hit to
    // open.
    m_app->router()->push(QStringLiteral("/import/site?url=") + encoded(m_hits[id].site.searchFor(m_query)));
}

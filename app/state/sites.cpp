/*
 * Keeps two load states, the household's site list and the server's site catalogue, each loaded
 * through startLoad with its own Generation. invalidate reloads both, and QML can also reload the
 * catalogue alone. Each reload emits changed once when it starts, with loading set, and once when
 * the reply is handled. A session change clears both states before reloading. With no current
 * client, a reload empties its state and drops its generation instead of calling the server.
 */
#include "sites.h"

#include "api/sites_api.h"

SitesNotifier::SitesNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    // The old session's lists are wiped first, so the reload that follows shows an empty loading
    // state rather than the previous session's data.
    connect(m_client, &ClientSource::changed, this, [this] {
        m_sites = {};
        m_catalog = {};
        invalidate();
    });
    invalidate();
}

void SitesNotifier::invalidate()
{
    reloadSites();
    reloadCatalog();
}

void SitesNotifier::reloadSites()
{
    auto client = m_client->current();
    // With no session, the state goes back to its default and nothing is requested.
    if (!client) {
        m_sitesGeneration.drop();
        m_sites = {};
        emit changed();
        return;
    }
    m_sites.loading = true;
    emit changed();
    startLoad<QList<RecipeSite>>(this, m_sitesGeneration, [client] { return api::sites(client); },
                                 [this](std::optional<QList<RecipeSite>> sites, std::optional<ApiException> failure) {
                                     m_sites.loading = false;
                                     m_sites.error = failure ? std::optional<QString>(failure->error()) : std::nullopt;
                                     // A failure keeps the last list and only sets the error. A
                                     // success replaces the list, with an empty one when no value
                                     // came back.
                                     if (sites || !failure)
                                         m_sites.value = sites.value_or(QList<RecipeSite>());
                                     emit changed();
                                 });
}

void SitesNotifier::reloadCatalog()
{
    auto client = m_client->current();
    if (!client) {
        m_catalogGeneration.drop();
        m_catalog = {};
        emit changed();
        return;
    }
    m_catalog.loading = true;
    emit changed();
    startLoad<SiteCatalog>(this, m_catalogGeneration, [client] { return api::siteCatalog(client); },
                           [this](std::optional<SiteCatalog> catalog, std::optional<ApiException> failure) {
                               m_catalog.loading = false;
                               m_catalog.error = failure ? std::optional<QString>(failure->error()) : std::nullopt;
                               if (catalog || !failure)
                                   m_catalog.value = catalog.value_or(SiteCatalog());
                               emit changed();
                           });
}

/*
 * Declares the recipe-site calls and the result type of a catalogue import.
 */
#pragma once

#include "api_client.h"
#include "models/recipe_site.h"

#include <memory>

namespace api {

// Holds the counts an import reports and the site list its answer carries, each count 0 when the
// answer lacks it.
struct SitesImported
{
    qint64 added = 0;
    qint64 skipped = 0;
    QList<RecipeSite> sites;
};

QCoro::Task<QList<RecipeSite>> sites(std::shared_ptr<ApiClient> client);
QCoro::Task<SiteCatalog> siteCatalog(std::shared_ptr<ApiClient> client);
// Name, search address and tag are sent only when not empty.
QCoro::Task<RecipeSite> siteAdd(std::shared_ptr<ApiClient> client, QString url, QString name, QString searchUrl, QString tag);
// All four are sent; "" clears.
QCoro::Task<RecipeSite> siteUpdate(std::shared_ptr<ApiClient> client, qint64 id, QString name, QString url,
                                   QString searchUrl, QString tag);
QCoro::Task<void> siteDelete(std::shared_ptr<ApiClient> client, qint64 id);
// Each catalogue entry is sent with its missing optional fields as null.
QCoro::Task<SitesImported> sitesImport(std::shared_ptr<ApiClient> client, QList<CatalogSite> entries);
QCoro::Task<QList<WebResult>> searchSite(std::shared_ptr<ApiClient> client, qint64 siteId, QString query);

} // namespace api

/*
 * Sends the recipe-site calls through the ApiClient: listing sites, reading the catalogue of known
 * sites, adding, editing, deleting, importing from the catalogue and searching one site. Answers
 * that hold a list go through detail::readAnswer with their route. Answers that hold one site take
 * the required "site" object. sitesOf parses the site lists that both the listing and the import
 * return.
 */
#include "sites_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace api {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPatch = QStringLiteral("PATCH");
const QString kDelete = QStringLiteral("DELETE");

// Parses a JSON array of sites. Both the site listing and the list in an import's answer use it.
QList<RecipeSite> sitesOf(const QJsonValue &v)
{
    QList<RecipeSite> out;
    for (const QJsonObject &o : json::objects(v))
        out.append(RecipeSite::fromJson(o));
    return out;
}

// An absent optional becomes JSON null (a default QJsonValue), so the key is still sent.
QJsonValue orNullText(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); }

} // namespace

QCoro::Task<QList<RecipeSite>> sites(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("sites");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] { return sitesOf(o.value(QStringLiteral("sites"))); });
}

QCoro::Task<SiteCatalog> siteCatalog(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("sites/catalog");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        SiteCatalog c;
        for (const QJsonObject &e : json::objects(o.value(QStringLiteral("catalog"))))
            c.catalog.append(CatalogSite::fromJson(e));
        for (const QString &t : json::texts(o.value(QStringLiteral("categories"))))
            c.categories.append(t);
        return c;
    });
}

QCoro::Task<RecipeSite> siteAdd(std::shared_ptr<ApiClient> client, QString url, QString name, QString searchUrl, QString tag)
{
    // url is always sent. The other three go only when non-empty, so the server gets no key rather
    // than an empty string.
    QJsonObject body{{QStringLiteral("url"), url}};
    if (!name.isEmpty())
        body.insert(QStringLiteral("name"), name);
    if (!searchUrl.isEmpty())
        body.insert(QStringLiteral("search_url"), searchUrl);
    if (!tag.isEmpty())
        body.insert(QStringLiteral("tag"), tag);
    const QString route = QStringLiteral("sites");
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(body));
    co_return RecipeSite::fromJson(detail::requiredObject(route, o, QStringLiteral("site")));
}

QCoro::Task<RecipeSite> siteUpdate(std::shared_ptr<ApiClient> client, qint64 id, QString name, QString url,
                                   QString searchUrl, QString tag)
{
    // Every field is trimmed and always sent, so clearing a field sends "" and a value with spaces
    // around it goes without them.
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()},
                           {QStringLiteral("url"), url.trimmed()},
                           {QStringLiteral("search_url"), searchUrl.trimmed()},
                           {QStringLiteral("tag"), tag.trimmed()}};
    const QString route = QStringLiteral("sites/%1").arg(id);
    const QJsonObject o = co_await client->call(kPatch, route, ApiBody(body));
    co_return RecipeSite::fromJson(detail::requiredObject(route, o, QStringLiteral("site")));
}

QCoro::Task<void> siteDelete(std::shared_ptr<ApiClient> client, qint64 id)
{
    co_await client->call(kDelete, QStringLiteral("sites/%1").arg(id));
}

QCoro::Task<SitesImported> sitesImport(std::shared_ptr<ApiClient> client, QList<CatalogSite> entries)
{
    QJsonArray list;
    // Each catalogue entry becomes an object with all five keys. A missing search address, tag or
    // category goes as null.
    for (const CatalogSite &e : entries)
        list.append(QJsonObject{{QStringLiteral("name"), e.name},
                                {QStringLiteral("url"), e.url},
                                {QStringLiteral("search_url"), orNullText(e.searchUrl)},
                                {QStringLiteral("tag"), orNullText(e.tag)},
                                {QStringLiteral("category"), orNullText(e.category)}});
    const QString route = QStringLiteral("sites/import");
    QJsonObject body;
    body.insert(QStringLiteral("sites"), list);
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(body));
    co_return detail::readAnswer(route, [&] {
        SitesImported r;
        // added and skipped read as 0 when missing. sites is the list that comes back in the same
        // answer.
        r.added = json::integer(o.value(QStringLiteral("added"))).value_or(0);
        r.skipped = json::integer(o.value(QStringLiteral("skipped"))).value_or(0);
        r.sites = sitesOf(o.value(QStringLiteral("sites")));
        return r;
    });
}

QCoro::Task<QList<WebResult>> searchSite(std::shared_ptr<ApiClient> client, qint64 siteId, QString query)
{
    const QString route = QStringLiteral("search/site");
    // The site id and the trimmed query travel in the query string, and the search waits up to 60
    // seconds.
    const QVariantMap q{{QStringLiteral("site_id"), siteId}, {QStringLiteral("q"), query.trimmed()}};
    const QJsonObject o = co_await client->call(kGet, route, {}, q, {}, std::chrono::milliseconds(60s));
    co_return detail::readAnswer(route, [&] {
        QList<WebResult> out;
        for (const QJsonObject &r : json::objects(o.value(QStringLiteral("items"))))
            out.append(WebResult::fromJson(r));
        return out;
    });
}

} // namespace api

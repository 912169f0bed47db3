#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One of the household's recipe websites.
struct RecipeSite
{
    qint64 id = 0;
    QString name;
    QString url;
    std::optional<QString> searchUrl; // "%s" stands for the query
    std::optional<QString> tag;

    static RecipeSite fromJson(const QJsonObject &o);
    bool canSearch() const { return searchUrl && searchUrl->contains(QLatin1String("%s")); }
    // The search address for a query: every "%s" replaced by the trimmed, encoded query.
    QString searchFor(const QString &query) const;
};

// An entry of the server's catalogue of recipe sites.
struct CatalogSite
{
    QString name;
    QString url;
    std::optional<QString> searchUrl;
    std::optional<QString> tag;
    std::optional<QString> category;
    bool added = false; // the household already has it

    static CatalogSite fromJson(const QJsonObject &o);
    // The address's host without a leading "www."; "" when it does not parse.
    QString host() const;
};

struct SiteCatalog
{
    QList<CatalogSite> catalog;
    QStringList categories;
};

// One search hit.
struct WebResult
{
    QString url;
    QString title;
    std::optional<QString> image;

    static WebResult fromJson(const QJsonObject &o);
    // The title, else the address's last path segment with "-" as spaces, else "Recipe".
    QString label() const;
};

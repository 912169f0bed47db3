/*
 * Turns the server's site and search-hit objects into RecipeSite, CatalogSite and WebResult
 * records, and derives the strings the screens need from them: a search address, a bare host and a
 * display label. Each reader takes a string only when the JSON value really is a string, so a
 * number or null reads as empty text or as none.
 */
#include "models/recipe_site.h"

#include "models/json_read.h"

#include <QUrl>

namespace {

// An empty string counts as absent, so canSearch and the other optional fields see none rather
// than "".
std::optional<QString> nonEmpty(const QJsonValue &v)
{
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

QString textOr(const QJsonValue &v) { return v.isString() ? v.toString() : QString(); }

} // namespace

RecipeSite RecipeSite::fromJson(const QJsonObject &o)
{
    RecipeSite s;
    s.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    s.name = textOr(o.value(QStringLiteral("name")));
    s.url = textOr(o.value(QStringLiteral("url")));
    s.searchUrl = nonEmpty(o.value(QStringLiteral("search_url")));
    s.tag = nonEmpty(o.value(QStringLiteral("tag")));
    return s;
}

QString RecipeSite::searchFor(const QString &query) const
{
    QString out = searchUrl.value_or(QString());
    // Every "%s" is replaced, and with no search address the result is "". Example: the query "
    // pad thai " is trimmed and encoded as "pad%20thai".
    return out.replace(QLatin1String("%s"), QString::fromLatin1(QUrl::toPercentEncoding(query.trimmed())));
}

CatalogSite CatalogSite::fromJson(const QJsonObject &o)
{
    CatalogSite s;
    s.name = textOr(o.value(QStringLiteral("name")));
    s.url = textOr(o.value(QStringLiteral("url")));
    s.searchUrl = nonEmpty(o.value(QStringLiteral("search_url")));
    s.tag = nonEmpty(o.value(QStringLiteral("tag")));
    s.category = nonEmpty(o.value(QStringLiteral("category")));
    s.added = json::flagOrOne(o.value(QStringLiteral("added")));
    return s;
}

QString CatalogSite::host() const
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty())
        return {};
    QString h = u.host().toLower();
    return h.startsWith(QLatin1String("www.")) ? h.mid(4) : h;
}

WebResult WebResult::fromJson(const QJsonObject &o)
{
    WebResult r;
    r.url = textOr(o.value(QStringLiteral("url")));
    r.title = textOr(o.value(QStringLiteral("title")));
    r.image = nonEmpty(o.value(QStringLiteral("image")));
    return r;
}

QString WebResult::label() const
{
    if (!title.trimmed().isEmpty())
        return title.trimmed();
    const QString path = QUrl(url).path();
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Empty segments are skipped, so a path ending in "/lemon-tart/" still gives "lemon tart".
    if (!segments.isEmpty())
        return QString(segments.last()).replace(QLatin1Char('-'), QLatin1Char(' '));
    return QStringLiteral("Recipe");
}

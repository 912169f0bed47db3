/*
 * Turns location strings into RouteMatch values using a fixed route table. match takes the URL's
 * path, splits it into segments and tries each table entry in order; the first whose segment count
 * matches and whose literal segments are equal wins, with ":name" segments captured as parameters.
 * It then reads only that route's declared query items, copies page and tab from the entry, and
 * derives a parent location for child routes. A location no entry fits yields UnknownScreen with
 * known set to false.
 */
#include "routes.h"

#include <QUrl>

namespace routes {

namespace {

enum class Param { Int, IntOrNone, Text };

struct PathParam
{
    const char *name;
    Param kind;
};

// Text reads one decoded value, empty when absent; List reads every value of a repeated item;
// IntOrNone reads a number or a null QVariant.
struct QueryParam
{
    const char *name;
    enum Kind { Text, List, IntOrNone } kind;
};

// tab is -1 for every route that is not a tab root; query lists the only query items match reads,
// others are ignored.
struct Route
{
    const char *pattern;
    const char *page;
    int tab;
    std::initializer_list<QueryParam> query;
};

// Entries are tried in this order and the first fit wins.
const Route kRoutes[] = {
    {"/login", "LoginScreen", -1, {}},
    {"/locked", "LockScreen", -1, {}},
    {"/cookbooks", "CookbooksScreen", cookbooksTab, {}},
    {"/plan", "PlanScreen", planTab, {}},
    {"/plan/preview", "AutoPlanPreviewScreen", -1, {}},
    {"/", "LibraryScreen", libraryTab, {}},
    {"/grocery", "GroceryScreen", groceriesTab, {}},
    {"/pantry", "PantryScreen", pantryTab, {}},
    {"/add", "AddRecipeScreen", -1, {{"url", QueryParam::Text}, {"image", QueryParam::List}, {"text", QueryParam::Text}}},
    {"/recipe/:id", "RecipeScreen", -1, {}},
    {"/recipe/:id/cook", "CookScreen", -1, {}},
    {"/recipe/:id/tidy", "TidyScreen", -1, {}},
    {"/search", "WebSearchScreen", -1, {{"q", QueryParam::Text}}},
    {"/duplicates", "DuplicatesScreen", -1, {}},
    {"/use-it-up", "UseItUpScreen", -1, {}},
    {"/fix-queue", "FixQueueScreen", -1, {}},
    {"/fixqueue/:id", "TidyScreen", -1, {}},
    {"/settings/profile", "ProfileScreen", -1, {}},
    {"/settings/users", "AdminUsersScreen", -1, {}},
    {"/kroger/cart", "KrogerCartScreen", -1, {}},
    {"/conduct/:day", "ConductorScreen", -1, {}},
    {"/hub", "HubScreen", -1, {}},
    {"/hub/recipe/:id", "HubRecipeScreen", -1, {}},
    {"/hub/user/:handle", "HubUserScreen", -1, {}},
    {"/shopping", "ShoppingModeScreen", -1, {}},
    {"/scan-barcode", "BarcodeScanScreen", -1, {}},
    {"/receipt", "ReceiptScanScreen", -1, {{"image", QueryParam::List}}},
    {"/shared-images", "SharedImagesScreen", -1, {{"image", QueryParam::List}}},
    {"/settings", "SettingsScreen", -1, {}},
    {"/settings/server", "AdminSettingsScreen", -1, {}},
    {"/settings/logs", "AdminLogsScreen", -1, {}},
    {"/settings/household", "HouseholdScreen", -1, {}},
    {"/settings/home-automation", "HomeAutomationScreen", -1, {}},
    {"/kroger/connect", "KrogerConnectScreen", -1, {{"url", QueryParam::Text}}},
    {"/import", "ImportScreen", -1, {{"text", QueryParam::Text}, {"file", QueryParam::Text}, {"job", QueryParam::IntOrNone}}},
    {"/import/jtr", "JtrImportScreen", -1, {}},
    {"/import/site", "SiteImportScreen", -1, {{"url", QueryParam::Text}}},
    {"/import/sites", "SiteCatalogScreen", -1, {}},
};

// Children sit on top of their parent: going back from one shows the parent.
const char *parentPattern(const QString &pattern)
{
    // Null means the route has no parent and opens on its own.
    if (pattern == QLatin1String("/recipe/:id/cook") || pattern == QLatin1String("/recipe/:id/tidy"))
        return "/recipe/:id";
    // Profile and user administration stand on their own; the other settings pages are children.
    if (pattern.startsWith(QLatin1String("/settings/")) && pattern != QLatin1String("/settings/profile")
        && pattern != QLatin1String("/settings/users"))
        return "/settings";
    // Every "/import/..." route returns to "/import".
    if (pattern.startsWith(QLatin1String("/import/")))
        return "/import";
    return nullptr;
}

QVariant pathValue(const QString &param, const QString &pattern, const QString &raw)
{
    // An id that is not a number becomes 0, except for "/fixqueue/:id", where it becomes a null
    // QVariant: "/recipe/abc" gives 0, "/fixqueue/abc" gives null. Other placeholders such as day
    // and handle stay text.
    if (param == QLatin1String("id")) {
        bool ok = false;
        const qint64 n = raw.toLongLong(&ok);
        if (pattern == QLatin1String("/fixqueue/:id"))
            return ok ? QVariant(n) : QVariant();
        return ok ? n : 0;
    }
    return raw;
}

} // namespace

QString tabLocation(int tab)
{
    switch (tab) {
    case cookbooksTab: return QStringLiteral("/cookbooks");
    case planTab: return QStringLiteral("/plan");
    case libraryTab: return QStringLiteral("/");
    case groceriesTab: return QStringLiteral("/grocery");
    case pantryTab: return QStringLiteral("/pantry");
    // Any index outside 0 to 4 maps to the library root.
    default: return QStringLiteral("/");
    }
}

RouteMatch match(const QString &location)
{
    // An empty location is read as the library root.
    const QUrl url(location.isEmpty() ? QStringLiteral("/") : location);
    QString path = url.path();
    if (path.isEmpty())
        path = QStringLiteral("/");
    // One trailing slash is dropped while the root keeps its own; splitting with SkipEmptyParts
    // also ignores doubled slashes, so "/grocery//" matches "/grocery".
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QUrlQuery query(url);

    for (const Route &r : kRoutes) {
        const QString pattern = QString::fromLatin1(r.pattern);
        const QStringList want = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Entries with another segment count cannot fit and are skipped before any comparison.
        if (want.size() != segments.size())
            continue;
        QVariantMap params;
        bool ok = true;
        // The loop stops at the first differing literal; any parameters captured for that entry
        // are discarded.
        for (int i = 0; i < want.size() && ok; ++i) {
            if (want[i].startsWith(QLatin1Char(':')))
                params.insert(want[i].mid(1), pathValue(want[i].mid(1), pattern, segments[i]));
            else
                ok = want[i] == segments[i];
        }
        if (!ok)
            continue;
        for (const QueryParam &q : r.query) {
            const QString name = QString::fromLatin1(q.name);
            switch (q.kind) {
            case QueryParam::Text:
                params.insert(name, query.queryItemValue(name, QUrl::FullyDecoded));
                break;
            case QueryParam::List:
                params.insert(name, query.allQueryItemValues(name, QUrl::FullyDecoded));
                break;
            case QueryParam::IntOrNone: {
                bool isInt = false;
                // "job=12" gives 12; an empty, absent or non-numeric value gives null.
                const qint64 n = query.queryItemValue(name).toLongLong(&isInt);
                params.insert(name, isInt ? QVariant(n) : QVariant());
                break;
            }
            }
        }
        RouteMatch m;
        m.name = pattern;
        m.page = QString::fromLatin1(r.page);
        // The location is kept as asked, query included, not the trimmed path.
        m.location = location;
        m.params = params;
        m.tab = r.tab;
        if (const char *parent = parentPattern(pattern)) {
            QString p = QString::fromLatin1(parent);
            // Placeholders are filled from the converted parameters: "/settings/logs" gives
            // "/settings".
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                p.replace(QLatin1Char(':') + it.key(), it.value().toString());
            // The child of a recipe keeps the recipe's own segment as written.
            if (p.contains(QLatin1String("/recipe/")))
                p = QLatin1Char('/') + segments.mid(0, 2).join(QLatin1Char('/'));
            m.parent = p;
        }
        return m;
    }
    // The unknown match keeps the trimmed path as its name, tab -1 and no parameters.
    RouteMatch unknown;
    unknown.name = path;
    unknown.page = QStringLiteral("UnknownScreen");
    unknown.location = location;
    unknown.known = false;
    return unknown;
}

} // namespace routes

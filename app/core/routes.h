#pragma once

#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariantMap>
#include <optional>

// One parsed location: which route it is and its parameters.
struct RouteMatch
{
    QString name;      // the route pattern, e.g. "/recipe/:id" or "/recipe/:id/cook"
    QString page;      // the page type, e.g. "RecipeScreen"
    QString location;  // the location as asked for
    QVariantMap params;
    int tab = -1;      // 0..4 for the tab roots
    QString parent;    // location of the parent page for child routes, else empty
    bool known = true;
};

namespace routes {

constexpr int cookbooksTab = 0;
constexpr int planTab = 1;
constexpr int libraryTab = 2;
constexpr int groceriesTab = 3;
constexpr int pantryTab = 4;

// The location of each tab root.
QString tabLocation(int tab);

// Parses a location against the route table; unknown locations give known = false.
RouteMatch match(const QString &location);

} // namespace routes

#pragma once

#include "grocery.h"
#include "kroger.h"
#include "recipe.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The pantry's records, read tolerantly.

struct PantryItem
{
    qint64 id = 0;
    QString name;
    QString category = QStringLiteral("other");
    std::optional<double> qty;
    std::optional<QString> unit;
    std::optional<QString> size;
    QString qtyLabel;
    std::optional<QString> product;
    std::optional<KrogerProduct> storeProduct;

    static PantryItem fromJson(const QJsonObject &o);
    // "2 cans · Chickpeas 400 g", empty when there is nothing to say.
    QString subtitle() const;
    bool boughtAtStore() const { return storeProduct.has_value() || product.has_value(); }
    bool operator==(const PantryItem &) const = default;
};

struct PantryList
{
    QList<PantryItem> items;
    Sections categories;

    static PantryList fromJson(const QJsonObject &o);
    int count() const { return int(items.size()); }
    bool operator==(const PantryList &) const = default;
};

struct PantryDetected
{
    QString name;
    std::optional<QString> detail;
    bool already = false;
    double qty = 1;
    std::optional<QString> unit;
    std::optional<QString> size;
    std::optional<QString> product;
    bool unsure = false;
    bool keep = true; // the client's choice; false at first for what the pantry already has

    static PantryDetected fromJson(const QJsonObject &o);
    // What adds it to the pantry, under a possibly edited name.
    QJsonObject toAdd(const QString &editedName) const;
};

struct UseItUpItem
{
    Recipe recipe;
    QStringList missing;
    double pantryCoverage = 0;

    static UseItUpItem fromJson(const QJsonObject &o);
    // "80% at home · 35 min".
    QString coverageLine() const;
};

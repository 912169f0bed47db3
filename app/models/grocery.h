#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The shared grocery list's records, read tolerantly: wrong types and missing keys take defaults.

struct GrocerySource
{
    QString title;
    QString raw;

    static GrocerySource fromJson(const QJsonObject &o);
    // "raw — title", or the raw line alone.
    QString line() const;
    bool operator==(const GrocerySource &) const = default;
};

struct GroceryItem
{
    qint64 id = 0;
    QString name;
    std::optional<double> qty;
    std::optional<QString> unit;
    QString qtyText;
    QString buy;
    QString flag;
    QString category = QStringLiteral("other");
    QString categoryLabel = QStringLiteral("Other");
    bool checked = false;
    bool staple = false;
    bool inPantry = false;
    QList<GrocerySource> sources;
    qint64 position = 0;

    static GroceryItem fromJson(const QJsonObject &o);
    // "2 lb chicken thighs", or with a purchase suggestion "3 lb pack chicken thighs (2 lb)".
    QString label() const;
    QStringList sourceTitles() const;
    bool operator==(const GroceryItem &) const = default;
};

using Sections = QList<QPair<QString, QString>>; // key → label, in the household's aisle order

struct GroceryList
{
    QList<GroceryItem> items;
    Sections categories;

    static GroceryList fromJson(const QJsonObject &o);
    int count() const { return int(items.size()); }
    int unchecked() const;
    bool isEmpty() const { return items.isEmpty(); }
    QString labelOf(const QString &key) const;
    bool operator==(const GroceryList &) const = default;
};

struct FlaggedRecipe
{
    qint64 id = 0;
    QString title;
    bool operator==(const FlaggedRecipe &) const = default;
};

struct FlaggedAmount
{
    QString text;
    QList<FlaggedRecipe> recipes;

    static FlaggedAmount fromJson(const QJsonObject &o);
    bool operator==(const FlaggedAmount &) const = default;
};

struct GroceryAddResult
{
    qint64 added = 0;
    qint64 merged = 0;
    qint64 recipes = 0;
    bool needsConfirm = false;
    QList<FlaggedAmount> flagged;
    GroceryList list;

    static GroceryAddResult fromJson(const QJsonObject &o);
    // "Added 3 items to your grocery list (1 merged with lines already there)".
    QString message() const;
};

struct GroceryCostLine
{
    QString item;
    std::optional<double> price;
    std::optional<QString> product;
    std::optional<QString> size;

    static GroceryCostLine fromJson(const QJsonObject &o);
    // "milk — Whole milk (1 gal)".
    QString label() const;
};

struct GroceryCost
{
    double total = 0;
    qint64 priced = 0;
    qint64 unpriced = 0;
    QList<GroceryCostLine> lines;
    std::optional<QString> storeName;

    static GroceryCost fromJson(const QJsonObject &o);
    // "≈ $12.40 at Fred Meyer".
    QString title() const;
    // "3 lines priced, one pack each · 1 without a match. Staples and pantry items are left out."
    QString summary() const;
};

// "$3.50", or "—" without a price.
QString dollars(std::optional<double> price);

#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QString>
#include <optional>

// A product of the store's catalogue, as the server and the store describe it.
struct KrogerProduct
{
    QString upc;
    QString description;
    QString brand;
    QString size;
    std::optional<double> price;
    std::optional<double> promo;
    std::optional<QString> image;

    static KrogerProduct fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    // "$2.99" from the sale price, else the regular one; "" without either.
    QString priceLabel() const;
    bool operator==(const KrogerProduct &) const = default;
};

// The household's connection to the store, as the server reports it.
struct KrogerLocationRef
{
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const KrogerLocationRef &) const = default;
};

struct KrogerStatus
{
    bool enabled = false;
    bool connected = false;
    QString chain = QStringLiteral("Fred Meyer");
    QString modality = QStringLiteral("PICKUP");
    std::optional<KrogerLocationRef> location;
    std::optional<QString> connectUrl;
    QString cartUrl;
    QString token = QStringLiteral("unverified");
    QString tokenDetail;

    // The chain's own cart page, where the server names none.
    static inline const QString webCartUrl = QStringLiteral("https://www.fredmeyer.com/cart");

    static KrogerStatus fromJson(const QJsonObject &o);
    bool hasLocation() const { return location && location->id && !location->id->isEmpty(); }
    bool operator==(const KrogerStatus &) const = default;
};

// One line to buy as the server matched it, with the sheet's own choices on it.
struct KrogerMatchItem
{
    QString raw;
    QString item;
    QString qtyText;
    QString term;
    QStringList terms;
    bool staple = false;
    bool pantry = false;
    bool duplicate = false;
    bool remembered = false;
    QList<KrogerProduct> candidates;
    std::optional<QString> error;

    int pick = 0;
    int quantity = 1;
    bool selected = false;

    static KrogerMatchItem fromJson(const QJsonObject &o);
    QString label() const;
    // The candidate at the pick, held to the list; none without candidates.
    std::optional<KrogerProduct> product() const;
    bool operator==(const KrogerMatchItem &) const = default;
};

struct KrogerLocation
{
    QString id;
    QString name;
    QString address;
    static KrogerLocation fromJson(const QJsonObject &o);
    bool operator==(const KrogerLocation &) const = default;
};

struct KrogerMatch
{
    QList<KrogerMatchItem> items;
    std::optional<QString> storeName;
    QString modality = QStringLiteral("PICKUP");
    bool edgeBlocked = false;
    static KrogerMatch fromJson(const QJsonObject &o);
};

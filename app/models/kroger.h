#pragma once

#include <QJsonObject>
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

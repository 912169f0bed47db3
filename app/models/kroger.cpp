#include "kroger.h"

#include "json_read.h"

KrogerProduct KrogerProduct::fromJson(const QJsonObject &o)
{
    KrogerProduct p;
    p.upc = json::text(o.value(QStringLiteral("upc")));
    p.description = json::text(o.value(QStringLiteral("description")));
    p.brand = json::text(o.value(QStringLiteral("brand")));
    p.size = json::text(o.value(QStringLiteral("size")));
    p.price = json::real(o.value(QStringLiteral("price")));
    p.promo = json::real(o.value(QStringLiteral("promo")));
    p.image = json::optText(o.value(QStringLiteral("image")));
    return p;
}

QJsonObject KrogerProduct::toJson() const
{
    QJsonObject o{{QStringLiteral("upc"), upc},
                  {QStringLiteral("description"), description},
                  {QStringLiteral("brand"), brand},
                  {QStringLiteral("size"), size}};
    if (price)
        o.insert(QStringLiteral("price"), *price);
    if (promo)
        o.insert(QStringLiteral("promo"), *promo);
    if (image)
        o.insert(QStringLiteral("image"), *image);
    return o;
}

QString KrogerProduct::priceLabel() const
{
    const auto p = promo ? promo : price;
    return p ? QStringLiteral("$") + QString::number(*p, 'f', 2) : QString();
}

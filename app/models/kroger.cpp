/*
 * Converts the store integration's answers from server JSON: products, connection status, per-line
 * product matches and store locations, and writes a product back out. A match answer holds match
 * items, each with its candidate products; an item's pick chooses among them, and its selected
 * flag starts true only for lines worth buying. Several status and match fields pass their own
 * initial value to json::text as the default, so a null or missing key keeps it.
 */
#include "kroger.h"

#include "json_read.h"

#include <algorithm>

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
    // The four text fields are always written; price, promo and image only when set, so reading
    // the object back leaves them absent again.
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
    // A promo price wins over the regular one: price 3.99 with promo 2.5 gives "$2.50"; with
    // neither the label is empty.
    const auto p = promo ? promo : price;
    return p ? QStringLiteral("$") + QString::number(*p, 'f', 2) : QString();
}

KrogerStatus KrogerStatus::fromJson(const QJsonObject &o)
{
    KrogerStatus s;
    s.enabled = json::flag(o.value(QStringLiteral("enabled")));
    s.connected = json::flag(o.value(QStringLiteral("connected")));
    s.chain = json::text(o.value(QStringLiteral("chain")), s.chain);
    s.modality = json::text(o.value(QStringLiteral("modality")), s.modality);
    const QJsonValue loc = o.value(QStringLiteral("location"));
    // A non-object location leaves the field as it was first built.
    if (loc.isObject())
        s.location = KrogerLocationRef{json::optText(loc.toObject().value(QStringLiteral("id"))),
                                       json::optText(loc.toObject().value(QStringLiteral("name")))};
    s.connectUrl = json::optText(o.value(QStringLiteral("connect_url")));
    // A null or missing cart_url falls back to webCartUrl.
    s.cartUrl = json::text(o.value(QStringLiteral("cart_url")), webCartUrl);
    s.token = json::text(o.value(QStringLiteral("token")), s.token);
    s.tokenDetail = json::text(o.value(QStringLiteral("token_detail")));
    return s;
}

KrogerMatchItem KrogerMatchItem::fromJson(const QJsonObject &o)
{
    KrogerMatchItem m;
    m.raw = json::text(o.value(QStringLiteral("raw")));
    m.item = json::text(o.value(QStringLiteral("item")));
    m.qtyText = json::text(o.value(QStringLiteral("qty_text")));
    m.term = json::text(o.value(QStringLiteral("term")));
    // texts and objects throw JsonShapeError when terms or candidates is present but not a list.
    m.terms = json::texts(o.value(QStringLiteral("terms")));
    m.staple = json::flag(o.value(QStringLiteral("staple")));
    m.pantry = json::flag(o.value(QStringLiteral("pantry")));
    m.duplicate = json::flag(o.value(QStringLiteral("duplicate")));
    m.remembered = json::flag(o.value(QStringLiteral("remembered")));
    for (const QJsonObject &c : json::objects(o.value(QStringLiteral("candidates"))))
        m.candidates.append(KrogerProduct::fromJson(c));
    m.error = json::optText(o.value(QStringLiteral("error")));
    // A line starts selected only when it has a candidate and is neither a staple, a pantry item
    // nor a duplicate.
    m.selected = !m.staple && !m.pantry && !m.duplicate && !m.candidates.isEmpty();
    return m;
}

QString KrogerMatchItem::label() const
{
    const QString what = item.isEmpty() ? raw : item;
    // qtyText "2 lb" with item "chicken" gives "2 lb chicken"; an empty item falls back to the raw
    // line.
    return qtyText.isEmpty() ? what : qtyText + QLatin1Char(' ') + what;
}

std::optional<KrogerProduct> KrogerMatchItem::product() const
{
    if (candidates.isEmpty())
        return std::nullopt;
    // pick is clamped into the candidate range, so an out-of-range pick gives the first or the
    // last candidate.
    return candidates.at(std::clamp(pick, 0, int(candidates.size()) - 1));
}

KrogerLocation KrogerLocation::fromJson(const QJsonObject &o)
{
    return {json::text(o.value(QStringLiteral("id"))), json::text(o.value(QStringLiteral("name"))),
            json::text(o.value(QStringLiteral("address")))};
}

KrogerMatch KrogerMatch::fromJson(const QJsonObject &o)
{
    KrogerMatch m;
    for (const QJsonObject &i : json::objects(o.value(QStringLiteral("items"))))
        m.items.append(KrogerMatchItem::fromJson(i));
    // toObject on a missing or non-object location gives an empty object, so storeName is simply
    // left empty.
    m.storeName = json::optText(o.value(QStringLiteral("location")).toObject().value(QStringLiteral("name")));
    m.modality = json::text(o.value(QStringLiteral("modality")), m.modality);
    m.edgeBlocked = json::flag(o.value(QStringLiteral("edge_blocked")));
    return m;
}

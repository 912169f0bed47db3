/*
 * Builds the pantry's records from server JSON and turns them into short display labels.
 * PantryItem, PantryDetected and UseItUpItem each read their fields by key through the json
 * helpers, with defaults where a key is missing. UseItUpItem reads its Recipe through
 * Recipe::fromJson on the same object that carries its own keys. PantryDetected::toAdd goes the
 * other way and builds the object that adds a detected item to the pantry.
 */
#include "pantry.h"

#include "json_read.h"

#include <cmath>

PantryItem PantryItem::fromJson(const QJsonObject &o)
{
    PantryItem i;
    // A missing or unreadable id becomes 0 rather than staying empty.
    i.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    i.name = json::text(o.value(QStringLiteral("name")));
    i.category = json::text(o.value(QStringLiteral("category")), QStringLiteral("other"));
    i.qty = json::real(o.value(QStringLiteral("qty")));
    i.unit = json::optText(o.value(QStringLiteral("unit")));
    i.size = json::optText(o.value(QStringLiteral("size")));
    i.qtyLabel = json::text(o.value(QStringLiteral("qty_label")));
    i.product = json::optText(o.value(QStringLiteral("product")));
    // store_product is read only when it is an object; otherwise storeProduct stays empty, and
    // boughtAtStore then rests on product alone.
    const QJsonValue sp = o.value(QStringLiteral("store_product"));
    if (sp.isObject())
        i.storeProduct = KrogerProduct::fromJson(sp.toObject());
    return i;
}

QString PantryItem::subtitle() const
{
    QStringList parts;
    if (!qtyLabel.isEmpty())
        parts.append(qtyLabel);
    if (product)
        parts.append(*product);
    return parts.join(QStringLiteral(" · "));
}

PantryList PantryList::fromJson(const QJsonObject &o)
{
    PantryList l;
    // A JsonShapeError while reading the items is swallowed: items appended before it stay, the
    // rest are dropped, and categories are still read below.
    try {
        for (const QJsonObject &i : json::objects(o.value(QStringLiteral("items"))))
            l.items.append(PantryItem::fromJson(i));
    } catch (const json::JsonShapeError &) {
    }
    l.categories = json::orderedPairs(o, QStringLiteral("categories"));
    return l;
}

PantryDetected PantryDetected::fromJson(const QJsonObject &o)
{
    PantryDetected d;
    d.name = json::text(o.value(QStringLiteral("name")));
    d.detail = json::optText(o.value(QStringLiteral("detail")));
    d.already = json::flag(o.value(QStringLiteral("already")));
    // qty falls back to 1 instead of staying empty, because toAdd always sends a qty.
    d.qty = json::real(o.value(QStringLiteral("qty"))).value_or(1);
    d.unit = json::optText(o.value(QStringLiteral("unit")));
    d.size = json::optText(o.value(QStringLiteral("size")));
    d.product = json::optText(o.value(QStringLiteral("product")));
    d.unsure = json::flag(o.value(QStringLiteral("unsure")));
    // Items the pantry already has start unticked; everything else starts ticked.
    d.keep = !d.already;
    return d;
}

QJsonObject PantryDetected::toAdd(const QString &editedName) const
{
    // The name comes from the caller, not from name, so an edited name is what gets sent; unit,
    // size and product are added only when present, so absent ones leave no key.
    QJsonObject o{{QStringLiteral("name"), editedName}, {QStringLiteral("qty"), qty}};
    if (unit)
        o.insert(QStringLiteral("unit"), *unit);
    if (size)
        o.insert(QStringLiteral("size"), *size);
    if (product)
        o.insert(QStringLiteral("product"), *product);
    return o;
}

UseItUpItem UseItUpItem::fromJson(const QJsonObject &o)
{
    UseItUpItem u;
    u.recipe = Recipe::fromJson(o);
    for (const QJsonValue &m : o.value(QStringLiteral("missing")).toArray())
        u.missing.append(json::asText(m));
    u.pantryCoverage = json::real(o.value(QStringLiteral("pantry_coverage"))).value_or(0);
    return u;
}

QString UseItUpItem::coverageLine() const
{
    // Example: coverage 0.8 gives lround(80.0) = 80, so "80% at home"; with totalMin 35 it becomes
    // "80% at home · 35 min". A totalMin of 0 is still appended, because only its presence is
    // checked.
    QString s = QString::number(std::lround(pantryCoverage * 100)) + QStringLiteral("% at home");
    if (recipe.totalMin)
        s += QStringLiteral(" · ") + QString::number(*recipe.totalMin) + QStringLiteral(" min");
    return s;
}

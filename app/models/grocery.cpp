/*
 * Reads the grocery list, the outcome of adding recipes to it and a price estimate from the
 * server's JSON, and builds the text the screens show for them. Each fromJson reads its fields
 * through the json helpers with defaults. Each nested list is wrapped in a try block, so a
 * json::JsonShapeError raised while reading it costs only that list. GroceryAddResult carries a
 * whole GroceryList read the same way.
 */
#include "grocery.h"

#include "json_read.h"

#include <QJsonArray>

namespace {

QString plural(qint64 n, const QString &word)
{
    // 1 gives "1 item"; 0 and 2 give "0 items" and "2 items".
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString dollars(std::optional<double> price)
{
    // Two decimals are always shown, so 3.5 gives "$3.50"; no price gives a dash.
    return price ? QStringLiteral("$") + QString::number(*price, 'f', 2) : QStringLiteral("—");
}

GrocerySource GrocerySource::fromJson(const QJsonObject &o)
{
    return {json::text(o.value(QStringLiteral("title"))), json::text(o.value(QStringLiteral("raw")))};
}

QString GrocerySource::line() const
{
    // With no title only the raw text is shown; otherwise it is "raw — title".
    return title.isEmpty() ? raw : raw + QStringLiteral(" — ") + title;
}

GroceryItem GroceryItem::fromJson(const QJsonObject &o)
{
    GroceryItem i;
    i.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    i.name = json::text(o.value(QStringLiteral("name")));
    i.qty = json::real(o.value(QStringLiteral("qty")));
    i.unit = json::optText(o.value(QStringLiteral("unit")));
    i.qtyText = json::text(o.value(QStringLiteral("qty_text")));
    i.buy = json::text(o.value(QStringLiteral("buy")));
    i.flag = json::text(o.value(QStringLiteral("flag")));
    // A missing category falls back to "other", shown as "Other".
    i.category = json::text(o.value(QStringLiteral("category")), QStringLiteral("other"));
    i.categoryLabel = json::text(o.value(QStringLiteral("category_label")), QStringLiteral("Other"));
    i.checked = json::flagOrOne(o.value(QStringLiteral("checked")));
    i.staple = json::flagOrOne(o.value(QStringLiteral("staple")));
    i.inPantry = json::flag(o.value(QStringLiteral("in_pantry")));
    // A malformed source list costs the sources, not the line.
    try {
        for (const QJsonObject &s : json::objects(o.value(QStringLiteral("sources"))))
            i.sources.append(GrocerySource::fromJson(s));
    } catch (const json::JsonShapeError &) {
    }
    i.position = json::integerCut(o.value(QStringLiteral("position"))).value_or(0);
    return i;
}

QString GroceryItem::label() const
{
    // For example, buy "1 bag", name "onions" and qtyText "3" give "1 bag onions (3)". With buy
    // empty, qtyText "2 cups" and name "flour" give "2 cups flour".
    if (buy.isEmpty())
        return qtyText.isEmpty() ? name : qtyText + QLatin1Char(' ') + name;
    if (qtyText.isEmpty())
        return buy + QLatin1Char(' ') + name;
    return buy + QLatin1Char(' ') + name + QStringLiteral(" (") + qtyText + QLatin1Char(')');
}

QStringList GroceryItem::sourceTitles() const
{
    QStringList out;
    // Titles keep the order they are first met, each appears once, and empty titles are skipped.
    for (const GrocerySource &s : sources)
        if (!s.title.isEmpty() && !out.contains(s.title))
            out.append(s.title);
    return out;
}

GroceryList GroceryList::fromJson(const QJsonObject &o)
{
    GroceryList l;
    try {
        for (const QJsonObject &i : json::objects(o.value(QStringLiteral("items"))))
            l.items.append(GroceryItem::fromJson(i));
    } catch (const json::JsonShapeError &) {
    }
    // The categories keep the server's order; labelOf searches them in that order and gives back
    // the key itself when nothing matches.
    l.categories = json::orderedPairs(o, QStringLiteral("categories"));
    return l;
}

int GroceryList::unchecked() const
{
    return int(std::count_if(items.begin(), items.end(), [](const GroceryItem &i) { return !i.checked; }));
}

QString GroceryList::labelOf(const QString &key) const
{
    for (const auto &[k, label] : categories)
        if (k == key)
            return label;
    return key;
}

FlaggedAmount FlaggedAmount::fromJson(const QJsonObject &o)
{
    FlaggedAmount f;
    QStringList parts;
    // The non-empty parts are joined with a space: "2 cups" and "rice" give "2 cups rice", and a
    // name alone gives just "rice".
    for (const QString &k : {QStringLiteral("qty_text"), QStringLiteral("name")}) {
        const QString t = json::text(o.value(k));
        if (!t.isEmpty())
            parts.append(t);
    }
    f.text = parts.join(QLatin1Char(' '));
    try {
        for (const QJsonObject &r : json::objects(o.value(QStringLiteral("recipes"))))
            f.recipes.append({json::integerCut(r.value(QStringLiteral("id"))).value_or(0),
                              json::text(r.value(QStringLiteral("title")))});
    } catch (const json::JsonShapeError &) {
    }
    return f;
}

GroceryAddResult GroceryAddResult::fromJson(const QJsonObject &o)
{
    GroceryAddResult r;
    r.added = json::integerCut(o.value(QStringLiteral("added"))).value_or(0);
    r.merged = json::integerCut(o.value(QStringLiteral("merged"))).value_or(0);
    r.recipes = json::integerCut(o.value(QStringLiteral("recipes"))).value_or(0);
    r.needsConfirm = json::flag(o.value(QStringLiteral("needs_confirm")));
    try {
        for (const QJsonObject &f : json::objects(o.value(QStringLiteral("flagged"))))
            r.flagged.append(FlaggedAmount::fromJson(f));
    } catch (const json::JsonShapeError &) {
    }
    // A "list" that is not an object reads as an empty list.
    r.list = GroceryList::fromJson(o.value(QStringLiteral("list")).toObject());
    return r;
}

QString GroceryAddResult::message() const
{
    // Added and merged lines are counted together. Added 3 and merged 2 give "Added 5 items to
    // your grocery list (2 merged with lines already there)".
    QString m = QStringLiteral("Added ") + plural(added + merged, QStringLiteral("item"))
        + QStringLiteral(" to your grocery list");
    if (merged >= 1)
        m += QStringLiteral(" (") + QString::number(merged) + QStringLiteral(" merged with lines already there)");
    return m;
}

GroceryCostLine GroceryCostLine::fromJson(const QJsonObject &o)
{
    return {json::text(o.value(QStringLiteral("item"))), json::real(o.value(QStringLiteral("price"))),
            json::optText(o.value(QStringLiteral("product"))), json::optText(o.value(QStringLiteral("size")))};
}

QString GroceryCostLine::label() const
{
    // Without a product only the item is shown, so a size on its own is never displayed.
    if (!product)
        return item;
    QString s = item + QStringLiteral(" — ") + *product;
    if (size)
        s += QStringLiteral(" (") + *size + QLatin1Char(')');
    return s;
}

GroceryCost GroceryCost::fromJson(const QJsonObject &o)
{
    GroceryCost c;
    c.total = json::real(o.value(QStringLiteral("total"))).value_or(0);
    c.priced = json::integerCut(o.value(QStringLiteral("priced"))).value_or(0);
    c.unpriced = json::integerCut(o.value(QStringLiteral("unpriced"))).value_or(0);
    try {
        for (const QJsonObject &l : json::objects(o.value(QStringLiteral("lines"))))
            c.lines.append(GroceryCostLine::fromJson(l));
    } catch (const json::JsonShapeError &) {
    }
    const QJsonValue loc = o.value(QStringLiteral("location"));
    if (loc.isObject())
        c.storeName = json::optText(loc.toObject().value(QStringLiteral("name")));
    return c;
}

QString GroceryCost::title() const
{
    // A total of 42.5 at a named store gives "≈ $42.50 at" followed by the store's name.
    QString t = QStringLiteral("≈ $") + QString::number(total, 'f', 2);
    if (storeName)
        t += QStringLiteral(" at ") + *storeName;
    return t;
}

QString GroceryCost::summary() const
{
    // priced 1 and unpriced 0 give "1 line priced, one pack each. Staples and pantry items are
    // left out."; unpriced 2 adds " · 2 without a match" before the final sentence.
    QString s = plural(priced, QStringLiteral("line")) + QStringLiteral(" priced, one pack each");
    if (unpriced >= 1)
        s += QStringLiteral(" · ") + QString::number(unpriced) + QStringLiteral(" without a match");
    return s + QStringLiteral(". Staples and pantry items are left out.");
}

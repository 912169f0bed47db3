/*
 * Converts recipes and their parts between server JSON and structs, and builds the labels shown
 * for them. Recipe::fromJson reads ingredients, steps, collections and nutrition through the
 * smaller records' readers. Recipe::toJson writes back a smaller set of fields, passing every
 * optional through json::orNull. The free functions at the end give course names and cooking-time
 * labels.
 */
#include "recipe.h"

#include "json_read.h"
#include "util/labels.h"

#include <QJsonArray>
#include <cmath>

namespace {

// Short lookup by a C-string key, used by every reader here.
QJsonValue at(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)); }

// Grams: whole numbers bare, others with one decimal.
QString gramsText(double g)
{
    // The isfinite test sends NaN and infinity to the one-decimal branch. Whole grams go through
    // numberText, and others keep one decimal: 7.5 gives "7.5 g".
    if (std::isfinite(g) && g == std::trunc(g))
        return numberText(g) + QStringLiteral(" g");
    return QString::number(g, 'f', 1) + QStringLiteral(" g");
}

} // namespace

Ingredient Ingredient::fromJson(const QJsonObject &o)
{
    Ingredient i;
    i.raw = json::text(at(o, "raw"));
    // item falls back to raw, which is why raw is read first.
    i.item = json::text(at(o, "item"), i.raw);
    i.qty = json::real(at(o, "qty"));
    i.qtyHigh = json::real(at(o, "qty_high"));
    i.unit = json::optText(at(o, "unit"));
    i.note = json::optText(at(o, "note"));
    i.section = json::optText(at(o, "section"));
    return i;
}

QJsonObject Ingredient::toJson() const
{
    // Every key is written even when its optional is empty, so the object always has the same set
    // of keys.
    return QJsonObject{
        {QStringLiteral("raw"), raw},
        {QStringLiteral("item"), item},
        {QStringLiteral("qty"), json::orNull(qty)},
        {QStringLiteral("qty_high"), json::orNull(qtyHigh)},
        {QStringLiteral("unit"), json::orNull(unit)},
        {QStringLiteral("note"), json::orNull(note)},
        {QStringLiteral("section"), json::orNull(section)},
    };
}

RecipeStep RecipeStep::fromJson(const QJsonObject &o)
{
    RecipeStep s;
    s.text = json::text(at(o, "text"));
    s.section = json::optText(at(o, "section"));
    return s;
}

QJsonObject RecipeStep::toJson() const
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("section"), json::orNull(section)},
    };
}

Nutrition Nutrition::fromJson(const QJsonObject &o)
{
    Nutrition n;
    // Calories fall to 0, while the macros stay optional so that label can leave out the ones that
    // are missing.
    n.calories = json::integerCut(at(o, "calories")).value_or(0);
    n.proteinG = json::real(at(o, "protein_g"));
    n.carbsG = json::real(at(o, "carbs_g"));
    n.fatG = json::real(at(o, "fat_g"));
    // A missing source counts as "llm", so only an explicit "site" is shown without the
    // approximate mark and described as from the source page.
    n.source = json::text(at(o, "source"), QStringLiteral("llm"));
    n.confidence = json::optText(at(o, "confidence"));
    return n;
}

QString Nutrition::label() const
{
    QStringList parts;
    // Example: source "site", 450 kcal and 20 g protein gives "450 kcal · 20 g protein"; any other
    // source gives "≈ 450 kcal · 20 g protein".
    const QString approx = source == QLatin1String("site") ? QString() : QStringLiteral("≈ ");
    parts << approx + QString::number(calories) + QStringLiteral(" kcal");
    if (proteinG)
        parts << gramsText(*proteinG) + QStringLiteral(" protein");
    if (carbsG)
        parts << gramsText(*carbsG) + QStringLiteral(" carbs");
    if (fatG)
        parts << gramsText(*fatG) + QStringLiteral(" fat");
    return parts.join(QStringLiteral(" · "));
}

QString Nutrition::sourceLabel() const
{
    if (source == QLatin1String("site"))
        return QStringLiteral("from the source page");
    QString s = QStringLiteral("model estimate");
    if (confidence)
        s += QStringLiteral(" (") + *confidence + QStringLiteral(" confidence)");
    return s;
}

TagCount TagCount::fromJson(const QJsonObject &o)
{
    TagCount t;
    t.name = json::text(at(o, "name"));
    t.count = json::integer(at(o, "count")).value_or(0);
    return t;
}

Collection Collection::fromJson(const QJsonObject &o)
{
    Collection c;
    c.id = json::integerCut(at(o, "id")).value_or(0);
    c.name = json::text(at(o, "name"));
    c.description = json::optText(at(o, "description"));
    c.coverUrl = json::optText(at(o, "cover_url"));
    c.count = json::integer(at(o, "count")).value_or(0);
    return c;
}

RecipeVersion RecipeVersion::fromJson(const QJsonObject &o)
{
    RecipeVersion v;
    v.id = json::integer(at(o, "id")).value_or(0);
    v.label = json::text(at(o, "label"));
    v.createdAt = json::text(at(o, "created_at"));
    v.title = json::text(at(o, "title"));
    v.ingredientCount = json::integer(at(o, "ingredient_count")).value_or(0);
    v.stepCount = json::integer(at(o, "step_count")).value_or(0);
    return v;
}

Recipe Recipe::fromJson(const QJsonObject &o)
{
    Recipe r;
    // id stays optional here, unlike the other records, which default their ids to 0.
    r.id = json::integer(at(o, "id"));
    r.title = json::text(at(o, "title"), QStringLiteral("Untitled recipe"));
    r.sourceUrl = json::optText(at(o, "source_url"));
    r.sourceHost = json::optText(at(o, "source_host"));
    r.imageUrl = json::optText(at(o, "image_url"));
    r.description = json::optText(at(o, "description"));
    r.yieldText = json::optText(at(o, "yield_text"));
    r.servings = json::real(at(o, "servings"));
    r.prepMin = json::integer(at(o, "prep_min"));
    r.cookMin = json::integer(at(o, "cook_min"));
    r.totalMin = json::integer(at(o, "total_min"));
    for (const QJsonObject &e : json::objects(at(o, "ingredients")))
        r.ingredients.append(Ingredient::fromJson(e));
    for (const QJsonObject &e : json::objects(at(o, "steps")))
        r.steps.append(RecipeStep::fromJson(e));
    r.extra = at(o, "extra").toObject(); // not an object: empty
    r.notes = json::optText(at(o, "notes"));
    r.isFavorite = json::flagOrOne(at(o, "is_favorite"));
    r.tags = json::texts(at(o, "tags"));
    r.ingredientCount = json::integer(at(o, "ingredient_count"));
    for (const QJsonObject &e : json::objects(at(o, "collections")))
        r.collections.append({json::integer(at(e, "id")).value_or(0), json::text(at(e, "name"))});
    r.pantryCoverage = json::real(at(o, "pantry_coverage"));
    r.cookedCount = json::integer(at(o, "cooked_count"));
    r.hubShared = json::flag(at(o, "hub_shared"));
    r.rating = json::real(at(o, "rating"));
    r.lastCooked = json::optText(at(o, "last_cooked"));
    r.course = json::optText(at(o, "course"));
    r.courseSet = json::flag(at(o, "course_set"));
    // nutrition stays empty unless the key holds an object.
    const QJsonValue nutrition = at(o, "nutrition");
    if (nutrition.isObject())
        r.nutrition = Nutrition::fromJson(nutrition.toObject());
    return r;
}

// Writes only the fields below. id, tags, collections, nutrition, course, rating and the counters
// are not included.
QJsonObject Recipe::toJson() const
{
    QJsonArray ingredientList;
    for (const Ingredient &i : ingredients)
        ingredientList.append(i.toJson());
    QJsonArray stepList;
    for (const RecipeStep &s : steps)
        stepList.append(s.toJson());
    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("source_url"), json::orNull(sourceUrl)},
        {QStringLiteral("source_host"), json::orNull(sourceHost)},
        {QStringLiteral("image_url"), json::orNull(imageUrl)},
        {QStringLiteral("description"), json::orNull(description)},
        {QStringLiteral("yield_text"), json::orNull(yieldText)},
        {QStringLiteral("servings"), json::orNull(servings)},
        {QStringLiteral("prep_min"), json::orNull(prepMin)},
        {QStringLiteral("cook_min"), json::orNull(cookMin)},
        {QStringLiteral("total_min"), json::orNull(totalMin)},
        {QStringLiteral("ingredients"), ingredientList},
        {QStringLiteral("steps"), stepList},
        {QStringLiteral("extra"), extra},
        {QStringLiteral("notes"), json::orNull(notes)},
        {QStringLiteral("is_favorite"), isFavorite},
    };
}

QString Recipe::yieldLabel() const
{
    // The yield text wins over servings. A bare number gets " servings" added ("4" gives "4
    // servings"), while text such as "1 loaf" is shown as it is. Without either, the result is
    // empty.
    const QString y = yieldText.value_or(QString()).trimmed();
    if (!y.isEmpty()) {
        bool ok = false;
        const double n = y.toDouble(&ok);
        // A parse that succeeds but gives a non-finite number is shown as typed, without the
        // suffix.
        if (ok && std::isfinite(n))
            return y + QStringLiteral(" servings");
        return y;
    }
    if (!servings)
        return {};
    return numberText(*servings) + QStringLiteral(" servings");
}

// The author is read from the free-form extra object, not from a field of its own.
std::optional<QString> Recipe::author() const { return json::optText(extra.value(QStringLiteral("author"))); }

const QList<QPair<QString, QString>> &courseLabels()
{
    // A function-local static, so the table is built once on first use and the returned reference
    // stays valid.
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("main"), QStringLiteral("Main")},
        {QStringLiteral("side"), QStringLiteral("Side")},
        {QStringLiteral("breakfast"), QStringLiteral("Breakfast")},
        {QStringLiteral("dessert"), QStringLiteral("Dessert")},
        {QStringLiteral("snack"), QStringLiteral("Snack / appetizer")},
        {QStringLiteral("drink"), QStringLiteral("Drink")},
        {QStringLiteral("sauce"), QStringLiteral("Sauce / condiment")},
        {QStringLiteral("bread"), QStringLiteral("Bread")},
    };
    return table;
}

QString courseLabel(const std::optional<QString> &key)
{
    // A missing or unknown key gives "Main".
    if (key) {
        for (const auto &[k, label] : courseLabels())
            if (k == *key)
                return label;
    }
    return QStringLiteral("Main");
}

QString minutesLabel(std::optional<qint64> minutes)
{
    // Examples: 45 gives "45 min", 120 gives "2 hr" and 95 gives "1 hr 35 min"; a missing, zero or
    // negative time gives an empty string, which joined in plan.cpp then drops.
    if (!minutes || *minutes <= 0)
        return {};
    const qint64 m = *minutes;
    if (m < 60)
        return QString::number(m) + QStringLiteral(" min");
    const qint64 hours = m / 60;
    const qint64 rest = m % 60;
    if (rest == 0)
        return QString::number(hours) + QStringLiteral(" hr");
    return QString::number(hours) + QStringLiteral(" hr ") + QString::number(rest) + QStringLiteral(" min");
}

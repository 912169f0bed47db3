/*
 * Reads groups of look-alike recipes from the server's JSON, formats a one-line description of
 * each copy, and picks which copy to keep. DuplicateGroup::fromJson builds a DuplicateRecipe from
 * each entry of "recipes" and skips entries that are not objects. meta and bestId then work only
 * from those parsed fields.
 */
#include "models/duplicates.h"

#include "models/json_read.h"
#include "util/labels.h"

#include <QJsonArray>
#include <algorithm>

namespace {

std::optional<QString> nonEmpty(const QJsonValue &v)
{
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

} // namespace

DuplicateRecipe DuplicateRecipe::fromJson(const QJsonObject &o)
{
    DuplicateRecipe r;
    r.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    // A title or created_at that is not a string becomes an empty string.
    r.title = o.value(QStringLiteral("title")).isString() ? o.value(QStringLiteral("title")).toString() : QString();
    r.sourceHost = nonEmpty(o.value(QStringLiteral("source_host")));
    r.imageUrl = nonEmpty(o.value(QStringLiteral("image_url")));
    r.createdAt = o.value(QStringLiteral("created_at")).isString() ? o.value(QStringLiteral("created_at")).toString() : QString();
    r.ingredientCount = json::integerCut(o.value(QStringLiteral("ingredient_count"))).value_or(0);
    r.stepCount = json::integerCut(o.value(QStringLiteral("step_count"))).value_or(0);
    r.hasNotes = json::flag(o.value(QStringLiteral("has_notes")));
    r.isFavorite = json::flag(o.value(QStringLiteral("is_favorite")));
    r.cookedCount = json::integerCut(o.value(QStringLiteral("cooked_count"))).value_or(0);
    r.rating = json::real(o.value(QStringLiteral("rating")));
    const QJsonValue tags = o.value(QStringLiteral("tags"));
    // Each tag goes through json::asText, so entries that are not strings are still kept.
    if (tags.isArray())
        for (const QJsonValue &t : tags.toArray())
            r.tags.append(json::asText(t));
    const QJsonValue books = o.value(QStringLiteral("collections"));
    if (books.isArray())
        for (const QJsonValue &b : books.toArray()) {
            // A cookbook entry may be an object with a name or a bare value; entries whose name
            // comes out empty are dropped.
            const QString name = b.isObject() ? json::text(b.toObject().value(QStringLiteral("name"))) : json::asText(b);
            if (!name.isEmpty())
                r.collections.append(name);
        }
    return r;
}

QString DuplicateRecipe::meta() const
{
    QStringList parts;
    if (sourceHost)
        parts.append(*sourceHost);
    parts.append(QStringLiteral("%1 ingredients").arg(ingredientCount));
    parts.append(QStringLiteral("%1 steps").arg(stepCount));
    // The first ten characters are taken as the date part, and only when there are at least ten; a
    // shorter value adds no "added" part.
    if (createdAt.size() >= 10)
        parts.append(QStringLiteral("added ") + createdAt.left(10));
    if (isFavorite)
        parts.append(QStringLiteral("♥"));
    if (hasNotes)
        parts.append(QStringLiteral("notes"));
    if (cookedCount > 0)
        parts.append(QStringLiteral("made %1×").arg(cookedCount));
    if (rating)
        parts.append(QStringLiteral("★ ") + ratingText(*rating));
    if (!collections.isEmpty())
        parts.append(QStringLiteral("📖 ") + collections.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" · "));
}

DuplicateGroup DuplicateGroup::fromJson(const QJsonObject &o)
{
    DuplicateGroup g;
    g.reason = json::text(o.value(QStringLiteral("reason")));
    g.key = json::text(o.value(QStringLiteral("key")));
    const QJsonValue recipes = o.value(QStringLiteral("recipes"));
    if (recipes.isArray())
        for (const QJsonValue &r : recipes.toArray())
            if (r.isObject())
                g.recipes.append(DuplicateRecipe::fromJson(r.toObject()));
    return g;
}

qint64 DuplicateGroup::bestId() const
{
    // An empty group has no copy to keep and gives 0.
    if (recipes.isEmpty())
        return 0;
    // A copy is sorted, so the group's own order is left as the server sent it. The stable sort
    // keeps that order between copies that tie on every key.
    QList<DuplicateRecipe> sorted = recipes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const DuplicateRecipe &a, const DuplicateRecipe &b) {
        if (a.isFavorite != b.isFavorite)
            return a.isFavorite;
        if (a.hasNotes != b.hasNotes)
            return a.hasNotes;
        // For example, two copies with neither a favourite mark nor notes, cooked 2 and 5 times:
        // the one cooked 5 times sorts first. A favourite still beats both, whatever its count.
        if (a.cookedCount != b.cookedCount)
            return a.cookedCount > b.cookedCount;
        if (a.tags.size() != b.tags.size())
            return a.tags.size() > b.tags.size();
        // This compares the text, so an empty createdAt sorts before any date, and dates only
        // order correctly when written the same way.
        return a.createdAt < b.createdAt;
    });
    return sorted.first().id;
}

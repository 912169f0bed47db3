/*
 * Turns the library's search and filter state into request parameters and display text, and holds
 * that state for QML. LibraryQuery is a plain value. LibraryQueryNotifier keeps one; each setter
 * copies it, changes fields and passes the copy to publish, which stores it and emits changed only
 * when it differs. The QML-facing setters map empty strings and ids of 0 or less to nullopt before
 * calling the setters that take optionals. Free helpers build the card badge, the facts line, the
 * filter summary and the activity card text.
 */
#include "library_query.h"

#include "util/labels.h"

#include <cmath>

api::RecipeListParams LibraryQuery::listParams() const
{
    api::RecipeListParams p;
    p.q = q;
    p.tag = tag;
    p.favorite = favorite;
    p.collectionId = collectionId;
    p.ingredients = ingredients;
    p.maxMin = maxMin;
    p.minRating = minRating;
    // With no course chosen, an empty string is sent.
    p.course = course.value_or(QString());
    // "Uses what I have" ranks by pantry coverage whatever the sort menu says.
    if (pantry) {
        // The stored sort is left unchanged, so turning pantry off brings back the menu's choice.
        p.sort = QStringLiteral("pantry");
        p.pantryMin = 0.5;
    } else {
        p.sort = sort;
    }
    return p;
}

const QList<QPair<QString, QString>> &librarySortLabels()
{
    // The list is built once, and its order is the menu order.
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("updated"), QStringLiteral("Recently updated")},
        {QStringLiteral("created"), QStringLiteral("Recently added")},
        {QStringLiteral("title"), QStringLiteral("Title A–Z")},
        {QStringLiteral("time"), QStringLiteral("Quickest first")},
        {QStringLiteral("rating"), QStringLiteral("Best rated")},
        {QStringLiteral("cooked"), QStringLiteral("Made most often")},
        {QStringLiteral("stale"), QStringLiteral("Haven’t made in a while")},
    };
    return labels;
}

QString filterSummary(const LibraryQuery &q)
{
    QStringList parts;
    if (!q.ingredients.isEmpty())
        parts << QStringLiteral("with ") + q.ingredients;
    // A maxMin of 0 means no limit; 30 gives "≤ 30 min".
    if (q.maxMin > 0)
        parts << QStringLiteral("≤ %1 min").arg(q.maxMin);
    if (q.pantry)
        parts << QStringLiteral("uses what I have");
    return parts.join(QStringLiteral(" · "));
}

QString recipeCardBadge(const Recipe &r)
{
    // The badge shows pantry coverage first, then rating, then the cooked count. A coverage of
    // 0.734 gives lround(73.4) = 73, which reads "73% at home".
    if (r.pantryCoverage)
        return QStringLiteral("%1% at home").arg(std::lround(*r.pantryCoverage * 100));
    if (r.rating) {
        QString s = QStringLiteral("★ ") + ratingText(*r.rating);
        // Next to a rating, the count shows only from 2; without a rating it shows from 1.
        if (r.cookedCount && *r.cookedCount >= 2)
            s += QStringLiteral(" · %1×").arg(*r.cookedCount);
        return s;
    }
    if (r.cookedCount && *r.cookedCount >= 1)
        return QStringLiteral("made %1×").arg(*r.cookedCount);
    return {};
}

QString recipeCardFacts(const Recipe &r)
{
    QStringList parts;
    // A course of "main" is not listed.
    if (r.course && !r.course->isEmpty() && *r.course != QLatin1String("main"))
        parts << courseLabel(r.course);
    if (r.sourceHost)
        parts << *r.sourceHost;
    if (r.totalMin) {
        const QString t = minutesLabel(r.totalMin);
        // minutesLabel can return an empty string, and that part is then skipped.
        if (!t.isEmpty())
            parts << t;
    }
    if (r.ingredientCount && *r.ingredientCount > 0)
        parts << QStringLiteral("%1 ingredients").arg(*r.ingredientCount);
    return parts.join(QStringLiteral(" · "));
}

QString activityCardTitle(int count) { return QStringLiteral("%1 new in your household").arg(count); }

QString activityCardSubtitle(const ActivityEvent &first)
{
    QStringList parts{first.actorName};
    const QString verb = first.verb();
    if (!verb.isEmpty())
        parts << verb;
    parts << first.title;
    // Dropping empty parts, such as a missing actor or verb, avoids doubled spaces in the join.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' ')).trimmed();
}

// ---- LibraryQueryNotifier

void LibraryQueryNotifier::publish(LibraryQuery q)
{
    // The comparison uses the defaulted ==, so setting a value that is already there emits nothing
    // and triggers no reload.
    if (q == m_state)
        return;
    m_state = std::move(q);
    emit changed();
}

void LibraryQueryNotifier::setQuery(const QString &text)
{
    LibraryQuery q = m_state;
    // Trimming makes " rice " and "rice" the same query.
    q.q = text.trimmed();
    publish(q);
}

void LibraryQueryNotifier::setTag(std::optional<QString> tag)
{
    LibraryQuery q = m_state;
    // An empty tag is stored as nullopt, so both forms compare equal.
    q.tag = (tag && !tag->isEmpty()) ? tag : std::nullopt;
    publish(q);
}

void LibraryQueryNotifier::setCollection(std::optional<qint64> id)
{
    LibraryQuery q = m_state;
    q.collectionId = id;
    publish(q);
}

void LibraryQueryNotifier::toggleFavorite()
{
    LibraryQuery q = m_state;
    q.favorite = !q.favorite;
    publish(q);
}

void LibraryQueryNotifier::setSort(const QString &key)
{
    LibraryQuery q = m_state;
    q.sort = key;
    publish(q);
}

void LibraryQueryNotifier::setFilters(const QString &ingredients, int maxMin, bool pantry,
                                      std::optional<qint64> collectionId, double minRating,
                                      std::optional<QString> course)
{
    LibraryQuery q = m_state;
    q.ingredients = ingredients;
    q.maxMin = maxMin;
    q.pantry = pantry;
    q.collectionId = collectionId;
    q.minRating = minRating;
    q.course = (course && !course->isEmpty()) ? course : std::nullopt;
    publish(q);
}

void LibraryQueryNotifier::clearFilters()
{
    // This keeps the text, tag, favorite and sort.
    setFilters(QString(), 0, false, std::nullopt, 0, std::nullopt);
}

void LibraryQueryNotifier::clear()
{
    LibraryQuery q;
    // Everything except the sort goes back to its default.
    q.sort = m_state.sort;
    publish(q);
}

void LibraryQueryNotifier::setTagText(const QString &tag)
{
    setTag(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
}

void LibraryQueryNotifier::setCollectionId(qint64 id)
{
    // Any id of 0 or less clears the cookbook.
    setCollection(id > 0 ? std::optional<qint64>(id) : std::nullopt);
}

void LibraryQueryNotifier::applyFilters(const QString &ingredients, int maxMin, bool pantry, qint64 collectionId,
                                        double minRating, const QString &course)
{
    // Ingredients are trimmed here; course is not.
    setFilters(ingredients.trimmed(), maxMin, pantry, collectionId > 0 ? std::optional<qint64>(collectionId) : std::nullopt,
               minRating, course.isEmpty() ? std::nullopt : std::optional<QString>(course));
}


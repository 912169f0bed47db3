/*
 * Reads a recipe's cook-log entries and totals from JSON that may send numbers as text, and builds
 * the labels and star fills the screens show. The fromJson readers use the lenient helpers in the
 * anonymous namespace. ofRecipe builds the same summary from a Recipe that is already loaded, so
 * both sources produce the same labels.
 */
#include "cook_log.h"

#include "models/json_read.h"
#include "models/recipe.h"
#include "util/labels.h"

#include <QJsonArray>

namespace {

std::optional<qint64> lenientInt(const QJsonValue &v)
{
    // The cast truncates a double, so 4.9 reads as 4. A string is trimmed first, so " 7 " gives 7,
    // while "7.5" fails toLongLong and gives none.
    if (v.isDouble())
        return qint64(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<double> lenientReal(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<QString> nonEmptyText(const QJsonValue &v)
{
    // An empty string counts as absent, so note and actor stay none rather than "".
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

} // namespace

CookLogEntry CookLogEntry::fromJson(const QJsonObject &o)
{
    CookLogEntry e;
    e.id = lenientInt(o.value(QStringLiteral("id"))).value_or(0);
    // The date is not checked; a value that is not a string gives an empty QString.
    e.cookedAt = o.value(QStringLiteral("cooked_at")).toString();
    if (const auto r = lenientInt(o.value(QStringLiteral("rating"))))
        e.rating = int(*r);
    e.note = nonEmptyText(o.value(QStringLiteral("note")));
    const QJsonValue actor = o.value(QStringLiteral("actor"));
    if (actor.isObject())
        e.actor = nonEmptyText(actor.toObject().value(QStringLiteral("name")));
    return e;
}

CookLogSummary CookLogSummary::fromJson(const QJsonObject &o)
{
    CookLogSummary s;
    s.count = lenientInt(o.value(QStringLiteral("cooked_count"))).value_or(0);
    s.rating = lenientReal(o.value(QStringLiteral("rating")));
    s.last = nonEmptyText(o.value(QStringLiteral("last_cooked")));
    return s;
}

CookLogSummary CookLogSummary::ofRecipe(const Recipe &r)
{
    // A missing cooked count becomes 0, which countLabel shows as "Not made yet".
    return CookLogSummary{r.cookedCount.value_or(0), r.rating, r.lastCooked};
}

QString CookLogSummary::countLabel(const QDate &today) const
{
    if (count == 0)
        return QStringLiteral("Not made yet");
    QString text = QStringLiteral("made ") + QString::number(count) + QStringLiteral("×");
    if (last)
        text += QStringLiteral(" · last ") + agoLabel(*last, today);
    return text;
}

QString CookLogSummary::label(const QDate &today) const
{
    if (count == 0)
        return countLabel(today);
    // With a count of 0 the rating is dropped even when one exists, because the first branch
    // returns before the star is added.
    return rating ? QStringLiteral("★ ") + ratingText(*rating) + QStringLiteral(" · ") + countLabel(today) : countLabel(today);
}

double starFill(std::optional<double> rating, int i)
{
    const double r = rating.value_or(0);
    // The rating is 3.3 for these examples. Star 3: 3.3 ≥ 2.75, so it is full. Star 4: 3.3 < 3.75
    // but 3.3 ≥ 3.25, so it is half. Star 5: 3.3 < 4.25 and 3.3 < 4.75, so it is empty. No rating
    // counts as 0, which leaves every star from 1 up empty.
    if (r >= i - 0.25)
        return 1;
    if (r >= i - 0.75)
        return 0.5;
    return 0;
}

QString ratingWord(std::optional<int> rating)
{
    // None, 0 and any value outside 1 to 5 all fall to the hint.
    switch (rating.value_or(0)) {
    case 1: return QStringLiteral("Not again");
    case 2: return QStringLiteral("Meh");
    case 3: return QStringLiteral("Good");
    case 4: return QStringLiteral("Great");
    case 5: return QStringLiteral("A keeper!");
    default: return QStringLiteral("Tap a star to rate (optional)");
    }
}

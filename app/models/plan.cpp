/*
 * Reads the meal plan's records from server JSON and builds their display lines. The records nest:
 * AutoPlanResult holds added PlanEntry values and PlanProposal values, each proposal holds
 * PlanOption values, and each option holds a PlanPick recipe and an optional side. Wrong types and
 * missing keys fall back to defaults, except an option without a recipe object, which throws.
 * PlanProposal and AutoPlanResult do not catch that, so it ends the whole read. Every label joins
 * only its non-empty parts with " · ".
 */
#include "plan.h"

#include "json_read.h"
#include "recipe.h"
#include "util/labels.h"
#include "util/plan_days.h"
#include "util/quantities.h"

#include <QJsonArray>
#include <cmath>

namespace {

// Adds "s" for every count but 1, so 0 gives "0 meals", 1 gives "1 meal" and 2 gives "2 meals".
QString plural(qint64 n, const QString &word) { return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s")); }

// Empty parts are dropped so that a blank label, such as minutesLabel for no time, leaves no
// doubled separator.
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(QStringLiteral(" · "));
}

// Anything but an object, including null or a missing key, gives an empty optional.
std::optional<QJsonObject> nested(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

} // namespace

namespace planjson {
// Non-object elements are skipped without error: [{…}, 3, null] yields one object.
QList<QJsonObject> objects(const QJsonValue &v)
{
    QList<QJsonObject> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue &e : v.toArray())
        if (e.isObject())
            out.append(e.toObject());
    return out;
}
} // namespace planjson

PlanEntry PlanEntry::fromJson(const QJsonObject &o)
{
    PlanEntry e;
    e.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    e.day = json::text(o.value(QStringLiteral("day")));
    e.slot = json::text(o.value(QStringLiteral("slot")), QStringLiteral("dinner"));
    e.recipeId = json::integerCut(o.value(QStringLiteral("recipe_id")));
    e.title = json::text(o.value(QStringLiteral("title")));
    e.imageUrl = json::optText(o.value(QStringLiteral("image_url")));
    e.servings = json::real(o.value(QStringLiteral("servings")));
    e.recipeServings = json::real(o.value(QStringLiteral("recipe_servings")));
    e.totalMin = json::integerCut(o.value(QStringLiteral("total_min")));
    e.note = json::optText(o.value(QStringLiteral("note")));
    e.position = json::integerCut(o.value(QStringLiteral("position")));
    e.leftoverOf = json::integerCut(o.value(QStringLiteral("leftover_of")));
    // cook is read only when it is an object; otherwise cookId and cookName stay empty and
    // subtitle shows no cook.
    if (const auto cook = nested(o.value(QStringLiteral("cook")))) {
        e.cookId = json::integerCut(cook->value(QStringLiteral("id")));
        e.cookName = json::optText(cook->value(QStringLiteral("name")));
    }
    return e;
}

double PlanEntry::groceryFactor() const
{
    // Needs both servings and a positive recipe yield; otherwise it returns 1.0. Example: 6 chosen
    // over a 4-serving recipe gives 1.5; a yield of 0 or a missing value gives 1.0, which avoids
    // dividing by zero.
    if (servings && recipeServings && *recipeServings > 0)
        return *servings / *recipeServings;
    return 1.0;
}

QString PlanEntry::subtitle() const
{
    // The slot label always comes first. Servings are the chosen ones, or the recipe's own when
    // none were chosen.
    QStringList parts{plan::slotLabel(slot)};
    if (const auto s = effectiveServings())
        parts.append(fmtQty(*s) + QStringLiteral(" servings"));
    // Leftover entries show no cooking time even when totalMin is set.
    if (totalMin && !isLeftovers())
        parts.append(minutesLabel(totalMin));
    if (note)
        parts.append(*note);
    if (cookName)
        parts.append(QStringLiteral("👤 ") + *cookName);
    return joined(parts);
}

DayNutrition DayNutrition::fromJson(const QJsonObject &o)
{
    DayNutrition n;
    n.calories = json::integerCut(o.value(QStringLiteral("calories"))).value_or(0);
    n.proteinG = json::real(o.value(QStringLiteral("protein_g"))).value_or(0);
    n.known = json::integerCut(o.value(QStringLiteral("known"))).value_or(0);
    n.unknown = json::integerCut(o.value(QStringLiteral("unknown"))).value_or(0);
    return n;
}

QString DayNutrition::tip() const
{
    // Protein is rounded to whole grams, so 30.6 shows as 31; calories are shown as stored.
    QString t = QString::number(calories) + QStringLiteral(" kcal · ") + QString::number(qint64(std::round(proteinG)))
        + QStringLiteral(" g protein per person");
    // The note about meals without data appears only when at least one such meal exists.
    if (unknown >= 1)
        t += QStringLiteral(" (") + plural(unknown, QStringLiteral("meal")) + QStringLiteral(" without data)");
    return t;
}

PlanPeople PlanPeople::fromJson(const QJsonValue &v)
{
    PlanPeople p;
    // A non-object value gives an empty PlanPeople: no default and no per-day counts.
    if (!v.isObject())
        return p;
    const QJsonObject o = v.toObject();
    p.defaultCount = json::integerCut(o.value(QStringLiteral("default")));
    const QJsonValue days = o.value(QStringLiteral("days"));
    if (days.isObject()) {
        const QJsonObject d = days.toObject();
        for (auto it = d.begin(); it != d.end(); ++it)
            p.days.insert(it.key(), json::integerCut(it.value()).value_or(0));
    }
    return p;
}

std::optional<qint64> PlanPeople::forDay(const QString &day) const
{
    // A per-day entry wins over the default, even when it is 0; the default may itself be empty.
    const auto it = days.find(day);
    if (it != days.end())
        return *it;
    return defaultCount;
}

PlanPick PlanPick::fromJson(const QJsonObject &o)
{
    PlanPick p;
    p.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    p.title = json::text(o.value(QStringLiteral("title")));
    p.imageUrl = json::optText(o.value(QStringLiteral("image_url")));
    p.totalMin = json::integerCut(o.value(QStringLiteral("total_min")));
    p.rating = json::real(o.value(QStringLiteral("rating")));
    p.cookedCount = json::integerCut(o.value(QStringLiteral("cooked_count"))).value_or(0);
    p.lastCooked = json::optText(o.value(QStringLiteral("last_cooked")));
    p.inSeason = json::flag(o.value(QStringLiteral("in_season")));
    p.onSale = json::flag(o.value(QStringLiteral("on_sale")));
    return p;
}

QString PlanPick::meta(const QDate &today) const
{
    QStringList parts;
    // Zero or negative times are left out.
    if (totalMin && *totalMin > 0)
        parts.append(minutesLabel(totalMin));
    if (rating)
        parts.append(QStringLiteral("★ ") + ratingText(*rating));
    // cookedCount below 1 gives "never made"; 3 gives "made 3×".
    parts.append(cookedCount < 1 ? QStringLiteral("never made")
                                 : QStringLiteral("made ") + QString::number(cookedCount) + QStringLiteral("×"));
    if (lastCooked)
        parts.append(QStringLiteral("last ") + agoLabel(*lastCooked, today));
    if (inSeason)
        parts.append(QStringLiteral("🌱 in season"));
    if (onSale)
        parts.append(QStringLiteral("💲 on sale"));
    return joined(parts);
}

PlanOption PlanOption::fromJson(const QJsonObject &o)
{
    const auto recipe = nested(o.value(QStringLiteral("recipe")));
    // The recipe is the one part an option cannot do without; side stays empty when it is absent.
    if (!recipe)
        throw json::JsonShapeError("a plan option without its recipe");
    PlanOption opt;
    opt.recipe = PlanPick::fromJson(*recipe);
    if (const auto side = nested(o.value(QStringLiteral("side"))))
        opt.side = PlanPick::fromJson(*side);
    opt.leftoverNext = json::flag(o.value(QStringLiteral("leftover_next")));
    return opt;
}

PlanProposal PlanProposal::fromJson(const QJsonObject &o)
{
    PlanProposal p;
    p.day = json::text(o.value(QStringLiteral("day")));
    p.slot = json::text(o.value(QStringLiteral("slot")), QStringLiteral("dinner"));
    for (const QJsonObject &e : planjson::objects(o.value(QStringLiteral("options"))))
        p.options.append(PlanOption::fromJson(e));
    return p;
}

AutoPlanResult AutoPlanResult::fromJson(const QJsonObject &o)
{
    AutoPlanResult r;
    for (const QJsonObject &e : planjson::objects(o.value(QStringLiteral("added"))))
        r.added.append(PlanEntry::fromJson(e));
    for (const QJsonObject &e : planjson::objects(o.value(QStringLiteral("proposals"))))
        r.proposals.append(PlanProposal::fromJson(e));
    r.skipped = json::integerCut(o.value(QStringLiteral("skipped"))).value_or(0);
    r.pool = json::integerCut(o.value(QStringLiteral("pool"))).value_or(0);
    r.mains = json::integerCut(o.value(QStringLiteral("mains"))).value_or(0);
    r.sides = json::integerCut(o.value(QStringLiteral("sides"))).value_or(0);
    r.dryRun = json::flag(o.value(QStringLiteral("dry_run")));
    r.distinctItems = json::integerCut(o.value(QStringLiteral("distinct_items"))).value_or(0);
    r.estimatedCost = json::real(o.value(QStringLiteral("estimated_cost")));
    r.budget = json::real(o.value(QStringLiteral("budget")));
    return r;
}

QString AutoPlanResult::message() const
{
    // A dry run counts proposals and a real run counts added entries, so the same message fits
    // both.
    const qint64 n = dryRun ? proposals.size() : added.size();
    // The reasons are checked in order: no mains at all, then an empty pool, then skipped slots,
    // and only then a full week.
    if (n == 0) {
        if (mains == 0)
            return QStringLiteral("No recipes are marked as mains yet — open a recipe → Notes & tags → Course, or "
                                  "Settings → Sort recipes into courses.");
        if (pool == 0)
            return QStringLiteral("Nothing fits — loosen the time limit or cookbook filter, or add recipes.");
        if (skipped > 0)
            return QStringLiteral("Nothing fits the empty slots — loosen the limits or allow repeats.");
        return QStringLiteral("The week is already full. Tick “replace what’s planned” to redo it.");
    }
    // Example: a real run that added 5 from 12 mains and skipped 2 slots gives "Planned 5 meals
    // from 12 mains (2 slots left empty)."
    QString m = (dryRun ? QStringLiteral("Suggested ") : QStringLiteral("Planned ")) + plural(n, QStringLiteral("meal"))
        + QStringLiteral(" from ") + plural(mains, QStringLiteral("main"));
    if (skipped >= 1)
        m += QStringLiteral(" (") + plural(skipped, QStringLiteral("slot")) + QStringLiteral(" left empty)");
    return m + QLatin1Char('.');
}

PlanRule PlanRule::fromJson(const QJsonObject &o)
{
    PlanRule r;
    // A missing weekday becomes 1; the value is narrowed to int.
    r.weekday = int(json::integerCut(o.value(QStringLiteral("weekday"))).value_or(1));
    r.slot = json::text(o.value(QStringLiteral("slot")), QStringLiteral("dinner"));
    r.kind = json::text(o.value(QStringLiteral("kind")), QStringLiteral("tag"));
    r.value = json::text(o.value(QStringLiteral("value")));
    r.label = json::text(o.value(QStringLiteral("label")));
    return r;
}

QJsonObject PlanRule::toJson() const
{
    // label is not written, so a rule read and written back loses nothing the server needs.
    return {{QStringLiteral("weekday"), weekday},
            {QStringLiteral("slot"), slot},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("value"), value}};
}

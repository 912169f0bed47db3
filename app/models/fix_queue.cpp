/*
 * Reads the server's answers for recipe clean-ups: candidates, proposals, queued proposals and the
 * result of a queue run. It also lays a recipe out as lines for review. TidyProposal::fromJson and
 * FixQueueItem::proposal fill the same fields from the same "summary" shape through pairOf, so a
 * proposal arriving directly and one taken from the queue read alike. The helpers in the anonymous
 * namespace turn odd values into empty lists, zeros or none.
 */
#include "models/fix_queue.h"

#include "models/json_read.h"
#include "util/quantities.h"

#include <QJsonArray>
#include <tuple>

namespace {

qint64 intOrZero(const QJsonValue &v) { return json::integerCut(v).value_or(0); }

// Anything but a list reads as empty: a record never fails on an odd value.
QStringList textsOf(const QJsonValue &v)
{
    QStringList out;
    if (v.isArray())
        for (const QJsonValue &e : v.toArray())
            out.append(json::asText(e));
    return out;
}

// A key that is missing or not an object gives none, so the item's before or recipe stays empty.
std::optional<Recipe> recipeAt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject())
        return std::nullopt;
    return Recipe::fromJson(v.toObject());
}

QJsonObject summaryOf(const QJsonObject &o)
{
    const QJsonValue v = o.value(QStringLiteral("summary"));
    // A summary that is not an object becomes an empty one, so every count pair read from it comes
    // out as [0, 0].
    return v.isObject() ? v.toObject() : QJsonObject();
}

// [before, after]; anything but a list of two or more reads as [0, 0].
std::pair<qint64, qint64> pairOf(const QJsonObject &summary, const char *key)
{
    const QJsonValue v = summary.value(QLatin1String(key));
    // For example, [9, 8] gives {9, 8}, and [9] gives {0, 0}. Entries after the second are
    // ignored.
    if (!v.isArray() || v.toArray().size() < 2)
        return {0, 0};
    const QJsonArray a = v.toArray();
    return {intOrZero(a.at(0)), intOrZero(a.at(1))};
}

// {9, 8} gives "9 → 8".
QString arrow(const std::pair<qint64, qint64> &p) { return QStringLiteral("%1 → %2").arg(p.first).arg(p.second); }

} // namespace

FixCandidate FixCandidate::fromJson(const QJsonObject &o)
{
    FixCandidate c;
    c.id = intOrZero(o.value(QStringLiteral("id")));
    c.title = json::text(o.value(QStringLiteral("title")));
    c.reasons = textsOf(o.value(QStringLiteral("reasons")));
    c.queued = json::flag(o.value(QStringLiteral("queued")));
    return c;
}

TidyProposal TidyProposal::fromJson(const QJsonObject &o)
{
    TidyProposal p;
    // A "recipe" that is not an object is read as an empty object.
    p.recipe = Recipe::fromJson(o.value(QStringLiteral("recipe")).toObject());
    p.changes = textsOf(o.value(QStringLiteral("changes")));
    const QJsonObject summary = summaryOf(o);
    std::tie(p.ingredientsBefore, p.ingredientsAfter) = pairOf(summary, "ingredients");
    std::tie(p.stepsBefore, p.stepsAfter) = pairOf(summary, "steps");
    p.titleChanged = json::flag(summary.value(QStringLiteral("title")));
    return p;
}

QJsonObject TidyProposal::patch() const
{
    // These ten keys are the only fields a patch carries. Any that recipe.toJson leaves out are
    // sent as explicit null rather than dropped, so each of the ten is always named.
    static const char *const keys[] = {"title",   "description", "servings",    "yield_text", "prep_min",
                                       "cook_min", "total_min",  "ingredients", "steps",      "extra"};
    const QJsonObject all = recipe.toJson();
    QJsonObject out;
    for (const char *key : keys) {
        const QJsonValue v = all.value(QLatin1String(key));
        out.insert(QLatin1String(key), v.isUndefined() ? QJsonValue(QJsonValue::Null) : v);
    }
    return out;
}

QString TidyProposal::summaryText() const
{
    QString text = QStringLiteral("Ingredients %1 · steps %2")
                       .arg(arrow({ingredientsBefore, ingredientsAfter}), arrow({stepsBefore, stepsAfter}));
    // The proposed title is shown only when the summary's title flag is set.
    if (titleChanged)
        text += QStringLiteral(" · title “%1”").arg(recipe.title);
    return text;
}

FixQueueItem FixQueueItem::fromJson(const QJsonObject &o)
{
    FixQueueItem item;
    item.id = intOrZero(o.value(QStringLiteral("id")));
    item.title = json::text(o.value(QStringLiteral("title")));
    item.changes = textsOf(o.value(QStringLiteral("changes")));
    item.summary = summaryOf(o);
    item.before = recipeAt(o, "before");
    item.recipe = recipeAt(o, "recipe");
    return item;
}

QString FixQueueItem::summaryLabel() const
{
    // The pairs are read anew from the stored summary on each call. A title change is only
    // announced here, without the title itself.
    QString text = QStringLiteral("ingredients %1 · steps %2")
                       .arg(arrow(pairOf(summary, "ingredients")), arrow(pairOf(summary, "steps")));
    if (json::flag(summary.value(QStringLiteral("title"))))
        text += QStringLiteral(" · new title");
    return text;
}

std::optional<TidyProposal> FixQueueItem::proposal() const
{
    // Only the proposed recipe goes into the proposal; before is not used.
    if (!recipe)
        return std::nullopt;
    TidyProposal p;
    p.recipe = *recipe;
    p.changes = changes;
    std::tie(p.ingredientsBefore, p.ingredientsAfter) = pairOf(summary, "ingredients");
    std::tie(p.stepsBefore, p.stepsAfter) = pairOf(summary, "steps");
    p.titleChanged = json::flag(summary.value(QStringLiteral("title")));
    return p;
}

FixRunResult FixRunResult::fromJson(const QJsonObject &o)
{
    FixRunResult r;
    // Only the number of ids counts, so an id that does not read stays as 0.
    const auto ids = [&](const char *key) {
        QList<qint64> out;
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isArray())
            for (const QJsonValue &e : v.toArray())
                out.append(intOrZero(e));
        return out;
    };
    r.done = ids("done");
    r.skipped = ids("skipped");
    const QJsonValue failed = o.value(QStringLiteral("failed"));
    if (failed.isArray())
        for (const QJsonValue &e : failed.toArray()) {
            // An object becomes "id: error", joined from its two fields; any other value is kept
            // as its text.
            if (e.isObject()) {
                const QJsonObject f = e.toObject();
                r.failed.append(json::text(f.value(QStringLiteral("id"))) + QStringLiteral(": ")
                                + json::text(f.value(QStringLiteral("error"))));
            } else {
                r.failed.append(json::asText(e));
            }
        }
    // A missing or unreadable pending count becomes 0.
    r.pending = intOrZero(o.value(QStringLiteral("pending")));
    return r;
}

TidyLines TidyLines::of(const Recipe &recipe)
{
    TidyLines out;
    // Headings are used only when some ingredient or step has a section, so a recipe with no
    // sections gets plain bullet lines.
    bool sectioned = false;
    for (const Ingredient &ing : recipe.ingredients)
        sectioned = sectioned || ing.section.has_value();
    for (const RecipeStep &s : recipe.steps)
        sectioned = sectioned || s.section.has_value();

    std::optional<QString> previous;
    for (const Ingredient &ing : recipe.ingredients) {
        Line line{QString(), QStringLiteral("• ") + tidyLine(ing)};
        // A heading appears wherever the section changes from the previous line. The first line is
        // compared against none, so a first line with no section gets no heading. For example,
        // sections none, "Sauce", none give the headings "", "SAUCE", "INGREDIENTS".
        if (sectioned && ing.section != previous)
            line.heading = ing.section ? ing.section->toUpper() : QStringLiteral("INGREDIENTS");
        previous = ing.section;
        out.ingredients.append(line);
    }

    std::optional<QString> previousStep;
    for (qsizetype i = 0; i < recipe.steps.size(); ++i) {
        const RecipeStep &s = recipe.steps[i];
        QString text = QString::number(i + 1) + QStringLiteral(". ");
        // Steps are numbered from 1, and a step is tagged with its section only where the section
        // changes. For example, steps in "Dough", "Dough", "Filling" read "1. [Dough] …", "2. …",
        // "3. [Filling] …".
        if (s.section && (i == 0 || s.section != previousStep))
            text += QLatin1Char('[') + *s.section + QStringLiteral("] ");
        out.steps.append(text + s.text);
        previousStep = s.section;
    }
    return out;
}

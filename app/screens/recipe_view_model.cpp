/*
 * Turns one optional Recipe into the rows, labels and panels a recipe view shows, with ingredient
 * amounts scaled by a factor. Each setter compares before storing and emits only the signals whose
 * values can have changed. Ticked ingredients and done steps come from one of two places. When a
 * caller passes sets in, those sets win, and toggles are only forwarded as request signals.
 * Otherwise the model keeps its own sets and toggles them itself. The more, fewer and reset calls
 * change the factor and report it through factorEdited, while an outside factor input applies only
 * in some states.
 */
#include "recipe_view_model.h"

#include "util/quantities.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

// With positive servings, factor 1 gives the recipe's own yield label, and any other factor shows
// servings times factor. For example, 4 servings at 0.25 gives 1, which is "serving" without the s
// because it is within 0.01 of one. Without servings it shows the bare factor followed by "×".
QString scaleLabel(const Recipe &recipe, double factor)
{
    if (recipe.servings && *recipe.servings > 0) {
        if (factor == 1.0)
            return recipe.yieldLabel();
        const double shown = *recipe.servings * factor;
        return fmtQty(shown) + QStringLiteral(" serving") + (std::abs(shown - 1) <= 0.01 ? QString() : QStringLiteral("s"));
    }
    return fmtQty(factor) + QStringLiteral("×");
}

// Drops every "Content", puts a space before each capital, trims and capitalises the first letter.
// For example, "saturatedFatContent" becomes "saturatedFat", then "Saturated Fat". If nothing is
// left, as with the key "Content" alone, the key is returned as it was.
QString nutritionKeyLabel(const QString &key)
{
    QString s = key;
    s.remove(QStringLiteral("Content"));
    QString spaced;
    for (const QChar c : s) {
        if (c.isUpper())
            spaced += QLatin1Char(' ');
        spaced += c;
    }
    spaced = spaced.trimmed();
    if (spaced.isEmpty())
        return key;
    spaced[0] = spaced[0].toUpper();
    return spaced;
}

namespace {

// Entries that are not numbers become 0 through toInt, and duplicate positions collapse into one.
QSet<int> positions(const QVariant &v)
{
    QSet<int> out;
    for (const QVariant &p : v.toList())
        out.insert(p.toInt());
    return out;
}

// An absent set yields an invalid QVariant rather than an empty list, so QML can tell "no caller
// state" from "nothing ticked". QSet order is unspecified, so the list is unordered.
QVariant listOf(const std::optional<QSet<int>> &set)
{
    if (!set)
        return {};
    QVariantList out;
    for (int p : *set)
        out.append(p);
    return out;
}

// A heading before the first item and every change of section, only when any item has one.
template<typename T>
QList<std::optional<QString>> headingsFor(const QList<T> &items, const QString &unsectioned)
{
    // For example, sections [A, A, none, B] give headings at 0 ("A"), 2 (the unsectioned title,
    // uppercased) and 3 ("B"), and none at 1.
    QList<std::optional<QString>> out(items.size());
    bool any = false;
    for (const T &item : items)
        any = any || item.section.has_value();
    if (!any)
        return out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i == 0 || items[i].section != items[i - 1].section)
            out[i] = (items[i].section ? *items[i].section : unsectioned).toUpper();
    }
    return out;
}

} // namespace

RecipeViewModel::RecipeViewModel(QObject *parent) : QObject(parent) {}

QVariant RecipeViewModel::recipeValue() const
{
    return m_recipe ? QVariant::fromValue(*m_recipe) : QVariant();
}

void RecipeViewModel::setRecipeValue(const QVariant &value)
{
    // Only a value whose meta type is exactly Recipe is taken; anything else clears the recipe.
    if (value.canConvert<Recipe>() && value.metaType() == QMetaType::fromType<Recipe>())
        setRecipe(value.value<Recipe>());
    else
        setRecipe(std::nullopt);
}

void RecipeViewModel::setRecipe(const std::optional<Recipe> &recipe)
{
    if (recipe == m_recipe)
        return;
    // The same id with the same ingredient count counts as an update of the same recipe, so ticks
    // and factor survive. Ticks are indexes, so a changed count would point them at the wrong
    // ingredients.
    const bool same = recipe && m_recipe && recipe->id == m_recipe->id
                      && recipe->ingredients.size() == m_recipe->ingredients.size();
    m_recipe = recipe;
    if (!same) {
        // Another recipe: its own factor and no ticks of the last one.
        m_ownTicks.clear();
        m_ownDone.clear();
        // A different recipe starts at the factor last given as input.
        setFactor(m_factorInput);
        emit ticksChanged();
    }
    // These are emitted even for the same recipe, because its text, rows and scale label may all
    // differ.
    emit recipeChanged();
    emit rowsChanged();
    emit factorChanged();
}

void RecipeViewModel::setFactorInput(double f)
{
    // Zero, negatives, NaN (which fails f > 0) and infinities all fall back to 1.
    if (!(f > 0) || !std::isfinite(f))
        f = 1.0;
    if (f == m_factorInput)
        return;
    m_factorInput = f;
    emit factorInputChanged();
    // A cook state drives the view: its factor wins. A preview keeps the reader's own.
    if (m_callerTicks || !m_recipe)
        setFactor(f);
}

QVariant RecipeViewModel::tickedIngredientsValue() const { return listOf(m_callerTicks); }
QVariant RecipeViewModel::doneStepsValue() const { return listOf(m_callerDone); }

void RecipeViewModel::setTickedIngredients(const QVariant &v)
{
    std::optional<QSet<int>> next;
    // An invalid or null value removes the caller's set, which hands ticking back to the model's
    // own set.
    if (v.isValid() && !v.isNull())
        next = positions(v);
    if (next == m_callerTicks)
        return;
    m_callerTicks = next;
    emit ticksChanged();
}

void RecipeViewModel::setDoneSteps(const QVariant &v)
{
    std::optional<QSet<int>> next;
    if (v.isValid() && !v.isNull())
        next = positions(v);
    if (next == m_callerDone)
        return;
    m_callerDone = next;
    emit ticksChanged();
}

void RecipeViewModel::setFactor(double f)
{
    if (f == m_factor)
        return;
    m_factor = f;
    emit factorChanged();
    emit rowsChanged();
}

QString RecipeViewModel::scaleLabelText() const
{
    return m_recipe ? ::scaleLabel(*m_recipe, m_factor) : QString();
}

QString RecipeViewModel::title() const { return m_recipe ? m_recipe->title : QString(); }
QString RecipeViewModel::imageUrl() const { return m_recipe ? m_recipe->imageUrl.value_or(QString()) : QString(); }
QString RecipeViewModel::sourceUrl() const { return m_recipe ? m_recipe->sourceUrl.value_or(QString()) : QString(); }

QString RecipeViewModel::sourceLabel() const
{
    if (!m_recipe || !m_recipe->sourceUrl)
        return {};
    // Prefers the stored host and falls back to the whole URL.
    return QStringLiteral("from ") + m_recipe->sourceHost.value_or(*m_recipe->sourceUrl);
}

QString RecipeViewModel::byline() const
{
    if (!m_recipe)
        return {};
    QString out;
    // Every part starts with " · " so the line can follow the source label shown beside it.
    if (const auto author = m_recipe->author())
        out += QStringLiteral(" · by ") + *author;
    const QJsonValue rating = m_recipe->extra.value(QStringLiteral("rating"));
    if (rating.isObject()) {
        const QJsonValue value = rating.toObject().value(QStringLiteral("value"));
        if (value.isDouble())
            out += QStringLiteral(" · ★ ") + QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        else if (value.isString() && !value.toString().isEmpty())
            out += QStringLiteral(" · ★ ") + value.toString();
    }
    // Without a source link the line starts at the author.
    if (!m_recipe->sourceUrl && out.startsWith(QStringLiteral(" · ")))
        out = out.mid(3);
    return out;
}

QString RecipeViewModel::description() const { return m_recipe ? m_recipe->description.value_or(QString()) : QString(); }

QVariantList RecipeViewModel::facts() const
{
    QVariantList out;
    if (!m_recipe)
        return out;
    const auto add = [&](const QString &label, const QString &value) {
        out.append(QVariantMap{{QStringLiteral("label"), label.toUpper()}, {QStringLiteral("value"), value}});
    };
    if (m_recipe->prepMin)
        add(QStringLiteral("Prep"), minutesLabel(m_recipe->prepMin));
    if (m_recipe->cookMin)
        add(QStringLiteral("Cook"), minutesLabel(m_recipe->cookMin));
    if (m_recipe->totalMin)
        add(QStringLiteral("Total"), minutesLabel(m_recipe->totalMin));
    if (const QString y = m_recipe->yieldLabel(); !y.isEmpty())
        add(QStringLiteral("Yield"), y);
    return out;
}

QStringList RecipeViewModel::chips() const
{
    QStringList out;
    if (!m_recipe)
        return out;
    // Collections come before tags.
    for (const CollectionRef &c : m_recipe->collections)
        out.append(QStringLiteral("📖 ") + c.name);
    for (const QString &t : m_recipe->tags)
        out.append(QLatin1Char('#') + t);
    return out;
}

bool RecipeViewModel::ingredientTicked(int position) const
{
    // A caller set, when present, fully replaces the model's own set, even when it is empty.
    return m_callerTicks ? m_callerTicks->contains(position) : m_ownTicks.contains(position);
}

bool RecipeViewModel::stepDone(int position) const
{
    return m_callerDone ? m_callerDone->contains(position) : m_ownDone.contains(position);
}

QVariantList RecipeViewModel::ingredientRows() const
{
    QVariantList out;
    if (!m_recipe)
        return out;
    // Heading rows carry only "heading", and item rows carry an empty one, which lets the view
    // tell them apart. "position" is the ingredient's index, not its row index, so it stays valid
    // for toggling.
    const auto headings = headingsFor(m_recipe->ingredients, QStringLiteral("Ingredients"));
    for (qsizetype i = 0; i < m_recipe->ingredients.size(); ++i) {
        if (headings[i])
            out.append(QVariantMap{{QStringLiteral("heading"), *headings[i]}});
        // Each ingredient's text is built for the current factor, so a factor change requires
        // rowsChanged.
        const ViewPhrase p = viewPhrase(m_recipe->ingredients[i], m_factor);
        out.append(QVariantMap{{QStringLiteral("heading"), QString()},
                               {QStringLiteral("position"), int(i)},
                               {QStringLiteral("lead"), p.lead},
                               {QStringLiteral("note"), p.note},
                               {QStringLiteral("name"), p.name},
                               {QStringLiteral("noteAfterName"), p.noteAfterName}});
    }
    return out;
}

QVariantList RecipeViewModel::stepRows() const
{
    QVariantList out;
    if (!m_recipe)
        return out;
    const auto headings = headingsFor(m_recipe->steps, QStringLiteral("Steps"));
    for (qsizetype i = 0; i < m_recipe->steps.size(); ++i) {
        if (headings[i])
            out.append(QVariantMap{{QStringLiteral("heading"), *headings[i]}});
        out.append(QVariantMap{{QStringLiteral("heading"), QString()},
                               {QStringLiteral("position"), int(i)},
                               {QStringLiteral("number"), int(i + 1)},
                               {QStringLiteral("text"), m_recipe->steps[i].text}});
    }
    return out;
}

QJsonObject RecipeViewModel::nutritionMap() const
{
    if (!m_recipe)
        return {};
    return m_recipe->extra.value(QStringLiteral("nutrition")).toObject();
}

bool RecipeViewModel::hasNutritionPanel() const { return !nutritionMap().isEmpty(); }

QString RecipeViewModel::nutritionTitle() const
{
    const QJsonObject map = nutritionMap();
    QString title = QStringLiteral("Nutrition");
    if (map.contains(QStringLiteral("servingSize"))) {
        const QJsonValue v = map.value(QStringLiteral("servingSize"));
        // A numeric serving size uses default number formatting; any other JSON value goes through
        // its variant string.
        title += QStringLiteral(" · per ") + (v.isDouble() ? QString::number(v.toDouble()) : v.toVariant().toString());
    }
    return title;
}

QVariantList RecipeViewModel::nutritionEntries() const
{
    QVariantList out;
    const QJsonObject map = nutritionMap();
    // Rows follow QJsonObject key order, which is sorted by key, and the serving size is skipped
    // because the title already shows it.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key() == QLatin1String("servingSize"))
            continue;
        const QJsonValue v = it.value();
        const QString value = v.isDouble() ? QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest)
                                           : v.toVariant().toString();
        out.append(QVariantMap{{QStringLiteral("label"), nutritionKeyLabel(it.key())}, {QStringLiteral("value"), value}});
    }
    return out;
}

void RecipeViewModel::more()
{
    if (!m_recipe)
        return;
    // The step size depends on the recipe's servings. factorEdited lets the owner store the
    // reader's choice, which setFactor alone does not announce.
    setFactor(stepScale(m_recipe->servings, m_factor, +1));
    emit factorEdited(m_factor);
}

void RecipeViewModel::fewer()
{
    if (!m_recipe)
        return;
    setFactor(stepScale(m_recipe->servings, m_factor, -1));
    emit factorEdited(m_factor);
}

// Emits factorEdited even when the factor was already 1, because setFactor would then stay silent.
void RecipeViewModel::reset()
{
    setFactor(1.0);
    emit factorEdited(1.0);
}

void RecipeViewModel::toggleIngredient(int position)
{
    // With caller state nothing changes here; the owner is expected to apply the toggle and pass
    // the new set back through setTickedIngredients.
    if (m_callerTicks) {
        emit ingredientToggleRequested(position);
        return;
    }
    // remove returns false when the position was absent, in which case it is added, so each call
    // flips the tick.
    if (!m_ownTicks.remove(position))
        m_ownTicks.insert(position);
    emit ticksChanged();
}

void RecipeViewModel::toggleStep(int position)
{
    if (m_callerDone) {
        emit stepToggleRequested(position);
        return;
    }
    if (!m_ownDone.remove(position))
        m_ownDone.insert(position);
    emit ticksChanged();
}

QVariantList RecipeViewModel::tickedPositions() const
{
    QVariantList out;
    // Reads the same set that ingredientTicked consults, so the two always agree.
    const QSet<int> &set = m_callerTicks ? *m_callerTicks : m_ownTicks;
    for (int p : set)
        out.append(p);
    return out;
}

QVariantList RecipeViewModel::donePositions() const
{
    QVariantList out;
    const QSet<int> &set = m_callerDone ? *m_callerDone : m_ownDone;
    for (int p : set)
        out.append(p);
    return out;
}

/*
 * Turns the optional amounts of ingredient records into kitchen text, scales them by a factor and
 * picks the next scale or stepper value. fmtQty snaps an amount to a whole number or to the
 * nearest fraction glyph in the table, or else prints it with up to two decimals. unitLabel makes
 * the unit word agree with the amount. scaledAmount and scaledUnit apply the factor and handle
 * ranges, and the phrase builders join amount, unit, note and name in each of their orders.
 * stepScale and the qty_stepper functions work only on plain numbers, and Quantities passes the
 * stepper results on to QML.
 */
#include "quantities.h"

#include "models/recipe.h"

#include <QLocale>
#include <QStringList>
#include <array>
#include <cmath>

namespace {

// One fractional part and the glyph that prints it.
struct Fraction
{
    double value;
    const char16_t *glyph;
};

// Searched in this order: on a tie the earlier row wins.
constexpr std::array<Fraction, 15> fractions{{
    {1.0 / 2, u"½"}, {1.0 / 3, u"⅓"}, {2.0 / 3, u"⅔"}, {1.0 / 4, u"¼"}, {3.0 / 4, u"¾"},
    {1.0 / 8, u"⅛"}, {3.0 / 8, u"⅜"}, {5.0 / 8, u"⅝"}, {7.0 / 8, u"⅞"}, {1.0 / 6, u"⅙"},
    {5.0 / 6, u"⅚"}, {1.0 / 5, u"⅕"}, {2.0 / 5, u"⅖"}, {3.0 / 5, u"⅗"}, {4.0 / 5, u"⅘"},
}};

QString wholeText(double n)
{
    return QString::number(n, 'f', 0);
}

// The shortest decimal text that reads back as the same number, never with an exponent.
QString shortestText(double v)
{
    // A whole value prints with no decimal places at all.
    if (v == std::floor(v))
        return wholeText(v);
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

// Rounds by printing with two decimals and reading the text back, so 0.30000000000000004 becomes
// 0.3.
double twoDecimals(double v)
{
    return QString::number(v, 'f', 2).toDouble();
}

// True only for a present, finite amount above zero; NaN, 0 and negatives all fail.
bool counts(const std::optional<double> &qty)
{
    return qty && std::isfinite(*qty) && *qty > 0;
}

// A range only when its upper end prints: "2–" with nothing after it is no range.
bool hasRange(const Ingredient &ing, double factor)
{
    // The upper end is not compared with the lower: qty 2 with qtyHigh 3 is a range, but qtyHigh 0
    // prints empty and gives none.
    return counts(ing.qty) && ing.qtyHigh && !fmtQty(*ing.qtyHigh * factor).isEmpty();
}

} // namespace

QString fmtQty(std::optional<double> value)
{
    // The negated comparison also turns away NaN.
    if (!value || !std::isfinite(*value) || !(*value > 0))
        return {};
    const double v = *value;
    const double n = std::round(v);
    // Anything within 0.02 of a whole number prints as that number: 2.01 gives "2" and 0.99 gives
    // "1".
    if (std::abs(v - n) < 0.02)
        return wholeText(n);
    const double w = std::floor(v);
    // Every distance is below 1, so the first row always becomes the first candidate.
    double best = 1;
    const Fraction *found = nullptr;
    for (const Fraction &f : fractions) {
        const double d = std::abs((v - w) - f.value);
        // The comparison is strict, so on a tie the earlier row keeps the match.
        if (d < best) {
            best = d;
            found = &f;
        }
    }
    // For 1.52: w is 1, the part .52 lies 0.02 from ½, so the result is "1 ½". For 0.3 the nearest
    // glyph is ⅓ at 0.033, which is too far away.
    if (found && best < 0.025) {
        const QString glyph = QString::fromUtf16(found->glyph);
        return w == 0 ? glyph : wholeText(w) + QLatin1Char(' ') + glyph;
    }
    // Falls back to two decimals: 0.3 prints "0.3", and 2.97 (0.03 from 3, 0.095 from ⅞) prints
    // "2.97".
    return shortestText(std::round(v * 100) / 100);
}

QString unitLabel(const std::optional<QString> &unit, double amount)
{
    if (!unit || unit->isEmpty())
        return {};
    // These words never take a plural suffix.
    static const QStringList invariable{
        QStringLiteral("tbsp"), QStringLiteral("tsp"), QStringLiteral("oz"), QStringLiteral("fl oz"),
        QStringLiteral("lb"), QStringLiteral("g"), QStringLiteral("kg"), QStringLiteral("mg"),
        QStringLiteral("ml"), QStringLiteral("l"), QStringLiteral("cm"), QStringLiteral("large"),
        QStringLiteral("medium"), QStringLiteral("small"), QStringLiteral("whole")};
    const QString &u = *unit;
    // An amount of 1 or less keeps the singular, fractions included: 0.5 gives "cup" and 1.5 gives
    // "cups".
    if (invariable.contains(u) || amount <= 1)
        return u;
    if (u == QLatin1String("pinch") || u == QLatin1String("dash") || u == QLatin1String("bunch") || u == QLatin1String("box"))
        return u + QStringLiteral("es");
    if (u == QLatin1String("leaf"))
        return QStringLiteral("leaves");
    if (u == QLatin1String("inch"))
        return QStringLiteral("inches");
    // Every other word gets a plain s, so "clove" at 2 becomes "cloves".
    return u + QLatin1Char('s');
}

QString scaledAmount(const Ingredient &ing, double factor, const QString &rangeSeparator)
{
    if (!counts(ing.qty))
        return {};
    QString text = fmtQty(*ing.qty * factor);
    if (hasRange(ing, factor))
        text += rangeSeparator + fmtQty(*ing.qtyHigh * factor);
    return text;
}

QString scaledUnit(const Ingredient &ing, double factor)
{
    if (!counts(ing.qty))
        return {};
    // The unit agrees with the upper end, so a range from 1 to 2 cup reads "cups".
    const double a = hasRange(ing, factor) ? *ing.qtyHigh : *ing.qty;
    return unitLabel(ing.unit, a * factor);
}

QString ingredientName(const Ingredient &ing)
{
    return ing.item.isEmpty() ? ing.raw : ing.item;
}

namespace {
QString noteText(const Ingredient &ing)
{
    // Wraps a non-empty note in parentheses and gives empty text otherwise.
    return ing.note && !ing.note->isEmpty() ? QLatin1Char('(') + *ing.note + QLatin1Char(')') : QString();
}

QString amountAndUnit(const Ingredient &ing, double factor, const QString &separator)
{
    const QString amount = scaledAmount(ing, factor, separator);
    if (amount.isEmpty())
        return {};
    const QString unit = scaledUnit(ing, factor);
    return unit.isEmpty() ? amount : amount + QLatin1Char(' ') + unit;
}

// Dropping the empty parts keeps missing pieces from leaving double spaces.
QString joinPresent(const QStringList &parts)
{
    QStringList present;
    for (const QString &p : parts)
        if (!p.isEmpty())
            present.append(p);
    return present.join(QLatin1Char(' '));
}
} // namespace

ViewPhrase viewPhrase(const Ingredient &ing, double factor)
{
    ViewPhrase p;
    const QString note = noteText(ing);
    // With an amount, the note goes between the lead and the name and carries a trailing space;
    // without one, it follows the name and carries a leading space.
    if (counts(ing.qty)) {
        p.lead = amountAndUnit(ing, factor, QStringLiteral("–")) + QLatin1Char(' ');
        p.note = note.isEmpty() ? QString() : note + QLatin1Char(' ');
        p.name = ing.item;
        // An amount with no item still needs something to name the line.
        if (p.name.isEmpty())
            p.name = ing.raw;
    } else {
        p.name = ingredientName(ing);
        p.note = note.isEmpty() ? QString() : QLatin1Char(' ') + note;
        p.noteAfterName = true;
    }
    return p;
}

QString listLine(const Ingredient &ing, double factor)
{
    // Order is amount, note, name: "- 1 ½ cups (sifted) flour".
    return QStringLiteral("- ") + joinPresent({amountAndUnit(ing, factor, QStringLiteral("–")), noteText(ing), ingredientName(ing)});
}

QString cookAmount(const Ingredient &ing, double factor)
{
    return amountAndUnit(ing, factor, QStringLiteral("–"));
}

QString printAmount(const Ingredient &ing, double factor)
{
    // The printed form uses an ASCII hyphen between range ends; the other forms use an en dash.
    return amountAndUnit(ing, factor, QStringLiteral("-"));
}

QString tidyLine(const Ingredient &ing)
{
    // Always at factor 1, with the note after the name.
    return joinPresent({amountAndUnit(ing, 1.0, QStringLiteral("–")), ingredientName(ing), noteText(ing)});
}

QString ingredientListText(const Recipe &recipe, double factor)
{
    QStringList lines{recipe.title};
    // Headings appear only when at least one ingredient has a section.
    bool sectioned = false;
    for (const Ingredient &ing : recipe.ingredients)
        sectioned = sectioned || ing.section.has_value();
    std::optional<QString> current;
    for (const Ingredient &ing : recipe.ingredients) {
        // A heading comes before the first line and at every change of section, including a return
        // to one seen earlier. Lines with no section go under "Ingredients:". For sections [none,
        // "Sauce"]: blank, "Ingredients:", line, blank, "Sauce:", line.
        if (sectioned && ing.section != current) {
            lines.append(QString());
            lines.append((ing.section ? *ing.section : QStringLiteral("Ingredients")) + QLatin1Char(':'));
            current = ing.section;
        }
        lines.append(listLine(ing, factor));
    }
    return lines.join(QLatin1Char('\n'));
}

double stepScale(std::optional<double> servings, double factor, int direction)
{
    if (servings && *servings > 0) {
        const double s = *servings;
        // Servings shown, freed of the float noise that t / s * s leaves (2.0000000000000004
        // would step "Fewer" to 2 again).
        const double n = std::round(factor * s * 1e9) / 1e9;
        // With n at 2.5, Fewer gives 2 and More gives 3. With n at 2, Fewer gives 1 and More gives
        // 3.
        double t = direction < 0 ? std::ceil(n) - 1 : std::floor(n) + 1;
        // Below one serving: when n is at most 1, t becomes half of n kept between 0.5 and 1, so
        // from n = 1 Fewer gives 0.5, and from n = 0.5 it stays at 0.5.
        if (t < 1)
            t = n <= 1 ? std::clamp(n / 2, 0.5, 1.0) : 1;
        // Converts the target servings back into a factor: 4 servings with a target of 3 gives
        // 0.75.
        return t / s;
    }
    static constexpr std::array<double, 10> ladder{0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
    // A factor not on the ladder is found by exact equality or not at all; if it is missing, it is
    // treated as 1.0, so the next step is 0.75 or 1.5.
    int at = 3;
    for (int i = 0; i < int(ladder.size()); ++i)
        if (ladder[i] == factor)
            at = i;
    // The ends hold: More from 8 stays at 8, and Fewer from 0.25 stays at 0.25.
    at = std::clamp(at + (direction < 0 ? -1 : 1), 0, int(ladder.size()) - 1);
    return ladder[at];
}

namespace qty_stepper {

std::optional<double> fewer(double value, bool hasUnit, bool allowZero)
{
    const double step = hasUnit ? 0.25 : 1;
    const double floor = allowZero ? 0 : step;
    const double candidate = value - step;
    std::optional<double> next;
    // The small tolerance lets a candidate that lands a hair below the floor still count. With no
    // unit and no zero, Fewer from 1 gives none; with zero allowed, Fewer from 0.5 gives 0.
    if (candidate >= floor - 0.0001)
        next = twoDecimals(candidate);
    else if (allowZero)
        next = 0;
    // At 0 with zero allowed, the next value would equal the current one, so none is returned and
    // the button does nothing.
    if (next && *next == value)
        return std::nullopt;
    return next;
}

std::optional<double> more(double value, bool hasUnit)
{
    // The negated test also returns none for NaN.
    if (!(value < 999))
        return std::nullopt;
    return twoDecimals(value + (hasUnit ? 0.25 : 1));
}

QString label(double value, const QString &unit)
{
    QString text;
    // A fraction prints with two decimals, and trailing zeros and a bare point are then cut: 1.50
    // becomes "1.5", 0.75 stays "0.75".
    if (value == std::floor(value)) {
        text = QString::number(value, 'f', 0);
    } else {
        text = QString::number(value, 'f', 2);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace qty_stepper

QVariant Quantities::stepperFewer(double value, const QString &unit, bool allowZero) const
{
    const auto next = qty_stepper::fewer(value, !unit.isEmpty(), allowZero);
    // An empty optional becomes an invalid QVariant.
    return next ? QVariant(*next) : QVariant();
}

QVariant Quantities::stepperMore(double value, const QString &unit) const
{
    const auto next = qty_stepper::more(value, !unit.isEmpty());
    return next ? QVariant(*next) : QVariant();
}

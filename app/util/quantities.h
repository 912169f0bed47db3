#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct Ingredient;
struct Recipe;

// Kitchen text for the parsed amounts of ingredient lines: amounts as cooks write them,
// unit words that agree with their amounts, the ingredient phrase in each of its forms, and
// the scale steps. The records are never changed: a scaled amount is qty × factor.

// "1 ½", "⅓", "0.3", "2"; empty for an absent amount or one not above 0.
QString fmtQty(std::optional<double> value);

// The unit word, in the plural above 1 unless it never takes one; empty without a unit.
QString unitLabel(const std::optional<QString> &unit, double amount);

// The amount of a line scaled by factor, with its range ("2–3") joined by rangeSeparator;
// empty when the line has no amount.
QString scaledAmount(const Ingredient &ing, double factor, const QString &rangeSeparator);
// The unit word for the scaled amount (decided by the upper end of a range).
QString scaledUnit(const Ingredient &ing, double factor);
// The name shown: the item, or the raw line when the item is empty.
QString ingredientName(const Ingredient &ing);

// The recipe view's line: amount and unit lead in bold, the note muted.
struct ViewPhrase
{
    QString lead;   // "1 ½ cups " (empty without an amount)
    QString note;   // "(sifted) " before the name, or " (to taste)" after it
    QString name;
    bool noteAfterName = false;
};
ViewPhrase viewPhrase(const Ingredient &ing, double factor);

// "- 1 ½ cups (sifted) flour", as copied or shared.
QString listLine(const Ingredient &ing, double factor);
// The cook screen's amount: "1 ½ cups"; empty without an amount.
QString cookAmount(const Ingredient &ing, double factor);
// The printed amount: "2-3 cloves"; empty without an amount.
QString printAmount(const Ingredient &ing, double factor);
// A tidy proposal's line, never scaled: "2 cups flour (sifted)".
QString tidyLine(const Ingredient &ing);

// The title, then one line per ingredient, with section headings when any line has one.
QString ingredientListText(const Recipe &recipe, double factor);

// The next scale factor for "More" (+1) or "Fewer" (-1): by whole servings when the recipe
// has servings, else along a fixed ladder.
double stepScale(std::optional<double> servings, double factor, int direction);

// The amount stepper: steps of 1 without a unit and 0.25 with one.
namespace qty_stepper {
// The value "Fewer" sets, or none when it may not go lower.
std::optional<double> fewer(double value, bool hasUnit, bool allowZero);
// The value "More" sets, or none at 999 and above.
std::optional<double> more(double value, bool hasUnit);
// "1.5", "2", "0.75 kg".
QString label(double value, const QString &unit);
} // namespace qty_stepper

// The same rules for QML.
class Quantities : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Quantities(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString fmtQty(double value) const { return ::fmtQty(value); }
    Q_INVOKABLE QString unitLabel(const QString &unit, double amount) const
    {
        return ::unitLabel(unit.isEmpty() ? std::nullopt : std::optional<QString>(unit), amount);
    }
    // The stepper's next values: a number, or undefined when the button does nothing.
    Q_INVOKABLE QVariant stepperFewer(double value, const QString &unit, bool allowZero) const;
    Q_INVOKABLE QVariant stepperMore(double value, const QString &unit) const;
    Q_INVOKABLE QString stepperLabel(double value, const QString &unit) const { return qty_stepper::label(value, unit); }
};

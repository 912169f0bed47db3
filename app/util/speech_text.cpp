/*
 * Rewrites recipe text into words a speech engine reads well. speakText runs the temperature,
 * fraction and unit rule lists in that order, then the weights pass, then collapses white space.
 * The rule lists are statics built on first use. speakQty starts from fmtQty's printed form and
 * swaps a fraction glyph for its words. speakUnit spells out known abbreviations and leaves the
 * rest to unitLabel. speakIngredient assembles amount, range, unit, "of", name and note, then
 * passes the whole line through speakText.
 */
#include "speech_text.h"

#include "models/recipe.h"
#include "util/quantities.h"

#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace {

// The character is what fractionOf and the fraction rules match; the words replace it.
struct Fraction
{
    double value;
    QChar character;
    const char *words;
};

// In search order: amounts find their nearest fraction here, and the speech rules rewrite the
// characters in this order.
const std::array<Fraction, 15> fractions{{
    {1.0 / 2, QChar(0x00BD), "a half"},
    {1.0 / 3, QChar(0x2153), "a third"},
    {2.0 / 3, QChar(0x2154), "two thirds"},
    {1.0 / 4, QChar(0x00BC), "a quarter"},
    {3.0 / 4, QChar(0x00BE), "three quarters"},
    {1.0 / 8, QChar(0x215B), "an eighth"},
    {3.0 / 8, QChar(0x215C), "three eighths"},
    {5.0 / 8, QChar(0x215D), "five eighths"},
    {7.0 / 8, QChar(0x215E), "seven eighths"},
    {1.0 / 6, QChar(0x2159), "a sixth"},
    {5.0 / 6, QChar(0x215A), "five sixths"},
    {1.0 / 5, QChar(0x2155), "a fifth"},
    {2.0 / 5, QChar(0x2156), "two fifths"},
    {3.0 / 5, QChar(0x2157), "three fifths"},
    {4.0 / 5, QChar(0x2158), "four fifths"},
}};

// Linear search; null for any other character, a digit for example.
const Fraction *fractionOf(QChar c)
{
    for (const Fraction &f : fractions)
        if (f.character == c)
            return &f;
    return nullptr;
}

// White space as recipe texts carry it, the no-break spaces of "350 °F" from the web included.
#define WS "[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"

// Case-sensitive, so the temperature rules need an upper-case F or C.
QRegularExpression exact(const QString &pattern)
{
    return QRegularExpression(pattern);
}

// Case-insensitive, so "TBSP" and "Tbsp" match as well.
QRegularExpression anyCase(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

// The F and C rules come before the bare degree rule; in the other order "350°F" would become "350
// degrees F".
const std::vector<Rule> &temperatureRules()
{
    static const std::vector<Rule> rules{
        {exact(QStringLiteral("(\\d)" WS "*[°º]" WS "*F\\b")), QStringLiteral("\\1 degrees Fahrenheit")},
        {exact(QStringLiteral("(\\d)" WS "*[°º]" WS "*C\\b")), QStringLiteral("\\1 degrees Celsius")},
        {exact(QStringLiteral("(\\d)" WS "*°")), QStringLiteral("\\1 degrees")},
    };
    return rules;
}

const std::vector<Rule> &fractionRules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> r;
        for (const Fraction &f : fractions) {
            const QString words = QString::fromLatin1(f.words);
            const QString c = QRegularExpression::escape(QString(f.character));
            // A digit before the glyph joins with "and": "1 ½" becomes "1 and a half". A lone
            // glyph becomes its words: "½ cup" becomes "a half cup".
            r.push_back({exact(QStringLiteral("(\\d)" WS "*") + c), QStringLiteral("\\1 and ") + words});
            r.push_back({exact(c), words});
        }
        // Only five slash fractions are read. The word boundaries keep "11/2" from matching, since
        // there is no boundary between the two ones.
        r.push_back({exact(QStringLiteral("\\b1/2\\b")), QStringLiteral("a half")});
        r.push_back({exact(QStringLiteral("\\b1/4\\b")), QStringLiteral("a quarter")});
        r.push_back({exact(QStringLiteral("\\b3/4\\b")), QStringLiteral("three quarters")});
        r.push_back({exact(QStringLiteral("\\b1/3\\b")), QStringLiteral("a third")});
        r.push_back({exact(QStringLiteral("\\b2/3\\b")), QStringLiteral("two thirds")});
        return r;
    }();
    return rules;
}

const std::vector<Rule> &unitRules()
{
    // Each unit needs a number just before it; the result is always plural, so "1 tsp" becomes "1
    // teaspoons".
    static const std::vector<Rule> rules{
        {anyCase(QStringLiteral("\\b(\\d+)" WS "*tbsps?\\b")), QStringLiteral("\\1 tablespoons")},
        {anyCase(QStringLiteral("\\b(\\d+)" WS "*tsps?\\b")), QStringLiteral("\\1 teaspoons")},
        {anyCase(QStringLiteral("\\b(\\d+)" WS "*mins?\\b")), QStringLiteral("\\1 minutes")},
        {anyCase(QStringLiteral("\\b(\\d+)" WS "*hrs?\\b")), QStringLiteral("\\1 hours")},
    };
    return rules;
}

// Pounds and ounces share one pattern; the unit found decides the word.
QString speakWeights(const QString &text)
{
    static const QRegularExpression weights = anyCase(QStringLiteral("\\b(\\d+)" WS "*(lbs?|oz)\\b"));
    QString out;
    qsizetype last = 0;
    // Copies the text between matches and swaps each match, rebuilding the string in a single
    // pass.
    for (auto it = weights.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // "lb" or "lbs" reads as pounds, and "oz" as ounces.
        const bool pounds = m.captured(2).startsWith(QLatin1String("lb"), Qt::CaseInsensitive);
        out += m.captured(1) + (pounds ? QStringLiteral(" pounds") : QStringLiteral(" ounces"));
        last = m.capturedEnd();
    }
    // Adds the text after the last match, or all of the text when nothing matched.
    out += QStringView(text).mid(last);
    return out;
}

bool takesOf(const QString &unit)
{
    static const QStringList measures{
        QStringLiteral("cup"), QStringLiteral("tsp"), QStringLiteral("tbsp"), QStringLiteral("oz"),
        QStringLiteral("fl oz"), QStringLiteral("lb"), QStringLiteral("g"), QStringLiteral("kg"),
        QStringLiteral("mg"), QStringLiteral("ml"), QStringLiteral("l"), QStringLiteral("quart"),
        QStringLiteral("pint"), QStringLiteral("gallon"), QStringLiteral("pinch"), QStringLiteral("dash"),
        QStringLiteral("can"), QStringLiteral("jar"), QStringLiteral("bottle"), QStringLiteral("box"),
        QStringLiteral("bag"), QStringLiteral("package"), QStringLiteral("container"), QStringLiteral("stick"),
        QStringLiteral("slice"), QStringLiteral("piece"), QStringLiteral("sprig"), QStringLiteral("bunch"),
        QStringLiteral("head"), QStringLiteral("stalk"), QStringLiteral("clove"), QStringLiteral("handful"),
        QStringLiteral("scoop")};
    // Exact, case-sensitive and singular only: "cup" gives "2 cups of flour", but "Cup" gets no
    // "of".
    return measures.contains(unit);
}

} // namespace

QString speakText(const QString &text)
{
    QString s = text;
    // Temperatures go first so that their digits are read before the unit rules run.
    for (const auto *rules : {&temperatureRules(), &fractionRules(), &unitRules()})
        for (const Rule &r : *rules)
            s.replace(r.pattern, r.replacement);
    s = speakWeights(s);
    // Runs of two or more spaces, the no-break kinds included, collapse to one.
    static const QRegularExpression spaces(QStringLiteral(WS "{2,}"));
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

QString speakQty(double amount)
{
    if (!(amount > 0))
        return {};
    const QString printed = fmtQty(amount);
    // "1 ½": the whole number, a space and a fraction character.
    const qsizetype space = printed.indexOf(QLatin1Char(' '));
    // The space sits just before the last character, as in "1 ½": "1 and a half".
    if (space > 0 && space == printed.size() - 2)
        if (const Fraction *f = fractionOf(printed.back()))
            return printed.left(space) + QStringLiteral(" and ") + QString::fromLatin1(f->words);
    // A single character that is a glyph, as in "¾", becomes "three quarters"; "2" finds no
    // fraction and stays as it is.
    if (printed.size() == 1)
        if (const Fraction *f = fractionOf(printed.front()))
            return QString::fromLatin1(f->words);
    // Decimals such as "0.3" and whole numbers stay as digits.
    return printed;
}

QString speakUnit(const std::optional<QString> &unit, double amount)
{
    if (!unit || unit->isEmpty())
        return {};
    struct Spoken
    {
        const char *unit, *one, *many;
    };
    static const Spoken spoken[] = {
        {"tsp", "teaspoon", "teaspoons"},   {"tbsp", "tablespoon", "tablespoons"},
        {"oz", "ounce", "ounces"},          {"fl oz", "fluid ounce", "fluid ounces"},
        {"lb", "pound", "pounds"},          {"g", "gram", "grams"},
        {"kg", "kilogram", "kilograms"},    {"mg", "milligram", "milligrams"},
        {"ml", "millilitre", "millilitres"}, {"l", "litre", "litres"},
        {"cm", "centimetre", "centimetres"}, {"inch", "inch", "inches"},
    };
    // Matching is exact and case-sensitive; "cup" falls through to unitLabel and reads "cups"
    // above 1.
    for (const Spoken &s : spoken)
        if (*unit == QLatin1String(s.unit))
            return QString::fromLatin1(amount > 1 ? s.many : s.one);
    return unitLabel(unit, amount);
}

QString speakIngredient(const Ingredient &ingredient, double factor)
{
    QString line;
    if (ingredient.qty && *ingredient.qty > 0) {
        line = speakQty(*ingredient.qty * factor);
        if (ingredient.qtyHigh)
            line += QStringLiteral(" to ") + speakQty(*ingredient.qtyHigh * factor);
        if (ingredient.unit) {
            // The unit agrees with the upper end of a range, as on screen.
            const double upper = ingredient.qtyHigh ? *ingredient.qtyHigh : *ingredient.qty;
            line += QLatin1Char(' ') + speakUnit(ingredient.unit, upper * factor);
            if (takesOf(*ingredient.unit))
                line += QStringLiteral(" of");
        }
        line += QLatin1Char(' ');
    }
    line += ingredient.item.isEmpty() ? ingredient.raw : ingredient.item;
    if (ingredient.note && !ingredient.note->isEmpty())
        line += QStringLiteral(", ") + *ingredient.note;
    // The whole line goes through speakText, so abbreviations in the item or note are spelled out
    // too.
    return speakText(line);
}

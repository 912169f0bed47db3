/*
 * Keeps per-recipe cooking progress, ticked ingredients and steps plus a scale factor, in memory
 * and in the preference store as compact JSON under a key for the recipe id. Every change goes
 * through publish, which updates memory and signals before writing to the store, so a failed write
 * never loses the change in memory. ingredientsMentioned, separately, matches a step's text
 * against ingredient names to find the ones it names.
 */
#include "cook_state.h"

#include "models/recipe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <cmath>

namespace {

QJsonArray positionsJson(const QList<int> &positions)
{
    QJsonArray out;
    for (int p : positions)
        out.append(p);
    return out;
}

QList<int> positionsFrom(const QJsonValue &v)
{
    QList<int> out;
    // Non-numbers and non-finite numbers are skipped, fractions are cut toward zero and repeats
    // dropped, so [2, 2.9, "x", -1.5] reads as [2, -1].
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isDouble() || !std::isfinite(e.toDouble()))
            continue;
        const int p = int(std::trunc(e.toDouble()));
        if (!out.contains(p))
            out.append(p);
    }
    return out;
}

} // namespace

QByteArray CookState::toJson() const
{
    // Short keys keep the stored text small: ingredients, steps, factor.
    return QJsonDocument(QJsonObject{{QStringLiteral("i"), positionsJson(ingredients)},
                                     {QStringLiteral("s"), positionsJson(steps)},
                                     {QStringLiteral("f"), factor}})
        .toJson(QJsonDocument::Compact);
}

QVariantList CookState::positionsValue(const QList<int> &positions)
{
    QVariantList out;
    for (int p : positions)
        out.append(p);
    return out;
}

std::optional<CookState> CookState::fromJson(const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // Broken JSON or a top-level array gives no state at all; a valid object with missing fields
    // gives empty lists.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    CookState s;
    s.ingredients = positionsFrom(o.value(QStringLiteral("i")));
    s.steps = positionsFrom(o.value(QStringLiteral("s")));
    const QJsonValue f = o.value(QStringLiteral("f"));
    // A factor that is missing, zero, negative or not finite leaves CookState's default in place.
    if (f.isDouble() && std::isfinite(f.toDouble()) && f.toDouble() > 0)
        s.factor = f.toDouble();
    return s;
}

CookStateNotifier::CookStateNotifier(qint64 recipeId, std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_id(recipeId), m_prefs(std::move(prefs))
{
    // Read on the next turn of the event loop, as a store read may be slow.
    QTimer::singleShot(0, this, [this] { load(); });
}

void CookStateNotifier::load()
{
    // Skipped once the state holds anything, so a tap made before this deferred read is not
    // replaced by stored data.
    if (!m_prefs || !m_state.isEmpty())
        return;
    try {
        const auto stored = m_prefs->value(keyFor(m_id));
        if (!stored || stored->toString().isEmpty())
            return;
        // A stored state equal to the current one emits nothing.
        if (auto s = CookState::fromJson(stored->toString().toUtf8()); s && !(*s == m_state)) {
            m_state = *s;
            emit changed();
        }
    } catch (...) {
        // A store that fails leaves the state as it is.
    }
}

void CookStateNotifier::publish(CookState next)
{
    m_state = std::move(next);
    emit changed();
    if (!m_prefs)
        return;
    try {
        // An empty state removes the key rather than storing an empty record.
        if (m_state.isEmpty())
            m_prefs->remove(keyFor(m_id));
        else
            m_prefs->setValue(keyFor(m_id), QString::fromUtf8(m_state.toJson()));
    } catch (...) {
        // The state in memory stays authoritative.
    }
}

void CookStateNotifier::toggleIngredient(int position)
{
    CookState next = m_state;
    // removeOne reports whether the position was there; if not, it is added, so each call flips
    // it.
    if (!next.ingredients.removeOne(position))
        next.ingredients.append(position);
    publish(std::move(next));
}

void CookStateNotifier::toggleStep(int position)
{
    CookState next = m_state;
    if (!next.steps.removeOne(position))
        next.steps.append(position);
    publish(std::move(next));
}

void CookStateNotifier::setStepDone(int position)
{
    CookState next = m_state;
    // Unlike toggleStep, a step already done stays done.
    if (!next.steps.contains(position))
        next.steps.append(position);
    publish(std::move(next));
}

void CookStateNotifier::setFactor(double factor)
{
    // The negated comparison also rejects NaN, which compares false with everything.
    if (factor == m_state.factor || !(factor > 0) || !std::isfinite(factor))
        return;
    CookState next = m_state;
    next.factor = factor;
    publish(std::move(next));
}

void CookStateNotifier::reset()
{
    publish(CookState{});
}

// --- Which ingredients a step names ---

namespace {

const QSet<QString> &fillerWords()
{
    static const QSet<QString> words = {
        "fresh",      "freshly",     "large",     "small",    "medium",   "chopped",  "minced",
        "diced",      "sliced",      "ground",    "whole",    "dried",    "finely",   "roughly",
        "thinly",     "peeled",      "grated",    "shredded", "melted",   "softened", "divided",
        "optional",   "plus",        "more",      "taste",    "about",    "into",     "cut",
        "pieces",     "extra",       "virgin",    "boneless", "skinless", "room",     "temperature",
        "cold",       "warm",        "hot",       "with",     "from",     "your",     "favorite",
        "favourite",  "kosher",      "black",     "white",    "brown",    "light",    "dark",
        "unsalted",   "salted",      "pure",      "granulated", "all-purpose", "purpose", "packed",
        "juice",      "zest",        "sauce",     "powder",   "cans",     "pinch",    "dash",
    };
    return words;
}

bool isWordChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

} // namespace

QList<int> ingredientsMentioned(const QString &stepText, const QList<Ingredient> &ingredients)
{
    // Lower-case, everything but a–z, digits, white space and "-" made a space, padded.
    QString text = stepText.toLower();
    // For example "Stir in Tomatoes!" becomes " stir in tomatoes  " once padded below.
    for (QChar &c : text) {
        if (!isWordChar(c) && !c.isSpace())
            c = u' ';
    }
    // The padding guarantees every match has a character before it, which startsWord reads.
    text = u' ' + text + u' ';

    auto startsWord = [&text](const QString &stem) {
        for (qsizetype at = text.indexOf(stem); at >= 0; at = text.indexOf(stem, at + 1)) {
            // A boundary as in regular expressions: "-" separates ("half-tomato" names tomato).
            const QChar before = text[at - 1]; // the text starts with a space, so at > 0
            // Only the start of a word is tested, so the stem "tomato" also matches "tomatoes",
            // while "corn" inside "popcorn" is rejected by the letter before it.
            if (!(before >= u'a' && before <= u'z') && !(before >= u'0' && before <= u'9'))
                return true;
        }
        return false;
    };

    QList<int> out;
    for (qsizetype i = 0; i < ingredients.size(); ++i) {
        const QString item = ingredients[i].item.toLower();
        QStringList words;
        QString word;
        // Here "-" stays inside a word, so "all-purpose" is one word.
        for (QChar c : item) {
            if (isWordChar(c)) {
                word += c;
            } else if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        }
        if (!word.isEmpty())
            words.append(word);

        for (const QString &w : words) {
            // Words under four letters and filler words are ignored; "2 large tomatoes, diced"
            // keeps only "tomatoes".
            if (w.size() < 4 || fillerWords().contains(w))
                continue;
            QString stem = w;
            // "tomatoes" becomes "tomato" and "carrots" "carrot"; a stem left under four letters,
            // like "egg" from "eggs", is dropped.
            if (stem.endsWith(QLatin1String("es")))
                stem.chop(2);
            else if (stem.endsWith(u's'))
                stem.chop(1);
            if (stem.size() < 4)
                continue;
            if (startsWord(stem)) {
                out.append(int(i));
                // One matching word is enough, so each ingredient's position appears at most once,
                // in ingredient order.
                break;
            }
        }
    }
    return out;
}

#pragma once

#include "core/platform.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <memory>

// One recipe's cooking progress: ticked ingredient and done step positions (in the order they
// were ticked) and the scale factor. Positions are never checked against the recipe, so a
// recipe edited down keeps its stale ones.
struct CookState
{
    QList<int> ingredients;
    QList<int> steps;
    double factor = 1.0;

    bool isEmpty() const { return ingredients.isEmpty() && steps.isEmpty() && factor == 1.0; }
    // {"i": [...], "s": [...], "f": factor}
    QByteArray toJson() const;
    // Missing lists are empty, a missing factor is 1; anything not JSON gives nothing.
    static std::optional<CookState> fromJson(const QByteArray &json);
    // Positions as pages read them.
    static QVariantList positionsValue(const QList<int> &positions);

    bool operator==(const CookState &) const = default;
};

// The progress of one recipe, shared by every page that shows it, stored under "cook.{id}"
// after every change. The stored copy is read just after creation and adopted only while
// nothing has changed yet, so a tick made meanwhile wins.
class CookStateNotifier : public QObject
{
    Q_OBJECT
public:
    CookStateNotifier(qint64 recipeId, std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);

    static QString keyFor(qint64 recipeId) { return QStringLiteral("cook.") + QString::number(recipeId); }

    const CookState &state() const { return m_state; }
    qint64 recipeId() const { return m_id; }

    void toggleIngredient(int position);
    void toggleStep(int position);
    // Adds the step to the done ones; never removes.
    void setStepDone(int position);
    // The same factor changes nothing, not even the store.
    void setFactor(double factor);
    // Back to nothing ticked at factor 1, which removes the stored copy.
    void reset();

signals:
    void changed();

private:
    void load();
    void publish(CookState next);

    qint64 m_id;
    std::shared_ptr<PreferenceStore> m_prefs;
    CookState m_state;
};

struct Ingredient;
// The positions of the ingredients a step's text names, in ingredient order. Words of an
// ingredient's item count from four letters, filler words never, and a plural ending is
// dropped; the stem has to start a word of the step (so "butter" finds "buttermilk").
QList<int> ingredientsMentioned(const QString &stepText, const QList<Ingredient> &ingredients);

#pragma once

#include "models/recipe.h"

#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The scale label: the yield at factor 1, else the servings shown, else the factor ("1 ½×").
QString scaleLabel(const Recipe &recipe, double factor);
// A nutrition key made readable: "saturatedFatContent" reads "Saturated Fat".
QString nutritionKeyLabel(const QString &key);

// What the recipe view shows of one recipe: its texts, the grouped ingredient and step rows,
// the scale with its steps, and the ticks. The ticks belong to the caller when it supplies
// them (the cook state); otherwise the view keeps its own, lost with the view.
class RecipeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant recipe READ recipeValue WRITE setRecipeValue NOTIFY recipeChanged)
    // The factor the caller asks for; the view adopts it as its rules say.
    Q_PROPERTY(double factorInput READ factorInput WRITE setFactorInput NOTIFY factorInputChanged)
    // Positions owned by the caller; undefined leaves the view to keep its own.
    Q_PROPERTY(QVariant tickedIngredients READ tickedIngredientsValue WRITE setTickedIngredients NOTIFY ticksChanged)
    Q_PROPERTY(QVariant doneSteps READ doneStepsValue WRITE setDoneSteps NOTIFY ticksChanged)
    Q_PROPERTY(double factor READ factor NOTIFY factorChanged)
    Q_PROPERTY(QString scaleLabel READ scaleLabelText NOTIFY factorChanged)
    Q_PROPERTY(bool showReset READ showReset NOTIFY factorChanged)
    Q_PROPERTY(bool hasRecipe READ hasRecipe NOTIFY recipeChanged)
    Q_PROPERTY(QString title READ title NOTIFY recipeChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY recipeChanged)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY recipeChanged)
    Q_PROPERTY(QString sourceUrl READ sourceUrl NOTIFY recipeChanged)
    Q_PROPERTY(QString byline READ byline NOTIFY recipeChanged)
    Q_PROPERTY(QString description READ description NOTIFY recipeChanged)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY recipeChanged)
    Q_PROPERTY(QStringList chips READ chips NOTIFY recipeChanged)
    Q_PROPERTY(QVariantList ingredientRows READ ingredientRows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList stepRows READ stepRows NOTIFY rowsChanged)
    // The ticks shown, apart from the rows so that a tick does not rebuild them.
    Q_PROPERTY(QVariantList tickedPositions READ tickedPositions NOTIFY ticksChanged)
    Q_PROPERTY(QVariantList donePositions READ donePositions NOTIFY ticksChanged)
    Q_PROPERTY(bool hasNutritionPanel READ hasNutritionPanel NOTIFY recipeChanged)
    Q_PROPERTY(QString nutritionTitle READ nutritionTitle NOTIFY recipeChanged)
    Q_PROPERTY(QVariantList nutritionEntries READ nutritionEntries NOTIFY recipeChanged)

public:
    explicit RecipeViewModel(QObject *parent = nullptr);

    QVariant recipeValue() const;
    void setRecipeValue(const QVariant &value);
    void setRecipe(const std::optional<Recipe> &recipe);
    double factorInput() const { return m_factorInput; }
    void setFactorInput(double f);
    QVariant tickedIngredientsValue() const;
    QVariant doneStepsValue() const;
    void setTickedIngredients(const QVariant &v);
    void setDoneSteps(const QVariant &v);

    double factor() const { return m_factor; }
    QString scaleLabelText() const;
    bool showReset() const { return m_factor != 1.0; }
    bool hasRecipe() const { return m_recipe.has_value(); }
    QString title() const;
    QString imageUrl() const;
    QString sourceLabel() const;
    QString sourceUrl() const;
    QString byline() const;
    QString description() const;
    QVariantList facts() const;
    QStringList chips() const;
    QVariantList ingredientRows() const;
    QVariantList stepRows() const;
    QVariantList tickedPositions() const;
    QVariantList donePositions() const;
    bool hasNutritionPanel() const;
    QString nutritionTitle() const;
    QVariantList nutritionEntries() const;

    Q_INVOKABLE void more();
    Q_INVOKABLE void fewer();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void toggleIngredient(int position);
    Q_INVOKABLE void toggleStep(int position);
    Q_INVOKABLE bool ingredientTicked(int position) const;
    Q_INVOKABLE bool stepDone(int position) const;

signals:
    void recipeChanged();
    void factorInputChanged();
    void factorChanged();
    void ticksChanged();
    void rowsChanged();
    // After every scale change, with the new factor.
    void factorEdited(double factor);
    // With caller-owned ticks: the caller changes its set and hands it back.
    void ingredientToggleRequested(int position);
    void stepToggleRequested(int position);

private:
    void setFactor(double f);
    QJsonObject nutritionMap() const;

    std::optional<Recipe> m_recipe;
    double m_factorInput = 1.0;
    double m_factor = 1.0;
    std::optional<QSet<int>> m_callerTicks, m_callerDone;
    QSet<int> m_ownTicks, m_ownDone;
};

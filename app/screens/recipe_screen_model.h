#pragma once

#include "models/cook_log.h"
#include "models/recipe.h"
#include "screens/page_model.h"

#include <QPointer>
#include <QVariant>

class CookStateNotifier;

// The recipe page: the recipe of the route, loaded through the recipe-by-id holder and shown
// again whenever it is invalidated; the favourite switch, the nutrition strip and the source.
class RecipeScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recipeId READ recipeIdText WRITE setRecipeId NOTIFY recipeIdChanged)
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariant recipe READ recipeValue NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(bool hasNutrition READ hasNutrition NOTIFY changed)
    Q_PROPERTY(QString nutritionText READ nutritionText NOTIFY changed)
    Q_PROPERTY(QString nutritionTip READ nutritionTip NOTIFY changed)
    Q_PROPERTY(bool nutritionFromSite READ nutritionFromSite NOTIFY changed)
    Q_PROPERTY(bool nutritionBusy READ nutritionBusy NOTIFY nutritionBusyChanged)
    // The recipe's cooking progress, shared with the cook page and kept between runs: the
    // factor the reader scaled to (what read aloud and the copied list use) and the ticks.
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY cookChanged)
    Q_PROPERTY(QVariantList tickedIngredients READ tickedIngredients NOTIFY cookChanged)
    Q_PROPERTY(QVariantList doneSteps READ doneSteps NOTIFY cookChanged)
    Q_PROPERTY(bool cookEmpty READ cookEmpty NOTIFY cookChanged)
    // "Cook", "Continue cooking" once a step is done, or "" for a recipe without steps.
    Q_PROPERTY(QString cookAction READ cookAction NOTIFY cookChanged)
    // The notes sheet: tags as typed, and the course choices with "Automatic (…)" first.
    Q_PROPERTY(QString tagsText READ tagsText NOTIFY changed)
    Q_PROPERTY(QStringList courseChoices READ courseChoices NOTIFY changed)
    Q_PROPERTY(int courseIndex READ courseIndex NOTIFY changed)
    // The versions sheet, filled before it opens.
    Q_PROPERTY(QString versionsNote READ versionsNote NOTIFY versionsChanged)
    Q_PROPERTY(QVariantList versionRows READ versionRows NOTIFY versionsChanged)
    Q_PROPERTY(bool versionsLoading READ versionsLoading NOTIFY versionsChanged)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY changed)
    // The cook-log strip, from the recipe's own totals.
    Q_PROPERTY(double cookRating READ cookRating NOTIFY changed)
    Q_PROPERTY(QString cookLine READ cookLine NOTIFY changed)
    Q_PROPERTY(bool madeBefore READ madeBefore NOTIFY changed)
    // The cook-log sheet.
    Q_PROPERTY(bool logLoading READ logLoading NOTIFY logChanged)
    Q_PROPERTY(QString logError READ logError NOTIFY logChanged)
    Q_PROPERTY(QString logTitle READ logTitle NOTIFY logChanged)
    Q_PROPERTY(QVariantList logEntries READ logEntries NOTIFY logChanged)
    // A share to the hub is on its way (the progress dialog shows).
    Q_PROPERTY(bool hubBusy READ hubBusy NOTIFY hubBusyChanged)

public:
    enum View { Loading, Failed, Loaded };
    Q_ENUM(View)

    explicit RecipeScreenModel(QObject *parent = nullptr) : PageModel(parent) {}

    QString recipeIdText() const { return m_id > 0 ? QString::number(m_id) : QString(); }
    void setRecipeId(const QString &id);
    View view() const { return m_view; }
    QString error() const { return m_error; }
    QVariant recipeValue() const { return m_recipe ? QVariant::fromValue(*m_recipe) : QVariant(); }
    QString title() const { return m_recipe ? m_recipe->title : QString(); }
    bool favorite() const { return m_recipe && m_recipe->isFavorite; }
    QString notes() const { return m_recipe ? m_recipe->notes.value_or(QString()).trimmed() : QString(); }
    bool hasNutrition() const { return m_recipe && m_recipe->nutrition.has_value(); }
    QString nutritionText() const;
    QString nutritionTip() const;
    bool nutritionFromSite() const { return hasNutrition() && m_recipe->nutrition->source == QLatin1String("site"); }
    bool nutritionBusy() const { return m_nutritionBusy; }

    // Discards the cached recipe so that it is fetched again.
    Q_INVOKABLE void retry();
    // The recipe's own servings, or -1 when it has none (for the plan-add sheet).
    Q_INVOKABLE double servingsOrNone() const;
    // After the plan-add sheet added the recipe: the message, and "View" to the plan at that week.
    Q_INVOKABLE void planned(const QString &day, const QString &slot);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void estimateNutrition(bool force);
    Q_INVOKABLE void openSource();
    Q_INVOKABLE void readAloud();
    Q_INVOKABLE void stopNarration();
    Q_INVOKABLE void copyList();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void shareLink();
    Q_INVOKABLE void shareList();
    Q_INVOKABLE void toggleIngredient(int position);
    Q_INVOKABLE void toggleStep(int position);
    Q_INVOKABLE void clearCookState();
    Q_INVOKABLE void openCook();
    // Saves notes, tags (comma-separated) and the course (0 is automatic).
    Q_INVOKABLE void saveNotes(const QString &notes, const QString &tagsText, int courseIndex);
    // Loads the versions; versionsReady follows when there is something to show.
    Q_INVOKABLE void loadVersions();
    Q_INVOKABLE void restoreVersion(double versionId, const QString &label);
    Q_INVOKABLE void deleteRecipe();
    double cookRating() const;
    QString cookLine() const;
    bool madeBefore() const;
    bool logLoading() const { return m_logLoading; }
    QString logError() const { return m_logError; }
    QString logTitle() const;
    QVariantList logEntries() const;
    // Logs a cooking: day as YYYY-MM-DD, rating 1 to 5 or 0 for none.
    Q_INVOKABLE void logCooking(const QString &day, const QString &note, int rating);
    Q_INVOKABLE void loadCookLog();
    Q_INVOKABLE void removeLogEntry(double entryId);
    Q_INVOKABLE QString ratingWord(int rating) const;
    Q_INVOKABLE QString dayChipText(const QString &day) const;
    double factor() const;
    void setFactor(double f);
    QVariantList tickedIngredients() const;
    QVariantList doneSteps() const;
    bool cookEmpty() const;
    QString cookAction() const;
    QString tagsText() const;
    QStringList courseChoices() const;
    int courseIndex() const;
    QString versionsNote() const;
    QVariantList versionRows() const { return m_versionRows; }
    bool versionsLoading() const { return m_versionsLoading; }
    bool hasSource() const { return m_recipe && m_recipe->sourceUrl.has_value(); }
    bool hubBusy() const { return m_hubBusy; }

    // "Share / update" (withPhoto false) or "Share with my photo…" once the photo sheet chose.
    Q_INVOKABLE void shareToHub(bool withPhoto);
    Q_INVOKABLE void unshareFromHub();

signals:
    void recipeIdChanged();
    void changed();
    void nutritionBusyChanged();
    void cookChanged();
    void logChanged();
    void versionsChanged();
    void versionsReady();
    void hubBusyChanged();

protected:
    void connectHolders() override;

private:
    void load();
    void watchCookState();
    void patch(QJsonObject changes, std::optional<QString> toast);

    qint64 m_id = 0;
    View m_view = Loading;
    QString m_error;
    std::optional<Recipe> m_recipe;
    bool m_nutritionBusy = false;
    bool m_hubBusy = false;
    QPointer<CookStateNotifier> m_cook;
    QVariantList m_versionRows;
    int m_versionsIngredients = 0, m_versionsSteps = 0;
    bool m_versionsLoading = false;
    bool m_logLoading = false;
    QString m_logError;
    std::optional<CookLog> m_log;
    quint64 m_logGeneration = 0;
    quint64 m_generation = 0;
};

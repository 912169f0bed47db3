#pragma once

#include "models/recipe.h"
#include "screens/page_model.h"

#include <QPointer>
#include <QSet>
#include <QVariant>

class CookStateNotifier;
#include "state/voice.h"

// The cook page: the recipe a page at a time — mise en place, one page per step, a closing
// page — over the recipe's shared cooking progress. Keeps the display awake while it exists
// and announces finished timers when reading aloud is on.
class CookScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recipeId READ recipeIdText WRITE setRecipeId NOTIFY recipeIdChanged)
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int stepCount READ stepCount NOTIFY changed)
    Q_PROPERTY(int ingredientCount READ ingredientCount NOTIFY changed)
    // Mise en place, the steps, the closing page.
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    // The page shown; the page sets it as the user moves.
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageChanged)
    Q_PROPERTY(QString middleLine READ middleLine NOTIFY pageChanged)
    Q_PROPERTY(double progress READ progress NOTIFY pageChanged)
    Q_PROPERTY(bool autoRead READ autoRead NOTIFY autoReadChanged)
    // Mise en place.
    Q_PROPERTY(QString servingsLabel READ servingsLabel NOTIFY cookChanged)
    Q_PROPERTY(QString tickCount READ tickCount NOTIFY cookChanged)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY cookChanged)
    Q_PROPERTY(QVariantList ingredientLines READ ingredientLines NOTIFY linesChanged)
    Q_PROPERTY(QVariantList recipeTimers READ recipeTimers NOTIFY changed)
    // The step pages, index 0 for step 1: number, section, text, timers, ingredients named.
    Q_PROPERTY(QVariantList stepPages READ stepPages NOTIFY linesChanged)
    // Kept apart from the lines, so a tick does not rebuild them.
    Q_PROPERTY(QVariantList tickedIngredients READ tickedIngredients NOTIFY cookChanged)
    Q_PROPERTY(QVariantList doneSteps READ doneSteps NOTIFY cookChanged)
    Q_PROPERTY(VoiceNotifier *voice READ voice CONSTANT)

public:
    enum View { Loading, Failed, Loaded };
    Q_ENUM(View)

    explicit CookScreenModel(QObject *parent = nullptr);
    ~CookScreenModel() override;

    QString recipeIdText() const { return m_id > 0 ? QString::number(m_id) : QString(); }
    void setRecipeId(const QString &id);
    View view() const { return m_view; }
    QString error() const { return m_error; }
    QString title() const { return m_recipe ? m_recipe->title : QString(); }
    int stepCount() const { return m_recipe ? int(m_recipe->steps.size()) : 0; }
    int ingredientCount() const { return m_recipe ? int(m_recipe->ingredients.size()) : 0; }
    int pageCount() const { return stepCount() + 2; }
    int page() const { return m_page; }
    void setPage(int page);
    QString pageTitle() const;
    QString middleLine() const;
    double progress() const;
    bool autoRead() const;
    QString servingsLabel() const;
    QString tickCount() const;
    QString startLabel() const;
    QVariantList ingredientLines() const { return m_lines; }
    QVariantList recipeTimers() const;
    QVariantList stepPages() const { return m_stepPages; }
    QVariantList tickedIngredients() const;
    QVariantList doneSteps() const;
    VoiceNotifier *voice() const { return m_voice; }

    // The utterances and label that read a page aloud (empty while the recipe is not loaded).
    std::pair<QStringList, QString> pageSpeech(int page) const;

    Q_INVOKABLE void readPage(int page);
    // After the first frame: reads the opening page when reading aloud is on.
    Q_INVOKABLE void shown();
    // Flips reading aloud; turned on, it reads the page shown.
    Q_INVOKABLE void toggleAutoRead();
    Q_INVOKABLE void toggleIngredient(int position);
    Q_INVOKABLE void toggleStep(int position);
    Q_INVOKABLE void setStepDone(int position);
    Q_INVOKABLE void fewer();
    Q_INVOKABLE void more();
    // A kitchen timer carrying this recipe.
    Q_INVOKABLE void startTimer(int seconds, const QString &label);
    // Nothing ticked, factor 1; the page goes back to the first page itself.
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void close();

signals:
    void recipeIdChanged();
    void changed();
    void pageChanged();
    void cookChanged();
    void linesChanged();
    void autoReadChanged();

protected:
    void connectHolders() override;

private:
    void load();
    void watchCookState();
    void rebuildLines();
    void timersChanged();
    double factor() const;

    qint64 m_id = 0;
    View m_view = Loading;
    QString m_error;
    std::optional<Recipe> m_recipe;
    int m_page = 0;
    QPointer<CookStateNotifier> m_cook;
    VoiceNotifier *m_voice = nullptr;
    QVariantList m_lines, m_stepPages;
    double m_linesFactor = 0;
    QSet<int> m_doneTimers; // finished timers already announced (or finished before)
    bool m_awake = false;
    bool m_closed = false;
    bool m_readWhenLoaded = false; // shown before the recipe was there
    quint64 m_generation = 0;
};

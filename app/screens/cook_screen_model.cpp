/*
 * Drives the cooking page for one recipe: page 0 is the mise en place, pages 1 to n are the steps
 * and page n + 1 is "All done". The recipe comes from the recipe holder's cache or from an
 * asynchronous fetch guarded by a generation counter. Ticks, done steps and the serving factor
 * live in the recipe's CookStateNotifier, and rebuildLines turns recipe plus factor into the
 * ingredient rows and step pages the page draws. Narration reads pages aloud when auto-read is on,
 * and timers that finish are announced. connectHolders wires the holders and keeps the screen
 * awake; close releases that once.
 */
#include "cook_screen_model.h"

#include "app.h"
#include "core/platform.h"
#include "state/cook_state.h"
#include "state/narration.h"
#include "state/recipe_by_id.h"
#include "state/timers.h"
#include "state/voice.h"
#include "util/quantities.h"
#include "util/speech_text.h"
#include "util/step_timers.h"
#include "util/toasts.h"

#include <qcoro/qcorotask.h>

CookScreenModel::CookScreenModel(QObject *parent) : PageModel(parent) {}

CookScreenModel::~CookScreenModel()
{
    close();
}

void CookScreenModel::close()
{
    // Once: the page is told when it is left and again when it is destroyed, maybe much later.
    if (!m_app || std::exchange(m_closed, true))
        return;
    if (m_awake) {
        m_awake = false;
        if (auto awake = m_app->platform().keepAwake) {
            try {
                awake->setKeepAwake(false);
            } catch (...) {
            }
        }
    }
    // Any reading in progress stops when the page is left.
    m_app->narration()->stop();
    if (m_voice)
        m_voice->setEnabled(false);
}

void CookScreenModel::setRecipeId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    // Anything not a positive integer becomes 0: "12" gives 12, "-3" and "abc" give 0, and load
    // then does nothing.
    const qint64 next = ok && n > 0 ? n : 0;
    if (next == m_id)
        return;
    m_id = next;
    emit recipeIdChanged();
    // The cook state is switched before loading so the new recipe's lines use its own factor.
    watchCookState();
    load();
}

void CookScreenModel::connectHolders()
{
    // Owned by this model through the parent.
    m_voice = new VoiceNotifier(m_app->platform().speechRecognition, this);
    if (auto awake = m_app->platform().keepAwake) {
        try {
            awake->setKeepAwake(true);
            m_awake = true;
        } catch (...) {
            // The screen may dim; cooking goes on.
        }
    }
    // Reloads when the holder reports this recipe changed, for example after an edit.
    connect(m_app->recipes(), &RecipeByIdNotifier::recipeChanged, this, [this](qint64 id) {
        if (id == m_id)
            load();
    });
    connect(m_app->narration(), &NarrationNotifier::changed, this, &CookScreenModel::autoReadChanged);
    // Timers that finished before the page opened are not news.
    for (const KitchenTimer &t : m_app->timers()->timers())
        if (t.done)
            m_doneTimers.insert(t.id);
    connect(m_app->timers(), &TimersNotifier::changed, this, &CookScreenModel::timersChanged);
    watchCookState();
    load();
}

void CookScreenModel::watchCookState()
{
    if (m_cook)
        disconnect(m_cook, nullptr, this, nullptr);
    m_cook = m_app && m_id > 0 ? m_app->cookState(m_id) : nullptr;
    if (m_cook)
        connect(m_cook, &CookStateNotifier::changed, this, [this] {
            emit cookChanged();
            // Lines depend only on the factor, so ticks alone do not rebuild them.
            if (factor() != m_linesFactor)
                rebuildLines();
        });
    emit cookChanged();
    rebuildLines();
}

void CookScreenModel::load()
{
    if (!m_app || m_id <= 0)
        return;
    const quint64 generation = ++m_generation;
    // A fetched recipe replaces the shown one; a failure shows Failed only when nothing was loaded
    // yet, so a failed refresh keeps the old recipe on screen.
    auto show = [this](std::optional<Recipe> recipe, QString error) {
        if (recipe) {
            m_recipe = std::move(recipe);
            m_view = Loaded;
            m_error.clear();
        } else if (!m_recipe) {
            m_view = Failed;
            m_error = error;
        }
        // Pages past the end of a recipe edited down are not there any more.
        if (m_page >= pageCount()) {
            m_page = pageCount() - 1;
            emit pageChanged();
        }
        rebuildLines();
        emit changed();
        emit pageChanged();
        // The pending first read is used up only once a recipe is present, and happens only if the
        // page is still 0 and auto-read is on.
        if (m_recipe && std::exchange(m_readWhenLoaded, false) && m_page == 0 && autoRead())
            readPage(0);
    };
    // A cache hit is shown synchronously; the generation was already bumped, so any earlier fetch
    // in flight is discarded.
    if (auto cached = m_app->recipes()->cached(m_id)) {
        show(cached, {});
        return;
    }
    // Parameters instead of captures keep the values in the coroutine frame; show captures this
    // but runs only while self is alive and the generation still matches.
    [](QPointer<CookScreenModel> self, QPointer<AppState> app, qint64 id, quint64 generation,
       auto show) -> QCoro::Task<void> {
        std::optional<Recipe> recipe;
        QString error;
        try {
            recipe = co_await app->recipes()->recipe(id);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (self && self->m_generation == generation)
            show(std::move(recipe), error);
    }(QPointer<CookScreenModel>(this), m_app, m_id, generation, show);
}

double CookScreenModel::factor() const
{
    return m_cook ? m_cook->state().factor : 1.0;
}

void CookScreenModel::rebuildLines()
{
    m_lines.clear();
    m_stepPages.clear();
    m_linesFactor = factor();
    if (m_recipe) {
        const double f = m_linesFactor;
        const auto &ings = m_recipe->ingredients;
        // Headings appear only when some ingredient has a section, at the first row and wherever
        // the section changes; sections [none, none, Sauce, Sauce] give "INGREDIENTS" at row 0 and
        // "SAUCE" at row 2.
        const bool sections = std::any_of(ings.begin(), ings.end(), [](const Ingredient &i) { return i.section.has_value(); });
        for (qsizetype i = 0; i < ings.size(); ++i) {
            const Ingredient &ing = ings[i];
            QString heading;
            if (sections && (i == 0 || ings[i - 1].section != ing.section))
                heading = ing.section ? ing.section->toUpper() : QStringLiteral("INGREDIENTS");
            const QString amount = cookAmount(ing, f);
            const QString note = ing.note.value_or(QString());
            m_lines.append(QVariantMap{{QStringLiteral("position"), int(i)},
                                       {QStringLiteral("lead"), amount.isEmpty() ? amount : amount + QLatin1Char(' ')},
                                       {QStringLiteral("name"), ingredientName(ing)},
                                       {QStringLiteral("note"), note.isEmpty() ? note : QStringLiteral(" (") + note + QLatin1Char(')')},
                                       {QStringLiteral("noteAfterName"), true},
                                       {QStringLiteral("heading"), heading}});
        }
        const auto &steps = m_recipe->steps;
        for (qsizetype s = 0; s < steps.size(); ++s) {
            // Step numbers in labels are 1-based while s indexes the list.
            const int k = int(s) + 1;
            QVariantList timers;
            for (const StepTimerHint &h : timersIn(steps[s].text))
                timers.append(QVariantMap{{QStringLiteral("text"), QStringLiteral("Start ") + h.label},
                                          {QStringLiteral("label"), QStringLiteral("Step %1 · ").arg(k) + h.label},
                                          {QStringLiteral("seconds"), int(h.duration.count())}});
            QVariantList mentioned;
            // ingredientsMentioned yields positions into ings; their amounts use the same factor
            // as the rows.
            for (int p : ingredientsMentioned(steps[s].text, ings))
                mentioned.append(QVariantMap{{QStringLiteral("amount"), cookAmount(ings[p], f)},
                                             {QStringLiteral("name"), ingredientName(ings[p])}});
            m_stepPages.append(QVariantMap{{QStringLiteral("number"), k},
                                           {QStringLiteral("section"), steps[s].section.value_or(QString()).toUpper()},
                                           {QStringLiteral("text"), steps[s].text},
                                           {QStringLiteral("timers"), timers},
                                           {QStringLiteral("mentioned"), mentioned}});
        }
    }
    emit linesChanged();
}

void CookScreenModel::setPage(int page)
{
    // Clamped to the existing pages.
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
    if (autoRead())
        readPage(page);
}

QString CookScreenModel::pageTitle() const
{
    if (m_page == 0)
        return QStringLiteral("Mise en place");
    if (m_page >= stepCount() + 1)
        return QStringLiteral("All done");
    // Page 2 of a 5-step recipe gives "Step 2 of 5".
    return QStringLiteral("Step %1 of %2").arg(m_page).arg(stepCount());
}

QString CookScreenModel::middleLine() const
{
    if (!m_recipe)
        return {};
    if (m_page == 0)
        return QStringLiteral("%1 ingredients · %2 steps").arg(ingredientCount()).arg(stepCount());
    if (m_page >= stepCount() + 1)
        return QStringLiteral("Enjoy!");
    return m_recipe->title;
}

double CookScreenModel::progress() const
{
    // With 4 steps, page 2 gives 0.4 and the "All done" page 5 gives 1.0.
    return double(m_page) / double(stepCount() + 1);
}

bool CookScreenModel::autoRead() const
{
    return m_app && m_app->narration()->autoRead();
}

QString CookScreenModel::servingsLabel() const
{
    const double f = factor();
    // With a known positive servings count the scaled count is shown; otherwise the factor itself
    // followed by "×".
    if (m_recipe && m_recipe->servings && *m_recipe->servings > 0)
        return fmtQty(*m_recipe->servings * f) + QStringLiteral(" servings");
    return fmtQty(f) + QStringLiteral("×");
}

QString CookScreenModel::tickCount() const
{
    // Stale positions of a recipe edited down count too.
    const int ticked = m_cook ? int(m_cook->state().ingredients.size()) : 0;
    return QString::number(ticked) + QLatin1Char('/') + QString::number(ingredientCount());
}

QString CookScreenModel::startLabel() const
{
    const int ticked = m_cook ? int(m_cook->state().ingredients.size()) : 0;
    // An empty recipe never reads as everything prepped.
    return ingredientCount() > 0 && ticked >= ingredientCount() ? QStringLiteral("Everything prepped — start cooking")
                                                                : QStringLiteral("Start cooking");
}

QVariantList CookScreenModel::recipeTimers() const
{
    QVariantList out;
    if (!m_recipe)
        return out;
    // Every timer hint of every step, labelled as on the step pages but without the button text.
    for (qsizetype s = 0; s < m_recipe->steps.size(); ++s)
        for (const StepTimerHint &h : timersIn(m_recipe->steps[s].text))
            out.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Step %1 · ").arg(s + 1) + h.label},
                                   {QStringLiteral("seconds"), int(h.duration.count())}});
    return out;
}

QVariantList CookScreenModel::tickedIngredients() const
{
    return m_cook ? CookState::positionsValue(m_cook->state().ingredients) : QVariantList();
}

QVariantList CookScreenModel::doneSteps() const
{
    return m_cook ? CookState::positionsValue(m_cook->state().steps) : QVariantList();
}

std::pair<QStringList, QString> CookScreenModel::pageSpeech(int page) const
{
    // Without a recipe both the utterances and the label are empty.
    if (!m_recipe)
        return {};
    const int n = stepCount();
    // Page 0 (and anything below) reads a header, then each ingredient at the current factor.
    if (page <= 0) {
        QStringList u{QStringLiteral("Mise en place. %1 ingredients.").arg(ingredientCount())};
        for (const Ingredient &ing : m_recipe->ingredients)
            u.append(speakIngredient(ing, factor()));
        return {u, QStringLiteral("Ingredients")};
    }
    if (page > n)
        return {{QStringLiteral("All done. Enjoy!")}, QStringLiteral("Done")};
    // Pages 1 to n map to steps[page - 1].
    return {{QStringLiteral("Step %1 of %2.").arg(page).arg(n), speakText(m_recipe->steps[page - 1].text)},
            QStringLiteral("Step %1").arg(page)};
}

void CookScreenModel::readPage(int page)
{
    if (!m_app || !m_recipe)
        return;
    auto [utterances, label] = pageSpeech(page);
    m_app->narration()->speakSequence(utterances, label);
}

void CookScreenModel::shown()
{
    // Opened straight onto a recipe still on its way: the first page is read once it is there.
    if (!m_recipe)
        m_readWhenLoaded = true;
    else if (autoRead())
        readPage(0);
}

void CookScreenModel::toggleAutoRead()
{
    if (!m_app)
        return;
    // Turning it on reads the current page right away; turning it off only changes the setting.
    const bool on = !autoRead();
    m_app->narration()->setAutoRead(on);
    if (on)
        readPage(m_page);
}

void CookScreenModel::toggleIngredient(int position)
{
    if (m_cook)
        m_cook->toggleIngredient(position);
}

void CookScreenModel::toggleStep(int position)
{
    if (m_cook)
        m_cook->toggleStep(position);
}

void CookScreenModel::setStepDone(int position)
{
    if (m_cook)
        m_cook->setStepDone(position);
}

void CookScreenModel::fewer()
{
    // The next scale is chosen by stepScale from the recipe's servings, the current factor and the
    // direction.
    if (m_cook && m_recipe)
        m_cook->setFactor(stepScale(m_recipe->servings, factor(), -1));
}

void CookScreenModel::more()
{
    if (m_cook && m_recipe)
        m_cook->setFactor(stepScale(m_recipe->servings, factor(), +1));
}

void CookScreenModel::startTimer(int seconds, const QString &label)
{
    // Non-positive durations are ignored; the timer carries the recipe id and title.
    if (!m_app || !m_recipe || seconds <= 0)
        return;
    m_app->timers()->start(std::chrono::seconds(seconds), label, m_id, m_recipe->title);
}

void CookScreenModel::startOver()
{
    if (m_cook)
        m_cook->reset();
}

void CookScreenModel::timersChanged()
{
    // done is rebuilt from the current timers, so removed timers drop out and only ids not seen
    // done before are fresh.
    QSet<int> done;
    QList<const KitchenTimer *> fresh;
    for (const KitchenTimer &t : m_app->timers()->timers()) {
        if (!t.done)
            continue;
        done.insert(t.id);
        if (!m_doneTimers.contains(t.id))
            fresh.append(&t);
    }
    // Updated even with auto-read off, so turning it on later does not announce old timers.
    m_doneTimers = done;
    if (!autoRead())
        return;
    // Each its own sequence: a second one finishing in the same tick replaces the first.
    for (const KitchenTimer *t : fresh) {
        QString label = t->label;
        // The middle dot of labels like "Step 2 · …" becomes a comma before the label is spoken.
        label.replace(QStringLiteral("·"), QStringLiteral(","));
        m_app->narration()->speakSequence({QStringLiteral("Timer done: ") + label + QLatin1Char('.')},
                                          QStringLiteral("Timer"));
    }
}

/*
 * Backs the recipe page. It loads one recipe by id through the app's recipe store, follows that
 * recipe's cooking progress through a CookStateNotifier, and sends the page's edits, sharing,
 * versions and cook-log actions to the server. setRecipeId and connectHolders both call
 * watchCookState and then load. load takes a cached recipe at once or awaits a fetch, and a
 * generation counter drops answers that a newer load replaced. Each action runs as a detached
 * coroutine holding weak pointers to the page and the app, so it can finish and toast after the
 * page closes.
 */
#include "recipe_screen_model.h"

#include "util/plan_days.h"

#include "app.h"
#include "api/api_exception.h"
#include "api/hub_api.h"
#include "core/platform.h"
#include "core/session.h"
#include "state/cook_state.h"
#include "state/narration.h"
#include "state/recipe_by_id.h"
#include "util/hub_nudge.h"
#include "util/hub_photo.h"
#include "util/labels.h"
#include "util/quantities.h"
#include "util/speech_text.h"
#include "util/toasts.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorotask.h>

void RecipeScreenModel::setRecipeId(const QString &id)
{
    // Anything that is not a positive whole number becomes 0, which load ignores: "abc" or "-3"
    // gives 0, while "42" gives 42. Setting the same id again changes nothing.
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    const qint64 next = ok && n > 0 ? n : 0;
    if (next == m_id)
        return;
    m_id = next;
    emit recipeIdChanged();
    watchCookState();
    load();
}

void RecipeScreenModel::connectHolders()
{
    // Any change to the shown recipe in the store reloads it; changes to other recipes are
    // ignored.
    connect(m_app->recipes(), &RecipeByIdNotifier::recipeChanged, this, [this](qint64 id) {
        if (id == m_id)
            load();
    });
    watchCookState();
    load();
}

void RecipeScreenModel::watchCookState()
{
    // Drops every connection from the old cook state to this page before picking the new one, so
    // progress on the previously shown recipe no longer fires cookChanged.
    if (m_cook)
        disconnect(m_cook, nullptr, this, nullptr);
    // Without an app or a valid id there is no cook state. The getters then report a factor of 1
    // and no ticks, and the toggles do nothing.
    m_cook = m_app && m_id > 0 ? m_app->cookState(m_id) : nullptr;
    if (m_cook)
        connect(m_cook, &CookStateNotifier::changed, this, &RecipeScreenModel::cookChanged);
    emit cookChanged();
}

double RecipeScreenModel::factor() const
{
    return m_cook ? m_cook->state().factor : 1.0;
}

QVariantList RecipeScreenModel::tickedIngredients() const
{
    // The positions are the ticked indexes that the page binds its checkmarks to.
    return m_cook ? CookState::positionsValue(m_cook->state().ingredients) : QVariantList();
}

QVariantList RecipeScreenModel::doneSteps() const
{
    return m_cook ? CookState::positionsValue(m_cook->state().steps) : QVariantList();
}

bool RecipeScreenModel::cookEmpty() const
{
    return !m_cook || m_cook->state().isEmpty();
}

QString RecipeScreenModel::cookAction() const
{
    if (!m_recipe || m_recipe->steps.isEmpty())
        return {};
    // Empty when the recipe has no steps, so the page can hide the button. Any finished step turns
    // Cook into Continue cooking; ticked ingredients alone do not.
    return m_cook && !m_cook->state().steps.isEmpty() ? QStringLiteral("Continue cooking") : QStringLiteral("Cook");
}

void RecipeScreenModel::toggleIngredient(int position)
{
    if (m_cook)
        m_cook->toggleIngredient(position);
}

void RecipeScreenModel::toggleStep(int position)
{
    if (m_cook)
        m_cook->toggleStep(position);
}

void RecipeScreenModel::clearCookState()
{
    if (m_cook)
        m_cook->reset();
}

void RecipeScreenModel::openCook()
{
    // Opens cooking mode only for recipes that have steps, the same case in which cookAction is
    // not empty.
    if (m_app && m_recipe && !m_recipe->steps.isEmpty())
        m_app->router()->push(QStringLiteral("/recipe/%1/cook").arg(m_id));
}

void RecipeScreenModel::load()
{
    if (!m_app || m_id <= 0)
        return;
    // The generation is bumped even on the cached path, so a fetch still in flight is discarded
    // when it returns.
    const quint64 generation = ++m_generation;
    // A cached recipe shows at once without any request or loading state.
    if (auto cached = m_app->recipes()->cached(m_id)) {
        m_recipe = cached;
        m_view = Loaded;
        m_error.clear();
        emit changed();
        return;
    }
    // A reload keeps the recipe on the page; only the first load shows the ring.
    if (!m_recipe || m_recipe->id != m_id) {
        // Switching to another id clears the old recipe so it never shows under the new id, and
        // the page shows the loading ring. A reload of the same id keeps the recipe visible.
        m_recipe.reset();
        m_view = Loading;
        emit changed();
    }
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id, quint64 generation) -> QCoro::Task<void> {
        std::optional<Recipe> recipe;
        QString error;
        try {
            recipe = co_await app->recipes()->recipe(id);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (!self || self->m_generation != generation)
            co_return;
        // A failed fetch fails the page only when nothing is shown. With a recipe already on
        // screen, the error becomes a toast and the page stays Loaded.
        if (recipe) {
            self->m_recipe = recipe;
            self->m_view = Loaded;
            self->m_error.clear();
        } else if (!self->m_recipe) {
            self->m_view = Failed;
            self->m_error = error;
        } else if (app) {
            app->toasts()->show(error);
        }
        emit self->changed();
    }(QPointer<RecipeScreenModel>(this), m_app, m_id, generation);
}

void RecipeScreenModel::retry()
{
    if (!m_app || m_id <= 0)
        return;
    // Cleared first, so the reload set off by invalidate counts as a first load: it shows the
    // ring, and a second failure shows Failed again instead of a toast.
    m_recipe.reset();
    m_app->recipes()->invalidate(m_id); // reloads through recipeChanged
}

QString RecipeScreenModel::nutritionText() const
{
    if (!hasNutrition())
        return QStringLiteral("No nutrition info");
    return m_recipe->nutrition->label() + QStringLiteral(" / serving");
}

QString RecipeScreenModel::nutritionTip() const
{
    return hasNutrition() ? QStringLiteral("Per serving, ") + m_recipe->nutrition->sourceLabel() : QString();
}

void RecipeScreenModel::patch(QJsonObject changes, std::optional<QString> toast)
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    // Captures the id rather than the page, so the update and its toast complete after the page
    // closes; the page's copy of the recipe is not touched here.
    [](QPointer<AppState> app, qint64 id, QJsonObject changes, std::optional<QString> toast) -> QCoro::Task<void> {
        try {
            co_await app->recipes()->update(id, changes);
            if (!app)
                co_return;
            app->invalidateLibrary(id);
            if (toast)
                app->toasts()->show(*toast);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, *m_recipe->id, changes, toast);
}

void RecipeScreenModel::toggleFavorite()
{
    // Sends the negation of the loaded flag, with no toast.
    if (m_recipe)
        patch(QJsonObject{{QStringLiteral("is_favorite"), !m_recipe->isFavorite}}, std::nullopt);
}

void RecipeScreenModel::estimateNutrition(bool force)
{
    // Only one estimate runs at a time; force is passed on to the store unchanged.
    if (!m_app || !m_recipe || !m_recipe->id || m_nutritionBusy)
        return;
    m_nutritionBusy = true;
    emit nutritionBusyChanged();
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id, bool force) -> QCoro::Task<void> {
        try {
            co_await app->recipes()->estimateNutrition(id, force);
            if (app)
                app->invalidateLibrary(id);
        } catch (const ApiException &e) {
            // A not_configured flag in the error data gives a hint about the server settings;
            // other API errors show their own text.
            const bool notConfigured = e.data() && e.data()->value(QStringLiteral("not_configured")).toBool();
            if (app)
                app->toasts()->show(notConfigured ? QStringLiteral("Needs the smart clean-up key (Settings → Server settings).")
                                                  : e.error());
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (self) {
            self->m_nutritionBusy = false;
            emit self->nutritionBusyChanged();
        }
    }(QPointer<RecipeScreenModel>(this), m_app, *m_recipe->id, force);
}

void RecipeScreenModel::openSource()
{
    if (!m_app || !m_recipe || !m_recipe->sourceUrl)
        return;
    const QUrl url(*m_recipe->sourceUrl);
    // Only valid http and https links are opened, and only where the platform has a URL opener.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && m_app->platform().urlOpener)
        m_app->platform().urlOpener->openUrl(url);
}

void RecipeScreenModel::setFactor(double f)
{
    if (m_cook)
        m_cook->setFactor(f);
}

void RecipeScreenModel::readAloud()
{
    if (!m_app || !m_recipe)
        return;
    // The sequence is the title, then "Ingredients." with one utterance per ingredient scaled by
    // the current factor, then "Method." with numbered steps. Two steps add "Step 1. …" and "Step
    // 2. …". A heading is left out when its section is empty.
    QStringList utterances{m_recipe->title};
    if (!m_recipe->ingredients.isEmpty())
        utterances.append(QStringLiteral("Ingredients."));
    for (const Ingredient &ing : m_recipe->ingredients)
        utterances.append(speakIngredient(ing, factor()));
    if (!m_recipe->steps.isEmpty())
        utterances.append(QStringLiteral("Method."));
    for (qsizetype i = 0; i < m_recipe->steps.size(); ++i)
        utterances.append(QStringLiteral("Step ") + QString::number(i + 1) + QStringLiteral(". ")
                          + speakText(m_recipe->steps[i].text));
    m_app->narration()->speakSequence(utterances, m_recipe->title);
}

void RecipeScreenModel::stopNarration()
{
    if (m_app)
        m_app->narration()->stop();
}

void RecipeScreenModel::copyList()
{
    if (!m_app || !m_recipe || !m_app->platform().clipboard)
        return;
    // The copied list is scaled by the current factor, like the read-aloud ingredients.
    m_app->platform().clipboard->setText(ingredientListText(*m_recipe, factor()));
    m_app->toasts()->show(QStringLiteral("Ingredient list copied."));
}

void RecipeScreenModel::copyLink()
{
    if (!m_app || !m_recipe || !m_recipe->id || !m_app->platform().clipboard)
        return;
    QString server = m_app->session()->serverUrl();
    // Trailing slashes are stripped, so a server address ending in two slashes still gives exactly
    // one slash before r/ and the id.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    m_app->platform().clipboard->setText(server + QStringLiteral("/r/") + QString::number(*m_recipe->id));
    m_app->toasts()->show(QStringLiteral("Link copied — it opens in the app on phones that have Kettlewise."));
}

void RecipeScreenModel::shareToHub(bool withPhoto)
{
    // Refuses while a share runs or without an API client.
    if (!m_app || !m_recipe || !m_recipe->id || m_hubBusy || !m_app->apiClient())
        return;
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 id,
       bool withPhoto) -> QCoro::Task<void> {
        QByteArray photo;
        // The photo is picked before the busy flag goes up. When no photo comes back, the share
        // ends silently and the flag is never raised.
        if (withPhoto) {
            std::optional<QByteArray> picked;
            try {
                picked = co_await hub_photo::pick(app->platform());
            } catch (const std::exception &e) {
                if (app)
                    app->toasts()->show(QString::fromUtf8(e.what()));
                co_return;
            }
            if (!picked)
                co_return;
            photo = *picked;
        }
        // Checked again after the picker, since another share may have started while it was open.
        if (!self || self->m_hubBusy)
            co_return;
        self->m_hubBusy = true;
        emit self->hubBusyChanged();
        std::optional<QString> handle;
        QString failure;
        try {
            handle = co_await api::hubShare(client, id, photo);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (self) {
            self->m_hubBusy = false;
            emit self->hubBusyChanged();
        }
        if (!app)
            co_return;
        // A missing handle means the share call threw; its failure text is shown.
        if (!handle) {
            app->toasts()->show(failure);
            co_return;
        }
        // The recipe now says it is on the hub (no more nudges for it).
        app->invalidateLibrary(id);
        QPointer<AppState> target(app);
        // The toast's action holds its own weak pointer to the app, because it may run long after
        // this coroutine has ended.
        app->toasts()->show(QStringLiteral("Shared to the hub as %1.").arg(*handle), QStringLiteral("Open hub"), [target] {
            if (target)
                target->router()->push(QStringLiteral("/hub"));
        });
    }(QPointer<RecipeScreenModel>(this), m_app, m_app->apiClient(), *m_recipe->id, withPhoto);
}

void RecipeScreenModel::unshareFromHub()
{
    if (!m_app || !m_recipe || !m_recipe->id || !m_app->apiClient())
        return;
    [](QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 id) -> QCoro::Task<void> {
        try {
            // The removed result tells apart a recipe that was on the hub from one that was not;
            // both cases invalidate the library entry.
            const bool removed = co_await api::hubUnshare(client, id);
            if (!app)
                co_return;
            app->invalidateLibrary(id);
            app->toasts()->show(removed ? QStringLiteral("Removed from the hub.") : QStringLiteral("This recipe was not on the hub."));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, m_app->apiClient(), *m_recipe->id);
}

// The desktop's share function puts a text on the clipboard; without one, copying is the share.
static QCoro::Task<void> shareOrCopy(QPointer<AppState> app, QString text, QString subject)
{
    // Tries the platform's share function first, then the clipboard, and throws when neither
    // exists so that the caller's catch shows the message.
    if (auto sharing = app->platform().sharing)
        co_await sharing->shareText(text, subject);
    else if (auto clipboard = app->platform().clipboard)
        clipboard->setText(text);
    else
        throw std::runtime_error("Nothing here can share a text.");
}

void RecipeScreenModel::shareLink()
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    QString server = m_app->session()->serverUrl();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    // The link is built the same way as in copyLink, with one slash between the server and r/.
    const QString link = server + QStringLiteral("/r/") + QString::number(*m_recipe->id);
    [](QPointer<AppState> app, QString link, QString title) -> QCoro::Task<void> {
        try {
            co_await shareOrCopy(app, link, title);
            if (app)
                app->toasts()->show(QStringLiteral("Link copied — it opens in the app on phones that have Kettlewise."));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(QStringLiteral("Could not share: ") + failureText(e));
        }
    }(m_app, link, m_recipe->title);
}

void RecipeScreenModel::shareList()
{
    if (!m_app || !m_recipe)
        return;
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, QString text, QString title) -> QCoro::Task<void> {
        try {
            co_await shareOrCopy(app, text, QStringLiteral("Shopping list: ") + title);
            if (app)
                app->toasts()->show(QStringLiteral("Ingredient list copied."));
        } catch (const std::exception &) {
            // A failed share falls back to copyList, which copies only when a clipboard exists and
            // shows its own toast.
            if (self)
                self->copyList();
        }
    }(QPointer<RecipeScreenModel>(this), m_app, ingredientListText(*m_recipe, factor()), m_recipe->title);
}

QString RecipeScreenModel::tagsText() const
{
    return m_recipe ? QStringList(m_recipe->tags).join(QStringLiteral(", ")) : QString();
}

QStringList RecipeScreenModel::courseChoices() const
{
    // Entry 0 is Automatic, with the recipe's current course in brackets. The labels follow in
    // courseLabels order, so entry i+1 is courseLabels()[i].
    QStringList out{QStringLiteral("Automatic (") + courseLabel(m_recipe ? m_recipe->course : std::nullopt)
                    + QLatin1Char(')')};
    for (const auto &[key, label] : courseLabels())
        out.append(label);
    return out;
}

int RecipeScreenModel::courseIndex() const
{
    // Returns 0, the Automatic entry, when the course was not set by hand or is not in the list.
    if (!m_recipe || !m_recipe->courseSet || !m_recipe->course)
        return 0;
    const auto &courses = courseLabels();
    for (qsizetype i = 0; i < courses.size(); ++i)
        if (courses[i].first == *m_recipe->course)
            return int(i) + 1;
    return 0;
}

void RecipeScreenModel::saveNotes(const QString &notes, const QString &tagsText, int courseIndex)
{
    QJsonArray tags;
    // Tags are split on commas, trimmed, and empty pieces dropped: " a, ,b " gives a and b.
    for (const QString &piece : tagsText.split(QLatin1Char(','))) {
        if (const QString t = piece.trimmed(); !t.isEmpty())
            tags.append(t);
    }
    const auto &courses = courseLabels();
    // Any index outside 1..count, including 0 for Automatic, sends an empty course. Notes, tags
    // and course always go together in one patch.
    const QString course = courseIndex >= 1 && courseIndex <= courses.size() ? courses[courseIndex - 1].first : QString();
    patch(QJsonObject{{QStringLiteral("notes"), notes},
                      {QStringLiteral("tags"), tags},
                      {QStringLiteral("course"), course}},
          QStringLiteral("Saved."));
}

QString RecipeScreenModel::versionsNote() const
{
    if (m_versionRows.isEmpty())
        return QStringLiteral("No earlier versions yet — one is kept whenever the title, servings, ingredients or "
                              "steps change (edits, Smart fix, merges).");
    // The counts shown are those stored when the versions last loaded, not the live recipe.
    return QStringLiteral("Current: %1 ingredients · %2 steps. Tap a version to put it back (today’s state is kept "
                          "as a version too).")
        .arg(m_versionsIngredients)
        .arg(m_versionsSteps);
}

void RecipeScreenModel::loadVersions()
{
    // Skipped while a versions load is already running.
    if (!m_app || !m_recipe || !m_recipe->id || m_versionsLoading)
        return;
    m_versionsLoading = true;
    emit versionsChanged();
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id) -> QCoro::Task<void> {
        std::optional<QList<RecipeVersion>> versions;
        try {
            versions = co_await app->recipes()->versions(id);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (!self)
            co_return;
        self->m_versionsLoading = false;
        // Rows are rebuilt only when the fetch worked and a recipe is still shown. Otherwise only
        // versionsChanged fires, ending the loading state without versionsReady.
        if (versions && self->m_recipe) {
            self->m_versionRows.clear();
            for (const RecipeVersion &v : *versions) {
                // Ids go to QML as doubles. createdAt is cut to its first 16 characters for the
                // row line and its first 10 for the question.
                self->m_versionRows.append(QVariantMap{
                    {QStringLiteral("id"), double(v.id)},
                    {QStringLiteral("label"), v.label},
                    {QStringLiteral("line"), v.createdAt.left(16) + QStringLiteral(" · ") + v.title
                                                 + QStringLiteral(" · %1 ingredients · %2 steps")
                                                       .arg(v.ingredientCount)
                                                       .arg(v.stepCount)},
                    {QStringLiteral("question"),
                     QStringLiteral("The recipe goes back to %1 ingredients and %2 steps as of %3. Your notes, tags "
                                    "and cookbooks stay; the current state is saved as a version first.")
                         .arg(v.ingredientCount)
                         .arg(v.stepCount)
                         .arg(v.createdAt.left(10))},
                });
            }
            self->m_versionsIngredients = int(self->m_recipe->ingredients.size());
            self->m_versionsSteps = int(self->m_recipe->steps.size());
            emit self->versionsChanged();
            emit self->versionsReady();
        } else {
            emit self->versionsChanged();
        }
    }(QPointer<RecipeScreenModel>(this), m_app, *m_recipe->id);
}

void RecipeScreenModel::restoreVersion(double versionId, const QString &label)
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    // The version id arrives from QML as a double and is truncated to qint64.
    [](QPointer<AppState> app, qint64 recipeId, qint64 versionId, QString label) -> QCoro::Task<void> {
        try {
            co_await app->recipes()->restoreVersion(versionId);
            if (!app)
                co_return;
            app->invalidateLibrary(recipeId);
            app->toasts()->show(QStringLiteral("Restored “") + label + QStringLiteral("”."));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, *m_recipe->id, qint64(versionId), label);
}

void RecipeScreenModel::deleteRecipe()
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    [](QPointer<AppState> app, qint64 id) -> QCoro::Task<void> {
        try {
            co_await app->recipes()->remove(id);
            if (!app)
                co_return;
            app->invalidateLibrary(id);
            // After removal, the stored cooking progress is reset and the page goes back to the
            // start route.
            app->cookState(id)->reset(); // its stored progress goes with it
            app->router()->go(QStringLiteral("/"));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, *m_recipe->id);
}

double RecipeScreenModel::cookRating() const
{
    return m_recipe ? CookLogSummary::ofRecipe(*m_recipe).rating.value_or(0) : 0;
}

QString RecipeScreenModel::cookLine() const
{
    if (!m_recipe)
        return {};
    const CookLogSummary s = CookLogSummary::ofRecipe(*m_recipe);
    // With a rating, the line is the rating text, a dot and the count label; without one, it is
    // the count label alone.
    return s.rating ? ratingText(*s.rating) + QStringLiteral(" · ") + s.countLabel() : s.countLabel();
}

bool RecipeScreenModel::madeBefore() const
{
    return m_recipe && CookLogSummary::ofRecipe(*m_recipe).count > 0;
}

QString RecipeScreenModel::logTitle() const
{
    // Until a log has loaded, and while it reloads, the title stays "Cook log".
    return m_log && !m_logLoading ? m_log->summary.label() : QStringLiteral("Cook log");
}

QVariantList RecipeScreenModel::logEntries() const
{
    QVariantList out;
    if (!m_log)
        return out;
    for (const CookLogEntry &e : m_log->entries) {
        QString title = e.cookedAt + QStringLiteral(" · ") + agoLabel(e.cookedAt);
        if (e.actor)
            title += QStringLiteral(" · ") + *e.actor;
        // A missing rating reaches QML as -1.
        out.append(QVariantMap{{QStringLiteral("id"), double(e.id)},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("note"), e.note.value_or(QString())},
                               {QStringLiteral("rating"), e.rating ? double(*e.rating) : -1.0}});
    }
    return out;
}

QString RecipeScreenModel::ratingWord(int rating) const
{
    // Only 1 to 5 count as a rating; anything else asks the shared ratingWord for the no-rating
    // wording.
    return ::ratingWord(rating >= 1 && rating <= 5 ? std::optional<int>(rating) : std::nullopt);
}

QString RecipeScreenModel::dayChipText(const QString &day) const
{
    const QDate d = QDate::fromString(day, Qt::ISODate);
    // Today's date reads Today; any other day uses the locale with a short weekday and month.
    if (d == QDate::currentDate())
        return QStringLiteral("Today");
    return QLocale().toString(d, QStringLiteral("ddd, MMM d"));
}

void RecipeScreenModel::logCooking(const QString &day, const QString &note, int rating)
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    // A day not in ISO form is ignored without a message.
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid())
        return;
    // The note is trimmed, sent as none when empty, and otherwise cut to 500 characters. A rating
    // outside 1 to 5 goes as none.
    const QString trimmed = note.trimmed();
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id, QDate date, std::optional<QString> note,
       std::optional<int> rating, bool onHub) -> QCoro::Task<void> {
        try {
            const auto added = co_await app->recipes()->logCooking(id, date, note, rating);
            if (!app)
                co_return;
            app->invalidateLibrary(id);
            // The cook log is reloaded only when the page already holds one, that is, when it was
            // opened before.
            if (self && self->m_log)
                self->loadCookLog();
            // The toast repeats one star per rating point, so 4 gives four stars.
            app->toasts()->show(added.first.rating
                                    ? QStringLiteral("Logged — ") + QString(*added.first.rating, QChar(0x2605)) + QStringLiteral(". Enjoy!")
                                    : QStringLiteral("Logged. Enjoy!"));
            // A keeper, or a regular: offer the hub, once the logged message has been read.
            if (!onHub && (added.first.rating.value_or(0) == 5 || added.second.count > 2)) {
                // The hub is offered for a 5-star log, or once the returned count is above 2, and
                // only for recipes not already on the hub. The timer holds a weak pointer, so
                // nothing runs if the app is gone by then.
                QPointer<AppState> later(app);
                std::shared_ptr<ApiClient> client = app->apiClient();
                QTimer::singleShot(hub_nudge::delayMs, app, [later, client, id] {
                    if (later)
                        hub_nudge::maybe(later, client, id);
                });
            }
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(QPointer<RecipeScreenModel>(this), m_app, *m_recipe->id, date,
      trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed.left(500)),
      rating >= 1 && rating <= 5 ? std::optional<int>(rating) : std::nullopt, m_recipe->hubShared);
}

void RecipeScreenModel::loadCookLog()
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    // Each load takes a new generation, and an older answer is dropped after its await.
    const quint64 generation = ++m_logGeneration;
    m_logLoading = true;
    m_logError.clear();
    emit logChanged();
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id, quint64 generation) -> QCoro::Task<void> {
        std::optional<CookLog> log;
        QString error;
        try {
            log = co_await app->recipes()->cookLog(id);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (!self || self->m_logGeneration != generation)
            co_return;
        self->m_logLoading = false;
        // On failure the log is cleared and the error text is kept for the page.
        self->m_log = log;
        self->m_logError = error;
        emit self->logChanged();
    }(QPointer<RecipeScreenModel>(this), m_app, *m_recipe->id, generation);
}

void RecipeScreenModel::removeLogEntry(double entryId)
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id, qint64 entry) -> QCoro::Task<void> {
        try {
            co_await app->recipes()->removeCookLogEntry(entry);
            // A removed entry reloads the log before the library entry is invalidated; a failure
            // only toasts.
            if (self)
                self->loadCookLog();
            if (app)
                app->invalidateLibrary(id);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(QPointer<RecipeScreenModel>(this), m_app, *m_recipe->id, qint64(entryId));
}

double RecipeScreenModel::servingsOrNone() const
{
    const auto &r = m_recipe;
    // Returns -1 when there are no usable servings, which includes zero and negative values.
    return r && r->servings && *r->servings > 0 ? *r->servings : -1;
}

void RecipeScreenModel::planned(const QString &day, const QString &slot)
{
    if (!m_app)
        return;
    const QDate date = plan::parseYmd(day);
    // The View action first moves the plan to the week of the planned day, then goes to the plan
    // page; it holds its own copy of the app pointer and does nothing if the app is gone.
    m_app->toasts()->show(plan::plannedMessage(date, slot), QStringLiteral("View"), [app = m_app, date] {
                              if (!app)
                                  return;
                              app->plan()->setShownWeek(date);
                              app->router()->go(QStringLiteral("/plan"));
                          });
}

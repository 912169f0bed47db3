#include "recipe_screen_model.h"

#include "app.h"
#include "api/api_exception.h"
#include "core/platform.h"
#include "core/session.h"
#include "state/narration.h"
#include "state/recipe_by_id.h"
#include "util/labels.h"
#include "util/quantities.h"
#include "util/speech_text.h"
#include "util/toasts.h"

#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

void RecipeScreenModel::setRecipeId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    const qint64 next = ok && n > 0 ? n : 0;
    if (next == m_id)
        return;
    m_id = next;
    emit recipeIdChanged();
    load();
}

void RecipeScreenModel::connectHolders()
{
    connect(m_app->recipes(), &RecipeByIdNotifier::recipeChanged, this, [this](qint64 id) {
        if (id == m_id)
            load();
    });
    load();
}

void RecipeScreenModel::load()
{
    if (!m_app || m_id <= 0)
        return;
    const quint64 generation = ++m_generation;
    if (auto cached = m_app->recipes()->cached(m_id)) {
        m_recipe = cached;
        m_view = Loaded;
        m_error.clear();
        emit changed();
        return;
    }
    // A reload keeps the recipe on the page; only the first load shows the ring.
    if (!m_recipe || m_recipe->id != m_id) {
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
    if (m_recipe)
        patch(QJsonObject{{QStringLiteral("is_favorite"), !m_recipe->isFavorite}}, std::nullopt);
}

void RecipeScreenModel::estimateNutrition(bool force)
{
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
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && m_app->platform().urlOpener)
        m_app->platform().urlOpener->openUrl(url);
}

void RecipeScreenModel::setFactor(double f)
{
    if (!(f > 0) || f == m_factor)
        return;
    m_factor = f;
    emit factorChanged();
}

void RecipeScreenModel::readAloud()
{
    if (!m_app || !m_recipe)
        return;
    QStringList utterances{m_recipe->title};
    if (!m_recipe->ingredients.isEmpty())
        utterances.append(QStringLiteral("Ingredients."));
    for (const Ingredient &ing : m_recipe->ingredients)
        utterances.append(speakIngredient(ing, m_factor));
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
    m_app->platform().clipboard->setText(ingredientListText(*m_recipe, m_factor));
    m_app->toasts()->show(QStringLiteral("Ingredient list copied."));
}

void RecipeScreenModel::copyLink()
{
    if (!m_app || !m_recipe || !m_recipe->id || !m_app->platform().clipboard)
        return;
    QString server = m_app->session()->serverUrl();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    m_app->platform().clipboard->setText(server + QStringLiteral("/r/") + QString::number(*m_recipe->id));
    m_app->toasts()->show(QStringLiteral("Link copied — it opens in the app on phones that have Kettlewise."));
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
    return s.rating ? ratingText(*s.rating) + QStringLiteral(" · ") + s.countLabel() : s.countLabel();
}

bool RecipeScreenModel::madeBefore() const
{
    return m_recipe && CookLogSummary::ofRecipe(*m_recipe).count > 0;
}

QString RecipeScreenModel::logTitle() const
{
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
        out.append(QVariantMap{{QStringLiteral("id"), double(e.id)},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("note"), e.note.value_or(QString())},
                               {QStringLiteral("rating"), e.rating ? double(*e.rating) : -1.0}});
    }
    return out;
}

QString RecipeScreenModel::ratingWord(int rating) const
{
    return ::ratingWord(rating >= 1 && rating <= 5 ? std::optional<int>(rating) : std::nullopt);
}

QString RecipeScreenModel::dayChipText(const QString &day) const
{
    const QDate d = QDate::fromString(day, Qt::ISODate);
    if (d == QDate::currentDate())
        return QStringLiteral("Today");
    return QLocale().toString(d, QStringLiteral("ddd, MMM d"));
}

void RecipeScreenModel::logCooking(const QString &day, const QString &note, int rating)
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid())
        return;
    const QString trimmed = note.trimmed();
    [](QPointer<RecipeScreenModel> self, QPointer<AppState> app, qint64 id, QDate date, std::optional<QString> note,
       std::optional<int> rating) -> QCoro::Task<void> {
        try {
            const auto added = co_await app->recipes()->logCooking(id, date, note, rating);
            if (!app)
                co_return;
            app->invalidateLibrary(id);
            if (self && self->m_log)
                self->loadCookLog();
            app->toasts()->show(added.first.rating
                                    ? QStringLiteral("Logged — ") + QString(*added.first.rating, QChar(0x2605)) + QStringLiteral(". Enjoy!")
                                    : QStringLiteral("Logged. Enjoy!"));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(QPointer<RecipeScreenModel>(this), m_app, *m_recipe->id, date,
      trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed.left(500)),
      rating >= 1 && rating <= 5 ? std::optional<int>(rating) : std::nullopt);
}

void RecipeScreenModel::loadCookLog()
{
    if (!m_app || !m_recipe || !m_recipe->id)
        return;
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

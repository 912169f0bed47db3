#include "recipe_screen_model.h"

#include "app.h"
#include "api/api_exception.h"
#include "core/platform.h"
#include "state/recipe_by_id.h"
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

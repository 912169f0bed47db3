/*
 * Searches the recipe library for the picker sheet. setQuery restarts a single-shot timer, so a
 * search goes out only after typing pauses for pauseMs, while clearing the text searches at once.
 * search asks for one page of recipes through startLoad and turns each recipe into a row map with
 * a joined detail line.
 */
#include "recipe_picker_model.h"

#include "api/recipe_api.h"
#include "app.h"

RecipePickerModel::RecipePickerModel(QObject *parent) : PageModel(parent)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    // The trimmed query is read when the timer fires, so the latest text is the one searched.
    connect(&m_pause, &QTimer::timeout, this, [this] { search(m_query.trimmed()); });
}

void RecipePickerModel::setQuery(const QString &q)
{
    if (q == m_query)
        return;
    m_query = q;
    emit queryChanged();
    // Stopping the timer keeps a pending search for older text from following this immediate one.
    if (q.isEmpty()) {
        m_pause.stop();
        search(QString());
    } else {
        // Restarting on every keystroke pushes the search back until the typing pauses.
        m_pause.start();
    }
}

void RecipePickerModel::start() { search(m_query.trimmed()); }

void RecipePickerModel::search(const QString &text)
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_loading = true;
    m_error.clear();
    emit changed();
    api::RecipeListParams params;
    params.q = text;
    params.perPage = pageSize;
    startLoad<api::RecipeList>(
        this, m_generation, [client, params] { return api::listRecipes(client, params); },
        [this](std::optional<api::RecipeList> list, std::optional<ApiException> failure) {
            m_loading = false;
            m_searched = true;
            if (list) {
                QVariantList rows;
                for (const Recipe &r : list->items) {
                    QStringList line;
                    // Missing parts are skipped, so a line such as host · minutes · yield never
                    // has empty separators.
                    if (r.sourceHost && !r.sourceHost->isEmpty())
                        line.append(*r.sourceHost);
                    if (const QString m = minutesLabel(r.totalMin); !m.isEmpty())
                        line.append(m);
                    if (const QString y = r.yieldLabel(); !y.isEmpty())
                        line.append(y);
                    // A recipe without an id gets 0, and unknown servings become -1, the
                    // below-zero value PlanAddModel::setup reads as none.
                    rows.append(QVariantMap{{QStringLiteral("id"), double(r.id.value_or(0))},
                                            {QStringLiteral("title"), r.title},
                                            {QStringLiteral("imageUrl"), r.imageUrl.value_or(QString())},
                                            {QStringLiteral("line"), line.join(QStringLiteral(" · "))},
                                            {QStringLiteral("servings"), r.servings.value_or(-1)}});
                }
                m_results = rows;
            } else {
                // On failure the earlier results stay in place, and the error is empty when no
                // failure was given.
                m_error = failure ? failure->error() : QString();
            }
            emit changed();
        });
}

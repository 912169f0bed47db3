/*
 * Offers once per recipe to share it to the hub. maybe checks the id against a list kept in
 * preferences and stores it through withNudged before the toast shows, so an ignored offer does
 * not return. The toast's Share action runs a coroutine that shares the recipe and reports the
 * outcome in another toast.
 */
#include "hub_nudge.h"

#include "api/api_exception.h"
#include "api/hub_api.h"
#include "app.h"
#include "util/toasts.h"

#include <QPointer>

namespace hub_nudge {

QStringList withNudged(const QStringList &stored, const QString &id)
{
    // Keeps at most keep entries before appending, so the stored list never grows past keep + 1.
    QStringList out = stored.mid(0, keep);
    out.append(id);
    return out;
}

void maybe(AppState *app, std::shared_ptr<ApiClient> client, qint64 recipeId)
{
    if (!app || !client || recipeId <= 0)
        return;
    const auto prefs = app->platform().preferences;
    if (!prefs)
        return;
    const QString id = QString::number(recipeId);
    const QStringList stored = prefs->value(storeKey).value_or(QVariant()).toStringList();
    if (stored.contains(id))
        return;
    try {
        // Storing happens before the toast, so the recipe counts as offered even if the user never
        // answers.
        prefs->setValue(storeKey, withNudged(stored, id));
    } catch (const std::exception &) {
        // Unsaved, the offer may come once more for this recipe: no harm.
    }
    QPointer<AppState> guard(app);
    app->toasts()->show(QStringLiteral("This one's a keeper — share it to the Hub?"), QStringLiteral("Share"),
                        [guard, client, recipeId] {
                            // guard, client and id are coroutine parameters rather than captures
                            // because a coroutine copies its parameters into its frame, while the
                            // capturing lambda may be gone after the first suspension; guard goes
                            // null if AppState is destroyed meanwhile.
                            [](QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 id) -> QCoro::Task<void> {
                                try {
                                    const QString handle = co_await api::hubShare(client, id);
                                    if (app) {
                                        app->toasts()->show(QStringLiteral("Shared to the hub as %1.").arg(handle));
                                        app->invalidateLibrary(id);
                                    }
                                } catch (const std::exception &e) {
                                    if (app)
                                        app->toasts()->show(failureText(e));
                                }
                            }(guard, client, recipeId);
                        });
}

} // namespace hub_nudge

/*
 * Adds a recipe, a week's plan or typed text to the grocery list through one coroutine in run.
 * Each call is first made without confirmation. When the answer needs confirming, the flagged
 * amounts are published, askConfirm is emitted, and the coroutine waits for answer() to emit
 * answered; it then calls again with confirmation or drops the result. The outcome becomes a
 * toast: recipes and non-empty plans get a View action to the grocery page, while text adds emit
 * textAdded or textKept.
 */
#include "grocery_add_flow.h"

#include "app.h"
#include "models/grocery.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {

QVariantList flaggedList(const QList<FlaggedAmount> &flagged)
{
    QVariantList out;
    for (const FlaggedAmount &f : flagged) {
        QVariantList recipes;
        for (const FlaggedRecipe &r : f.recipes)
            recipes.append(QVariantMap{{QStringLiteral("id"), r.id}, {QStringLiteral("title"), r.title}});
        out.append(QVariantMap{{QStringLiteral("text"), f.text}, {QStringLiteral("recipes"), recipes}});
    }
    return out;
}

void viewToast(AppState *app, const QString &message)
{
    // The toast's action holds a guarded pointer, so tapping it after the app is gone does
    // nothing.
    app->toasts()->show(message, QStringLiteral("View"), [app = QPointer<AppState>(app)] {
        if (app)
            app->router()->go(QStringLiteral("/grocery"));
    });
}

} // namespace

QString GroceryAddFlow::planMessage(const GroceryAddResult &r)
{
    // An empty plan says so instead of reporting zero recipes.
    if (r.recipes == 0)
        return QStringLiteral("No recipes on the plan this week yet.");
    QString m = r.message();
    // The message's first letter is lowered so it reads on after the count; for example, 2 recipes
    // and a message starting "Added" give "2 recipes → added …".
    if (!m.isEmpty())
        m[0] = m[0].toLower();
    return QString::number(r.recipes) + (r.recipes == 1 ? QStringLiteral(" recipe") : QStringLiteral(" recipes"))
        + QStringLiteral(" → ") + m;
}

void GroceryAddFlow::setBusy(bool b)
{
    if (m_busy == b)
        return;
    m_busy = b;
    emit busyChanged();
}

void GroceryAddFlow::answer(bool agree)
{
    emit answered(agree);
}

void GroceryAddFlow::addRecipe(qint64 recipeId, double factor)
{
    run(Kind::Recipe, [app = m_app, recipeId, factor](bool confirm) {
        return app->grocery()->addRecipe(recipeId, factor, confirm);
    });
}

void GroceryAddFlow::addPlan(const QString &from, const QString &to)
{
    run(Kind::Plan, [app = m_app, from, to](bool confirm) { return app->grocery()->addPlan(from, to, confirm); });
}

void GroceryAddFlow::addText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blank text, and text sent while busy, are ignored; recipe and plan adds do not check busy
    // here.
    if (trimmed.isEmpty() || m_busy)
        return;
    run(Kind::Text, [app = m_app, trimmed](bool confirm) { return app->grocery()->addText(trimmed, confirm); });
}

void GroceryAddFlow::run(Kind kind, std::function<QCoro::Task<std::optional<GroceryAddResult>>(bool)> call)
{
    if (!m_app || !m_app->grocery()->client())
        return;
    setBusy(true);
    [](QPointer<GroceryAddFlow> self, QPointer<AppState> app, Kind kind,
       std::function<QCoro::Task<std::optional<GroceryAddResult>>(bool)> call) -> QCoro::Task<void> {
        std::optional<GroceryAddResult> result;
        // kept stays true unless a result is shown, so textKept is emitted for any text add that
        // ends without one: a refusal, a failure or a lost app.
        bool kept = true;
        try {
            result = co_await call(false);
            if (self && result && result->needsConfirm) {
                self->m_flagged = flaggedList(result->flagged);
                emit self->flaggedChanged();
                emit self->askConfirm();
                // Waits for the next answered signal, which only answer() emits.
                const auto agree = co_await qCoro(self.data(), &GroceryAddFlow::answered);
                // The first result is dropped, so without agreement result stays empty and no
                // toast is shown.
                result.reset();
                if (self && agree)
                    result = co_await call(true);
            }
            if (self && app && result) {
                kept = false;
                switch (kind) {
                case Kind::Recipe:
                    viewToast(app, result->message());
                    break;
                case Kind::Plan:
                    if (result->recipes == 0)
                        app->toasts()->show(planMessage(*result));
                    else
                        viewToast(app, planMessage(*result));
                    break;
                case Kind::Text:
                    emit self->textAdded();
                    // merged counts lines joined with ones already on the list, and any number of
                    // merges gets one toast.
                    if (result->merged >= 1)
                        app->toasts()->show(QStringLiteral("Merged with a line already on the list."));
                    break;
                }
            }
        } catch (const std::exception &e) {
            // A failure in either call becomes a toast, and for text the add still counts as kept.
            if (self && app)
                app->toasts()->show(failureText(e));
        }
        if (!self)
            co_return;
        if (kind == Kind::Text && kept)
            emit self->textKept();
        // busy is cleared on every path except when the flow itself has been destroyed.
        self->setBusy(false);
    }(QPointer<GroceryAddFlow>(this), m_app, kind, std::move(call));
}

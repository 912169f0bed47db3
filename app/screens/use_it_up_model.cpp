/*
 * Loads the Use it up list. Each change of course or of the missing limit, and connectHolders,
 * calls reload, which fetches matching recipes through the pantry's client in a coroutine and
 * flattens each one into a map for QML. A generation counter lets only the newest request's answer
 * land. announcePlanned invalidates the plan and shows a toast with the day and slot.
 */
#include "use_it_up_model.h"

#include "api/grocery_api.h"
#include "app.h"
#include "util/plan_days.h"

#include <QPointer>

void UseItUpModel::setCourse(const QString &course)
{
    // Writing the same value again does nothing, so a QML binding that re-sets the course does not
    // start a fetch.
    if (course == m_course)
        return;
    m_course = course;
    emit choiceChanged();
    reload();
}

void UseItUpModel::setMaxMissing(int n)
{
    if (n == m_maxMissing)
        return;
    m_maxMissing = n;
    emit choiceChanged();
    reload();
}

void UseItUpModel::reload()
{
    if (!m_app)
        return;
    const quint64 n = ++m_generation;
    auto client = m_app->pantry()->client();
    // Without a client the page shows Empty rather than Failed, and no request is made.
    if (!client) {
        m_items.clear();
        m_view = Empty;
        emit changed();
        return;
    }
    m_view = Loading;
    emit changed();
    [](QPointer<UseItUpModel> self, std::shared_ptr<ApiClient> client, QString course, int missing, quint64 n) -> QCoro::Task<void> {
        std::optional<QList<UseItUpItem>> found;
        QString error;
        try {
            found = co_await api::useItUp(client, course, missing);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // A newer choice has been made meanwhile: its answer counts, not this one.
        if (!self || self->m_generation != n)
            co_return;
        self->m_items.clear();
        if (!found) {
            self->m_error = error;
            self->m_view = Failed;
        } else {
            // The id goes in as a double so QML gets a plain number; a recipe without an id gives
            // 0.
            for (const UseItUpItem &u : *found)
                self->m_items.append(QVariantMap{{QStringLiteral("id"), double(u.recipe.id.value_or(0))},
                                                 {QStringLiteral("title"), u.recipe.title},
                                                 {QStringLiteral("image"), u.recipe.imageUrl.value_or(QString())},
                                                 {QStringLiteral("servings"), u.recipe.servings.value_or(0)},
                                                 {QStringLiteral("coverage"), u.coverageLine()},
                                                 {QStringLiteral("missing"), u.missing}});
            // A successful but empty answer shows Empty, not an empty List.
            self->m_view = self->m_items.isEmpty() ? Empty : List;
        }
        emit self->changed();
    }(QPointer<UseItUpModel>(this), client, m_course, m_maxMissing, n);
}

void UseItUpModel::announcePlanned(const QString &day, const QString &slot)
{
    if (!m_app)
        return;
    m_app->plan()->invalidate();
    // The slot is added in parentheses after the day's label from plan::dayLabel.
    m_app->toasts()->show(QStringLiteral("Planned for ") + plan::dayLabel(plan::parseYmd(day)) + QStringLiteral(" (") + slot
                          + QStringLiteral(")."));
}

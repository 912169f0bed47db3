/*
 * Fetches a few quick dinner suggestions for a time limit and lets the user put one on today's
 * plan. Changing the limit or resetting reloads; each load clears the previous options and error
 * first, and the answer is turned into maps of id, title and reason text for QML. planIt adds the
 * chosen dinner through the shared plan state and reports back with planned or a toast.
 */
#include "tonight_model.h"

#include "api/plan_api.h"
#include "models/json_read.h"
#include "app.h"
#include "util/plan_days.h"

#include <QJsonArray>
#include <QPointer>

TonightModel::TonightModel(QObject *parent) : PageModel(parent) {}

void TonightModel::setLimit(int minutes)
{
    // Setting the same limit again does not reload.
    if (minutes == m_limit)
        return;
    m_limit = minutes;
    emit changed();
    load();
}

void TonightModel::reset()
{
    // No changed signal here; load emits it with the new limit once it starts a request.
    m_limit = 60;
    load();
}

QString TonightModel::emptyText() const
{
    return QStringLiteral("Nothing fits ≤ ") + QString::number(m_limit)
        + QStringLiteral(" min that you haven’t had recently — try a longer time.");
}

void TonightModel::load()
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_options.clear();
    m_error.clear();
    m_loading = true;
    emit changed();
    // The limit is copied into the request, so a later setLimit starts its own load rather than
    // altering this one.
    startLoad<QJsonObject>(this, m_generation, [client, limit = m_limit] { return api::planTonight(client, limit); },
                           [this](std::optional<QJsonObject> answer, std::optional<ApiException> failure) {
                               m_loading = false;
                               if (!answer) {
                                   // A failure without an ApiException leaves the error empty.
                                   m_error = failure ? failure->error() : QString();
                               } else {
                                   for (const QJsonObject &o : planjson::objects(answer->value(QStringLiteral("options")))) {
                                       QStringList why;
                                       for (const QJsonValue &w : o.value(QStringLiteral("why")).toArray())
                                           why.append(w.toVariant().toString());
                                       // The id goes in as a double, the number type QML uses, and
                                       // a missing or unreadable id becomes 0; reasons are joined,
                                       // so ["quick", "not had lately"] shows as "quick · not had
                                       // lately".
                                       m_options.append(QVariantMap{
                                           {QStringLiteral("id"), double(json::integerCut(o.value(QStringLiteral("id"))).value_or(0))},
                                           {QStringLiteral("title"), json::text(o.value(QStringLiteral("title")))},
                                           {QStringLiteral("why"), why.join(QStringLiteral(" · "))}});
                                   }
                               }
                               emit changed();
                           });
}

void TonightModel::planIt(int index)
{
    // Ignored while a plan request runs, or for an index outside the current options.
    if (!m_app || !m_app->apiClient() || m_planning || index < 0 || index >= m_options.size())
        return;
    const QVariantMap option = m_options.at(index).toMap();
    const qint64 id = qint64(option.value(QStringLiteral("id")).toDouble());
    const QString title = option.value(QStringLiteral("title")).toString();
    // Built before the request from the option as it is now; an untitled option reads "It is on
    // tonight’s plan.".
    const QString message = (title.isEmpty() ? QStringLiteral("It") : title) + QStringLiteral(" is on tonight’s plan.");
    const QString today = plan::ymd(QDate::currentDate());
    const QString dinner = QStringLiteral("dinner");
    m_planning = true;
    emit changed();
    [](QPointer<TonightModel> self, QPointer<AppState> app, QString today, qint64 id, QString dinner,
       QString message) -> QCoro::Task<void> {
        QString error;
        try {
            co_await app->plan()->add(today, id, dinner, std::nullopt, std::nullopt);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // If this object is gone nothing more is reported, not even a failure.
        if (!self)
            co_return;
        self->m_planning = false;
        emit self->changed();
        if (!error.isEmpty()) {
            if (app)
                app->toasts()->show(error);
            co_return;
        }
        emit self->planned(message);
    }(QPointer<TonightModel>(this), m_app, today, id, dinner, message);
}

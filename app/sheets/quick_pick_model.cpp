/*
 * Drives the suggest-a-meal sheet for one day and one slot. load asks the auto-planner about the
 * week holding the day, narrowed to that day and slot with three alternatives. A detached
 * coroutine then stores the first proposal's options and the count of mains. With more, recipes
 * already shown are excluded through m_seen, which grows with each answer, and a serial drops
 * answers from superseded loads. add applies one option, invalidates the cached week, reloads the
 * activity feed and emits done.
 */
#include "quick_pick_model.h"

#include "api/plan_api.h"
#include "app.h"
#include "util/plan_days.h"

#include <QPointer>

QuickPickModel::QuickPickModel(QObject *parent) : PageModel(parent), m_day(plan::ymd(QDate::currentDate())) {}

void QuickPickModel::setDayKey(const QString &key)
{
    // Unlike setSlot, this does not reload, and it emits changed even when the day is unchanged.
    m_day = plan::ymd(plan::parseYmd(key));
    emit changed();
}

QString QuickPickModel::title() const { return QStringLiteral("Suggest for ") + PlanDays::todayOrLabel(m_day); }

void QuickPickModel::setSlot(const QString &slot)
{
    if (slot == m_slot || !plan::slotKeys().contains(slot))
        return;
    m_slot = slot;
    // The seen list belonged to the old slot, so exclusions start over.
    m_seen.clear();
    emit changed();
    load(false);
}

QVariantList QuickPickModel::options() const
{
    QVariantList out;
    for (const PlanOption &o : m_options)
        out.append(QVariantMap{{QStringLiteral("title"), o.recipe.title},
                               {QStringLiteral("imageUrl"), o.recipe.imageUrl.value_or(QString())},
                               {QStringLiteral("meta"), o.recipe.meta()},
                               {QStringLiteral("side"), o.side ? o.side->title : QString()}});
    return out;
}

QString QuickPickModel::emptyText() const
{
    // m_mains starts at -1, so the mains hint appears only after an answer reports zero mains, and
    // only for dinner or lunch.
    if (m_mains == 0 && (m_slot == QLatin1String("dinner") || m_slot == QLatin1String("lunch")))
        return QStringLiteral("No recipes are marked as mains yet. Open a recipe → Notes & tags → Course, or Settings → "
                              "Sort recipes into courses.");
    return QStringLiteral("Nothing else fits — everything suitable is already planned or was made recently.");
}

void QuickPickModel::load(bool more)
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_loading = true;
    m_error.clear();
    emit changed();
    // Preferences are read on every load, so current settings apply.
    const AutoPlanPrefs prefs = AutoPlanPrefs::read(m_app->platform().preferences);
    // The request spans Monday to the end of the day's week, while days narrows the suggestions to
    // the chosen day.
    const QDate monday = plan::weekStartOf(plan::parseYmd(m_day));
    api::AutoPlanRequest r;
    r.from = plan::ymd(monday);
    r.to = plan::weekEndKey(monday);
    r.slotKeys = {m_slot};
    r.sales = prefs.sales;
    r.seasonal = prefs.seasonal;
    r.overlap = prefs.overlap;
    r.days = QStringList{m_day};
    r.alternatives = 3;
    r.ignoreTaken = true;
    // A plain load sends no exclusions; only more skips what was already shown.
    r.excludeIds = more ? m_seen : QList<qint64>();
    r.maxFreshPromos = 0;
    // Each load bumps the serial. Switching slot while a load runs makes the older answer stale,
    // so it is dropped.
    const quint64 serial = ++m_loadSerial;
    [](QPointer<QuickPickModel> self, std::shared_ptr<ApiClient> client, api::AutoPlanRequest r, bool more,
       quint64 serial) -> QCoro::Task<void> {
        std::optional<AutoPlanResult> result;
        QString error;
        try {
            result = co_await api::planAuto(client, r);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // A stale answer also leaves loading alone, because the newer load owns that flag.
        if (!self || serial != self->m_loadSerial)
            co_return;
        self->m_loading = false;
        if (!result) {
            self->m_error = error;
            emit self->changed();
            co_return;
        }
        // Only the first proposal is used, since the request covers a single day and slot.
        const QList<PlanOption> options = result->proposals.isEmpty() ? QList<PlanOption>() : result->proposals.first().options;
        // Shown everything: start again from the first suggestions rather than show nothing.
        if (more && options.isEmpty() && !self->m_seen.isEmpty()) {
            self->m_seen.clear();
            self->load(false);
            co_return;
        }
        // The new options replace the list, and their ids join m_seen so the next more skips them
        // too.
        self->m_options = options;
        self->m_mains = result->mains;
        for (const PlanOption &o : options)
            self->m_seen.append(o.recipe.id);
        emit self->changed();
    }(QPointer<QuickPickModel>(this), client, r, more, serial);
}

void QuickPickModel::add(int index)
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    // m_adding of 0 or above means an add is running, so further taps and out-of-range indexes are
    // ignored.
    if (!client || m_adding >= 0 || index < 0 || index >= m_options.size())
        return;
    m_adding = index;
    emit changed();
    // Copied, because a load may replace m_options before the answer arrives.
    const PlanOption option = m_options.at(index);
    // A side id of 0 stands for no side.
    api::AppliedEntry entry{m_day, m_slot, option.recipe.id, option.side ? option.side->id : 0, std::nullopt};
    const QString message = QStringLiteral("Planned ") + option.recipe.title
        + (option.side ? QStringLiteral(" + ") + option.side->title : QString()) + QStringLiteral(" for ")
        + PlanDays::todayOrLabel(entry.day) + QLatin1Char('.');
    [](QPointer<QuickPickModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       api::AppliedEntry entry, QString message) -> QCoro::Task<void> {
        QString error;
        try {
            const QList<api::AppliedEntry> entries{entry};
            co_await api::planAutoApply(client, entries, false);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // Stops if the sheet or the app went away during the request.
        if (!self || !app)
            co_return;
        self->m_adding = -1;
        self->m_error = error;
        emit self->changed();
        if (!error.isEmpty())
            co_return;
        // The cached week is invalidated under its Monday key, so plan views fetch it again.
        app->plan()->invalidate(plan::ymd(plan::weekStartOf(plan::parseYmd(entry.day))));
        app->newActivity()->reload();
        emit self->done(message);
    }(QPointer<QuickPickModel>(this), m_app, client, entry, message);
}

/*
 * Holds meal-plan weeks keyed by their Monday's text key, each created and loaded on first read.
 * It keeps at most keptWeeks + 1 weeks held and evicts the least recently read one. loadPlan()
 * fetches a week's entries and, once that answer arrives, loadMeta() fetches its metadata. Each
 * fetch runs under its own Generation, so a reload discards older answers. The changes send their
 * request and then call invalidate(), either for every held week or for one. AutoPlanPrefs reads
 * and writes planner preferences in a store that may return values as text.
 */
#include "plan.h"

#include "api/plan_api.h"
#include "core/platform.h"
#include "util/plan_days.h"

#include <qcoro/qcorosignal.h>
#include <cmath>

PlanNotifier::PlanNotifier(ClientSource *client, QObject *parent)
    : QObject(parent), m_client(client), m_shownWeek(plan::weekStartOf(QDate::currentDate()))
{
    // A new sign-in reads every held week again from its server.
    connect(m_client, &ClientSource::changed, this, [this] { invalidate(); });
}

QString PlanNotifier::shownWeekKey() const { return plan::ymd(m_shownWeek); }

void PlanNotifier::setShownWeek(const QDate &day)
{
    const QDate monday = plan::weekStartOf(day);
    // Two days of the same week map to the same Monday, so moving between them emits nothing.
    if (monday == m_shownWeek)
        return;
    m_shownWeek = monday;
    emit shownWeekChanged();
}

void PlanNotifier::setShownWeekKey(const QString &key) { setShownWeek(plan::parseYmd(key)); }

PlanNotifier::Week &PlanNotifier::hold(const QString &key)
{
    // operator[] adds an empty slot for a new key; a non-null slot means the week is already held.
    auto &slot = m_weeks[key];
    if (!slot) {
        slot = std::make_unique<Week>();
        loadPlan(key);
        prune();
    }
    return *slot;
}

const PlanNotifier::Week &PlanNotifier::week(const QString &key)
{
    Week &w = hold(key);
    // m_reads only grows, so a larger lastRead means a more recent read.
    w.lastRead = ++m_reads;
    return w;
}

void PlanNotifier::prune()
{
    // Up to seven weeks stay held. Each call removes at most one, which is enough because hold()
    // adds one week at a time.
    if (int(m_weeks.size()) <= keptWeeks + 1)
        return;
    const QString shown = shownWeekKey();
    // The least recently read week that is neither shown nor being loaded goes.
    auto victim = m_weeks.end();
    for (auto it = m_weeks.begin(); it != m_weeks.end(); ++it) {
        // If every week is either shown or loading, nothing is removed.
        if (it->first == shown || it->second->plan.loading || it->second->meta.loading)
            continue;
        if (victim == m_weeks.end() || it->second->lastRead < victim->second->lastRead)
            victim = it;
    }
    if (victim != m_weeks.end())
        m_weeks.erase(victim);
}

void PlanNotifier::loadPlan(const QString &key)
{
    Week &w = *m_weeks.at(key);
    // Both generations move, so pending entry and metadata answers for this week are discarded;
    // metadata is fetched again after the new entries arrive.
    w.planGeneration.drop();
    w.metaGeneration.drop();
    const auto client = m_client->current();
    if (!client) {
        // Signed out: an empty week, and no metadata.
        w.plan = {};
        w.meta = {};
        w.planLoaded = true;
        w.metaLoaded = false;
        emit weekChanged(key);
        return;
    }
    // The previous entries stay in value while the reload runs.
    w.plan.loading = true;
    w.plan.error.reset();
    emit weekChanged(key);
    const QDate monday = plan::parseYmd(key);
    startLoad<QList<PlanEntry>>(
        this, w.planGeneration,
        [client, key, end = plan::weekEndKey(monday)] { return api::planList(client, key, end); },
        [this, key](std::optional<QList<PlanEntry>> value, std::optional<ApiException> failure) {
            // The week is looked up again by key, because it may no longer be held when the answer
            // comes.
            const auto it = m_weeks.find(key);
            if (it == m_weeks.end())
                return;
            Week &w = *it->second;
            w.plan.loading = false;
            if (value) {
                w.plan.value = std::move(*value);
                w.plan.error.reset();
                w.planLoaded = true;
            } else {
                w.plan.error = failure ? failure->error() : QString();
                w.planLoaded = false;
            }
            emit weekChanged(key);
            // Metadata follows every entries answer, whether it succeeded or failed.
            loadMeta(key);
        });
}

void PlanNotifier::loadMeta(const QString &key)
{
    Week &w = *m_weeks.at(key);
    const auto client = m_client->current();
    // Without a client the metadata is left as it is.
    if (!client)
        return;
    w.meta.loading = true;
    const QDate monday = plan::parseYmd(key);
    startLoad<api::PlanWeek>(
        this, w.metaGeneration,
        [client, key, end = plan::weekEndKey(monday)] { return api::planWeek(client, key, end); },
        [this, key](std::optional<api::PlanWeek> value, std::optional<ApiException> failure) {
            const auto it = m_weeks.find(key);
            if (it == m_weeks.end())
                return;
            Week &w = *it->second;
            w.meta.loading = false;
            if (value) {
                w.meta.value = std::move(value->meta);
                w.meta.error.reset();
                w.metaLoaded = true;
            } else {
                // Only the day metadata hides; the entries stay.
                w.meta.error = failure ? failure->error() : QString();
                w.metaLoaded = false;
            }
            emit weekChanged(key);
        });
}

void PlanNotifier::invalidate(const QString &key)
{
    // A key that is not held is skipped; a later week() call loads it fresh.
    if (!key.isEmpty()) {
        if (isHeld(key))
            loadPlan(key);
        return;
    }
    for (auto &[k, w] : m_weeks)
        loadPlan(k);
}

QCoro::Task<void> PlanNotifier::reloadAndWait(QString key)
{
    hold(key);
    // For a week hold() has just created this is a second load; the first load's answer becomes
    // stale.
    loadPlan(key);
    QPointer<PlanNotifier> self(this);
    // weekChanged fires for any week, so the condition is checked again after each signal until
    // this week's entries stop loading, the week is dropped or the notifier is gone.
    while (self && isHeld(key) && m_weeks.at(key)->plan.loading)
        co_await qCoro(this, &PlanNotifier::weekChanged);
}

namespace {
// Signed out, each change throws before any request is sent.
std::shared_ptr<ApiClient> required(const std::shared_ptr<ApiClient> &client)
{
    if (!client)
        throw ApiException::notLoggedIn();
    return client;
}
} // namespace

QCoro::Task<PlanEntry> PlanNotifier::add(QString day, std::optional<qint64> recipeId, QString slot,
                                         std::optional<QString> title, std::optional<double> servings)
{
    QPointer<PlanNotifier> self(this);
    PlanEntry e = co_await api::planAdd(required(client()), day, recipeId, slot, title, servings);
    if (self)
        invalidate();
    co_return e;
}

QCoro::Task<PlanEntry> PlanNotifier::update(qint64 id, QJsonObject changes)
{
    QPointer<PlanNotifier> self(this);
    PlanEntry e = co_await api::planUpdate(required(client()), id, changes);
    if (self)
        invalidate();
    co_return e;
}

QCoro::Task<void> PlanNotifier::remove(qint64 id)
{
    QPointer<PlanNotifier> self(this);
    co_await api::planDelete(required(client()), id);
    if (self)
        invalidate();
}

QCoro::Task<qint64> PlanNotifier::clearWeek(QString mondayKey)
{
    QPointer<PlanNotifier> self(this);
    const qint64 n = co_await api::planClear(required(client()), mondayKey,
                                             plan::weekEndKey(plan::parseYmd(mondayKey)));
    if (self)
        invalidate();
    co_return n;
}

QCoro::Task<QList<PlanEntry>> PlanNotifier::leftovers(qint64 id, int days)
{
    QPointer<PlanNotifier> self(this);
    QList<PlanEntry> made = co_await api::planLeftovers(required(client()), id, days);
    if (self)
        invalidate();
    co_return made;
}

QCoro::Task<void> PlanNotifier::setDayPeople(QString day, std::optional<int> people)
{
    QPointer<PlanNotifier> self(this);
    co_await api::planPeopleSet(required(client()), day, people);
    // Only the week keyed by that day's Monday reloads.
    if (self)
        invalidate(plan::ymd(plan::weekStartOf(plan::parseYmd(day))));
}

QCoro::Task<void> PlanNotifier::setDefaultPeople(int people, bool rescaleWeek)
{
    QPointer<PlanNotifier> self(this);
    const auto c = required(client());
    // The shown week is captured before the waits, so showing another week meanwhile changes
    // neither the days set nor the week reloaded.
    const QDate monday = m_shownWeek;
    co_await api::planPeopleSet(c, QStringLiteral("default"), people);
    // Seven requests run one after another, Monday to Sunday. A failure throws out of the loop,
    // leaving earlier days set and nothing reloaded.
    if (rescaleWeek)
        for (int i = 0; i < 7; ++i)
            co_await api::planPeopleSet(c, plan::ymd(monday.addDays(i)), people);
    if (self)
        invalidate(plan::ymd(monday));
}

namespace {
template<typename Read>
void readPref(const std::shared_ptr<PreferenceStore> &store, const QString &key, Read read)
{
    try {
        // A null store or a missing value never calls read, so the default stays.
        if (const auto v = store ? store->value(key) : std::nullopt)
            read(*v);
    } catch (...) {
        // Unreadable: the default stays.
    }
}

// The store may hand values back as text.
std::optional<bool> flagOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString();
    if (t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("false"))
        return false;
    // Any other text, such as "yes", gives nothing, so the caller keeps its default.
    return std::nullopt;
}

std::optional<double> realOf(const QVariant &v)
{
    bool ok = false;
    // The value is parsed as text: "0.4" gives 0.4, while text that is not a number, or not
    // finite, gives nothing.
    const double d = v.toString().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}
} // namespace

AutoPlanPrefs AutoPlanPrefs::read(const std::shared_ptr<PreferenceStore> &store)
{
    AutoPlanPrefs p;
    // Overlap is clamped to the range 0 to 1 ("1.5" becomes 1.0), and budget is floored at 0 ("-5"
    // becomes 0).
    readPref(store, overlapKey, [&](const QVariant &v) { p.overlap = std::clamp(realOf(v).value_or(p.overlap), 0.0, 1.0); });
    readPref(store, seasonalKey, [&](const QVariant &v) { p.seasonal = flagOf(v).value_or(p.seasonal); });
    readPref(store, salesKey, [&](const QVariant &v) { p.sales = flagOf(v).value_or(p.sales); });
    readPref(store, budgetKey, [&](const QVariant &v) { p.budget = std::max(0.0, realOf(v).value_or(p.budget)); });
    return p;
}

void AutoPlanPrefs::write(const std::shared_ptr<PreferenceStore> &store) const
{
    if (!store)
        return;
    const QList<QPair<QString, QVariant>> values{
        {overlapKey, overlap}, {seasonalKey, seasonal}, {salesKey, sales}, {budgetKey, budget}};
    // Each key is written on its own, so one failed write does not stop the others.
    for (const auto &[key, value] : values) {
        try {
            store->setValue(key, value);
        } catch (...) {
            // Not kept this time; the sheet still runs.
        }
    }
}

/*
 * Loads the day's plan, gathers the distinct recipe ids of its non-leftover entries and asks the
 * server to conduct them into one schedule, which it renders as a headline, one start line per
 * track and a list of timeline steps. Before cooking starts, clock times are counted from now on
 * every read; start fixes m_startedAt, keeps the screen awake and starts a 20-second ticker whose
 * timeouts only emit changed, so times and the due step are recomputed. close undoes both exactly
 * once and the destructor calls it too. A serial number discards answers of loads that were
 * superseded.
 */
#include "conductor_screen_model.h"

#include "api/plan_api.h"
#include "app.h"

#include <QJsonArray>
#include <QPointer>
#include <cmath>
#include <utility>

namespace {
// Non-numbers count as 0 and fractions are floored: 12.7 gives 12.
int minutesOf(const QJsonValue &v) { return v.isDouble() ? int(std::floor(v.toDouble())) : 0; }

QList<QJsonObject> maps(const QJsonValue &v) { return planjson::objects(v); }
} // namespace

ConductorScreenModel::ConductorScreenModel(QObject *parent) : PageModel(parent)
{
    m_ticker.setInterval(refreshMs);
    // Each tick only re-emits changed; every derived property is recomputed from the clock.
    connect(&m_ticker, &QTimer::timeout, this, &ConductorScreenModel::changed);
}

ConductorScreenModel::~ConductorScreenModel() { close(); }

void ConductorScreenModel::setDay(const QString &day)
{
    if (day == m_day)
        return;
    m_day = day;
    emit dayChanged();
    load();
}

// load needs m_app's client, so the first load waits until the holders are attached.
void ConductorScreenModel::connectHolders() { load(); }

void ConductorScreenModel::load()
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_day.isEmpty())
        return; // the progress indicator stays
    m_loading = true;
    m_message.clear();
    m_schedule.reset();
    emit changed();
    // Both load and setSchedule bump the serial, so only the newest request may write its result.
    const quint64 serial = ++m_serial;
    [](QPointer<ConductorScreenModel> self, std::shared_ptr<ApiClient> client, QString day,
       quint64 serial) -> QCoro::Task<void> {
        std::optional<QJsonObject> schedule;
        QString message;
        try {
            const QList<PlanEntry> entries = co_await api::planList(client, day, day);
            QList<qint64> ids;
            // Distinct recipe ids in plan order, skipping entries without a recipe and leftover
            // entries.
            for (const PlanEntry &e : entries)
                if (e.recipeId && !e.isLeftovers() && !ids.contains(*e.recipeId))
                    ids.append(*e.recipeId);
            if (ids.isEmpty())
                message = QStringLiteral("Nothing planned for this day yet — add a main (and a side) first.");
            else
                schedule = co_await api::conduct(client, ids);
        } catch (const std::exception &e) {
            message = failureText(e);
        }
        // A destroyed model or a newer load or setSchedule drops this answer.
        if (!self || serial != self->m_serial)
            co_return;
        self->m_loading = false;
        self->m_message = message;
        self->m_schedule = schedule;
        emit self->changed();
    }(QPointer<ConductorScreenModel>(this), client, m_day, serial);
}

void ConductorScreenModel::setSchedule(const QJsonObject &schedule)
{
    // Invalidates any load still in flight so it cannot overwrite this schedule.
    ++m_serial;
    m_loading = false;
    m_message.clear();
    m_schedule = schedule;
    emit changed();
}

QString ConductorScreenModel::clockAt(int minutes) const
{
    // Before the start, the base is the current time, so the shown times move with the clock.
    const QDateTime base = m_startedAt.isValid() ? m_startedAt : m_now();
    const QTime t = base.addSecs(qint64(minutes) * 60).time();
    // 12-hour dial: hour 0 and 12 show as 12, 13 as 1; started at 17:50, clockAt(15) gives "6:05".
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::number(hour) + QLatin1Char(':') + QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

int ConductorScreenModel::elapsed() const
{
    if (!m_startedAt.isValid())
        return -1;
    // Truncated to whole minutes: 119 seconds after the start gives 1.
    return int(m_startedAt.secsTo(m_now()) / 60);
}

QString ConductorScreenModel::headline() const
{
    if (!m_schedule)
        return {};
    const int total = minutesOf(m_schedule->value(QStringLiteral("total_min")));
    if (!started())
        return QStringLiteral("About ") + QString::number(total) + QStringLiteral(" minutes — everything lands together at ")
            + clockAt(total) + QStringLiteral(" if you start now.");
    return QStringLiteral("Started ") + clockAt(0) + QStringLiteral(" · dinner at ") + clockAt(total) + QLatin1Char('.');
}

QStringList ConductorScreenModel::trackLines() const
{
    QStringList lines;
    if (!m_schedule)
        return lines;
    for (const QJsonObject &t : maps(m_schedule->value(QStringLiteral("tracks")))) {
        const int offset = minutesOf(t.value(QStringLiteral("start_offset")));
        // Offset 0 gives "start right away"; offset 10 gives "start at +10 min (6:15)" when the
        // base is 6:05.
        lines.append(QStringLiteral("• ") + t.value(QStringLiteral("title")).toString() + QStringLiteral(": start ")
                     + (offset == 0 ? QStringLiteral("right away")
                                    : QStringLiteral("at +") + QString::number(offset) + QStringLiteral(" min (")
                                          + clockAt(offset) + QLatin1Char(')')));
    }
    return lines;
}

QVariantList ConductorScreenModel::steps() const
{
    QVariantList out;
    if (!m_schedule)
        return out;
    const int now = elapsed();
    int i = 0;
    for (const QJsonObject &s : maps(m_schedule->value(QStringLiteral("timeline")))) {
        const int start = minutesOf(s.value(QStringLiteral("start")));
        const int minutes = minutesOf(s.value(QStringLiteral("minutes")));
        const bool passive = s.value(QStringLiteral("passive")).toBool();
        // Ticks are keyed by the step's position in the timeline, not by its content.
        const bool ticked = m_ticked.contains(i);
        // A step is due in the half-open window [start, start + minutes): with start 10 and
        // minutes 5 it is due at elapsed 10 to 14 and over from 15. A ticked step is over and
        // never due.
        const bool isNow = started() && now >= start && now < start + minutes && !ticked;
        const bool over = ticked || (started() && now >= start + minutes);
        QString title = s.value(QStringLiteral("title")).toString() + QStringLiteral(" · step ")
            + QString::number(minutesOf(s.value(QStringLiteral("step"))));
        if (passive)
            title += QStringLiteral(" · ") + QString::number(minutes) + QStringLiteral(" min hands-off");
        out.append(QVariantMap{{QStringLiteral("at"), QStringLiteral("+") + QString::number(start) + QStringLiteral("′")},
                               {QStringLiteral("passive"), passive},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("text"), s.value(QStringLiteral("text")).toString()},
                               {QStringLiteral("now"), isNow},
                               {QStringLiteral("over"), over}});
        ++i;
    }
    return out;
}

QString ConductorScreenModel::startLabel() const
{
    if (!m_schedule)
        return {};
    return QStringLiteral("Start cooking — dinner at ") + clockAt(minutesOf(m_schedule->value(QStringLiteral("total_min"))));
}

void ConductorScreenModel::start()
{
    // Starts once, and only with a schedule to follow.
    if (started() || !m_schedule)
        return;
    m_startedAt = m_now();
    // m_awake is set only when the call succeeded, so close releases only what was taken.
    if (m_app && !m_awake) {
        if (auto awake = m_app->platform().keepAwake) {
            try {
                awake->setKeepAwake(true);
                m_awake = true;
            } catch (...) {
                // The screen may dim; the schedule still runs.
            }
        }
    }
    m_ticker.start();
    if (m_app)
        m_app->toasts()->show(QStringLiteral("Screen stays awake while you cook."));
    emit changed();
}

void ConductorScreenModel::toggle(int position)
{
    if (m_ticked.contains(position))
        m_ticked.remove(position);
    else
        m_ticked.insert(position);
    emit changed();
}

void ConductorScreenModel::close()
{
    // std::exchange returns the previous value, so every call after the first returns here.
    if (std::exchange(m_closed, true))
        return;
    m_ticker.stop();
    if (m_awake && m_app) {
        m_awake = false;
        if (auto awake = m_app->platform().keepAwake) {
            try {
                awake->setKeepAwake(false);
            } catch (...) {
            }
        }
    }
}

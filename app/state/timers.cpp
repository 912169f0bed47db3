/*
 * Runs the kitchen timers. TimersNotifier keeps them as a list that it replaces on every change,
 * and publish hands each new list to TimerListModel, which turns the difference into row removals,
 * row updates and appended rows. One QTimer calls tick each second while timers exist; tick marks
 * timers whose end time has passed as done and vibrates when one has just finished. A notification
 * is scheduled at a timer's end when it starts or is extended, and cancelled when the timer is
 * removed. publish must run before ensureTicker or stopTicker, because both read the published
 * list.
 */
#include "timers.h"

#include "util/step_timers.h"

#include <QTimer>
#include <algorithm>

using namespace std::chrono_literals;

std::chrono::milliseconds KitchenTimer::remaining(const QDateTime &now) const
{
    // msecsTo turns negative once endAt has passed, so the max clamps it: ten seconds past the end
    // gives 0 ms, not -10000.
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(endAt)));
}

// ---- TimerListModel

int TimerListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant TimerListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Rows map one to one onto m_cards, in the order that show left them.
    const Card &c = m_cards.at(index.row());
    switch (role) {
    case IdRole: return c.id;
    case Qt::DisplayRole:
    case LabelRole: return c.label;
    case DoneRole: return c.done;
    case TimeTextRole: return c.timeText;
    default: return {};
    }
}

QHash<int, QByteArray> TimerListModel::roleNames() const
{
    return {{IdRole, "timerId"}, {LabelRole, "label"}, {DoneRole, "done"}, {TimeTextRole, "timeText"}};
}

void TimerListModel::show(const QList<KitchenTimer> &timers, const QDateTime &now)
{
    QList<Card> next;
    next.reserve(timers.size());
    // A finished card shows a fixed text instead of a countdown, so it stops changing once done.
    for (const KitchenTimer &t : timers)
        next.append({t.id, t.label, t.done, t.done ? QStringLiteral("Done!") : fmtDuration(t.remaining(now))});

    // Rows whose timer is gone leave; the survivors keep their order, and new timers only ever
    // come at the end.
    auto inNext = [&](int id) { return std::any_of(next.cbegin(), next.cend(), [id](const Card &c) { return c.id == id; }); };
    // Walks backwards so that removing a row does not shift the rows still to be checked. Example:
    // cards 1,2,3 and new timers 1,3,4 remove row 1 (id 2), which leaves 1,3.
    for (int row = int(m_cards.size()) - 1; row >= 0; --row) {
        if (!inNext(m_cards.at(row).id)) {
            beginRemoveRows({}, row, row);
            m_cards.removeAt(row);
            endRemoveRows();
        }
    }
    const qsizetype kept = m_cards.size();
    // The kept cards must be exactly the first ids of the new list, in the same order. In the
    // example, 1,3 matches the start of 1,3,4. Anything else falls back to a full reset.
    bool samePrefix = kept <= next.size();
    for (qsizetype i = 0; samePrefix && i < kept; ++i)
        samePrefix = m_cards.at(i).id == next.at(i).id;
    if (!samePrefix) {
        beginResetModel();
        m_cards = next;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < kept; ++i) {
        // The defaulted Card equality skips rows whose label, state and time text are unchanged,
        // so only the ticking countdowns send dataChanged.
        if (m_cards.at(i) == next.at(i))
            continue;
        m_cards[i] = next.at(i);
        emit dataChanged(index(int(i)), index(int(i)), {LabelRole, DoneRole, TimeTextRole});
    }
    // The rest are new timers: in the example, id 4 goes in as row 2.
    if (next.size() > kept) {
        beginInsertRows({}, int(kept), int(next.size() - 1));
        m_cards.append(next.mid(kept));
        endInsertRows();
    }
}

// ---- TimersNotifier

TimersNotifier::TimersNotifier(std::shared_ptr<Notifications> notifications, std::shared_ptr<Vibration> vibration,
                               Clock clock, QObject *parent)
    : QObject(parent), m_notifications(notifications ? std::move(notifications) : std::make_shared<Notifications>()),
      m_vibration(std::move(vibration)), m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{
}

KitchenTimer TimersNotifier::start(std::chrono::seconds duration, const QString &label, qint64 recipeId,
                                   const QString &recipeTitle)
{
    // The end time is fixed from the clock once. The time shown is always derived from it and
    // never counted down.
    const QDateTime now = m_clock();
    KitchenTimer t;
    t.id = m_nextId++;
    t.label = label;
    t.total = duration;
    t.endAt = now.addSecs(duration.count());
    t.recipeId = recipeId;
    t.recipeTitle = recipeTitle;
    // Publishing first puts the new timer into m_timers, which ensureTicker checks before it
    // creates a ticker.
    publish(m_timers + QList<KitchenTimer>{t}, now);
    ensureTicker();
    m_notifications->scheduleAt(t.id, t.endAt, t.label);
    return t;
}

void TimersNotifier::extend(int id)
{
    const QDateTime now = m_clock();
    QList<KitchenTimer> next = m_timers;
    const KitchenTimer *hit = nullptr;
    for (KitchenTimer &t : next) {
        if (t.id != id)
            continue;
        // Finished is judged by the end time: a timer that ran out since the last tick
        // restarts too, instead of gaining a minute that may already lie in the past.
        if (t.done || t.endAt <= now) {
            // Example: a timer that ended 5 s ago now ends 60 s from now, with total 60 s. One
            // with 30 s left ends in 90 s, and its total grows by 60 s.
            t.endAt = now.addSecs(60);
            t.total = 60s;
        } else {
            t.endAt = t.endAt.addSecs(60);
            t.total += 60s;
        }
        t.done = false;
        hit = &t;
    }
    // The timer is copied out before next is moved into publish; after that move, hit would point
    // into a list that this function no longer holds.
    const KitchenTimer extended = hit ? *hit : KitchenTimer{};
    publish(std::move(next), now);
    // An unknown id still publishes the unchanged list but schedules nothing.
    if (!hit)
        return;
    ensureTicker();
    m_notifications->scheduleAt(extended.id, extended.endAt, extended.label);
}

void TimersNotifier::cancel(int id)
{
    QList<KitchenTimer> next = m_timers;
    next.removeIf([id](const KitchenTimer &t) { return t.id == id; });
    // An unknown id leaves the list as it was, and the notification cancel is still sent for it.
    publish(std::move(next), m_clock());
    m_notifications->cancel(id);
    if (m_timers.isEmpty())
        stopTicker();
}

void TimersNotifier::tick()
{
    const QDateTime now = m_clock();
    QList<KitchenTimer> next = m_timers;
    bool finished = false;
    for (KitchenTimer &t : next) {
        // Only timers that crossed their end since the last tick are flagged, so the vibration
        // fires once per finish and not on every later tick.
        if (!t.done && t.endAt <= now) {
            t.done = true;
            finished = true;
        }
    }
    publish(std::move(next), now);
    if (finished && m_vibration)
        m_vibration->vibrate();
    if (m_timers.isEmpty())
        stopTicker();
}

void TimersNotifier::publish(QList<KitchenTimer> next, const QDateTime &now)
{
    m_timers = std::move(next);
    m_model.show(m_timers, now);
    emit changed();
}

void TimersNotifier::ensureTicker()
{
    // A second call while ticking reuses the same ticker, and with no timers no ticker is made.
    if (m_ticker || m_timers.isEmpty())
        return;
    m_ticker = new QTimer(this);
    m_ticker->setInterval(1s);
    connect(m_ticker, &QTimer::timeout, this, &TimersNotifier::tick);
    m_ticker->start();
}

void TimersNotifier::stopTicker()
{
    if (!m_ticker)
        return;
    // It may be the very timer whose tick is running now.
    m_ticker->stop();
    // deleteLater rather than delete, because the ticker may be emitting the timeout that is
    // running this call. Clearing the pointer lets ensureTicker build a fresh one later.
    m_ticker->deleteLater();
    m_ticker = nullptr;
}

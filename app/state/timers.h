#pragma once

#include <QtQml/qqmlregistration.h>
#include "core/platform.h"
#include "services/notifications.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

// One running (or finished) kitchen timer. Immutable: every change makes a new value.
struct KitchenTimer
{
    int id = 0;
    QString label;                    // "Step 3 · 25 min"
    std::chrono::seconds total{0};    // the full length, extensions included
    QDateTime endAt;                  // local time it runs out
    qint64 recipeId = 0;              // carried along, not shown
    QString recipeTitle;
    bool done = false;

    // The time left at `now`, never below zero.
    std::chrono::milliseconds remaining(const QDateTime &now) const;
};

// The timers as cards for the bar, in start order. Changes move only the rows they touch, so a
// card keeps its keyboard focus while the countdowns redraw.
class TimerListModel : public QAbstractListModel
{
    Q_OBJECT
    // Named in QML, so parts can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by its timers owner")
public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, DoneRole, TimeTextRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<KitchenTimer> &timers, const QDateTime &now);

private:
    struct Card
    {
        int id;
        QString label;
        bool done;
        QString timeText;
        friend bool operator==(const Card &, const Card &) = default;
    };
    QList<Card> m_cards;
};

// The running kitchen timers of the whole program, in start order. One one-second ticker serves
// them all and exists only while there are timers; a timer is judged by its end time, never by
// counting ticks, so late ticks (a busy or hidden window) cannot make it wrong.
class TimersNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(TimerListModel *model READ model CONSTANT)
public:
    using Clock = std::function<QDateTime()>;

    // Without a clock, the local wall clock. Notifications and vibration may be absent.
    explicit TimersNotifier(std::shared_ptr<Notifications> notifications = nullptr,
                            std::shared_ptr<Vibration> vibration = nullptr, Clock clock = {},
                            QObject *parent = nullptr);

    const QList<KitchenTimer> &timers() const { return m_timers; }
    int count() const { return int(m_timers.size()); }
    TimerListModel *model() { return &m_model; }
    bool ticking() const { return m_ticker != nullptr; }

    KitchenTimer start(std::chrono::seconds duration, const QString &label, qint64 recipeId,
                       const QString &recipeTitle);
    // A minute more; a finished timer runs again for one minute.
    Q_INVOKABLE void extend(int id);
    // Removes the timer: cancels a running one, dismisses a finished one.
    Q_INVOKABLE void cancel(int id);

    // One tick of the ticker; public so that tests and benchmarks can drive it.
    void tick();

signals:
    void changed();

private:
    void publish(QList<KitchenTimer> next, const QDateTime &now);
    void ensureTicker();
    void stopTicker();

    std::shared_ptr<Notifications> m_notifications;
    std::shared_ptr<Vibration> m_vibration;
    Clock m_clock;
    QList<KitchenTimer> m_timers;
    TimerListModel m_model;
    QTimer *m_ticker = nullptr;
    int m_nextId = 1;
};

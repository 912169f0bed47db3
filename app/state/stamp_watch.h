#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class GroceryNotifier;

// Keeps an open list in step with other devices: every interval it asks for the list's change
// stamp and reloads the list when the stamp moved. Failures are quiet and leave the remembered
// stamp alone, so the next tick compares again.
class StampWatch : public QObject
{
    Q_OBJECT
public:
    StampWatch(GroceryNotifier *grocery, std::chrono::milliseconds interval, QObject *parent = nullptr);

    // While paused (an add of typed text runs) the ticks skip.
    void setPaused(bool paused) { m_paused = paused; }
    // The first stamp is taken at once, so a change made while the list was loading is not
    // missed by the first comparison.
    void start()
    {
        m_timer.start();
        check();
    }
    void stop() { m_timer.stop(); }
    bool active() const { return m_timer.isActive(); }
    // One check now; the timer calls it.
    void check();

private:
    QPointer<GroceryNotifier> m_grocery;
    QTimer m_timer;
    std::optional<QString> m_seen;
    bool m_paused = false;
    bool m_checking = false;
};

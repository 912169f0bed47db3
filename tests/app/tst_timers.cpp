// Kitchen timers: the durations found in step texts, the countdown text, the one owner of the
// running timers (driven by a clock the test moves), and the bar that shows them.
#include "app.h"
#include "services/notifications.h"
#include "state/timers.h"
#include "util/step_timers.h"

#include "fake_platform.h"
#include "qml_test_util.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// One recorded `schedule()` call: the timer id, the instant as handed to the service, and the
// notification text.
struct Scheduled
{
    int id;
    QDateTime at;
    QString text;
};

// Notification service that records calls instead of showing anything; `canNotify` and
// `failSchedule` let a test make it unavailable or make scheduling throw.
class RecordingNotifications : public SystemNotifications
{
public:
    bool available() override { return canNotify; }
    void schedule(int id, const QDateTime &utc, const QString &text) override
    {
        // Throws a plain std::runtime_error so a test can check that a failing service does not
        // stop `start()` from creating the timer.
        if (failSchedule)
            throw std::runtime_error("notification service went away");
        scheduled.append({id, utc, text});
    }
    void cancel(int id) override { cancelled.append(id); }

    bool canNotify = true;
    bool failSchedule = false;
    QList<Scheduled> scheduled;
    QList<int> cancelled;
};

// Counts vibrate requests, so the tests can check that only a newly finished timer asks to
// vibrate.
class CountingVibration : public Vibration
{
public:
    void vibrate() override { ++count; }
    int count = 0;
};

// An owner with a clock the test moves by hand, so nothing waits for minutes.
struct Timers
{
    // Fixed starting instant for the hand-moved clock; all expected end times and countdown texts
    // in these tests are offsets from it, so it never depends on the real time of day.
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(18, 0));
    // Declared before `owner` so it is constructed first; the owner's notifier wraps this
    // recorder, and the tests read `scheduled` and `cancelled` to see what the owner asked of the
    // system.
    std::shared_ptr<RecordingNotifications> system = std::make_shared<RecordingNotifications>();
    std::shared_ptr<CountingVibration> vibration = std::make_shared<CountingVibration>();
    // The clock lambda captures `this`, so a `Timers` must stay where it was built: a copy would
    // keep reading the original object's `now`. `pass()` moves that `now`, and the owner sees the
    // change on its next `tick()` or call.
    TimersNotifier owner{std::make_shared<Notifications>(system), vibration, [this] { return now; }};
    // Watches every signal of the owner's model and fails the running QtTest case on any
    // inconsistent row insert, remove or data change; it is declared after `owner` because it
    // needs the model to exist.
    QAbstractItemModelTester tester{owner.model(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    // Moves only the test clock; nothing fires until `tick()` or the real ticker reads it.
    void pass(std::chrono::milliseconds d) { now = now.addMSecs(d.count()); }
    // Linear search by id over the owner's list; a missing id ends the whole run through qFatal,
    // so a test asking for a cancelled timer stops loudly instead of reading garbage.
    const KitchenTimer &timer(int id) const
    {
        for (const KitchenTimer &t : owner.timers())
            if (t.id == id)
                return t;
        qFatal("no timer %d", id);
    }
    // Remaining time measured against the test clock, not the system clock.
    std::chrono::milliseconds left(int id) const { return timer(id).remaining(now); }
    // One "label=time text" string per model row, read through the model's roles, so comparisons
    // check what the bar would show and in row order.
    QStringList cards()
    {
        QStringList out;
        auto *m = owner.model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex i = m->index(row);
            out << m->data(i, TimerListModel::LabelRole).toString() + QLatin1Char('=')
                    + m->data(i, TimerListModel::TimeTextRole).toString();
        }
        return out;
    }
};


// Timer ids in list order, for comparing which timers remain and in what order.
QList<int> ids(const QList<KitchenTimer> &timers)
{
    QList<int> out;
    for (const KitchenTimer &t : timers)
        out << t.id;
    return out;
}

} // namespace

class TimersTest : public QObject
{
    Q_OBJECT

private slots:
    // Collects QML warnings from here on; `barShowsAndDrivesTheTimers` takes them at its end and
    // fails on any.
    void initTestCase() { installQmlWarningGuard(); }

    // ---- Finding durations in a step

    void timersIn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<qint64>>("seconds");
        using S = QStringList;
        using N = QList<qint64>;
        // A range keeps only its lower end: 25-30 minutes gives 25 × 60 = 1500 s, and 10 min gives
        // 600 s.
        QTest::newRow("range, then a second duration") << "Bake for 25-30 minutes, then rest 10 min." << S{"25 min", "10 min"} << N{1500, 600};
        QTest::newRow("half an hour, or mins") << "Chill half an hour, or 45 mins" << S{"30 min", "45 min"} << N{1800, 2700};
        QTest::newRow("only 'an hour' matches") << "Simmer for an hour and a half." << S{"1 hr"} << N{3600};
        // The comma is read as a decimal point: 1,5 hours = 1.5 × 3600 = 5400 s, labelled with
        // both units.
        QTest::newRow("decimal comma") << "Cook 1,5 hours" << S{"1 hr 30 min"} << N{5400};
        QTest::newRow("hours and minutes stay apart") << "Roast 1 hr 20 min" << S{"1 hr", "20 min"} << N{3600, 1200};
        // "2 to 3 minutes" yields 2 min; the later "2 minutes" has the same length and is dropped
        // as a repeat.
        QTest::newRow("repeat dropped") << "Boil 2 to 3 minutes; boil another 2 minutes" << S{"2 min"} << N{120};
        // The timer keeps all 90 s while the label, like `durationLabel`, shows only whole
        // minutes.
        QTest::newRow("label drops seconds, timer keeps them") << "Cook 90 seconds" << S{"1 min"} << N{90};
        QTest::newRow("secs") << "Whisk 30 secs" << S{"30 sec"} << N{30};
        QTest::newRow("bare h") << "Fry 2h" << S{"2 hr"} << N{7200};
        QTest::newRow("a minute") << "Sear for a minute" << S{"1 min"} << N{60};
        // The accepted range runs from 10 s to 24 h inclusive (rows "ten seconds is enough" and
        // "exactly a day"), so 5 s and 25 h both fall out.
        QTest::newRow("under 10 s and over a day") << "Let stand 5 seconds; marinate 25 hours" << S{} << N{};
        QTest::newRow("to-range gives its lower end") << "Cook 10 to 12 minutes" << S{"10 min"} << N{600};
        // The range is judged by its lower end, 5 s, which is under the minimum, so nothing is
        // found even though 10 s would be allowed.
        QTest::newRow("range starting under the minimum") << "Pulse 5-10 seconds" << S{} << N{};
        QTest::newRow("ten seconds is enough") << "Pulse 10 seconds" << S{"10 sec"} << N{10};
        QTest::newRow("same length in words and digits") << "Rest half an hour (30 minutes)." << S{"30 min"} << N{1800};
        QTest::newRow("en dash and or-range") << "Bake 20\u201325 minutes or 1 or 2 hours" << S{"20 min", "1 hr"} << N{1200, 3600};
        QTest::newRow("number words, any case") << "FORTY-FIVE MINUTES, then Fifteen Mins" << S{"45 min", "15 min"} << N{2700, 900};
        QTest::newRow("exactly a day") << "Cure 24 hours" << S{"24 hr"} << N{86400};
        // Zero is no duration, while 0.5 min = 30 s passes the 10 s minimum.
        QTest::newRow("zero is no duration") << "Cook 0 minutes, then 0.5 min" << S{"30 sec"} << N{30};
        // The limits apply before rounding: 9.6 s is below 10 s and dropped; 10.5 s passes and
        // rounds half up to 11.
        QTest::newRow("rounded after the limits, halves up") << "Wait 9.6 seconds, then 10.5 seconds" << S{"11 sec"} << N{11};
        QTest::newRow("no duration") << "Season to taste." << S{} << N{};
    }
    // The free function is called as `::timersIn` because this slot has the same name and would
    // otherwise hide it; the same holds for `::durationLabel` and `::fmtDuration` below.
    void timersIn()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, labels);
        QFETCH(QList<qint64>, seconds);
        QStringList gotLabels;
        QList<qint64> gotSeconds;
        for (const StepTimerHint &h : ::timersIn(text)) {
            gotLabels << h.label;
            gotSeconds << h.duration.count();
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotSeconds, seconds);
    }

    void durationLabel_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("seconds") << qint64(59) << "59 sec";
        QTest::newRow("one minute") << qint64(60) << "1 min";
        // Seconds past the minute are dropped, not rounded: 119 s is still "1 min".
        QTest::newRow("seconds past the minute dropped") << qint64(119) << "1 min";
        QTest::newRow("whole hour") << qint64(3600) << "1 hr";
        // 3659 s is 1 h, 0 min, 59 s; the seconds are dropped and a zero minute part is left out.
        QTest::newRow("hour and seconds") << qint64(3659) << "1 hr";
        QTest::newRow("hour and minute") << qint64(3660) << "1 hr 1 min";
        QTest::newRow("a day") << qint64(86400) << "24 hr";
    }
    void durationLabel()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, label);
        QCOMPARE(::durationLabel(std::chrono::seconds(seconds)), label);
    }

    void fmtDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // 245 000 ms = 245 s = 4 min 5 s; the seconds are padded to two digits.
        QTest::newRow("4:05") << qint64(245'000) << "4:05";
        QTest::newRow("0:42") << qint64(42'000) << "0:42";
        QTest::newRow("59:59") << qint64(3'599'000) << "59:59";
        // From one hour on, the format gains an hour field: 3 900 000 ms = 3900 s = 1:05:00.
        QTest::newRow("1:05:00") << qint64(3'900'000) << "1:05:00";
        QTest::newRow("nothing left") << qint64(0) << "0:00";
        // Milliseconds are cut, not rounded, so 59 999 ms still reads 0:59.
        QTest::newRow("fraction cut, not rounded") << qint64(59'999) << "0:59";
        QTest::newRow("just under an hour") << qint64(3'599'999) << "59:59";
        QTest::newRow("an hour") << qint64(3'600'000) << "1:00:00";
        // 36 061 000 ms = 36 061 s = 10 h 0 min 61 s, that is 10 h 1 min 1 s; hours are not padded
        // but minutes and seconds are.
        QTest::newRow("hours not padded") << qint64(36'061'000) << "10:01:01";
    }
    void fmtDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(::fmtDuration(std::chrono::milliseconds(ms)), text);
    }

    // ---- The owner of the running timers

    void startAddsInOrderAndTicks()
    {
        Timers t;
        QSignalSpy changed(&t.owner, &TimersNotifier::changed);
        QVERIFY(!t.owner.ticking());
        // Arguments are duration, card label, recipe id and recipe title; ids start at 1 and each
        // start publishes `changed` once.
        const KitchenTimer a = t.owner.start(25min, QStringLiteral("Step 3 · 25 min"), 7, QStringLiteral("Ragù"));
        const KitchenTimer b = t.owner.start(90s, QStringLiteral("Step 4 · 1 min"), 7, QStringLiteral("Ragù"));
        QCOMPARE(a.id, 1);
        QCOMPARE(b.id, 2);
        QCOMPARE(a.endAt, t.now.addSecs(25 * 60));
        QCOMPARE(a.total, 25min);
        QVERIFY(!a.done);
        QCOMPARE(a.recipeId, 7);
        QCOMPARE(a.recipeTitle, QStringLiteral("Ragù"));
        // New timers are appended, so the list keeps start order.
        QCOMPARE(ids(t.owner.timers()), (QList<int>{1, 2}));
        QCOMPARE(changed.count(), 2);
        // The ticker runs only once a timer exists; before the first start it was off.
        QVERIFY(t.owner.ticking());
        // A fresh timer shows its full length: 90 s reads 1:30.
        QCOMPARE(t.cards(), (QStringList{"Step 3 · 25 min=25:00", "Step 4 · 1 min=1:30"}));
    }

    // Ticks are late or missed while the window is busy or hidden: a timer is done at the first
    // tick after its end time, however many ticks came before.
    void doneByEndTimeNotByTicks()
    {
        Timers t;
        t.owner.start(25min, QStringLiteral("sauce"), 1, {});
        t.owner.start(10min, QStringLiteral("pasta"), 1, {});
        // 9 min 59 s in: sauce has 25:00 − 9:59 = 15:01 left, pasta 10:00 − 9:59 = 0:01.
        t.pass(9min + 59s);
        t.owner.tick();
        QCOMPARE(t.cards(), (QStringList{"sauce=15:01", "pasta=0:01"}));
        QCOMPARE(t.vibration->count, 0);

        // Remaining time reaches exactly zero here, and that already counts as done, so the end
        // time is inclusive.
        t.pass(1s); // end time reached exactly
        QSignalSpy changed(&t.owner, &TimersNotifier::changed);
        t.owner.tick();
        // The tick publishes once for the whole pass over the timers, not once per timer.
        QCOMPARE(changed.count(), 1);
        QVERIFY(t.timer(2).done);
        QVERIFY(!t.timer(1).done);
        QCOMPARE(t.cards(), (QStringList{"sauce=15:00", "pasta=Done!"}));
        QCOMPARE(t.vibration->count, 1);

        // Every tick publishes (countdowns redraw), but only a new finish asks to vibrate.
        t.owner.tick();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(t.vibration->count, 1);

        // An hour away from the window: one tick sets it right; done timers stay listed.
        t.pass(1h);
        // One tick after a long gap finishes every timer whose end time has passed; the ticker
        // keeps running while done timers are still listed.
        t.owner.tick();
        QVERIFY(t.timer(1).done);
        QCOMPARE(t.vibration->count, 2);
        QCOMPARE(t.owner.count(), 2);
        QVERIFY(t.owner.ticking());
    }

    // The real ticker, not tick() by hand: it fires on its own and reads the clock.
    void tickerRunsByItself()
    {
        Timers t;
        t.owner.start(5min, QStringLiteral("eggs"), 1, {});
        // Moving the clock past the end means the first real tick, whenever it fires, finds the
        // timer done.
        t.pass(6min);
        // Polls for up to 3 s while the event loop runs, so the owner's own QTimer gets to fire.
        QTRY_VERIFY_WITH_TIMEOUT(t.timer(1).done, 3000);
        QCOMPARE(t.vibration->count, 1);
    }

    void extend_data()
    {
        QTest::addColumn<qint64>("durationS");
        QTest::addColumn<qint64>("passedS");
        QTest::addColumn<bool>("tickFirst");
        QTest::addColumn<qint64>("leftAfterS");
        QTest::addColumn<qint64>("totalAfterS");
        // 300 s timer after 270 s has 30 s left; adding a minute gives 90 s left and a total of
        // 300 + 60 = 360 s.
        QTest::newRow("running, 0:30 left") << qint64(300) << qint64(270) << true << qint64(90) << qint64(360);
        // Once done, extending restarts the timer from now with one minute, so both the time left
        // and the total are 60 s.
        QTest::newRow("done restarts at 1:00") << qint64(300) << qint64(400) << true << qint64(60) << qint64(60);
        // Ran out, and no tick has marked it yet: it restarts too, rather than gaining a
        // minute that already lies in the past.
        QTest::newRow("ran out before the tick") << qint64(300) << qint64(400) << false << qint64(60) << qint64(60);
    }
    void extend()
    {
        QFETCH(qint64, durationS);
        QFETCH(qint64, passedS);
        QFETCH(bool, tickFirst);
        QFETCH(qint64, leftAfterS);
        QFETCH(qint64, totalAfterS);
        Timers t;
        // A second timer that extend must leave alone; its end time is compared afterwards.
        t.owner.start(20min, QStringLiteral("other"), 1, {});
        t.owner.start(std::chrono::seconds(durationS), QStringLiteral("this"), 1, {});
        t.pass(std::chrono::seconds(passedS));
        if (tickFirst)
            t.owner.tick();
        const KitchenTimer other = t.timer(1);
        // Cleared so that only the reschedule made by `extend` is counted below.
        t.system->scheduled.clear();

        t.owner.extend(2);
        QCOMPARE(t.left(2), std::chrono::milliseconds(std::chrono::seconds(leftAfterS)));
        QCOMPARE(t.timer(2).total, std::chrono::seconds(totalAfterS));
        QVERIFY(!t.timer(2).done);
        QCOMPARE(t.timer(1).endAt, other.endAt);
        QCOMPARE(ids(t.owner.timers()), (QList<int>{1, 2}));
        QCOMPARE(t.system->scheduled.size(), 1);
        QCOMPARE(t.system->scheduled[0].id, 2);
        // Extending replaces the system notification with one at the new end time, given in UTC.
        QCOMPARE(t.system->scheduled[0].at, t.timer(2).endAt.toUTC());
        // It runs again: done only when the new end time passes.
        t.pass(std::chrono::seconds(leftAfterS) - 1ms);
        t.owner.tick();
        QVERIFY(!t.timer(2).done);
        t.pass(1ms);
        t.owner.tick();
        QVERIFY(t.timer(2).done);
    }

    void unknownIdsChangeNothing()
    {
        Timers t;
        t.owner.start(5min, QStringLiteral("eggs"), 1, {});
        const QList<KitchenTimer> before = t.owner.timers();
        t.system->scheduled.clear();
        QSignalSpy changed(&t.owner, &TimersNotifier::changed);
        t.owner.extend(42);
        t.owner.cancel(42);
        // Both calls with an unknown id still publish `changed`, one each, even though no timer
        // changed.
        QCOMPARE(changed.count(), 2); // still published
        QCOMPARE(t.owner.count(), 1);
        QCOMPARE(t.timer(1).endAt, before[0].endAt);
        QVERIFY(t.system->scheduled.isEmpty());

        // With no timers at all, an unknown id does not bring the ticker back.
        t.owner.cancel(1);
        t.owner.extend(1);
        QVERIFY(!t.owner.ticking());
    }

    // The ticker exists only while timers exist; ids go on counting after cancels.
    void cancelStopsTheTickerAndIdsAreNeverReused()
    {
        Timers t;
        t.owner.start(5min, QStringLiteral("a"), 1, {});
        t.owner.start(6min, QStringLiteral("b"), 1, {});
        t.owner.start(7min, QStringLiteral("c"), 1, {});
        t.owner.cancel(2);
        QCOMPARE(ids(t.owner.timers()), (QList<int>{1, 3}));
        // Cancelling a timer also cancels its system notification under the same id.
        QCOMPARE(t.system->cancelled, QList<int>{2});
        t.pass(5min);
        t.owner.tick();
        QVERIFY(t.timer(1).done);
        // Dismissing a done timer is the same `cancel`; the ticker stays because timer 3 remains.
        t.owner.cancel(1); // dismissing a done one
        QVERIFY(t.owner.ticking());
        t.owner.cancel(3);
        QCOMPARE(t.owner.count(), 0);
        QVERIFY(!t.owner.ticking());
        // Runs pending deferred deletions, so a ticker already scheduled for deletion is gone
        // before `findChildren` counts QTimer children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(t.owner.findChildren<QTimer *>().isEmpty());

        const KitchenTimer again = t.owner.start(1min, QStringLiteral("d"), 1, {});
        // Ids keep counting after cancels: three were handed out, so the next is 4 even with the
        // list empty.
        QCOMPARE(again.id, 4);
        QVERIFY(t.owner.ticking());
        QCOMPARE(t.owner.findChildren<QTimer *>().size(), 1);
        // The test clock does not move, so the real ticker keeps reporting a full minute through
        // the model.
        QTRY_VERIFY_WITH_TIMEOUT(t.owner.model()->data(t.owner.model()->index(0), TimerListModel::TimeTextRole)
                                         == QStringLiteral("1:00"),
                                 3000);
    }

    // Cards move row by row: a tick redraws, a cancel removes one row, a start appends; no
    // reset, so the bar's other cards (and their keyboard focus) stay.
    void modelMovesOnlyTheRowsThatChange()
    {
        Timers t;
        for (int i = 1; i <= 3; ++i)
            t.owner.start(std::chrono::minutes(i), QStringLiteral("t%1").arg(i), 1, {});
        QSignalSpy reset(t.owner.model(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(t.owner.model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(t.owner.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy data(t.owner.model(), &QAbstractItemModel::dataChanged);
        t.owner.cancel(2);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][1].toInt(), 1);
        t.pass(1s);
        t.owner.tick();
        QCOMPARE(data.count(), 2);
        t.owner.start(1min, QStringLiteral("t4"), 1, {});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(t.cards(), (QStringList{"t1=0:59", "t3=2:59", "t4=1:00"}));
    }

    void notificationsAreAskedForOnlyWhenUsable()
    {
        {
            Timers t;
            const KitchenTimer a = t.owner.start(10min, QStringLiteral("Step 1 · 10 min"), 1, {});
            QCOMPARE(t.system->scheduled.size(), 1);
            QCOMPARE(t.system->scheduled[0].id, a.id);
            // The notification is due at the timer's end time converted to UTC, and its time spec
            // must be UTC too, not local time.
            QCOMPARE(t.system->scheduled[0].at, a.endAt.toUTC());
            QCOMPARE(t.system->scheduled[0].at.timeSpec(), Qt::UTC);
            QCOMPARE(t.system->scheduled[0].text, QStringLiteral("Step 1 · 10 min"));
        }
        {
            Timers t;
            // When the service reports itself unavailable, `start` schedules nothing.
            t.system->canNotify = false;
            t.owner.start(10min, QStringLiteral("x"), 1, {});
            QVERIFY(t.system->scheduled.isEmpty());
        }
        {
            // A failing service does not stop the timer.
            Timers t;
            // The recorder throws from `schedule`; `start` must still return the new timer and
            // keep it listed.
            t.system->failSchedule = true;
            const KitchenTimer a = t.owner.start(10min, QStringLiteral("x"), 1, {});
            QCOMPARE(a.id, 1);
            QCOMPARE(t.owner.count(), 1);
        }
        // The desktop registers no notification service: inert.
        Notifications desktop;
        // A `Notifications` built without a system service does not initialise, and scheduling or
        // cancelling on it must simply do nothing.
        QVERIFY(!desktop.init());
        desktop.scheduleAt(1, QDateTime::currentDateTime(), QStringLiteral("x"));
        desktop.cancel(1);
    }

    // One owner for the whole program, without notifications or vibration on the desktop.
    void oneOwnerInTheStateContainer()
    {
        FakePlatform platform;
        AppState state(platform.services());
        TimersNotifier *timers = state.timers();
        // The container hands out the same owner on every call and exposes it to QML as the
        // "timers" property.
        QCOMPARE(state.timers(), timers);
        QCOMPARE(state.property("timers").value<TimersNotifier *>(), timers);
        timers->start(1s, QStringLiteral("quick"), 1, {});
        // Runs on the real clock; `value(0)` gives a default timer while the list is empty, so the
        // poll keeps waiting.
        QTRY_VERIFY_WITH_TIMEOUT(timers->timers().value(0).done, 3000);
    }

    // ---- The bar

    void barShowsAndDrivesTheTimers()
    {
        FakePlatform platform;
        AppState state(platform.services());
        // Registers the state as the program's instance so the bar can find the default owner; it
        // is cleared at the end of the test.
        AppState::setInstance(&state);
        Timers t;
        QQuickView view;
        QTemporaryDir dir;
        // A minimal QML host written to a temporary file, placing the bar along the bottom edge of
        // a 900 × 300 frame.
        QFile host(dir.filePath(QStringLiteral("BarHost.qml")));
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.write("import QtQuick\nimport Kettlewise\nItem {\n"
                   "  TimersBar { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom }\n}\n");
        host.close();
        QVERIFY(showAppFrame(view, QSize(900, 300), QUrl::fromLocalFile(host.fileName())));
        auto *root = view.rootObject();
        auto *bar = qobject_cast<QQuickItem *>(findByName(root, QStringLiteral("timersBar")));
        QVERIFY(bar);
        // Bound to the program's one owner until told otherwise.
        QCOMPARE(bar->property("timers").value<TimersNotifier *>(), state.timers());
        // Switches the bar to the test's owner so the hand-moved clock drives what it shows.
        bar->setProperty("timers", QVariant::fromValue(&t.owner));
        // With no timers, the bar is hidden and takes no height.
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->height(), 0.0);

        t.owner.start(25min, QStringLiteral("Step 3 · 25 min"), 1, {});
        t.owner.start(10min, QStringLiteral("Step 5 · simmer the sauce until it thickens and coats a spoon"), 1, {});
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->height(), 64.0);
        // Counts the visible card delegates named for rows 0 and 1.
        auto cardsShown = [&] { return visibleItemsNamed(root, QStringLiteral("timerCard0")).size()
                                     + visibleItemsNamed(root, QStringLiteral("timerCard1")).size(); };
        QTRY_COMPARE(cardsShown(), 2);
        // Looks up a named child inside the card of the given row.
        auto in = [&](int row, const char *name) {
            return qobject_cast<QQuickItem *>(findByName(findByName(root, QStringLiteral("timerCard%1").arg(row)),
                                                         QString::fromLatin1(name)));
        };
        QCOMPARE(in(0, "timerTime")->property("text").toString(), QStringLiteral("25:00"));
        QCOMPARE(in(0, "timerLabel")->property("text").toString(), QStringLiteral("Step 3 · 25 min"));
        // The long step text does not fit the card and must show as truncated.
        QVERIFY(in(1, "timerLabel")->property("truncated").toBool());
        auto accessibleName = [](QQuickItem *item) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
            return a ? a->text(QAccessible::Name) : QString();
        };
        QCOMPARE(accessibleName(in(0, "timerExtend")), QStringLiteral("+1 min"));
        QCOMPARE(accessibleName(in(0, "timerCancel")), QStringLiteral("Cancel"));
        QCOMPARE(accessibleName(in(0, "timerTime")), QStringLiteral("25:00"));
        QCOMPARE(in(0, "timerIcon")->property("name").toString(), QStringLiteral("timer"));

        // The second one finishes: "Done!", a ringing clock, a tick to dismiss, error colours.
        t.pass(10min);
        t.owner.tick();
        QCOMPARE(in(1, "timerTime")->property("text").toString(), QStringLiteral("Done!"));
        QCOMPARE(in(1, "timerIcon")->property("name").toString(), QStringLiteral("alarm"));
        QCOMPARE(accessibleName(in(1, "timerCancel")), QStringLiteral("Dismiss"));
        auto *theme = state.theme();
        QCOMPARE(findByName(root, QStringLiteral("timerCard1"))->property("color").value<QColor>(), theme->errorContainer());
        QCOMPARE(in(0, "timerTime")->property("text").toString(), QStringLiteral("15:00"));
        shot(view, "timers-bar");

        // Mouse: a minute more on the first.
        clickItem(&view, in(0, "timerExtend"));
        // A click adds one minute and leaves focus on the button that was clicked.
        QCOMPARE(in(0, "timerTime")->property("text").toString(), QStringLiteral("16:00"));
        QVERIFY(in(0, "timerExtend")->hasActiveFocus());

        // Keyboard: Tab walks the buttons in reading order; Space dismisses the finished one.
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(in(0, "timerCancel")->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(in(1, "timerExtend")->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(in(1, "timerCancel")->hasActiveFocus());
        // Focus is on the finished card's Dismiss button, so Space cancels timer 2 and leaves only
        // timer 1.
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(ids(t.owner.timers()), QList<int>{1});
        QTRY_COMPARE(cardsShown(), 1);

        // Focus is set by hand because the earlier row's buttons were removed with their card.
        in(0, "timerCancel")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(t.owner.count(), 0);
        QTRY_VERIFY(!bar->isVisible());

        // Every QML warning since `initTestCase` fails the test here.
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }
};

QTEST_MAIN(TimersTest)
#include "tst_timers.moc"

// The one-second tick of the kitchen timers with 10 timers running: its time on the window's
// thread, alone and with the timers bar bound to it (the countdown texts re-laid out), as a
// fraction of one 60 Hz frame. The clock moves a second per tick, so every card's text changes
// on every tick, as it does in use.
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"
#include "state/timers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double frameMs = 1000.0 / 60;
constexpr int ticksPerRun = 500;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds per tick, the median of `runs` runs.
double timeTicks(TimersNotifier &timers, QDateTime &now, int runs)
{
    std::vector<double> perTick;
    for (int r = 0; r < runs + 1; ++r) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < ticksPerRun; ++i) {
            now = now.addSecs(1);
            timers.tick();
        }
        if (r > 0) // the first run warms up
            perTick.push_back(double(clock.nsecsElapsed()) / 1e6 / ticksPerRun);
    }
    return median(perTick);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    FakePlatform platform;
    AppState state(platform.services());
    AppState::setInstance(&state);

    QDateTime now = QDateTime::currentDateTime();
    TimersNotifier timers(nullptr, nullptr, [&now] { return now; });
    // Long enough that none finishes while measured: every card counts down on every tick.
    for (int i = 0; i < 10; ++i)
        timers.start(std::chrono::minutes(150 + 7 * i), QStringLiteral("Step %1 · %2 min").arg(i + 1).arg(150 + 7 * i), 1,
                     QStringLiteral("Bench"));
    const double alone = timeTicks(timers, now, runs);

    QTemporaryDir dir;
    QFile host(dir.filePath(QStringLiteral("BarHost.qml")));
    if (!host.open(QIODevice::WriteOnly))
        return 1;
    host.write("import QtQuick\nimport Kettlewise\nItem {\n"
               "  TimersBar { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom }\n}\n");
    host.close();
    QQuickView view;
    if (!showAppFrame(view, QSize(1200, 200), QUrl::fromLocalFile(host.fileName()))) {
        std::fprintf(stderr, "the timers bar did not load\n");
        return 1;
    }
    QObject *bar = findByName(view.rootObject(), QStringLiteral("timersBar"));
    bar->setProperty("timers", QVariant::fromValue(&timers));
    QCoreApplication::processEvents();
    const double withBar = timeTicks(timers, now, runs);
    if (timers.count() != 10 || std::any_of(timers.timers().cbegin(), timers.timers().cend(),
                                             [](const KitchenTimer &t) { return t.done; })) {
        std::fprintf(stderr, "a timer finished while measured\n");
        return 1;
    }

    std::printf("measured on: platform %s, %d runs of %d ticks\n", qPrintable(QGuiApplication::platformName()), runs,
                ticksPerRun);
    std::printf("one tick with 10 timers: owner alone %.4f ms (%.4f of a %.1f ms frame); "
                "with the timers bar bound %.4f ms (%.4f of a frame)\n",
                alone, alone / frameMs, frameMs, withBar, withBar / frameMs);
    AppState::setInstance(nullptr);
    return 0;
}

// Start-up to first frame and resident memory at that moment, for the app's sign-in page
// against a minimal Qt Quick window, alternating runs and quoting medians and ratios. Both are
// measured on X as a desktop draws them: without a display, under Xvfb.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

// A start-up sample: milliseconds from launch to the FRAME line, plus the resident kB and platform
// name read from that line.
struct Sample { double ms; long rssKb; QByteArray platform; };

// The child reports "FRAME <rss> <platform>" on stdout. Timing starts just before launch, so
// process start-up counts. If output stops for 30 s or the child ends before that line, the child
// is killed and false is returned. On success it waits up to 10 s for the exit, so runs do not
// overlap.
static bool runOnce(const QString &program, const QProcessEnvironment &env, Sample &out)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return false;
    while (p.waitForReadyRead(30000)) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line.startsWith("FRAME ")) {
                out.ms = double(t.nsecsElapsed()) / 1e6;
                const QList<QByteArray> fields = line.split(' ');
                // QList::value gives an empty entry for a missing field, so a short line yields 0
                // kB and an empty platform.
                out.rssKb = fields.value(1).toLong();
                out.platform = fields.value(2);
                p.waitForFinished(10000);
                return true;
            }
        }
    }
    p.kill();
    return false;
}

template<typename T> static T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Without a display the measurement runs again inside xvfb-run; false when that cannot be done.
static bool reexecUnderXvfb(int argc, char *argv[])
{
    // The flag is set before exec and inherited, so a second pass that still finds no display
    // gives up instead of re-executing again.
    if (qEnvironmentVariableIsSet("KW_BENCH_UNDER_XVFB")) {
        std::fprintf(stderr, "xvfb-run gave no display.\n");
        return false;
    }
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        std::fprintf(stderr, "No display (DISPLAY is unset) and no xvfb-run: start-up is measured on X. "
                             "Run it in a desktop session, or install xvfb and xauth (scripts/setup).\n");
        return false;
    }
    qputenv("KW_BENCH_UNDER_XVFB", "1");
    // /proc/self/exe names this very binary, whatever argv[0] says.
    const QByteArray self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toLocal8Bit();
    const QByteArray program = xvfbRun.toLocal8Bit();
    // -a lets xvfb-run pick a free server number, and -s passes a 1400x900, 24-bit screen. The
    // remaining arguments, such as the run count, follow the program path.
    std::vector<char *> args{const_cast<char *>(program.constData()), const_cast<char *>("-a"), const_cast<char *>("-s"),
                             const_cast<char *>("-screen 0 1400x900x24"), const_cast<char *>(self.constData())};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(program.constData(), args.data());
    std::perror("xvfb-run");
    return false;
}

int main(int argc, char *argv[])
{
    // An explicit platform is the caller's choice; otherwise it is X, never offscreen in silence.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Re-executes only when DISPLAY is empty and the platform is unset or xcb; any other explicit
    // platform runs as given. Status 2 means the re-exec could not be done.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && (platform.isEmpty() || platform.startsWith("xcb"))
        && !reexecUnderXvfb(argc, argv))
        return 2;

    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    // Each child's XDG_CONFIG_HOME points at this empty directory, which is removed when home goes
    // out of scope.
    QTemporaryDir home; // an empty preference store: the app starts on the sign-in page
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());

    std::vector<double> appMs, floorMs, timeRatio, memRatio;
    std::vector<long> appRss, floorRss;
    QByteArray measuredOn;
    Sample warm{};
    // One untimed run of each program warms the caches; its result and any failure are ignored.
    runOnce(dir + QStringLiteral("/kettlewise-bench-startup-app"), env, warm);
    runOnce(dir + QStringLiteral("/kettlewise-bench-startup-floor"), env, warm);
    for (int i = 0; i < runs; ++i) {
        Sample a{}, f{};
        if (!runOnce(dir + QStringLiteral("/kettlewise-bench-startup-app"), env, a)
            || !runOnce(dir + QStringLiteral("/kettlewise-bench-startup-floor"), env, f)) {
            std::fprintf(stderr, "a run did not report its first frame\n");
            return 1;
        }
        // Every pair must report the same platform, and so must every earlier pair.
        if (a.platform != f.platform || (!measuredOn.isEmpty() && a.platform != measuredOn)) {
            std::fprintf(stderr, "the runs drew on different platforms (%s, %s)\n", a.platform.constData(), f.platform.constData());
            return 1;
        }
        measuredOn = a.platform;
        appMs.push_back(a.ms);
        floorMs.push_back(f.ms);
        appRss.push_back(a.rssKb);
        floorRss.push_back(f.rssKb);
        // Ratios are taken within each run and their median is printed, which differs from a ratio
        // of the two medians.
        timeRatio.push_back(a.ms / f.ms);
        memRatio.push_back(double(a.rssKb) / double(f.rssKb));
    }
    QByteArray where;
    if (measuredOn == "xcb")
        where = " (display " + qgetenv("DISPLAY") + (qEnvironmentVariableIsSet("KW_BENCH_UNDER_XVFB") ? ", Xvfb)" : ")");
    std::printf("platform: %s%s\n", measuredOn.constData(), where.constData());
    std::printf("start-up to first frame: app %.0f ms, floor %.0f ms (medians of %d)\n", median(appMs), median(floorMs), runs);
    std::printf("resident memory at first frame: app %ld kB, floor %ld kB\n", median(appRss), median(floorRss));
    std::printf("ratio time %.2f (aim <= 1.5), ratio memory %.2f (aim <= 1.3)\n", median(timeRatio), median(memRatio));
    return 0;
}

// Start-up to first frame and resident memory at that moment, for the app's sign-in page
// against a minimal Qt Quick window, alternating runs and quoting medians and ratios.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

struct Sample { double ms; long rssKb; };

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
                out.rssKb = line.mid(6).toLong();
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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir home; // an empty preference store: the app starts on the sign-in page
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> appMs, floorMs, timeRatio, memRatio;
    std::vector<long> appRss, floorRss;
    Sample warm{};
    runOnce(dir + QStringLiteral("/kettlewise-bench-startup-app"), env, warm);
    runOnce(dir + QStringLiteral("/kettlewise-bench-startup-floor"), env, warm);
    for (int i = 0; i < runs; ++i) {
        Sample a{}, f{};
        if (!runOnce(dir + QStringLiteral("/kettlewise-bench-startup-app"), env, a)
            || !runOnce(dir + QStringLiteral("/kettlewise-bench-startup-floor"), env, f)) {
            std::fprintf(stderr, "a run did not report its first frame\n");
            return 1;
        }
        appMs.push_back(a.ms);
        floorMs.push_back(f.ms);
        appRss.push_back(a.rssKb);
        floorRss.push_back(f.rssKb);
        timeRatio.push_back(a.ms / f.ms);
        memRatio.push_back(double(a.rssKb) / double(f.rssKb));
    }
    std::printf("start-up to first frame: app %.0f ms, floor %.0f ms (medians of %d)\n", median(appMs), median(floorMs), runs);
    std::printf("resident memory at first frame: app %ld kB, floor %ld kB\n", median(appRss), median(floorRss));
    std::printf("ratio time %.2f (aim <= 1.5), ratio memory %.2f (aim <= 1.3)\n", median(timeRatio), median(memRatio));
    return 0;
}

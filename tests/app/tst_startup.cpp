// The real host started as a user starts it, in its own process, up to the sign-in page's first
// frame (the start-up benchmark's program): what it leaves running and what it loads on the way.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output; // stdout and stderr in the order they were written
};

Run runToFirstFrame(const QProcessEnvironment &env)
{
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(KW_STARTUP_APP), {});
    Run run;
    run.finished = app.waitForFinished(60000);
    if (!run.finished)
        app.kill();
    run.exitCode = app.exitCode();
    run.output = app.readAll();
    return run;
}

// A fresh user: no preferences (so the sign-in page), no caches, offscreen.
QProcessEnvironment freshUser(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = dir.filePath(QStringLiteral("config")), cache = dir.filePath(QStringLiteral("cache")),
                  runtime = dir.filePath(QStringLiteral("runtime"));
    for (const QString &path : {config, cache, runtime})
        QDir().mkpath(path);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QSet<QString> busProcesses()
{
    QSet<QString> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name == "dbus-daemon" || name == "dbus-launch")
            found.insert(pid);
    }
    return found;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // With no session bus, start-up neither starts one nor leaves one behind, and still reaches the
    // sign-in page with the token kept in memory.
    void noSessionBusIsStarted()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = freshUser(dir);
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // libdbus only autolaunches with an X display named (none answers on this one); when
        // /usr/bin/dbus-launch is missing it runs the first dbus-launch on PATH: this one.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/.X11-unix/X65000")));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65000"));
        const QString launched = dir.filePath(QStringLiteral("launched"));
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        QFile fake(dir.filePath(QStringLiteral("bin/dbus-launch")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\necho \"$@\" >> '" + launched.toUtf8() + "'\nexit 1\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));

        const QSet<QString> before = busProcesses();
        const Run run = runToFirstFrame(env);
        QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
        QVERIFY2(run.output.contains("FRAME "), run.output.constData());
        QVERIFY2(!QFile::exists(launched), "start-up ran dbus-launch");
        QVERIFY2((busProcesses() - before).isEmpty(), "start-up left a D-Bus process running");
        QVERIFY2(run.output.contains("kept in memory for this run only"), run.output.constData());
    }

    // Nothing on the way to the sign-in page's first frame loads an image-format or icon-engine
    // plug-in (Qt loads every image-format plug-in for the first picture read from a file), nor
    // a Qt Quick Controls style (the program draws its own controls on the templates), nor a TLS
    // back-end (network calls wait for the first frame), nor a print back-end (printing waits for
    // its dialog).
    void firstFrameLoadsNoPicturePluginsStyleTlsOrPrinting()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = freshUser(dir);
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        const Run run = runToFirstFrame(env);
        QVERIFY2(run.finished && run.exitCode == 0, run.output.right(2000).constData());
        const qsizetype frame = run.output.indexOf("FRAME ");
        QVERIFY2(frame >= 0, run.output.right(2000).constData());
        QStringList early;
        for (const QByteArray &line : run.output.left(frame).split('\n'))
            if (line.contains("loaded library")
                && (line.contains("/imageformats/") || line.contains("/iconengines/") || line.contains("/QtQuick/Controls/")
                    || line.contains("/tls/") || line.contains("/printsupport/")))
                early.append(QString::fromUtf8(line));
        QVERIFY2(early.isEmpty(), qPrintable(early.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"

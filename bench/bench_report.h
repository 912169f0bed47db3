/*
 * Reads the process's resident memory from /proc/self/status and prints it with the platform name.
 * It then asks the event loop to quit. A static flag turns every later call into a no-op.
 */
#pragma once

#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

// Prints "FRAME <resident kB> <platform>" once and leaves the event loop.
inline void reportFirstFrameAndQuit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    long rssKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    std::printf("FRAME %ld %s\n", rssKb, qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    // The exit is queued until the event loop next runs, so this function returns first.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
}

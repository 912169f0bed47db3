/*
 * Runs the server binary as a child process for tests and computes TOTP codes for two-factor
 * sign-in. start() gives each run a new temporary directory for its database, asks for port 0, and
 * reads the child's stdout until the listening line reveals the real port; stop(), also called by
 * the destructor, terminates and then kills. totpCode() turns a base32 secret and a time into a
 * six-digit code through base32Decode(), and unusedTotpCode() keeps a static last step so one
 * process never hands out the same step twice.
 */
#include "test_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QThread>
#include <QtEndian>
#include <algorithm>

TestServer::TestServer() = default;
TestServer::~TestServer() { stop(); }

QString TestServer::binary() { return QStringLiteral(KW_SERVER_BIN); }

bool TestServer::start(const QStringList &extraArgs)
{
    // A new temporary directory on each start means each run begins with an empty database.
    m_dir = std::make_unique<QTemporaryDir>();
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessChannelMode(QProcess::SeparateChannels);
    // A server-side write while a read is still open fails every time here, not only under load.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KW_SERVER_STRICT_READS"), QStringLiteral("1"));
    m_proc->setProcessEnvironment(env);
    // Port 0 lets the server choose a free port; the chosen one is read back from its output.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                     m_dir->filePath(QStringLiteral("kettlewise.db")), QStringLiteral("--demo")};
    args += extraArgs;
    m_proc->start(binary(), args);
    if (!m_proc->waitForStarted(5000)) {
        m_error = QStringLiteral("could not start %1: %2").arg(binary(), m_proc->errorString());
        return false;
    }
    static const QRegularExpression ready(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Checked on each pass so a crashed server reports its stderr instead of waiting out the
        // deadline.
        if (m_proc->state() != QProcess::Running) {
            m_error = QStringLiteral("server exited: ") + QString::fromUtf8(m_proc->readAllStandardError());
            return false;
        }
        // Buffered lines are used first; waitForReadyRead blocks at most 100 ms so the deadline
        // and exit checks run again.
        if (m_proc->canReadLine() || m_proc->waitForReadyRead(100)) {
            while (m_proc->canReadLine()) {
                const QString line = QString::fromUtf8(m_proc->readLine());
                // Every stdout line up to the ready line is kept for output().
                m_output += line;
                const auto m = ready.match(line);
                if (m.hasMatch()) {
                    m_port = m.captured(1).toInt();
                    return true;
                }
            }
        }
    }
    m_error = QStringLiteral("server did not report its port in time");
    return false;
}

void TestServer::stop()
{
    if (m_proc && m_proc->state() != QProcess::NotRunning) {
        // Asks politely first, then kills if the server has not exited after three seconds.
        m_proc->terminate();
        if (!m_proc->waitForFinished(3000)) {
            m_proc->kill();
            m_proc->waitForFinished(1000);
        }
    }
    m_proc.reset();
}

static QByteArray base32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    // Lower case is accepted and any other character, such as "=" padding or spaces, is skipped.
    // For "CA": C=2, A=0, buffer=64 with 10 bits, so 64>>2=16 is emitted and 2 bits remain;
    // leftover bits under 8 at the end are dropped.
    for (QChar c : text.toUpper()) {
        int v;
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            v = c.unicode() - 'A';
        else if (c >= QLatin1Char('2') && c <= QLatin1Char('7'))
            v = c.unicode() - '2' + 26;
        else
            continue;
        buffer = (buffer << 5) | static_cast<quint32>(v);
        bits += 5;
        if (bits >= 8) {
            out.append(static_cast<char>((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

QString totpCode(const QString &base32Secret, qint64 unixTime)
{
    // One counter step per 30 seconds, written as 8 big-endian bytes for the HMAC.
    const quint64 counter = static_cast<quint64>(unixTime / 30);
    QByteArray msg(8, 0);
    qToBigEndian(counter, msg.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(msg, base32Decode(base32Secret), QCryptographicHash::Sha1);
    // Dynamic truncation: a last byte of 0x5a gives offset 10, so bytes 10 to 13 form the number
    // with the top bit cleared.
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const quint32 bin = (static_cast<quint32>(mac.at(offset) & 0x7f) << 24)
        | (static_cast<quint32>(static_cast<quint8>(mac.at(offset + 1))) << 16)
        | (static_cast<quint32>(static_cast<quint8>(mac.at(offset + 2))) << 8)
        | static_cast<quint32>(static_cast<quint8>(mac.at(offset + 3)));
    // The remainder is padded to six digits, so 42 becomes "000042".
    return QStringLiteral("%1").arg(bin % 1000000, 6, 10, QLatin1Char('0'));
}

QString unusedTotpCode(const QString &base32Secret)
{
    static qint64 lastStep = 0;
    for (;;) {
        const qint64 current = QDateTime::currentSecsSinceEpoch() / 30;
        // With the current step 100 and none used yet, calls return steps 99, 100, then 101; a
        // fourth call finds 102 too far ahead and sleeps until the clock reaches step 101.
        const qint64 step = std::max(current - 1, lastStep + 1);
        if (step <= current + 1) {
            lastStep = step;
            return totpCode(base32Secret, step * 30);
        }
        QThread::msleep(500);
    }
}

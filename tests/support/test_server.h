#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Starts kettlewise-server on a free loopback port with a fresh database and the demo
// household, and stops it when destroyed.
class TestServer
{
public:
    static constexpr const char *adminEmail = "ada@kettlewise.test";
    static constexpr const char *memberEmail = "milo@kettlewise.test";
    static constexpr const char *twoFactorEmail = "tess@kettlewise.test";
    static constexpr const char *otherHouseEmail = "olga@kettlewise.test";
    static constexpr const char *password = "kettlewise";
    static constexpr const char *totpSecret = "JBSWY3DPEHPK3PXP";

    TestServer();
    ~TestServer();

    // Returns false (with the reason in error()) when the server did not come up.
    bool start(const QStringList &extraArgs = {});
    void stop();

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }
    QString error() const { return m_error; }
    QString output() const { return m_output; }
    // The server's database, for settings a test puts in by hand (read at each request).
    QString dbPath() const { return m_dir ? m_dir->filePath(QStringLiteral("kettlewise.db")) : QString(); }

    static QString binary();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_proc;
    int m_port = 0;
    QString m_error;
    QString m_output;
};

// RFC 6238 code for the given base32 secret at the given time.
QString totpCode(const QString &base32Secret, qint64 unixTime);
// A code the server still accepts and that this process has not handed out before: the server
// takes each 30-second step once, from the step before the current one to the one after it.
QString unusedTotpCode(const QString &base32Secret);

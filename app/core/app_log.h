#pragma once

#include "core/platform.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiClient;

// The program's own diagnostic records, sent in batches to the household's server where
// administrators read them. Logging never fails its caller, and what was not sent survives a
// restart when the program was hidden first.
class AppLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxQueued = 300;
    static constexpr int batchSize = 50;
    static constexpr int savedMax = 100;
    static constexpr int messageMax = 2000;
    static constexpr int stackMax = 1500;
    static constexpr int errorDelayMs = 1000;
    static constexpr int otherDelayMs = 15000;
    static constexpr int bindDelayMs = 2000;
    static constexpr int retryDelayMs = 30000;
    static inline const QString storeKey = QStringLiteral("appLogQueue");
    // The tags of records the toolkit and the API failure hook make.
    static inline const QString toolkitTag = QStringLiteral("qt");
    static inline const QString apiTag = QStringLiteral("api");
    static inline const QString uncaughtTag = QStringLiteral("uncaught");

    // The one log of the process.
    static AppLog &i();

    // Qt's warnings and errors, and failed API calls, become records.
    void installErrorHandlers();
    // Reads the version and platform, puts back what the last run saved, and logs the start.
    void start(std::shared_ptr<PreferenceStore> prefs);
    void bind(std::shared_ptr<ApiClient> client);

    void debug(const QString &tag, const QString &message, std::optional<QJsonObject> details = std::nullopt);
    void info(const QString &tag, const QString &message, std::optional<QJsonObject> details = std::nullopt);
    void warn(const QString &tag, const QString &message, std::optional<QJsonObject> details = std::nullopt);
    void error(const QString &tag, const QString &message, std::optional<QJsonObject> details = std::nullopt);

    // Records a failure that nothing caught; the program goes on.
    void uncaught(const QString &message);
    // Runs a task nobody waits for, recording a failure it lets through instead of losing it.
    static void watch(QCoro::Task<void> task);

    // Sends the oldest records now (at most one send at a time).
    QCoro::Task<void> flush();
    // Sends, then keeps what is left for the next run.
    QCoro::Task<void> onPaused(std::shared_ptr<PreferenceStore> prefs);

    // The record the API failure hook makes for a failed call, or none (the log's own sends).
    static std::optional<QJsonObject> apiFailureRecord(const QString &route, std::optional<int> status,
                                                       const QString &error);

    const QList<QJsonObject> &queue() const { return m_queue; }
    // The delay the pending send was scheduled with, or -1 when none is scheduled.
    int scheduledInMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }
    QString version() const { return m_version; }
    QString platform() const { return m_platform; }
    // Empties the queue and forgets the client (for tests).
    void reset();

private:
    AppLog();
    void add(const QString &level, const QString &tag, const QString &message, std::optional<QJsonObject> details);
    void schedule(int ms);

    QList<QJsonObject> m_queue;
    std::shared_ptr<ApiClient> m_client;
    QTimer m_timer;
    bool m_sending = false;
    QString m_version;
    QString m_platform;
};

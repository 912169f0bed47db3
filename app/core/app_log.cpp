/*
 * Collects the program's diagnostic records in a bounded in-memory queue and sends them in batches
 * through the bound ApiClient. Records come from the level methods, the Qt message handler and the
 * API failure hook, and all of them go through add, which trims the queue and arms a single-shot
 * timer whose timeout runs flush. flush sends the oldest batch and removes exactly what it sent.
 * onPaused flushes, then writes what is left to the preference store, and start puts those records
 * back at the front of the queue on the next run.
 */
#include "app_log.h"

#include "api/api_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSysInfo>
#include <QThread>

namespace {

// Every message is passed on to this handler, so output set up before installErrorHandlers keeps
// working.
QtMessageHandler previousHandler = nullptr;

QString record(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// Warnings and errors of Qt and QML; debug and info output is not a failure.
void toolkitHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // All three types are recorded at error level, whatever their Qt type.
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        const QString library = record(context.category);
        QJsonValue where = QJsonValue::Null;
        // Without a file the context stays JSON null. Otherwise it reads "file:line function",
        // trimmed so that a missing function leaves no trailing space.
        if (context.file)
            where = QStringLiteral("%1:%2 %3").arg(record(context.file)).arg(context.line).arg(record(context.function)).trimmed();
        const QJsonObject details{{QStringLiteral("library"), library.isEmpty() ? QStringLiteral("qt") : library},
                                  {QStringLiteral("context"), where},
                                  {QStringLiteral("stack"), QJsonValue::Null}};
        // Records are kept on the window's thread; a warning from another thread goes there.
        AppLog &log = AppLog::i();
        if (QThread::currentThread() == log.thread())
            log.error(AppLog::toolkitTag, message, details);
        else
            QMetaObject::invokeMethod(&log, [message, details] { AppLog::i().error(AppLog::toolkitTag, message, details); },
                                      Qt::QueuedConnection);
    }
    // Reached for every message type, including the ones that are not recorded.
    if (previousHandler)
        previousHandler(type, context, message);
}

QString isoNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

} // namespace

// Allocated on first use and never deleted, so the log is never destroyed, even at process exit.
AppLog &AppLog::i()
{
    static AppLog *log = new AppLog;
    return *log;
}

AppLog::AppLog()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
}

void AppLog::installErrorHandlers()
{
    // Without this flag, a second call would set previousHandler to toolkitHandler itself, and
    // every message would recurse.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(toolkitHandler);
    // The earlier hook is kept and called after recording, so the log adds to it rather than
    // replacing it.
    FailureHook before = ApiClient::failureHook();
    ApiClient::setFailureHook([before](const QString &route, std::optional<int> status, const QString &error) {
        if (auto r = apiFailureRecord(route, status, error))
            AppLog::i().add(r->value(QStringLiteral("level")).toString(), apiTag, r->value(QStringLiteral("message")).toString(),
                            std::nullopt);
        if (before)
            before(route, status, error);
    });
}

// Level by status: no reply gives warn, 401 gives info, other codes below 500 give warn, and 500
// and above give error. Example: route "recipes", status 404, error "Not found" gives warn
// "recipes -> HTTP 404: Not found".
std::optional<QJsonObject> AppLog::apiFailureRecord(const QString &route, std::optional<int> status, const QString &error)
{
    // A failing send of the log itself is never logged: it would feed itself.
    if (route == QLatin1String("log"))
        return std::nullopt;
    QString level;
    if (!status)
        level = QStringLiteral("warn");
    else if (*status == 401)
        level = QStringLiteral("info");
    else if (*status < 500)
        level = QStringLiteral("warn");
    else
        level = QStringLiteral("error");
    const QString what = status ? QStringLiteral("HTTP %1").arg(*status) : QStringLiteral("no reply");
    return QJsonObject{{QStringLiteral("level"), level},
                       {QStringLiteral("message"), route + QStringLiteral(" -> ") + what + QStringLiteral(": ") + error}};
}

void AppLog::start(std::shared_ptr<PreferenceStore> prefs)
{
    // The string literals are joined at compile time, so both macros must expand to string
    // literals.
    m_version = QStringLiteral(KW_VERSION "+" KW_BUILD_NUMBER);
    const QString os = QSysInfo::prettyProductName().trimmed();
    m_platform = os.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("linux ") + os;
    try {
        if (prefs) {
            if (auto saved = prefs->value(storeKey)) {
                // Gone before it is read: a broken copy is lost once, not at every start.
                prefs->remove(storeKey);
                const QJsonDocument doc = QJsonDocument::fromJson(saved->toString().toUtf8());
                QList<QJsonObject> restored;
                for (const QJsonValue &v : doc.array())
                    if (v.isObject())
                        restored.append(v.toObject());
                // Restored records go before those added since the process began, which keeps the
                // queue oldest first. Trimming from the front then keeps the newest maxQueued.
                m_queue = restored + m_queue;
                while (m_queue.size() > maxQueued)
                    m_queue.removeFirst();
            }
        }
    } catch (...) {
    }
    // The "restored" count is the whole queue at this point, so it also includes records added
    // before start.
    info(QStringLiteral("app"), QStringLiteral("started"),
         QJsonObject{{QStringLiteral("version"), m_version},
                     {QStringLiteral("platform"), m_platform},
                     {QStringLiteral("restored"), int(m_queue.size())}});
}

void AppLog::uncaught(const QString &message)
{
    error(uncaughtTag, message, QJsonObject{{QStringLiteral("stack"), QJsonValue::Null}});
}

void AppLog::watch(QCoro::Task<void> task)
{
    // The lambda captures nothing and takes the task by value. The task therefore lives in the
    // coroutine frame, not in a lambda object that dies at the end of this statement. The returned
    // task is not awaited.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        QString failure;
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        if (!failure.isNull())
            AppLog::i().uncaught(failure);
    }(std::move(task));
}

// A null client is allowed; flush then returns without sending. A non-empty queue waits
// bindDelayMs before the first send.
void AppLog::bind(std::shared_ptr<ApiClient> client)
{
    m_client = std::move(client);
    if (m_client && !m_queue.isEmpty())
        schedule(bindDelayMs);
}

void AppLog::debug(const QString &tag, const QString &message, std::optional<QJsonObject> details)
{
    add(QStringLiteral("debug"), tag, message, std::move(details));
}
void AppLog::info(const QString &tag, const QString &message, std::optional<QJsonObject> details)
{
    add(QStringLiteral("info"), tag, message, std::move(details));
}
void AppLog::warn(const QString &tag, const QString &message, std::optional<QJsonObject> details)
{
    add(QStringLiteral("warn"), tag, message, std::move(details));
}
void AppLog::error(const QString &tag, const QString &message, std::optional<QJsonObject> details)
{
    add(QStringLiteral("error"), tag, message, std::move(details));
}

void AppLog::add(const QString &level, const QString &tag, const QString &message, std::optional<QJsonObject> details)
{
    try {
        // Trimming happens before the append, so the queue never exceeds maxQueued: at 300 records
        // the oldest is dropped to make room.
        while (m_queue.size() >= maxQueued)
            m_queue.removeFirst();
        QJsonObject r{{QStringLiteral("ts"), isoNow()},
                      {QStringLiteral("level"), level},
                      {QStringLiteral("tag"), tag},
                      {QStringLiteral("message"), message.left(messageMax)}};
        if (details) {
            QJsonObject d = *details;
            // Only string stacks are trimmed and cut to stackMax. The null stack that the handlers
            // pass stays null.
            if (d.contains(QStringLiteral("stack")) && d.value(QStringLiteral("stack")).isString())
                d.insert(QStringLiteral("stack"), d.value(QStringLiteral("stack")).toString().trimmed().left(stackMax));
            r.insert(QStringLiteral("details"), d);
        }
        m_queue.append(r);
        schedule(level == QLatin1String("error") ? errorDelayMs : otherDelayMs);
    } catch (...) {
        // Logging never fails its caller.
    }
}

void AppLog::schedule(int ms)
{
    // A send already scheduled stays as it is: a later error does not bring it forward.
    if (!m_timer.isActive())
        m_timer.start(ms);
}

QCoro::Task<void> AppLog::flush()
{
    // Stopping the timer first lets a direct call replace a pending timed send. The end of this
    // method re-arms the timer if records remain.
    m_timer.stop();
    // A call made while a send is in progress returns at once. That send reschedules when it
    // finishes if anything is left.
    if (!m_client || m_sending || m_queue.isEmpty())
        co_return;
    m_sending = true;
    const QList<QJsonObject> batch = m_queue.mid(0, batchSize);
    QJsonArray entries;
    for (const QJsonObject &r : batch)
        entries.append(r);
    const QJsonObject body{{QStringLiteral("source"), QStringLiteral("app")},
                           {QStringLiteral("version"), m_version},
                           {QStringLiteral("platform"), m_platform},
                           {QStringLiteral("device"), QString()},
                           {QStringLiteral("entries"), entries}};
    bool sent = false;
    try {
        // The local copy keeps the client alive across the wait even if bind or reset replaces
        // m_client meanwhile.
        const std::shared_ptr<ApiClient> client = m_client;
        const std::chrono::milliseconds timeout(20000);
        co_await client->call(QStringLiteral("POST"), QStringLiteral("log"), ApiBody(body), {}, {}, timeout);
        sent = true;
    } catch (...) {
        // Tried again later; the records stay.
    }
    if (sent) {
        // Exactly those: what was added meanwhile stays, and so does what was dropped first.
        for (const QJsonObject &r : batch) {
            // Records are found by value because the queue can shift during the wait. If add
            // dropped three of the batch's records to stay at maxQueued, indexOf returns -1 for
            // them and they are skipped.
            const qsizetype at = m_queue.indexOf(r);
            if (at >= 0)
                m_queue.removeAt(at);
        }
    }
    m_sending = false;
    // A failed send, or records added meanwhile, brings a retry after retryDelayMs.
    if (!m_queue.isEmpty())
        schedule(retryDelayMs);
}

QCoro::Task<void> AppLog::onPaused(std::shared_ptr<PreferenceStore> prefs)
{
    // The QPointer detects whether the log was destroyed while flush was awaited.
    QPointer<AppLog> self(this);
    co_await flush();
    if (!self || !prefs)
        co_return;
    try {
        // Removing the key on an empty queue means the next start restores nothing stale.
        if (m_queue.isEmpty()) {
            prefs->remove(storeKey);
        } else {
            QJsonArray saved;
            // Only the oldest savedMax records are stored, as the compact JSON array that start
            // parses back.
            for (const QJsonObject &r : m_queue.mid(0, savedMax))
                saved.append(r);
            prefs->setValue(storeKey, QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact)));
        }
    } catch (...) {
    }
}

void AppLog::reset()
{
    m_timer.stop();
    m_queue.clear();
    m_client.reset();
    m_sending = false;
}

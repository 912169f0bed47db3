// The app log: its bounded queue, when it sends, what a send takes and leaves, what survives a
// restart, how failed calls are recorded, and that no secret reaches a record.
#include "api/api_client.h"
#include "api/session_api.h"
#include "core/app_log.h"
#include "fake_platform.h"
#include "scripted_peer.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>
#include <qcoro/qcorotimer.h>

namespace {

// Canned peer replies. stored() is a 200 that the log takes as a delivered batch. down() is a 503
// with an error text, which the log treats as a failed send, so it keeps its records.
ScriptedPeer::Reply stored() { return {200, "application/json", R"({"stored":1})"}; }
ScriptedPeer::Reply down() { return {503, "application/json", R"({"error":"Down for a moment."})"}; }

// The request target carries the API route in its "r" query item, so reading it back tells which
// endpoint a send reached, such as "log".
QString routeOf(const ScriptedPeer::Request &req)
{
    return QUrlQuery(QUrl(QString::fromUtf8(req.target))).queryItemValue(QStringLiteral("r"));
}

// Reads the "entries" array of a sent body. A body that is not a JSON object gives an empty array,
// so size checks fail instead of crashing.
QJsonArray entriesOf(const ScriptedPeer::Request &req)
{
    return QJsonDocument::fromJson(req.body).object().value(QStringLiteral("entries")).toArray();
}

// Keeps queue order, so first() and last() name the oldest and newest records still waiting.
QStringList messages(const QList<QJsonObject> &records)
{
    QStringList out;
    for (const QJsonObject &r : records)
        out << r.value(QStringLiteral("message")).toString();
    return out;
}

} // namespace

// AppLog::i() gives every test the same instance, so the queue and the schedule carry over between
// test functions. init and cleanupTestCase reset it for that reason.
class AppLogTest : public QObject
{
    Q_OBJECT

    AppLog &log = AppLog::i();

private slots:
    void init() { log.reset(); }
    void cleanupTestCase() { log.reset(); }

    void queueKeepsTheNewest300AndCutsLongMessages()
    {
        // 301 records go into a queue bounded at 300, so the oldest, "1", is pushed out and "2"
        // through "301" remain.
        for (int n = 1; n <= 301; ++n)
            log.info(QStringLiteral("test"), QString::number(n));
        QCOMPARE(log.queue().size(), 300);
        QCOMPARE(log.queue().first().value(QStringLiteral("message")).toString(), QStringLiteral("2"));
        QCOMPARE(log.queue().last().value(QStringLiteral("message")).toString(), QStringLiteral("301"));

        log.reset();
        // A 5000-character message is cut to 2000 characters, and the details object is kept as
        // given.
        log.warn(QStringLiteral("test"), QString(5000, QLatin1Char('x')), QJsonObject{{QStringLiteral("n"), 1}});
        const QJsonObject r = log.queue().first();
        QCOMPARE(r.value(QStringLiteral("message")).toString().size(), 2000);
        QCOMPARE(r.value(QStringLiteral("level")).toString(), QStringLiteral("warn"));
        QCOMPARE(r.value(QStringLiteral("details")).toObject().value(QStringLiteral("n")).toInt(), 1);
        // The timestamp ends in Z, so it is written in UTC.
        QVERIFY(r.value(QStringLiteral("ts")).toString().endsWith(QLatin1Char('Z')));
        // A record made without details has no "details" key at all, not an empty object.
        log.info(QStringLiteral("test"), QStringLiteral("no details"));
        QVERIFY(!log.queue().last().contains(QStringLiteral("details")));
    }

    // An error goes out in a second; a later error does not hurry a send already scheduled.
    void sendsAreScheduledByLevel()
    {
        // -1 means no send is scheduled, which is the state init's reset leaves.
        QCOMPARE(log.scheduledInMs(), -1);
        log.error(QStringLiteral("test"), QStringLiteral("boom"));
        // An error on an idle log schedules a send errorDelayMs away.
        QCOMPARE(log.scheduledInMs(), AppLog::errorDelayMs);
        log.reset();
        // The info record schedules the slower otherDelayMs send. The error after it leaves that
        // schedule as it is, so the report still reads otherDelayMs.
        log.info(QStringLiteral("test"), QStringLiteral("fine"));
        QTest::qWait(50);
        log.error(QStringLiteral("test"), QStringLiteral("boom"));
        QCOMPARE(log.scheduledInMs(), AppLog::otherDelayMs);
    }

    void failedCallsAreRecordedByStatus_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("message");
        // Each row maps a route and status to the expected level and text. A 401 gives info, a 404
        // or no reply gives warn, and a 502 gives error. The text is "route -> HTTP status: server
        // text" or "route -> no reply: server text". The "log" route expects no record at all, so
        // a failing log send never records itself.
        QTest::newRow("signed out") << "recipes" << 401 << "info" << "recipes -> HTTP 401: nope";
        QTest::newRow("missing") << "recipes/9" << 404 << "warn" << "recipes/9 -> HTTP 404: nope";
        QTest::newRow("server fault") << "plan" << 502 << "error" << "plan -> HTTP 502: nope";
        QTest::newRow("unreachable") << "tags" << 0 << "warn" << "tags -> no reply: nope";
        QTest::newRow("the log itself") << "log" << 500 << "" << "";
    }
    void failedCallsAreRecordedByStatus()
    {
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(QString, level);
        QFETCH(QString, message);
        // A status of 0 in the table becomes std::nullopt, the form apiFailureRecord takes for a
        // call that got no reply.
        const auto r = AppLog::apiFailureRecord(route, status ? std::optional<int>(status) : std::nullopt, QStringLiteral("nope"));
        // An empty level in the table means apiFailureRecord must return no record.
        QCOMPARE(r.has_value(), !level.isEmpty());
        if (r) {
            QCOMPARE(r->value(QStringLiteral("level")).toString(), level);
            QCOMPARE(r->value(QStringLiteral("message")).toString(), message);
        }
    }

    // The oldest 50 go; what was added while they went stays; a failure keeps them all and
    // tries again in 30 seconds.
    void sendingTakesTheOldestBatch()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // 60 records are queued, so one batch of 50 leaves 10 behind.
        for (int n = 1; n <= 60; ++n)
            log.info(QStringLiteral("test"), QString::number(n));
        peer.push({503, "application/json", R"({"error":"Down for a moment."})", false, 300});
        // Binding a client while records are queued schedules a send, which the next check
        // requires.
        log.bind(ApiClient::create(peer.url(), QStringLiteral("tok")));
        QVERIFY(log.scheduledInMs() > 0);
        // flush sends at once instead of waiting for the scheduled send.
        log.flush();
        // The retry delay is longer than otherDelayMs, so this waits until the 503 has been
        // handled and the retry set.
        QTRY_VERIFY(log.scheduledInMs() > AppLog::otherDelayMs); // the retry, once the failure is in
        QCOMPARE(peer.requests().size(), 1);
        // A failed send removes nothing, so all 60 records are still queued.
        QCOMPARE(log.queue().size(), 60);
        const auto &first = peer.requests().first();
        QCOMPARE(routeOf(first), QStringLiteral("log"));
        // The body wraps the batch with "source" and the log's version, and entries holds only the
        // 50 oldest records.
        const QJsonObject body = QJsonDocument::fromJson(first.body).object();
        QCOMPARE(body.value(QStringLiteral("source")).toString(), QStringLiteral("app"));
        QCOMPARE(body.value(QStringLiteral("version")).toString(), log.version());
        QCOMPARE(entriesOf(first).size(), 50);

        peer.push(stored());
        // This flush sends the same oldest 50 again, and the peer now stores them. "meanwhile" is
        // queued while that send is under way.
        log.flush();
        log.info(QStringLiteral("test"), QStringLiteral("meanwhile"));
        // 60 - 50 + 1 = 11: only the records actually sent are removed, not those added during the
        // send.
        QTRY_COMPARE(log.queue().size(), 11);
        QCOMPARE(peer.requests().size(), 2);
        // The second batch starts again at "1", so the records of the failed send went out again.
        QCOMPARE(entriesOf(peer.requests().at(1)).first().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("1"));
        QCOMPARE(messages(log.queue()).first(), QStringLiteral("51"));
        QCOMPARE(messages(log.queue()).last(), QStringLiteral("meanwhile"));
        peer.push(stored());
        // Awaiting flush sends the last 11 records. With the queue empty, no further send is
        // scheduled.
        waitTask(log.flush());
        QVERIFY(log.queue().isEmpty());
        QCOMPARE(log.scheduledInMs(), -1);
    }

    // Hidden with the server down: the first 100 are kept, and the next run puts them before
    // its own records.
    void unsentRecordsSurviveARestart()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // Every request fails with 503, so the pause cannot deliver anything.
        peer.setHandler([](const ScriptedPeer::Request &) { return down(); });
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        for (int n = 1; n <= 120; ++n)
            log.info(QStringLiteral("test"), QString::number(n));
        log.bind(ApiClient::create(peer.url(), QStringLiteral("tok")));
        // onPaused tries to send, which the peer refuses, and stores the rest as a JSON array text
        // under storeKey: 100 of the 120, starting with "1".
        waitTask(log.onPaused(prefs));
        const QJsonArray saved = QJsonDocument::fromJson(prefs->values.value(AppLog::storeKey).toString().toUtf8()).array();
        QCOMPARE(saved.size(), 100);
        QCOMPARE(saved.first().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("1"));

        log.reset();
        log.info(QStringLiteral("test"), QStringLiteral("this run"));
        // start puts the stored records in front of this run's queue and removes the key, so a
        // later start does not restore them a second time.
        log.start(prefs);
        QVERIFY(!prefs->values.contains(AppLog::storeKey));
        // 102 = the 100 restored records, then "this run", then the "started" record that start
        // appends last.
        QCOMPARE(log.queue().size(), 102);
        QCOMPARE(messages(log.queue()).first(), QStringLiteral("1"));
        QCOMPARE(messages(log.queue()).at(100), QStringLiteral("this run"));
        const QJsonObject started = log.queue().last();
        QCOMPARE(started.value(QStringLiteral("message")).toString(), QStringLiteral("started"));
        QCOMPARE(started.value(QStringLiteral("details")).toObject().value(QStringLiteral("restored")).toInt(), 101);
        QVERIFY(!log.platform().isEmpty());
        QVERIFY(log.version().contains(QLatin1Char('+')));

        // A broken copy is dropped once, quietly.
        log.reset();
        // Text that is not a JSON array is dropped and its key removed, leaving only the "started"
        // record in the queue.
        prefs->setValue(AppLog::storeKey, QStringLiteral("[{broken"));
        log.start(prefs);
        QVERIFY(!prefs->values.contains(AppLog::storeKey));
        QCOMPARE(log.queue().size(), 1);

        // Everything sent: nothing is kept.
        peer.setHandler([](const ScriptedPeer::Request &) { return stored(); });
        log.bind(ApiClient::create(peer.url(), QStringLiteral("tok")));
        // With every send stored, onPaused empties the queue and writes nothing, so the key stays
        // absent.
        waitTask(log.onPaused(prefs));
        QVERIFY(log.queue().isEmpty());
        QVERIFY(!prefs->values.contains(AppLog::storeKey));
    }

    // A task nobody waits for still leaves a record when it fails, and the program goes on.
    void failuresNobodyCaughtAreRecorded()
    {
        log.reset();
        // watch takes a task that nobody awaits. This one throws after 5 ms, and the second ends
        // normally and must leave no record, hence exactly one record.
        AppLog::watch([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("the pantry went away");
        }());
        AppLog::watch([]() -> QCoro::Task<void> { co_return; }());
        QTRY_COMPARE(log.queue().size(), 1);
        const QJsonObject r = log.queue().first();
        // The record carries uncaughtTag, level error and the exception's what() text. Being an
        // error, it schedules a send errorDelayMs away.
        QCOMPARE(r.value(QStringLiteral("tag")).toString(), AppLog::uncaughtTag);
        QCOMPARE(r.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
        QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("the pantry went away"));
        QCOMPARE(log.scheduledInMs(), AppLog::errorDelayMs);
    }

    // A refused sign-in is recorded by its route and the server's words: never the password,
    // the code or a token; the log's own failing sends are not recorded at all.
    void noSecretReachesARecord()
    {
        // installErrorHandlers routes failed API calls and toolkit warnings into the log, and
        // every check below depends on it.
        log.installErrorHandlers();
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({401, "application/json", R"({"error":"Wrong e-mail or password."})"});
        try {
            // login throws on the 401, and the exception is swallowed because only the record it
            // leaves matters here.
            waitTask(api::login(ApiClient::create(peer.url()), QStringLiteral("ada@kettlewise.test"),
                                QStringLiteral("hunter2-secret"), QStringLiteral("linux"), QStringLiteral("735911")));
        } catch (const std::exception &) {
        }
        QCOMPARE(log.queue().size(), 1);
        const QString record = QString::fromUtf8(QJsonDocument(log.queue().first()).toJson());
        // The record holds the route and the server's error text. None of the e-mail, password or
        // code passed to login appears anywhere in the serialised record.
        QVERIFY(record.contains(QStringLiteral("auth/login -> HTTP 401: Wrong e-mail or password.")));
        for (const char *secret : {"hunter2", "735911", "ada@"})
            QVERIFY2(!record.contains(QLatin1String(secret)), secret);

        peer.push(down());
        log.bind(ApiClient::create(peer.url(), QStringLiteral("secret-token-value")));
        // The 503 makes this send fail. As a failure on the "log" route it adds no record, and the
        // bearer token does not appear in the sent body.
        waitTask(log.flush());
        QCOMPARE(log.queue().size(), 1); // the failed send added nothing
        QVERIFY(!peer.requests().last().body.contains("secret-token-value"));

        // A warning of the toolkit is an error record, with where it came from.
        qWarning("a binding went wrong");
        // qWarning reaches the installed handler and becomes an error record tagged toolkitTag,
        // with the warning text as its message.
        QCOMPARE(log.queue().last().value(QStringLiteral("tag")).toString(), AppLog::toolkitTag);
        QCOMPARE(log.queue().last().value(QStringLiteral("level")).toString(), QStringLiteral("error"));
        QCOMPARE(log.queue().last().value(QStringLiteral("message")).toString(), QStringLiteral("a binding went wrong"));
    }
};

// QTEST_MAIN supplies main and the application object whose event loop drives the timers, the
// peer's sockets and the coroutines.
QTEST_MAIN(AppLogTest)
#include "tst_app_log.moc"

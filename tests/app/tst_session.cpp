/*
 * Tests session handling offline, against FakePlatform's in-memory preference and secret stores.
 * Covered are server URL normalisation, lenient reading of user records, SessionNotifier's
 * restore, sign-in and sign-out, AppState's per-session API client, lifecycle mapping and toasts.
 * Most session tests build a fresh FakePlatform and a notifier over its stores with one fixed
 * config, await restore(), then act. Flags such as failRemoves and failWrites make a store refuse,
 * so the tests can check what stays persisted and whether changed is emitted. Reading the stores
 * directly after each step shows where the token, user and server address ended up.
 */
#include "app.h"
#include "core/lifecycle.h"
#include "core/session.h"
#include "fake_platform.h"
#include "util/toasts.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include "wait.h"

class SessionTest : public QObject
{
    Q_OBJECT

    const SessionConfig config{QStringLiteral("https://public.example"), QStringLiteral("http://192.0.2.10:8080")};

    std::unique_ptr<SessionNotifier> notifier(FakePlatform &p)
    {
        // Each call makes a new notifier over the same stores. signInThenSignOut relies on this to
        // simulate a restart.
        return std::make_unique<SessionNotifier>(p.prefs, p.secrets, config);
    }

private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("host port slash") << "kitchen.local:8080/" << "http://kitchen.local:8080";
        QTest::newRow("https two slashes") << "https://example.org//" << "https://example.org";
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trimmed with path") << "  http://h/base/ " << "http://h/base";
        QTest::newRow("scheme in capitals is a scheme") << "HTTPS://h/" << "HTTPS://h";
    }
    void normalize()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(normalizeServerUrl(in), out);
    }

    void appUserReadsLeniently_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name"); // "<none>" for none
        QTest::addColumn<bool>("admin");
        QTest::newRow("full") << QByteArray(R"({"id":3,"email":"a@b","name":"Ada","is_admin":true})") << qint64(3) << "a@b" << "Ada" << true;
        // A real-valued id is rounded: 2.6 becomes 3. A numeric string is parsed, and an
        // unreadable one gives 0.
        QTest::newRow("id as real rounds") << QByteArray(R"({"id":2.6})") << qint64(3) << "" << "<none>" << false;
        QTest::newRow("id as text") << QByteArray(R"({"id":"41"})") << qint64(41) << "" << "<none>" << false;
        QTest::newRow("id unreadable") << QByteArray(R"({"id":"x"})") << qint64(0) << "" << "<none>" << false;
        // A number for email becomes its text, and an empty name counts as no name. is_admin is
        // true only for a JSON boolean, not for 1 or the string "true".
        QTest::newRow("empty name, admin 1") << QByteArray(R"({"email":5,"name":"","is_admin":1})") << qint64(0) << "5" << "<none>" << false;
        QTest::newRow("admin as text") << QByteArray(R"({"is_admin":"true"})") << qint64(0) << "" << "<none>" << false;
    }
    void appUserReadsLeniently()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, id);
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(bool, admin);
        const AppUser u = AppUser::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(u.id, id);
        QCOMPARE(u.email, email);
        QCOMPARE(u.name.value_or(QStringLiteral("<none>")), name);
        QCOMPARE(u.isAdmin, admin);
        // Writing the user back with toJson and reading it again must give an equal user.
        QCOMPARE(AppUser::fromJson(u.toJson()), u);
    }

    void firstStartIsSignedOutOnTheDefaultServer()
    {
        FakePlatform p;
        auto n = notifier(p);
        // Before restore the state already holds the default server but is not marked restored.
        // With empty stores, restore leaves it signed out on that default.
        QVERIFY(!n->state().restored);
        QCOMPARE(n->state().serverUrl, config.defaultServerUrl);
        waitTask(n->restore());
        QVERIFY(n->state().restored);
        QVERIFY(!n->isLoggedIn());
        QCOMPARE(n->state().serverUrl, config.defaultServerUrl);
    }

    // Only the retired server itself is replaced, and its token and user go with it; an address
    // that merely contains it is a household's own server and keeps its sign-in.
    void retiredAddressIsReplacedOnlyOnAnExactMatch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("replaced");
        // Matching tolerates scheme case, a trailing slash and a missing scheme. The host and port
        // must match whole: another port, no port, a longer number on either side, or the address
        // inside a path all keep the stored server.
        QTest::newRow("same host and port") << "http://192.0.2.10:8080" << true;
        QTest::newRow("host in capitals, trailing slash") << "HTTP://192.0.2.10:8080/" << true;
        QTest::newRow("no scheme") << "192.0.2.10:8080" << true;
        QTest::newRow("other port") << "http://192.0.2.10:8081" << false;
        QTest::newRow("default port") << "http://192.0.2.10" << false;
        QTest::newRow("longer last number") << "http://192.0.2.101:8080" << false;
        QTest::newRow("longer first number") << "http://1192.0.2.10:8080" << false;
        QTest::newRow("as a path") << "http://home.lan/192.0.2.10:8080" << false;
    }
    void retiredAddressIsReplacedOnlyOnAnExactMatch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, replaced);
        FakePlatform p;
        p.prefs->values.insert(QStringLiteral("serverUrl"), stored);
        p.prefs->values.insert(QStringLiteral("user"), QStringLiteral(R"({"id":1,"email":"m@x"})"));
        p.secrets->values.insert(QStringLiteral("token"), QStringLiteral("lan-token"));
        auto n = notifier(p);
        waitTask(n->restore());
        // On replacement, the default is both used and written back to prefs, and the token and
        // user are deleted from their stores.
        if (replaced) {
            QCOMPARE(n->state().serverUrl, config.defaultServerUrl);
            QCOMPARE(p.prefs->values.value(QStringLiteral("serverUrl")).toString(), config.defaultServerUrl);
            QVERIFY(!n->isLoggedIn());
            QVERIFY(!n->state().user);
            QVERIFY(!p.secrets->values.contains(QStringLiteral("token")));
            QVERIFY(!p.prefs->values.contains(QStringLiteral("user")));
        } else {
            QCOMPARE(n->state().serverUrl, stored);
            QVERIFY(n->isLoggedIn());
            QCOMPARE(*n->state().token, QStringLiteral("lan-token"));
        }
    }

    // When the old token cannot be removed, the stored address stays the retired one, so the
    // token is never read for the new address; this run starts signed out on the default.
    void retiredAddressWithAStuckToken()
    {
        FakePlatform p;
        p.prefs->values.insert(QStringLiteral("serverUrl"), QStringLiteral("http://192.0.2.10:8080"));
        p.secrets->values.insert(QStringLiteral("token"), QStringLiteral("lan-token"));
        p.secrets->failRemoves = true;
        auto n = notifier(p);
        waitTask(n->restore());
        QCOMPARE(n->state().serverUrl, config.defaultServerUrl);
        QVERIFY(!n->isLoggedIn());
        // In memory the default server is used, but prefs still hold the retired address because
        // the token could not be removed.
        QCOMPARE(p.prefs->values.value(QStringLiteral("serverUrl")).toString(), QStringLiteral("http://192.0.2.10:8080"));
    }

    // A storage that refuses to forget the token leaves the user signed in, not half out.
    void failedTokenRemovalDoesNotSignOut()
    {
        FakePlatform p;
        auto n = notifier(p);
        waitTask(n->restore());
        AppUser u;
        u.id = 4;
        u.email = QStringLiteral("m@x");
        waitTask(n->signIn(QStringLiteral("http://home:9"), QStringLiteral("tok"), u));
        // Removals fail only from here on, so the sign-in above stored everything normally.
        p.secrets->failRemoves = true;
        QSignalSpy spy(n.get(), &SessionNotifier::changed);
        bool threw = false;
        try {
            waitTask(n->signOut());
        } catch (const std::exception &) {
            threw = true;
        }
        // The failure reaches the caller as an exception from the task. No changed signal is
        // emitted, and the session and stored user remain.
        QVERIFY(threw);
        QCOMPARE(spy.count(), 0);
        QVERIFY(n->isLoggedIn());
        QVERIFY(p.prefs->values.contains(QStringLiteral("user")));
    }

    // A token found in plain prefs is written to the secret store, removed from prefs, and used to
    // sign in.
    void legacyTokenMovesToSecretStorage()
    {
        FakePlatform p;
        p.prefs->values.insert(QStringLiteral("serverUrl"), QStringLiteral("http://home:8080"));
        p.prefs->values.insert(QStringLiteral("token"), QStringLiteral("old-token"));
        auto n = notifier(p);
        waitTask(n->restore());
        QVERIFY(n->isLoggedIn());
        QCOMPARE(*n->state().token, QStringLiteral("old-token"));
        QCOMPARE(p.secrets->values.value(QStringLiteral("token")), QStringLiteral("old-token"));
        QVERIFY(!p.prefs->values.contains(QStringLiteral("token")));
    }

    void storedUserVariants_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("hasUser");
        // Empty text, broken JSON and a JSON array all give no user. Only a JSON object is read as
        // one.
        QTest::newRow("empty text") << QVariant(QString()) << false;
        QTest::newRow("not json") << QVariant(QStringLiteral("{oops")) << false;
        QTest::newRow("a list") << QVariant(QStringLiteral("[1]")) << false;
        QTest::newRow("a record") << QVariant(QStringLiteral(R"({"id":1,"email":"m@x"})")) << true;
    }
    void storedUserVariants()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, hasUser);
        FakePlatform p;
        p.secrets->values.insert(QStringLiteral("token"), QStringLiteral("tok"));
        p.prefs->values.insert(QStringLiteral("user"), stored);
        auto n = notifier(p);
        waitTask(n->restore());
        QVERIFY(n->isLoggedIn()); // the user record plays no part in being signed in
        QCOMPARE(n->state().user.has_value(), hasUser);
    }

    void signInThenSignOut()
    {
        FakePlatform p;
        auto n = notifier(p);
        waitTask(n->restore());
        QSignalSpy spy(n.get(), &SessionNotifier::changed);
        AppUser u;
        u.id = 9;
        u.email = QStringLiteral("m@x");
        waitTask(n->signIn(QStringLiteral("http://home:9"), QStringLiteral("tok"), u));
        QCOMPARE(spy.count(), 1);
        QVERIFY(n->isLoggedIn());
        // The prefs log shows exactly two writes, in this order, and the token is not among them.
        QCOMPARE(p.prefs->log, (QStringList{QStringLiteral("set serverUrl"), QStringLiteral("set user")}));
        QCOMPARE(p.secrets->values.value(QStringLiteral("token")), QStringLiteral("tok"));
        QVERIFY(!p.prefs->values.contains(QStringLiteral("token"))); // never in the clear

        waitTask(n->signOut());
        QVERIFY(!n->isLoggedIn());
        QVERIFY(!n->state().user);
        // Sign-out keeps the server address, both in state and in prefs.
        QCOMPARE(n->state().serverUrl, QStringLiteral("http://home:9"));
        QCOMPARE(p.prefs->values.value(QStringLiteral("serverUrl")).toString(), QStringLiteral("http://home:9"));
        QVERIFY(!p.secrets->values.contains(QStringLiteral("token")));
        QVERIFY(!p.prefs->values.contains(QStringLiteral("user")));

        // A restart after sign-out starts signed out on the same server.
        auto again = notifier(p);
        waitTask(again->restore());
        QVERIFY(!again->isLoggedIn());
        QCOMPARE(again->state().serverUrl, QStringLiteral("http://home:9"));
    }

    // When the secret store refuses the write, signIn throws std::runtime_error, emits no changed
    // signal, and the session stays signed out.
    void failedSecretWriteDoesNotPublish()
    {
        FakePlatform p;
        p.secrets->failWrites = true;
        auto n = notifier(p);
        waitTask(n->restore());
        QSignalSpy spy(n.get(), &SessionNotifier::changed);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 waitTask(n->signIn(QStringLiteral("http://h"), QStringLiteral("t"), std::nullopt)));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!n->isLoggedIn());
    }

    // No client exists before sign-in. Sign-in creates one bound to that server, updateUser
    // replaces it, and sign-out removes it. The three apiClientChanged emissions are one per
    // change.
    void containerRebuildsTheClientPerSession()
    {
        FakePlatform p;
        AppState state(p.services(), config);
        waitTask(state.restore());
        QVERIFY(!state.apiClient());
        QSignalSpy spy(&state, &AppState::apiClientChanged);
        waitTask(state.session()->signIn(QStringLiteral("http://h:1"), QStringLiteral("t1"), std::nullopt));
        auto first = state.apiClient();
        QVERIFY(first);
        QCOMPARE(first->serverUrl(), QStringLiteral("http://h:1"));
        AppUser u;
        u.email = QStringLiteral("x@y");
        state.session()->updateUser(u);
        QVERIFY(state.apiClient() != first); // a changed user record means a new client
        waitTask(state.session()->signOut());
        QVERIFY(!state.apiClient());
        QCOMPARE(spy.count(), 3);
    }

    void lifecycleMapping_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<int>("visibility");
        QTest::addColumn<int>("expected");
        // The window state decides first: hidden or minimised gives Hidden even while the app is
        // active. A suspended app gives Paused. An inactive app with a visible window gives
        // Inactive, and only an active app with a shown window gives Resumed.
        QTest::newRow("active window") << int(Qt::ApplicationActive) << int(QWindow::Windowed) << int(LifecycleState::Resumed);
        QTest::newRow("maximised") << int(Qt::ApplicationActive) << int(QWindow::Maximized) << int(LifecycleState::Resumed);
        QTest::newRow("minimised") << int(Qt::ApplicationInactive) << int(QWindow::Minimized) << int(LifecycleState::Hidden);
        QTest::newRow("hidden window") << int(Qt::ApplicationActive) << int(QWindow::Hidden) << int(LifecycleState::Hidden);
        QTest::newRow("other window active") << int(Qt::ApplicationInactive) << int(QWindow::Windowed) << int(LifecycleState::Inactive);
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << int(QWindow::Windowed) << int(LifecycleState::Paused);
    }
    void lifecycleMapping()
    {
        QFETCH(int, app);
        QFETCH(int, visibility);
        QFETCH(int, expected);
        QCOMPARE(int(lifecycleFor(Qt::ApplicationState(app), QWindow::Visibility(visibility))), expected);
    }

    void lifecycleActionsRunPerChange()
    {
        FakePlatform p;
        AppState state(p.services(), config);
        KettlewiseApp root(&state, nullptr);
        QSignalSpy resumed(&state, &AppState::resumed);
        QSignalSpy paused(&state, &AppState::paused);
        // Going from Resumed to Hidden to Paused to Inactive to Resumed runs the resume actions on
        // the first Resumed and on the return. Inactive before the return does not prevent it,
        // because the pause actions ran in between.
        root.setLifecycle(LifecycleState::Resumed);
        root.setLifecycle(LifecycleState::Hidden);
        root.setLifecycle(LifecycleState::Paused);
        root.setLifecycle(LifecycleState::Inactive);
        root.setLifecycle(LifecycleState::Resumed);
        QCOMPARE(resumed.count(), 2);
        QCOMPARE(paused.count(), 2); // hidden and paused each run the pause actions

        // Focus going to another window and back is not coming back: nothing runs again.
        root.setLifecycle(LifecycleState::Inactive);
        root.setLifecycle(LifecycleState::Resumed);
        QCOMPARE(resumed.count(), 2);
    }

    // The first show passes through inactive while the window manager activates the window;
    // the resume actions run once.
    void firstShowResumesOnce()
    {
        FakePlatform p;
        AppState state(p.services(), config);
        KettlewiseApp root(&state, nullptr);
        QSignalSpy resumed(&state, &AppState::resumed);
        root.setLifecycle(LifecycleState::Resumed);
        root.setLifecycle(LifecycleState::Inactive);
        root.setLifecycle(LifecycleState::Resumed);
        QCOMPARE(resumed.count(), 1);
    }

    void toasts()
    {
        // A newer show replaces the message at once. A plain message lasts 4000 ms.
        ToastController t;
        t.show(QStringLiteral("first"));
        t.show(QStringLiteral("second"));
        QVERIFY(t.visible());
        QCOMPARE(t.message(), QStringLiteral("second"));
        QCOMPARE(t.durationMs(), 4000);

        // A label without a callback: no button, still the long display time.
        t.show(QStringLiteral("undo?"), QStringLiteral("Undo"));
        QVERIFY(!t.hasAction());
        // A label alone gives 7000 ms, against 4000 for a plain message.
        QCOMPARE(t.durationMs(), 7000);

        int calls = 0;
        t.show(QStringLiteral("deleted"), QStringLiteral("Undo"), [&] {
            QVERIFY(!t.visible()); // the toast is gone before the action runs
            ++calls;
        });
        // With a callback the toast has a button and stays until acted on. triggerAction hides it
        // first, then runs the callback exactly once.
        QVERIFY(t.hasAction());
        QVERIFY(t.persistent());
        t.triggerAction();
        QCOMPARE(calls, 1);
        QVERIFY(!t.visible());

        // Work under way: its own time, and its end clears it only while it is still shown.
        const int sorting = t.showFor(QStringLiteral("Sorting…"), 60000);
        QCOMPARE(t.durationMs(), 60000);
        t.clearShown(sorting);
        QVERIFY(!t.visible());
        const int again = t.showFor(QStringLiteral("Sorting…"), 60000);
        t.show(QStringLiteral("Saved."));
        t.clearShown(again);
        QVERIFY(t.visible());
        QCOMPARE(t.message(), QStringLiteral("Saved."));
    }
};

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication without a GUI application object.
QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"

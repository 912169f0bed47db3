// The household page: the calls on the wire, what the page says about a household and its
// activity, and the real window against a real server — an owner managing theirs, a member
// leaving and joining again, someone starting one, and a removed member told why they are out.
#include "signed_in.h"

#include "api/grocery_api.h"
#include "api/household_api.h"
#include "api/recipe_api.h"
#include "screens/household_screen_model.h"
#include "scripted_peer.h"
#include "state/activity.h"
#include "state/library_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <functional>

namespace {

using Client = std::shared_ptr<ApiClient>;

// Builds a 200 reply with a JSON content type; every route the scripted peers below accept is
// answered through it.
ScriptedPeer::Reply ok(const QByteArray &body) { return {200, "application/json", body, false}; }

QString routeOf(const ScriptedPeer::Request &req)
{
    // The API route travels in the "r" query item of the request target, not in the path, so it is
    // read from there. A target without that item gives an empty string, which matches none of the
    // routes checked below.
    return QUrlQuery(QUrl(QString::fromUtf8(req.target))).queryItemValue(QStringLiteral("r"));
}

Client signIn(const TestServer &server, const char *email)
{
    // Logs in on a fresh client that has no token, using the shared test password. A second client
    // is then built carrying the returned token, so calls made with it act as that account from
    // outside the window.
    const auto r = waitTask(api::login(ApiClient::create(server.url()), QString::fromLatin1(email),
                                       QString::fromLatin1(TestServer::password), QStringLiteral("test"), std::nullopt));
    return ApiClient::create(server.url(), r.token);
}

// The real frame with a share service that records, signed in as any demo account.
struct Home : SignedIn
{
    // The share service put into the frame's services. A test reads `texts` from it to see what
    // the share button handed out.
    std::shared_ptr<RecordingSharing> sharing = std::make_shared<RecordingSharing>();

    // Copies the platform's services, swaps in the recording share service, then signs in and
    // shows the frame at 900×700. It is true only once the library screen appears within 10 s,
    // which marks the signed-in frame as ready.
    bool showAs(const char *email)
    {
        PlatformServices services = platform.services();
        services.sharing = sharing;
        signInAs(email, services);
        return showAppFrame(view, QSize(900, 700)) && QTest::qWaitFor([&] { return find("libraryScreen") != nullptr; }, 10000);
    }

    HouseholdScreenModel *openHousehold()
    {
        // Goes to the page by route rather than by clicking through settings.
        state->router()->push(QStringLiteral("/settings/household"));
        HouseholdScreenModel *model = nullptr;
        // The wait ends when the model exists and has finished loading, and one of the two cards
        // is shown. One card is for an existing household, the other for a user with none. The
        // result is nullptr if that does not happen within 10 s.
        const bool shown = QTest::qWaitFor([&] {
            model = qobject_cast<HouseholdScreenModel *>(findByName(view.contentItem(), QStringLiteral("householdModel")));
            return model && !model->loading() && (find("householdCard") || find("householdCreateCard"));
        }, 10000);
        return shown ? model : nullptr;
    }

    QString text(const char *name) const
    {
        QQuickItem *item = find(name);
        // For a missing item it returns a string that names it. A QCOMPARE against an absent
        // control then fails showing which name was missing, instead of comparing two empty
        // strings.
        return item ? item->property("text").toString() : QStringLiteral("<%1 not shown>").arg(QLatin1String(name));
    }

    QQuickItem *focused() const { return view.activeFocusItem(); }
};

// Brings a control into view by giving it the keyboard, then clicks it.
void reachAndClick(Home &page, const char *name)
{
    QQuickItem *item = page.find(name);
    QVERIFY2(item, name);
    // Focus is given with the Tab reason, as a keyboard user would give it. The 50 ms pause lets
    // the view settle before clickItem reads the item's position.
    item->forceActiveFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    clickItem(&page.view, item);
}

// Tabs until the named control has the keyboard; false after `limit` presses.
bool tabTo(Home &page, const char *name, int limit = 30)
{
    // The check comes before each press, so a control that already has the keyboard counts with no
    // presses at all. The check after the loop covers the last press: with limit 3 there are at
    // most 3 presses and 4 checks.
    for (int i = 0; i < limit; ++i) {
        QQuickItem *item = page.find(name);
        if (item && item->hasActiveFocus())
            return true;
        QTest::keyClick(&page.view, Qt::Key_Tab);
    }
    QQuickItem *item = page.find(name);
    return item && item->hasActiveFocus();
}

// Whether the item lies inside the window, where a person can see it.
bool inView(Home &page, const char *name)
{
    QQuickItem *item = page.find(name);
    if (!item)
        return false;
    // The item's own rectangle is mapped into scene coordinates. Only the vertical extent is
    // compared with the window, so an item scrolled above (negative top) or below the window
    // height counts as out of view. The horizontal position is ignored.
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return r.top() >= 0 && r.bottom() <= page.view.height();
}

QString dialogTitle(Home &page, const char *name)
{
    // Dialogs are looked up by objectName among the content item's descendants. If none is found
    // the title is empty, so a comparison with an expected title fails instead of dereferencing
    // null.
    QObject *d = findByName(page.view.contentItem(), QString::fromLatin1(name));
    return d ? d->property("title").toString() : QString();
}

qint64 memberId(const Client &owner, const QString &name)
{
    // Reads the household as the owner sees it and returns the id of the first member whose name
    // matches exactly. It returns 0 when no household came back or no one matched.
    const auto h = waitTask(api::household(owner));
    if (h)
        for (const HouseholdMember &m : h->members)
            if (m.name == name)
                return m.id;
    return 0;
}

QString stampAgo(qint64 secs)
{
    // Gives the UTC time `secs` seconds before now, in the "yyyy-MM-dd HH:mm:ss" form used for
    // created_at in the activity feed. For example, stampAgo(20) is twenty seconds ago and reads
    // as "just now" on the page.
    return QDateTime::currentDateTimeUtc().addSecs(-secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestHousehold : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral("/tmp/xdg"));
        installQmlWarningGuard();
    }
    // Each test must end with no QML warnings collected during it, so a warning raised by any
    // screen fails the test that raised it.
    void cleanup() { QCOMPARE(takeQmlWarnings(), QStringList()); }

    void joinSummary_data()
    {
        QTest::addColumn<qint64>("recipes");
        QTest::addColumn<qint64>("plan");
        QTest::addColumn<qint64>("grocery");
        QTest::addColumn<QString>("summary");
        // The rows cover singular and plural for each count: 1 takes the singular ("1 recipe", "1
        // planned meal", "1 grocery line"), while 0 and anything above 1 take the plural.
        QTest::newRow("one, none, two") << qint64(1) << qint64(0) << qint64(2)
                                        << "Moved in: 1 recipe, 0 planned meals, 2 grocery lines.";
        QTest::newRow("none, one, one") << qint64(0) << qint64(1) << qint64(1)
                                        << "Moved in: 0 recipes, 1 planned meal, 1 grocery line.";
        QTest::newRow("many") << qint64(12) << qint64(3) << qint64(40)
                              << "Moved in: 12 recipes, 3 planned meals, 40 grocery lines.";
    }
    void joinSummary()
    {
        QFETCH(qint64, recipes);
        QFETCH(qint64, plan);
        QFETCH(qint64, grocery);
        QFETCH(QString, summary);
        // Only the three counts are set; summary() must build its text from them alone, with the
        // household left default.
        HouseholdJoinResult r;
        r.recipes = recipes;
        r.plan = plan;
        r.grocery = grocery;
        QCOMPARE(r.summary(), summary);
    }

    // Method, route and body of each change; names and codes go out trimmed.
    void changesOnTheWire()
    {
        // The same answer is used for every case. Its members list holds an object with only an id
        // and a bare string, and each call must still finish without throwing.
        const QByteArray household = R"({"household":{"id":4,"name":"Casa","is_owner":true,"invite_code":"ABCD-EFGH","members":[{"id":1},"x"]}})";
        struct Case
        {
            const char *name;
            std::function<QCoro::Task<void>(Client)> call;
            QByteArray method;
            QString route;
            // An empty body here means the request must go out with no body at all.
            QByteArray body; // empty: none
        };
        // Each case passes names and codes with spaces around them, and the expected bodies hold
        // them trimmed. "create unnamed" shows that a name of only spaces is sent as an empty
        // string rather than being left out.
        const QList<Case> cases{
            {"create", [](Client c) -> QCoro::Task<void> { co_await api::householdCreate(c, QStringLiteral("  Casa  ")); },
             "POST", "household", R"({"name":"Casa"})"},
            {"create unnamed", [](Client c) -> QCoro::Task<void> { co_await api::householdCreate(c, QStringLiteral("   ")); },
             "POST", "household", R"({"name":""})"},
            {"rename", [](Client c) -> QCoro::Task<void> { co_await api::householdRename(c, QStringLiteral(" Casa Nova ")); },
             "PATCH", "household", R"({"name":"Casa Nova"})"},
            {"join", [](Client c) -> QCoro::Task<void> { co_await api::householdJoin(c, QStringLiteral(" ABCD-EFGH ")); },
             "POST", "household/join", R"({"code":"ABCD-EFGH"})"},
            {"new invite", [](Client c) -> QCoro::Task<void> { co_await api::householdNewInvite(c); },
             "POST", "household/invite", {}},
            {"remove", [](Client c) -> QCoro::Task<void> { co_await api::householdRemove(c, 7); },
             "POST", "household/remove", R"({"user_id":7})"},
            {"leave", [](Client c) -> QCoro::Task<void> { co_await api::householdLeave(c); },
             "POST", "household/leave", {}},
        };
        for (const Case &c : cases) {
            // Each case gets a fresh peer, so requests() holds only that case's call and the count
            // of one is exact.
            ScriptedPeer peer;
            QVERIFY(peer.listen());
            peer.push(ok(household));
            // An exception is turned into a failure naming the case, so the loop reports which
            // call threw rather than aborting without context.
            try {
                waitTask(c.call(ApiClient::create(peer.url(), QStringLiteral("t"))));
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), QString::fromUtf8(e.what()))));
            }
            QCOMPARE(peer.requests().size(), 1);
            const auto &req = peer.requests().at(0);
            QVERIFY2(req.method == c.method, c.name);
            QVERIFY2(routeOf(req) == c.route, c.name);
            // Bodies are compared as parsed JSON, so key order and whitespace do not matter. Calls
            // with no expected body must send nothing.
            if (c.body.isEmpty())
                QVERIFY2(req.body.isEmpty(), c.name);
            else
                QVERIFY2(QJsonDocument::fromJson(req.body) == QJsonDocument::fromJson(c.body),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), QString::fromUtf8(req.body))));
        }
    }

    // A change must answer the household; joining also says what moved in, read leniently.
    void changeAnswers()
    {
        using Change = std::function<QCoro::Task<void>(Client)>;
        // Leave is not among these changes, so it is not held to this rule.
        const QList<QPair<const char *, Change>> changes{
            {"create", [](Client c) -> QCoro::Task<void> { co_await api::householdCreate(c, QString()); }},
            {"rename", [](Client c) -> QCoro::Task<void> { co_await api::householdRename(c, QStringLiteral("A")); }},
            {"join", [](Client c) -> QCoro::Task<void> { co_await api::householdJoin(c, QStringLiteral("A")); }},
            {"new invite", [](Client c) -> QCoro::Task<void> { co_await api::householdNewInvite(c); }},
            {"remove", [](Client c) -> QCoro::Task<void> { co_await api::householdRemove(c, 2); }},
        };
        // The three answers are: no household key, a null household, and a household that is a
        // string. Every change must refuse each of them with the same generic error.
        for (const QByteArray &answer : {QByteArray(R"({"ok":true})"), QByteArray(R"({"household":null})"),
                                         QByteArray(R"({"household":"Casa"})")}) {
            for (const auto &[name, change] : changes) {
                ScriptedPeer peer;
                QVERIFY(peer.listen());
                peer.push(ok(answer));
                // apiFailureOf runs the task and yields the failure it raised, if any. Both the
                // presence of a failure and its exact text are checked.
                const auto failure = apiFailureOf(change(ApiClient::create(peer.url(), QStringLiteral("t"))));
                QVERIFY2(failure && failure->error() == QLatin1String("Unexpected response from server."),
                         qPrintable(QStringLiteral("%1 answered %2").arg(QLatin1String(name), QString::fromUtf8(answer))));
            }
        }

        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // The merged counts have the wrong types. 2.9 is read as 2, the string "3" is read as 3,
        // and the missing plan count as 0.
        peer.push(ok(R"({"household":{"name":"Casa"},"merged":{"recipes":2.9,"grocery":"3"}})"));
        // Here merged is an array rather than an object, so all three counts fall to 0, while the
        // household is still read.
        peer.push(ok(R"({"household":{"name":"Casa"},"merged":[1,2,3]})"));
        auto client = ApiClient::create(peer.url(), QStringLiteral("t"));
        const HouseholdJoinResult r = waitTask(api::householdJoin(client, QStringLiteral("A")));
        QCOMPARE(r.household.name, QStringLiteral("Casa"));
        QCOMPARE(r.recipes, 2);
        QCOMPARE(r.plan, 0);
        QCOMPARE(r.grocery, 3);
        QCOMPARE(waitTask(api::householdJoin(client, QStringLiteral("A"))).summary(),
                 QStringLiteral("Moved in: 0 recipes, 0 planned meals, 0 grocery lines."));
    }

    // A refused sign-in says the server's reason on the sign-in page, or the general one.
    void sessionEndText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        // An empty reason and the bare "Not logged in." both give the general text. Any other text
        // from the server is passed to the sign-in page unchanged.
        const QString general = QStringLiteral("Your sign-in has ended — log in again.");
        QTest::newRow("no text") << QString() << general;
        QTest::newRow("not logged in") << "Not logged in." << general;
        QTest::newRow("removed") << "You were removed from the household “Home”. Sign in again."
                                 << "You were removed from the household “Home”. Sign in again.";
    }
    void sessionEndText()
    {
        QFETCH(QString, server);
        QFETCH(QString, shown);
        FakePlatform platform;
        AppState state(platform.services());
        waitTask(state.restore());
        // A session is started so that signInRefused has one to end.
        waitTask(state.session()->signIn(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("t"), std::nullopt));
        state.signInRefused(server);
        // The message is read only after the user is logged out and signing out has finished.
        QVERIFY(QTest::qWaitFor([&] { return !state.session()->isLoggedIn() && !state.signingOut(); }));
        QCOMPARE(state.takeSignInMessage(), shown);
    }

    // What the page makes of a household and its activity, with a peer playing the server.
    void pageTexts()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.answerSiteApart();
        const QString old45 = stampAgo(45 * 86400);
        // Event 1 has an actor with only an id and no time. Event 2 is twenty seconds old and
        // event 3 forty-five days old. Event 4's actor name holds markup. The trailing 7 is not an
        // object and must not become a row, since the page shows four. "now" starts empty.
        QByteArray activity = R"({"events":[)"
                              R"({"id":1,"kind":"recipe_add","ref_id":5,"title":"Soup","actor":{"id":2}},)"
                              R"({"id":2,"kind":"member_join","title":"joined the household","actor":{"name":"Bo"},"created_at":"NOW"},)"
                              R"({"id":3,"kind":"cooked","ref_id":6,"title":"Dal","detail":"with rice","actor":{"name":"Ada"},"created_at":"OLD"},)"
                              R"({"id":4,"kind":"plan_add","title":"Leftovers","actor":{"name":"<i>Ada</i>"}}, 7],"now":""})";
        // The created_at texts are swapped for stamps computed at run time, so the newer one reads
        // "just now" and the older one "1 mo ago" whenever the test runs.
        activity.replace("NOW", stampAgo(20).toUtf8()).replace("OLD", old45.toUtf8());
        QByteArray feedNow = ""; // the household feed's time stamp, set per step below
        // While this is true, the household GET answers 500 with a server error, to show how a
        // failed load is handled.
        bool householdFails = false;
        // The handler answers every request and captures by reference. Changing feedNow or
        // householdFails later changes the answers to the requests that follow.
        peer.setHandler([&](const ScriptedPeer::Request &req) -> ScriptedPeer::Reply {
            const QString route = routeOf(req);
            if (route == QLatin1String("household") && req.method == "GET") {
                if (householdFails)
                    return {500, "application/json", R"({"error":"Database is busy."})", false};
                return ok(R"({"household":{"id":1,"name":"Home","is_owner":true,"invite_code":"ABCD-EFGH","members":[)"
                          R"({"id":1,"name":"Ada Lovelace","email":"ada@x.test","is_owner":true},)"
                          R"({"id":2,"name":"","email":"bo@x.test"},{"id":3}]}})");
            }
            // Making a new invite is always refused with 403, so the page's handling of a failed
            // action can be seen.
            if (route == QLatin1String("household/invite"))
                return {403, "application/json", R"({"error":"Only the owner can do that."})", false};
            // Requests carrying others=1 are the unseen-count queries and get an empty feed. The
            // page's own feed gets the events, with the current feedNow as its "now".
            if (route == QLatin1String("activity") && !req.target.contains("others=1")) {
                QByteArray body = activity;
                return ok(body.replace(R"("now":"")", "\"now\":\"" + feedNow + "\""));
            }
            return ok(R"({"events":[],"now":""})");
        });

        FakePlatform platform;
        // The seen stamp is preset to an old time, so later checks can tell whether the page moved
        // it.
        platform.prefs->values.insert(NewActivityNotifier::seenKey, QStringLiteral("2020-01-01 00:00:00"));
        AppState state(platform.services());
        // The state is made the global instance for anything that reads it there. It is cleared at
        // the very end, before the state goes out of scope.
        AppState::setInstance(&state);
        waitTask(state.restore());
        AppUser me;
        me.id = 1;
        me.email = QStringLiteral("ada@x.test");
        me.name = QStringLiteral("Ada Lovelace");
        waitTask(state.session()->signIn(peer.url(), QStringLiteral("t"), me));

        auto model = std::make_unique<HouseholdScreenModel>();
        model->setAppState(&state);
        // Setting the app state starts both loads, the household and its activity, so the wait
        // needs both flags down.
        QVERIFY(QTest::qWaitFor([&] { return !model->loading() && !model->activityLoading(); }));
        QCOMPARE(model->errorText(), QString());
        QCOMPARE(model->name(), QStringLiteral("Home"));

        const QVariantList members = model->members();
        QCOMPARE(members.size(), 3);
        auto field = [&](int row, const char *key) { return members[row].toMap().value(QLatin1String(key)); };
        // Row 0 is the signed-in owner. The title gains "(you)", the subtitle joins e-mail and
        // role, the initial comes from the name, and this row offers no removal.
        QCOMPARE(field(0, "title").toString(), QStringLiteral("Ada Lovelace (you)"));
        QCOMPARE(field(0, "subtitle").toString(), QStringLiteral("ada@x.test · owner"));
        QCOMPARE(field(0, "initial").toString(), QStringLiteral("A"));
        QVERIFY(!field(0, "removable").toBool());
        // Without a name: listed by e-mail, with no second e-mail line.
        QCOMPARE(field(1, "title").toString(), QStringLiteral("bo@x.test"));
        QCOMPARE(field(1, "subtitle").toString(), QString());
        QCOMPARE(field(1, "initial").toString(), QStringLiteral("B"));
        QVERIFY(field(1, "removable").toBool());
        // A member with only an id has no name or e-mail to take an initial from, and shows "?".
        QCOMPARE(field(2, "initial").toString(), QStringLiteral("?"));
        // The confirmation for member id 2 is titled with that member's display text, here the
        // e-mail because the name is empty.
        QCOMPARE(model->confirmation(QStringLiteral("remove"), 2).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Remove bo@x.test?"));
        // The user owns the household and others remain, so the button reads as disbanding and the
        // note asks to remove the others first.
        QCOMPARE(model->leaveText(), QStringLiteral("Disband household"));
        QCOMPARE(model->leaveNote(), QStringLiteral("Remove the other members first — the library stays with you as the owner."));
        QCOMPARE(model->shareText(), QStringLiteral("Join my Kettlewise household \"Home\": open the app → Settings → "
                                                    "Household → Join, and enter ABCD-EFGH"));

        // The activity rows; an empty "now" leaves the seen stamp alone.
        const QVariantList rows = model->activityRows();
        QCOMPARE(rows.size(), 4);
        auto row = [&](int i, const char *key) { return rows[i].toMap().value(QLatin1String(key)); };
        // The actor has no name, so the text falls back to "Someone". A recipe_add event with a
        // ref_id can be opened.
        QCOMPARE(row(0, "text").toString(), QStringLiteral("Someone saved Soup"));
        QVERIFY(row(0, "opens").toBool());
        QCOMPARE(row(1, "text").toString(), QStringLiteral("Bo joined the household"));
        QCOMPARE(row(1, "meta").toString(), QStringLiteral("just now"));
        QCOMPARE(row(1, "icon").toString(), QStringLiteral("👋"));
        QCOMPARE(row(2, "text").toString(), QStringLiteral("Ada made Dal"));
        // The detail and the relative time are joined with " · "; forty-five days shows as "1 mo
        // ago".
        QCOMPARE(row(2, "meta").toString(), QStringLiteral("with rice · 1 mo ago"));
        QVERIFY(!row(2, "opens").toBool()); // only saved and planned recipes open
        QVERIFY(!row(3, "opens").toBool()); // a plan entry without a recipe
        // "line" is rich text. The actor's name sits in bold with its markup escaped, so tags in a
        // name show as text and are not applied.
        QCOMPARE(row(3, "line").toString(), QStringLiteral("<b>&lt;i&gt;Ada&lt;/i&gt;</b> planned Leftovers"));
        QCOMPARE(platform.prefs->values.value(NewActivityNotifier::seenKey).toString(), QStringLiteral("2020-01-01 00:00:00"));
        // From the next load on, the feed reports this stamp as its "now", which the page should
        // keep as the seen stamp.
        feedNow = "2026-02-03 10:00:00";
        // The unseen-count queries sent so far are counted, so the wait below can tell a new query
        // from an old one.
        const int unseenAsks = int(std::count_if(peer.requests().begin(), peer.requests().end(),
                                                 [](const auto &r) { return r.target.contains("others=1"); }));
        model->loadActivity();
        QVERIFY(QTest::qWaitFor([&] { return !model->activityLoading(); }));
        QCOMPARE(platform.prefs->values.value(NewActivityNotifier::seenKey).toString(), QStringLiteral("2026-02-03 10:00:00"));
        // The unseen count asks again, from the new stamp.
        QVERIFY(QTest::qWaitFor([&] {
            const QList<ScriptedPeer::Request> sent = peer.requests();
            return std::count_if(sent.begin(), sent.end(), [](const auto &r) { return r.target.contains("others=1"); }) > unseenAsks
                   && sent.last().target.contains("since=2026-02-03");
        }));

        // A failed action shows its text and leaves the household as it was.
        model->confirm(QStringLiteral("newCode"));
        QVERIFY(model->running());
        QVERIFY(QTest::qWaitFor([&] { return !model->running(); }));
        QCOMPARE(model->errorText(), QStringLiteral("Only the owner can do that."));
        // After the refusal, the invite code and members keep what the last load gave.
        QCOMPARE(model->inviteCode(), QStringLiteral("ABCD-EFGH"));
        QCOMPARE(model->members().size(), 3);

        // Loading again clears the old failure; a failed load shows its own.
        householdFails = true;
        model->reload();
        // The old error is cleared at once when the reload starts, before any answer. Once the 500
        // arrives its own text shows, and hasHousehold stays true from the earlier load.
        QVERIFY(model->errorText().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !model->loading(); }));
        QCOMPARE(model->errorText(), QStringLiteral("Database is busy."));
        QVERIFY(model->hasHousehold());

        // The name hint follows the user's first word.
        const QList<QPair<std::optional<QString>, QString>> hints{
            {QStringLiteral("Ada Lovelace"), QStringLiteral("Ada's household")},
            {QStringLiteral("  Milo  "), QStringLiteral("Milo's household")},
            {QString(), QStringLiteral("Our's household")},
            {std::nullopt, QStringLiteral("Our's household")},
        };
        for (const auto &[name, hint] : hints) {
            me.name = name;
            // The hint is read straight after each user update, so it must follow the session's
            // user with no reload.
            state.session()->updateUser(me);
            QCOMPARE(model->nameHint(), hint);
        }

        // An answer that comes after the page has gone is dropped.
        householdFails = false;
        // The reload is started and the model destroyed before the reply can arrive. The 300 ms
        // wait lets the reply land while the model is gone, and cleanup's warning check then runs
        // over it.
        model->reload();
        model.reset();
        QTest::qWait(300);
        AppState::setInstance(nullptr);
    }

    // The owner: the household shown, the code copied, shared and replaced, the household
    // renamed, members removed (not before they are gone may it be disbanded), then disbanded.
    void ownerManagesTheHousehold()
    {
        Home page;
        QVERIFY(page.server.start());
        // Each UI test starts its own server and signs in to the frame as one of the demo
        // accounts.
        QVERIFY(page.showAs(TestServer::adminEmail));
        ToastLog toasts(page);
        // Waiting for unseen activity first means the later drop to zero shows that opening the
        // page marked it as seen.
        QVERIFY(QTest::qWaitFor([&] { return page.state->newActivity()->count() > 0; }, 10000));

        HouseholdScreenModel *model = page.openHousehold();
        QVERIFY(model);
        QVERIFY(page.find("householdScreen"));
        QCOMPARE(page.text("householdName"), QStringLiteral("The Demo Kitchen"));
        QVERIFY(!page.find("householdCreateCard"));
        // The owner's own row has no remove button; the next member's row has one.
        QCOMPARE(page.text("householdMemberTitle0"), QStringLiteral("Ada (you)"));
        QCOMPARE(page.text("householdMemberSubtitle0"), QStringLiteral("ada@kettlewise.test · owner"));
        QVERIFY(!page.find("householdRemove0"));
        QCOMPARE(page.text("householdMemberTitle1"), QStringLiteral("Milo"));
        QVERIFY(page.find("householdRemove1"));
        QCOMPARE(page.text("householdInviteCode"), QStringLiteral("DEMO-KTCH"));
        QCOMPARE(page.text("householdLeave"), QStringLiteral("Disband household"));
        QVERIFY(page.find("householdLeaveNote"));
        // Looking at the activity counts as seeing it.
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdEvent0"); }, 10000));
        // Once events are shown, a seen stamp has been stored, and the unseen count then falls to
        // zero.
        QVERIFY(!page.platform.prefs->values.value(NewActivityNotifier::seenKey).toString().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return page.state->newActivity()->count() == 0; }, 10000));
        shot(page.view, "household-owner");

        // The keyboard walks the page in reading order, scrolling along.
        QVERIFY(tabTo(page, "householdRename"));
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdRemove1")->hasActiveFocus());
        QVERIFY(tabTo(page, "householdCopyCode"));
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdShareCode")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdNewCode")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdLeave")->hasActiveFocus());
        QVERIFY(inView(page, "householdLeave"));

        reachAndClick(page, "householdCopyCode");
        // Copy puts the bare code on the platform clipboard and confirms with a toast.
        QCOMPARE(page.platform.clipboard->text(), QStringLiteral("DEMO-KTCH"));
        QVERIFY(toasts.saw(QStringLiteral("Code copied.")));
        reachAndClick(page, "householdShareCode");
        QVERIFY(QTest::qWaitFor([&] { return !page.sharing->texts.isEmpty(); }));
        // The shared text has the same form as in pageTexts, filled with this household's name and
        // code.
        QCOMPARE(page.sharing->texts.first(), QStringLiteral("Join my Kettlewise household \"The Demo Kitchen\": open the app "
                                                             "→ Settings → Household → Join, and enter DEMO-KTCH"));

        // A new code: Escape first leaves the old one; then confirmed by Enter on the button.
        page.find("householdNewCode")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "householdConfirm"));
        QCOMPARE(dialogTitle(page, "householdConfirm"), QStringLiteral("New invite code?"));
        QVERIFY(page.find("householdConfirmCancel")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "householdConfirm"));
        QVERIFY(page.find("householdScreen"));
        // After Escape the keyboard returns to the button that opened the dialog, and the code is
        // unchanged.
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdNewCode")->hasActiveFocus(); }));
        QCOMPARE(page.text("householdInviteCode"), QStringLiteral("DEMO-KTCH"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "householdConfirm"));
        // One Tab moves from Cancel to Accept, and Enter there confirms.
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdConfirmAccept")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Return);
        // The new code comes from the server; the wait ends when it differs from the old one and
        // no action is running.
        QVERIFY(QTest::qWaitFor([&] { return page.text("householdInviteCode") != QLatin1String("DEMO-KTCH") && !model->running(); }, 10000));
        QVERIFY(!page.text("householdInviteCode").isEmpty());
        QVERIFY(closed(page, "householdConfirm"));

        // Renaming: the box holds the name; only spaces save nothing.
        reachAndClick(page, "householdRename");
        QVERIFY(opened(page, "householdRenameDialog"));
        QVERIFY(page.find("householdRenameField")->hasActiveFocus());
        QCOMPARE(page.text("householdRenameField"), QStringLiteral("The Demo Kitchen"));
        // With only spaces, Save is disabled and Enter does not close the dialog. This is checked
        // after 200 ms, with a short 100 ms limit for opened().
        type(page, QStringLiteral("   "));
        QVERIFY(!page.find("householdRenameSave")->isEnabled());
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTest::qWait(200);
        QVERIFY(opened(page, "householdRenameDialog", 100));
        // Ctrl+A selects the whole field, so the typed name replaces what was there.
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        type(page, QStringLiteral("Casa Ada"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(closed(page, "householdRenameDialog"));
        QVERIFY(QTest::qWaitFor([&] { return page.text("householdName") == QLatin1String("Casa Ada"); }, 10000));

        // Disbanding with members is refused and shown; the household stays as it was.
        reachAndClick(page, "householdLeave");
        QVERIFY(opened(page, "householdConfirm"));
        QCOMPARE(dialogTitle(page, "householdConfirm"), QStringLiteral("Disband the household?"));
        // While members remain, the server refuses to disband. The error card shows the same words
        // as the leave note, and the name is untouched.
        clickItem(&page.view, page.find("householdConfirmAccept"));
        QVERIFY(closed(page, "householdConfirm"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdError"); }, 10000));
        QCOMPARE(page.text("householdErrorText"), QStringLiteral("Remove the other members first — the library stays with you as the owner."));
        // The error must be visible, or else the keyboard is still on the leave button.
        QVERIFY(inView(page, "householdError") || page.find("householdLeave")->hasActiveFocus());
        QCOMPARE(page.text("householdName"), QStringLiteral("Casa Ada"));

        // Removing the two others; with the last gone, so is the note.
        for (const char *who : {"Milo", "Tess"}) {
            reachAndClick(page, "householdRemove1");
            QVERIFY(opened(page, "householdConfirm"));
            QCOMPARE(dialogTitle(page, "householdConfirm"), QStringLiteral("Remove %1?").arg(QLatin1String(who)));
            QCOMPARE(page.text("householdConfirmText"), QStringLiteral("They start with an empty library; what they added stays here."));
            clickItem(&page.view, page.find("householdConfirmAccept"));
            QVERIFY(closed(page, "householdConfirm"));
            QVERIFY(QTest::qWaitFor([&] { return !model->running() && page.text("householdMemberTitle1") != QLatin1String(who); }, 10000));
            QVERIFY(!page.find("householdError"));
        }
        // Nobody else is left, so there is no second row and the leave note is gone.
        QVERIFY(!page.find("householdMember1"));
        QVERIFY(!page.find("householdLeaveNote"));

        reachAndClick(page, "householdLeave");
        QVERIFY(opened(page, "householdConfirm"));
        clickItem(&page.view, page.find("householdConfirmAccept"));
        // Disbanding leaves the owner with no household, so the create and join cards are shown.
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdCreateCard") && page.find("householdJoinCard"); }, 10000));
        QVERIFY(toasts.saw(QStringLiteral("Household disbanded.")));
        QVERIFY(!page.find("householdCard"));
        // The owner keeps the library.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->library()->loading() && page.state->library()->count() > 0; }, 10000));

        // The keyboard did not stay on the button that went: Tab goes on from the top.
        QVERIFY(QTest::qWaitFor([&] { return page.focused() && page.focused()->isVisible(); }));
        QVERIFY(tabTo(page, "householdNameField", 3));

        // Escape leaves the page, back to where settings would be.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !page.find("householdScreen"); }));
        // Escape pops the household route and leaves the router at /settings.
        QCOMPARE(page.state->router()->location(), QStringLiteral("/settings"));
    }

    // A member: the member's view, leaving (an empty library), a wrong code, a code of spaces,
    // then joining again by keyboard with what they saved meanwhile moving in.
    void memberLeavesAndJoins()
    {
        Home page;
        QVERIFY(page.server.start());
        QVERIFY(page.showAs(TestServer::memberEmail));
        ToastLog toasts(page);
        // Waiting for a non-empty library shows the member starts with the household's library.
        QVERIFY(QTest::qWaitFor([&] { return page.state->library()->count() > 0; }, 10000));

        HouseholdScreenModel *model = page.openHousehold();
        QVERIFY(model);
        QCOMPARE(page.text("householdName"), QStringLiteral("The Demo Kitchen"));
        // Milo is row 1 under the owner. As a member he has no rename, no invite card and no
        // remove buttons, and the leave button reads as leaving, with no note.
        QCOMPARE(page.text("householdMemberTitle1"), QStringLiteral("Milo (you)"));
        QCOMPARE(page.text("householdMemberSubtitle0"), QStringLiteral("ada@kettlewise.test · owner"));
        QVERIFY(!page.find("householdRename"));
        QVERIFY(!page.find("householdInviteCard"));
        QVERIFY(!page.find("householdRemove0") && !page.find("householdRemove2"));
        QCOMPARE(page.text("householdLeave"), QStringLiteral("Leave household"));
        QVERIFY(!page.find("householdLeaveNote"));

        reachAndClick(page, "householdLeave");
        QVERIFY(opened(page, "householdConfirm"));
        QCOMPARE(dialogTitle(page, "householdConfirm"), QStringLiteral("Leave the household?"));
        clickItem(&page.view, page.find("householdConfirmAccept"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdJoinCard"); }, 10000));
        QVERIFY(toasts.saw(QStringLiteral("You left the household.")));
        // After leaving, the library reloads empty.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->library()->loading() && page.state->library()->count() == 0; }, 10000));
        // The name hint comes from the first word of Milo's name.
        QCOMPARE(page.find("householdNameField")->property("placeholderText").toString(), QStringLiteral("Milo's household"));

        // Saved on his own meanwhile: a recipe and two grocery lines.
        auto milo = page.state->apiClient();
        Recipe own;
        own.title = QStringLiteral("Milo's Chili");
        waitTask(api::saveRecipe(milo, own));
        // The text holds two lines, which give the two grocery lines counted when he joins.
        waitTask(api::groceryAddText(milo, QStringLiteral("2 onions\n1 lime"), true));

        // The code box: Tab reaches it; what is typed shows in capitals.
        QVERIFY(tabTo(page, "householdCodeField"));
        QVERIFY(inView(page, "householdCodeField"));
        type(page, QStringLiteral("nope-nope"));
        // Typed lower case shows in capitals.
        QCOMPARE(page.text("householdCodeField"), QStringLiteral("NOPE-NOPE"));
        // Enter in the code field opens the confirmation. Here Accept has the keyboard, unlike the
        // new-code and disband dialogs.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "householdConfirm"));
        QCOMPARE(dialogTitle(page, "householdConfirm"), QStringLiteral("Join this household?"));
        QVERIFY(page.find("householdConfirmAccept")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Return);
        // A wrong code shows a server error and keeps the join card, and the keyboard returns to
        // the code field.
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdError"); }, 10000));
        QVERIFY(!page.text("householdErrorText").isEmpty());
        QVERIFY(page.find("householdJoinCard"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdCodeField")->hasActiveFocus(); }));

        // Only spaces: no dialog, nothing sent.
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        type(page, QStringLiteral("   "));
        QVERIFY(!page.find("householdJoin")->isEnabled());
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTest::qWait(300);
        // The dialog item exists but stays hidden; it is dereferenced directly, so it must exist.
        QVERIFY(!findByName(page.view.contentItem(), QStringLiteral("householdConfirm"))->property("visible").toBool());

        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        // A leading space and lower case still find the household.
        type(page, QStringLiteral(" demo-ktch"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "householdConfirm"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdCard"); }, 30000));
        QVERIFY(!page.find("householdError"));
        // The welcome toast names the household and adds the join summary. The 1 recipe and 2
        // grocery lines are what Milo saved while out; no meals were planned.
        QVERIFY(toasts.saw(QStringLiteral("Welcome to The Demo Kitchen. Moved in: 1 recipe, 0 planned meals, 2 grocery lines.")));
        QCOMPARE(page.text("householdName"), QStringLiteral("The Demo Kitchen"));
        QCOMPARE(page.text("householdLeave"), QStringLiteral("Leave household"));
        QVERIFY(QTest::qWaitFor([&] { return page.focused() && page.focused()->isVisible(); }));
        // The household's library is his again, with his chili in it.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->library()->loading() && page.state->library()->count() > 1; }, 10000));
        QVERIFY(idOf(page, QStringLiteral("Milo's Chili")) != 0);
        // His joining shows in the household's activity.
        QVERIFY(QTest::qWaitFor([&] {
            const QVariantList rows = model->activityRows();
            return std::any_of(rows.begin(), rows.end(), [](const QVariant &r) {
                return r.toMap().value(QStringLiteral("text")).toString() == QLatin1String("Milo joined the household");
            });
        }, 10000));

        // A saved recipe in the activity opens it; Escape comes back to the household.
        const QVariantList rows = model->activityRows();
        int recipeRow = -1;
        for (int i = 0; i < rows.size() && recipeRow < 0; ++i)
            if (rows[i].toMap().value(QStringLiteral("opens")).toBool())
                recipeRow = i;
        QVERIFY(recipeRow >= 0);
        const QByteArray rowName = "householdEvent" + QByteArray::number(recipeRow);
        // The limit is raised to 60 Tabs because event rows come after every other control on the
        // page.
        QVERIFY(tabTo(page, rowName.constData(), 60));
        QVERIFY(inView(page, rowName.constData()));
        // Enter on the row swaps the household page for the recipe, and Escape brings the
        // household page back.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.find("recipeTitle"); }, 10000));
        QVERIFY(!page.find("householdScreen"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdScreen") && !page.find("recipeScreen"); }, 10000));
    }

    // Someone with a library of their own starts a household, named after them, by keyboard.
    void startingOne()
    {
        Home page;
        QVERIFY(page.server.start());
        // Before the window signs in, the account leaves its household through its own client.
        // Being alone there, leaving disbands it, so the page opens with no household.
        waitTask(api::householdLeave(signIn(page.server, TestServer::otherHouseEmail))); // alone: disbanded
        QVERIFY(page.showAs(TestServer::otherHouseEmail));
        ToastLog toasts(page);
        HouseholdScreenModel *model = page.openHousehold();
        QVERIFY(model);
        QVERIFY(page.find("householdCreateCard") && page.find("householdJoinCard"));
        QVERIFY(!page.find("householdCard"));
        // The hint comes from the first word of the account's name.
        QCOMPARE(page.find("householdNameField")->property("placeholderText").toString(), QStringLiteral("Olga's household"));

        // The order is name field, create, code field. Backtab returns to create, and Space
        // presses it with the name field empty, so the hint becomes the name.
        QVERIFY(tabTo(page, "householdNameField"));
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdCreate")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(page.find("householdCodeField")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Backtab);
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdCard"); }, 10000));
        QVERIFY(toasts.saw(QStringLiteral("Household created — share the invite code.")));
        // With no name typed, the household takes the hint as its name.
        QCOMPARE(page.text("householdName"), QStringLiteral("Olga's household"));
        QVERIFY(!page.text("householdInviteCode").isEmpty());
        QCOMPARE(page.text("householdMemberTitle0"), QStringLiteral("Olga (you)"));
        QCOMPARE(page.text("householdLeave"), QStringLiteral("Disband household"));
        // The sole member is the owner, so the button disbands, with no note since no one else
        // remains.
        QVERIFY(!page.find("householdLeaveNote"));

        // Disbanding by keyboard: Escape cancels and the keyboard is back on the button.
        QVERIFY(tabTo(page, "householdLeave"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "householdConfirm"));
        // Cancel has the keyboard. After Escape the keyboard is back on the leave button and the
        // household is still shown.
        QVERIFY(page.find("householdConfirmCancel")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "householdConfirm"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("householdLeave")->hasActiveFocus(); }));
        QVERIFY(page.find("householdCard"));
    }

    // A member the owner removed is told so on the sign-in page, whichever call hears of it
    // first: the library's next load, or an action on the household page.
    void removedMemberIsToldWhy_data()
    {
        QTest::addColumn<bool>("fromThePage");
        QTest::newRow("library") << false;
        QTest::newRow("household page") << true;
    }
    void removedMemberIsToldWhy()
    {
        QFETCH(bool, fromThePage);
        Home page;
        QVERIFY(page.server.start());
        QVERIFY(page.showAs(TestServer::memberEmail));
        // Only in the page row is the page opened before the removal, so its action is the first
        // call made afterwards.
        HouseholdScreenModel *model = fromThePage ? page.openHousehold() : nullptr;
        QVERIFY(!fromThePage || model);

        // The owner removes Milo through a separate client signed in as the admin account, outside
        // the window.
        auto ada = signIn(page.server, TestServer::adminEmail);
        waitTask(api::householdRemove(ada, memberId(ada, QStringLiteral("Milo"))));
        if (fromThePage) {
            // Milo's leave request is the first call made after the removal, and it must end his
            // session.
            reachAndClick(page, "householdLeave");
            QVERIFY(opened(page, "householdConfirm"));
            clickItem(&page.view, page.find("householdConfirmAccept"));
        } else {
            // In this row a library reload is the first call made after the removal.
            page.state->library()->reload();
        }
        // Either way the login screen shows the server's reason, naming the household, and the
        // session has ended.
        QVERIFY(QTest::qWaitFor([&] { return page.find("loginScreen") && page.find("errorText"); }, 10000));
        QCOMPARE(page.text("errorText"), QStringLiteral("You were removed from the household “The Demo Kitchen”. Sign in "
                                                        "again to carry on with a library of your own."));
        QVERIFY(!page.state->session()->isLoggedIn());
    }
};

// QTEST_MAIN builds the application and runs every private slot in turn, once for each row of its
// _data function.
QTEST_MAIN(TestHousehold)

#include "tst_household.moc"

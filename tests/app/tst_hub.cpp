// The recipe hub's pages: the share line and the other texts, what the page models make of the
// server's answers, and the real window against the demo server — searching, the feed of
// followed cooks, one's own shares and handle, a shared recipe (follow, save, report, hide,
// photos) and a cook's page, by keyboard and mouse.
#include "signed_in.h"

#include "api/hub_api.h"
#include "screens/hub_recipe_model.h"
#include "screens/hub_screen_model.h"
#include "screens/hub_user_model.h"
#include "scripted_peer.h"
#include "state/hub_strip.h"
#include "util/hub_avatar.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using Client = std::shared_ptr<ApiClient>;

// Builds a 200 reply with a JSON content type around the given body. Other statuses, and the slow
// search's fifth value, are written as braces in the handler below.
ScriptedPeer::Reply ok(const QByteArray &body) { return {200, "application/json", body, false}; }

// The request target is read as a URL so that its query items can be looked up. For example, a
// target whose query holds r=hub/recipe/5 gives the route "hub/recipe/5".
QUrlQuery queryOf(const ScriptedPeer::Request &req) { return QUrlQuery(QUrl(QString::fromUtf8(req.target))); }
// Gives an empty string when the target has no "r" item, so such a request falls through to the
// handler's last branch and gets "{}".
QString routeOf(const ScriptedPeer::Request &req) { return queryOf(req).queryItemValue(QStringLiteral("r")); }


// A field of each row of a list model, in order.
QStringList column(QAbstractItemModel *rows, const char *field)
{
    // Reads the Qt::UserRole map of each row in column 0. A row without the field contributes an
    // empty string rather than being skipped, so the list always has rowCount() entries.
    QStringList out;
    for (int i = 0; i < rows->rowCount(); ++i)
        out << rows->data(rows->index(i, 0), Qt::UserRole).toMap().value(QLatin1String(field)).toString();
    return out;
}

// Does the same as column() for the plain QVariantLists that chips(), ingredients() and photos()
// return. Values go through toString(), so booleans come out as "true" and "false".
QStringList texts(const QVariantList &rows, const char *field)
{
    QStringList out;
    for (const QVariant &r : rows)
        out << r.toMap().value(QLatin1String(field)).toString();
    return out;
}

// The real frame, signed in to the demo server as any of its accounts.
struct Hub : SignedIn
{
    // Returns false at once if the demo server cannot start, before any sign-in. The result of
    // signInAs is not checked. Instead, waiting up to 10 s for the library screen is what shows
    // that sign-in and the frame both worked.
    bool showAs(const char *email)
    {
        if (!server.start())
            return false;
        signInAs(email, platform.services());
        return showAppFrame(view, QSize(900, 700)) && QTest::qWaitFor([&] { return find("libraryScreen") != nullptr; }, 10000);
    }

    // The hub page, its search answered.
    HubScreenModel *openHub()
    {
        // Pushing the route builds the hub page. The model is looked up by object name on every
        // poll, because it does not exist until the page is created.
        state->router()->push(QStringLiteral("/hub"));
        HubScreenModel *model = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            model = qobject_cast<HubScreenModel *>(findByName(view.contentItem(), QStringLiteral("hubModel")));
            // All four must hold: the model is found, the screen is shown, no search is running
            // and the search view has left Loading. Only then do the rows reflect an answer rather
            // than an empty start.
            return model && find("hubScreen") && !model->searching() && model->searchView() != HubScreenModel::Loading;
        }, 10000);
        // Waits for a frame after the answer so the result rows are laid out before callers read
        // or click them.
        settle();
        return shown ? model : nullptr;
    }

    // A shared recipe's page, loaded.
    HubRecipeModel *openShare(qint64 id)
    {
        // An id of 0 (shareId's "not found") still pushes "/hub/recipe/0". shareShown then times
        // out and returns nullptr, so callers' QVERIFY catches it.
        state->router()->push(QStringLiteral("/hub/recipe/%1").arg(id));
        return shareShown();
    }
    HubRecipeModel *shareShown()
    {
        HubRecipeModel *model = nullptr;
        // Used directly when a share is opened by clicking a row instead of by route.
        const bool shown = QTest::qWaitFor([&] {
            QQuickItem *page = find("hubRecipeScreen");
            model = page ? page->findChild<HubRecipeModel *>(QStringLiteral("hubRecipeModel")) : nullptr;
            // Requiring the hub screen to be gone keeps a share opened from the list from being
            // read while the old page is still in the tree.
            return model && model->view() == HubRecipeModel::Loaded && !find("hubScreen");
        }, 10000);
        // The header's actions appear with the share: clicks wait until they are laid out.
        settle();
        return shown ? model : nullptr;
    }

    // Until what changed has been laid out and drawn: rows sit where they are read from.
    void settle()
    {
        // If nothing changed, no frame may come. The spy then gives up after 500 ms without
        // failing, so settle() never blocks longer than that.
        QSignalSpy drawn(&view, &QQuickWindow::frameSwapped);
        drawn.wait(500);
    }

    QString text(const char *name) const
    {
        QQuickItem *item = find(name);
        // A missing item gives "<name not shown>" rather than an empty string. A QCOMPARE against
        // an expected empty text (such as the rename field's start) therefore fails and names the
        // missing item.
        return item ? item->property("text").toString() : QStringLiteral("<%1 not shown>").arg(QLatin1String(name));
    }
    QString tip(const char *name) const
    {
        QQuickItem *item = find(name);
        // Reads the item's "tip" property. The same placeholder rule as text() applies.
        return item ? item->property("tip").toString() : QStringLiteral("<%1 not shown>").arg(QLatin1String(name));
    }
    // The texts of every shown item of that name, in reading order.
    QStringList textsOf(const char *name) const
    {
        QStringList out;
        // Only visible items are collected, so rows from a hidden tab or page do not mix into the
        // list.
        for (QQuickItem *item : visibleItemsNamed(view.contentItem(), QString::fromLatin1(name)))
            out << item->property("text").toString();
        return out;
    }
    bool focused(const char *name) const
    {
        QQuickItem *item = find(name);
        // False when no item of that name exists, as well as when it exists without the keyboard.
        return item && item->hasActiveFocus();
    }
    // Tabs until the named control has the keyboard; false after `limit` presses.
    bool tabTo(const char *name, int limit = 40)
    {
        // Stops as soon as the control has focus, so fewer than `limit` keys may be sent. A small
        // limit, like the 3 in cookPage, also checks that the control sits close in the tab order.
        for (int i = 0; i < limit && !focused(name); ++i)
            QTest::keyClick(&view, Qt::Key_Tab);
        // Focus is checked again after the loop, so the last Tab press also counts.
        return focused(name);
    }
    // The share of that title on the hub, as the signed-in user finds it.
    qint64 shareId(const QString &title)
    {
        // Asks the server directly, with the title as the query, the "new" sort and no pantry
        // filter. It uses the signed-in user's client, so shares that user cannot see are not
        // found. Only an exact title match counts, and the first one wins.
        for (const HubEntry &e : waitTask(api::hubSearch(state->apiClient(), title, QString(), QStringLiteral("new"), false)))
            if (e.title == title)
                return e.id;
        // 0 when no share has exactly that title.
        return 0;
    }
};

// A picture on disk for the fake file picker.
QString picture(const QTemporaryDir &dir)
{
    // The file lives inside the temporary directory and goes away with it, so the directory must
    // outlive every upload that reads the path. In photos() it lasts the whole function. The
    // result of save() is not checked.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 60));
    const QString path = dir.filePath(QStringLiteral("dish.png"));
    image.save(path);
    return path;
}

} // namespace

class TestHub : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all test functions: it creates /tmp/xdg and installs the guard that
    // collects QML warnings.
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral("/tmp/xdg"));
        installQmlWarningGuard();
    }
    // Qt Test runs cleanup() after every test function, so any QML warning collected during a test
    // makes that test fail here.
    void cleanup() { QCOMPARE(takeQmlWarnings(), QStringList()); }

    // The share line, from the server's JSON.
    void shareLine_data()
    {
        // Rows cover the defaults and conversions. A missing course reads "Main", and courses are
        // capitalised. A whole rating still shows one decimal (4 becomes 4.0), and zero counts are
        // left out. A time after the date is dropped, while a short date is kept as is. One's own
        // share shows "you" instead of the handle, and numbers sent as strings are accepted.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("line");
        QTest::newRow("no course, nothing counted") << QByteArray(R"({"handle":"beetqueen","shared_at":"2024-05-01"})")
                                                    << "Main · beetqueen · 2024-05-01";
        QTest::newRow("rated, cooked, never saved")
            << QByteArray(R"({"course":"dinner","handle":"bo","rating":4.5,"cooks":3,"downloads":0,"shared_at":"2024-05-01"})")
            << "Dinner · bo · ★ 4.5 · cooked 3× · 2024-05-01";
        QTest::newRow("whole rating, saved") << QByteArray(R"({"course":"dessert","handle":"bo","rating":4,"downloads":2,"shared_at":"2024-05-01"})")
                                             << "Dessert · bo · ★ 4.0 · saved 2× · 2024-05-01";
        QTest::newRow("date and time") << QByteArray(R"({"handle":"bo","cooks":1,"downloads":1,"shared_at":"2024-05-01 18:22:10"})")
                                       << "Main · bo · cooked 1× · saved 1× · 2024-05-01";
        QTest::newRow("short date") << QByteArray(R"({"handle":"bo","shared_at":"2024"})") << "Main · bo · 2024";
        QTest::newRow("one's own") << QByteArray(R"({"course":"soup","handle":"user31416","mine":true,"shared_at":"2024-05-01"})")
                                   << "Soup · you · 2024-05-01";
        QTest::newRow("numbers as text") << QByteArray(R"({"handle":"bo","cooks":"2","rating":"3.5","shared_at":"2024-05-01"})")
                                         << "Main · bo · ★ 3.5 · cooked 2× · 2024-05-01";
    }
    void shareLine()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, line);
        // Malformed JSON would give an empty object here, so each row's JSON must parse for its
        // expected line to make sense.
        const HubEntry e = HubEntry::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(e.line(), line);
    }

    // A list row carries what HubEntryRow shows and where it leads.
    void entryRows()
    {
        // The row's route is built from the id: an id of 7 gives "/hub/recipe/7".
        const QJsonObject o = QJsonDocument::fromJson(R"({"id":7,"title":"Dal","handle":"bo","shared_at":"2024-05-01"})").object();
        // value(0) is an empty variant if no row comes back, so every compare below fails rather
        // than crashing.
        const QVariantMap row = hubEntryRows({HubEntry::fromJson(o)}).value(0).toMap();
        QCOMPARE(row.value(QStringLiteral("route")).toString(), QStringLiteral("/hub/recipe/7"));
        QCOMPARE(row.value(QStringLiteral("title")).toString(), QStringLiteral("Dal"));
        QCOMPARE(row.value(QStringLiteral("handle")).toString(), QStringLiteral("bo"));
        QCOMPARE(row.value(QStringLiteral("line")).toString(), QStringLiteral("Main · bo · 2024-05-01"));
    }

    // The avatar's hue and symbol come from the handle alone.
    void avatar_data()
    {
        // Each row gives the expected hue in degrees and the symbol. An empty handle still gets a
        // look: hue 0 and the first symbol.
        QTest::addColumn<QString>("handle");
        QTest::addColumn<int>("hue");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("empty") << QString() << 0 << QStringLiteral("🍳");
        QTest::newRow("ab") << QStringLiteral("ab") << 90 << QStringLiteral("🌽");
        // Long enough for the hash to pass 31 bits.
        QTest::newRow("saucewizard") << QStringLiteral("saucewizard") << 320 << QStringLiteral("🥬");
        QTest::newRow("beetqueen") << QStringLiteral("beetqueen") << 230 << QStringLiteral("🍲");
    }
    void avatar()
    {
        QFETCH(QString, handle);
        QFETCH(int, hue);
        QFETCH(QString, symbol);
        const HubAvatarLook look = hubAvatarFor(handle);
        // hslHueF() is -1 for a colour without hue, so expecting 0 also accepts any value at or
        // below 0. Otherwise the hue must be within half a degree. The message prints the actual
        // hue on failure.
        QVERIFY2(qAbs(look.color.hslHueF() * 360 - hue) < 0.5 || (hue == 0 && look.color.hslHueF() <= 0),
                 qPrintable(QString::number(look.color.hslHueF() * 360)));
        // Saturation 0.45, lightness 0.78 and full opacity hold for every handle, so only the hue
        // and symbol vary.
        QVERIFY(qAbs(look.color.hslSaturationF() - 0.45) < 0.01);
        QVERIFY(qAbs(look.color.lightnessF() - 0.78) < 0.01);
        QCOMPARE(look.color.alphaF(), 1.0);
        QCOMPARE(look.symbol, symbol);
        // The same handle, the same look, every time.
        QCOMPARE(hubAvatarFor(QString(handle)).color, look.color);
        QCOMPARE(hubAvatarFor(QString(handle)).symbol, look.symbol);
    }

    void servesText_data()
    {
        // Whole numbers drop their decimals (4.0 gives "serves 4"). Anything else shows at most
        // one decimal: 2.5 stays 2.5, and 1.333 gives 1.3.
        QTest::addColumn<double>("servings");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 4.0 << "serves 4";
        QTest::newRow("half") << 2.5 << "serves 2.5";
        QTest::newRow("one decimal") << 1.333 << "serves 1.3";
    }
    void servesText()
    {
        QFETCH(double, servings);
        QFETCH(QString, text);
        QCOMPARE(HubRecipeModel::servesText(servings), text);
    }

    void statsLine_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("line");
        // The subscriber count is always shown, even at 0, and is singular only for 1. Saves and
        // cooks appear only when non-zero, in the order subscribers, saved, cooked.
        QTest::newRow("nobody") << QByteArray("{}") << "0 subscribers";
        QTest::newRow("one") << QByteArray(R"({"subscribers":1})") << "1 subscriber";
        QTest::newRow("all parts") << QByteArray(R"({"subscribers":2,"saves":3,"cooks":1})") << "2 subscribers · saved 3× · cooked 1×";
        QTest::newRow("cooked only") << QByteArray(R"({"subscribers":1,"cooks":5})") << "1 subscriber · cooked 5×";
    }
    void statsLine()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, line);
        QCOMPARE(HubUserPage::fromJson(QJsonDocument::fromJson(json).object()).statsLine(), line);
    }

    // What the page models make of the server's answers, with a peer playing the server: a
    // recipe's chips, sections, source and photos; a search answered out of order; a failed
    // feed; the rename box's start; a missing photo picker.
    void pageModels()
    {
        // The peer must be listening before its URL is used to sign in below.
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.answerSiteApart();
        // The handler captures this by reference, so the rename loop at the end changes what
        // hub/mine answers without installing a new handler.
        QString mineHandle = QStringLiteral("user31416");
        peer.setHandler([&](const ScriptedPeer::Request &req) -> ScriptedPeer::Reply {
            const QString route = routeOf(req);
            // Recipe 5 covers a description, fractional servings, a total time and a source URL
            // with a query. It has steps at the source, sectioned ingredients, one ingredient
            // without a section and one that is a bare string. It also has an adaptation with only
            // a hub id, and two photos of which one is marked mine. The two adjacent literals join
            // into a single URL string.
            if (route == QLatin1String("hub/recipe/5"))
                return ok(R"({"id":5,"title":"Borscht","handle":"beetqueen","downloads":2,"recipe":{"description":"Deep red.",)"
                          "\"servings\":2.5,\"total_min\":40,\"source_url\":\"https:/" "/www.example.com/borscht?x=1\",\"steps_at_source\":true,"
                          R"("ingredients":[{"raw":"2 beets","section":"Soup"},{"raw":"1 onion","section":"Soup"},{"raw":"salt"},"junk",)"
                          R"({"raw":"dill","section":"To serve"}],"adapted_from":{"hub_id":3}},)"
                          R"("photos":[{"url":"/media/a.jpg","handle":"milo"},{"url":"/media/b.jpg","handle":"me","mine":true}]})");
            // Recipe 6 is one's own share. It has a course but no total time, a source that is not
            // a URL, no steps, and an adaptation that names its cook.
            if (route == QLatin1String("hub/recipe/6"))
                return ok(R"({"id":6,"title":"Dal","course":"dinner","handle":"me","mine":true,"recipe":{"servings":4,)"
                          R"("source_url":"not an address","ingredients":[{"raw":"lentils"}],"adapted_from":{"hub_id":9,"handle":"saucewizard"}}})");
            // Any other recipe id, such as the 8 opened below, gets a 404 whose "error" text the
            // page must show.
            if (route.startsWith(QLatin1String("hub/recipe/")))
                return {404, "application/json", R"({"error":"That shared recipe is no longer on the hub."})", false};
            if (route == QLatin1String("hub/search")) {
                // The "slow" query answers late with one result. Every other query answers at once
                // with "New" plus a bare 7, which is not an object and must not become a row.
                const bool slow = queryOf(req).queryItemValue(QStringLiteral("q")) == QLatin1String("slow");
                return {200, "application/json", slow ? R"({"results":[{"id":1,"title":"Old"}]})" : R"({"results":[{"id":2,"title":"New"},7]})",
                        false, slow ? 600 : 0};
            }
            // The feed always fails, so the model's failure path is exercised before it ever holds
            // a feed answer.
            if (route == QLatin1String("hub/feed"))
                return {500, "application/json", R"({"error":"Database is busy."})", false};
            // feed_new of 2 is what the wait after sign-in looks for, and what must survive the
            // failed feed.
            if (route == QLatin1String("hub/strip"))
                return ok(R"({"items":[],"feed_new":2})");
            if (route == QLatin1String("hub/mine"))
                return ok("{\"handle\":\"" + mineHandle.toUtf8() + "\"}");
            return ok("{}");
        });

        FakePlatform platform;
        PlatformServices services = platform.services();
        // With the picker service removed, addPhoto has nothing to ask and must report that
        // instead of uploading.
        services.fileSelection.reset(); // no picker on this machine
        AppState state(services);
        // The models reach the state through setAppState. The global instance is set as well and
        // is cleared again at the end, before the local state goes away.
        AppState::setInstance(&state);
        waitTask(state.restore());
        // Signs in to the peer with the token "t". No second factor is given.
        waitTask(state.session()->signIn(peer.url(), QStringLiteral("t"), std::nullopt));
        // The strip's count reaching 2 shows that sign-in reached the peer and that the strip
        // loaded from it.
        QVERIFY(QTest::qWaitFor([&] { return state.hubStrip()->feedNew() == 2; }));
        QStringList toasts;
        // Collects each new visible message once. The changed signal can fire several times for
        // one toast, so a message equal to the last one is skipped.
        connect(state.toasts(), &ToastController::changed, this, [&] {
            if (state.toasts()->visible() && (toasts.isEmpty() || toasts.last() != state.toasts()->message()))
                toasts << state.toasts()->message();
        });

        HubRecipeModel share;
        share.setAppState(&state);
        // Before open(), the title falls back to the generic label.
        QCOMPARE(share.title(), QStringLiteral("Shared recipe"));
        share.open(5);
        QVERIFY(QTest::qWaitFor([&] { return share.view() == HubRecipeModel::Loaded; }));
        QCOMPARE(share.title(), QStringLiteral("Borscht"));
        // From recipe 5: the author handle, "Main" for the missing course, "40 min" from total_min
        // and the serves text. Then come saved 2× from downloads and "adapted from a cook",
        // because the adaptation names no handle.
        QCOMPARE(texts(share.chips(), "text"),
                 QStringList({"beetqueen", "Main", "40 min", "serves 2.5", "saved 2×", "adapted from a cook"}));
        // Only the author chip and the adaptation chip lead anywhere: the author to the cook's
        // page, the adaptation to share 3.
        QCOMPARE(texts(share.chips(), "route"), QStringList({"/hub/user/beetqueen", "", "", "", "", "/hub/recipe/3"}));
        // The peer's answer has no sign that the user follows beetqueen, so the tip offers to
        // subscribe.
        QCOMPARE(share.followTip(), QStringLiteral("Subscribe to beetqueen"));
        QCOMPARE(share.description(), QStringLiteral("Deep red."));
        // Only the host of the source URL is shown. The path and query are dropped.
        QCOMPARE(share.sourceText(), QStringLiteral("From www.example.com — view the original"));
        // A heading where the section changes; a line without one stays under the last.
        QCOMPARE(texts(share.ingredients(), "text"), QStringList({"Soup", "• 2 beets", "• 1 onion", "• salt", "To serve", "• dill"}));
        // The headings come out as "true" and "false" because texts() converts each value with
        // toString().
        QCOMPARE(texts(share.ingredients(), "heading"), QStringList({"true", "false", "false", "false", "true", "false"}));
        QVERIFY(share.stepsAtSource());
        // Another cook's photo is labelled with their handle. One's own photo is labelled "you"
        // with the hint that holding removes it.
        QCOMPARE(texts(share.photos(), "label"), QStringList({"milo", "you (hold to remove)"}));
        // The button offers to replace because one photo is marked mine.
        QCOMPARE(share.photoButtonText(), QStringLiteral("Replace mine"));
        // The full URL, query included, goes to the fake platform's URL opener, whose record is
        // checked next.
        share.openSource();
        QCOMPARE(platform.urls->opened.value(0), QUrl(QStringLiteral("https://www.example.com/borscht?x=1")));

        // Without a picker, the page says so and sends nothing.
        const qsizetype sent = peer.requests().size();
        share.addPhoto();
        QVERIFY(QTest::qWaitFor([&] { return toasts.contains(QStringLiteral("Could not open the photo picker.")); }));
        QVERIFY(!share.uploading());
        for (qsizetype i = sent; i < peer.requests().size(); ++i)
            QVERIFY(!routeOf(peer.requests()[i]).endsWith(QLatin1String("/photo")));

        share.open(6);
        QVERIFY(QTest::qWaitFor([&] { return share.view() == HubRecipeModel::Loaded; }));
        // One's own share shows "you" with no route. "Dinner" is capitalised. There is no time
        // chip without total_min, and the adaptation names saucewizard.
        QCOMPARE(texts(share.chips(), "text"), QStringList({"you", "Dinner", "serves 4", "adapted from saucewizard"}));
        QCOMPARE(texts(share.chips(), "route").value(0), QString());
        // A source that is not a URL is shown as given.
        QCOMPARE(share.sourceText(), QStringLiteral("From not an address — view the original"));
        // No steps and none at the source: neither heading nor note.
        QVERIFY(share.steps().isEmpty());
        QVERIFY(!share.stepsAtSource());
        QCOMPARE(share.photoButtonText(), QStringLiteral("I made it"));

        share.open(8);
        QVERIFY(QTest::qWaitFor([&] { return share.view() == HubRecipeModel::Failed; }));
        // The error text is taken from the 404's JSON "error" field and is also shown as a toast.
        QCOMPARE(share.errorText(), QStringLiteral("That shared recipe is no longer on the hub."));
        QVERIFY(toasts.contains(QStringLiteral("That shared recipe is no longer on the hub.")));

        // Searches: the newest request has the last word, even when an older answer comes later.
        HubScreenModel hub;
        // The tester checks the results model's consistency on every change and reports any break
        // as a QtTest failure.
        QAbstractItemModelTester tester(hub.searchResults(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The query is set before the app state, and the search starts as soon as the state is
        // given. So searching is already true on the next line.
        hub.setQuery(QStringLiteral("slow"));
        hub.setAppState(&state); // the search tab runs once shown
        QVERIFY(hub.searching());
        // A second search starts while the slow one is still pending.
        hub.setQuery(QStringLiteral("fast"));
        hub.search();
        QVERIFY(QTest::qWaitFor([&] { return !hub.searching(); }));
        // 900 ms outlasts the slow answer's 600. If the late answer were applied, "Old" would
        // replace "New" here.
        QTest::qWait(900);
        QCOMPARE(column(hub.searchResults(), "title"), QStringList({"New"}));
        QCOMPARE(hub.searchView(), HubScreenModel::List);
        QVERIFY(!hub.searching());

        // A feed that fails before any answer: the failure, and the new count stays.
        hub.setTab(HubScreenModel::FeedTab);
        QVERIFY(QTest::qWaitFor([&] { return hub.feedView() == HubScreenModel::Failed; }));
        QCOMPARE(hub.feedError(), QStringLiteral("Database is busy."));
        QVERIFY(toasts.contains(QStringLiteral("Database is busy.")));
        // A loaded feed clears the count (following() sees it drop to 0). A failed one must leave
        // it at 2.
        QCOMPARE(state.hubStrip()->feedNew(), 2);

        // The rename box starts empty for the server's made-up handles.
        const QList<QPair<QString, QString>> starts{{QStringLiteral("user31416"), QString()},
                                                    {QStringLiteral("usermade"), QString()},
                                                    {QStringLiteral("saucewizard"), QStringLiteral("saucewizard")}};
        for (const auto &c : starts) {
            // Changing the captured handle, then reloading the Mine tab, makes the model ask
            // hub/mine again.
            mineHandle = c.first;
            hub.setTab(HubScreenModel::MineTab);
            hub.reload();
            // Waiting until the handle equals the new one keeps renameStart from being read from
            // the previous answer.
            QVERIFY(QTest::qWaitFor([&] { return !hub.mineLoading() && hub.handle() == c.first; }));
            QCOMPARE(hub.renameStart(), c.second);
        }
        // The state is local to this function, so the global instance must not keep pointing at
        // it.
        AppState::setInstance(nullptr);
    }

    // Search runs on opening and on every change of sort or filter; the text runs with Enter or
    // the arrow; an empty answer says so.
    void searching()
    {
        Hub page;
        // Every window test signs in as the demo server's admin account.
        QVERIFY(page.showAs(TestServer::adminEmail));
        ToastLog toasts(page);
        HubScreenModel *hub = page.openHub();
        QVERIFY(hub);
        // Opening the hub puts the keyboard in the search field, so typing below goes there
        // without a click.
        QVERIFY(page.focused("hubSearchField"));
        QCOMPARE(page.find("hubSearchField")->property("placeholderText").toString(), QStringLiteral("Search shared recipes…"));

        // The unfiltered titles in the default order. They are reused below to check that clearing
        // the query brings back the same list.
        const QStringList everything = page.textsOf("hubEntryTitle");
        QVERIFY2(everything.contains(QStringLiteral("Classic Hummus")) && everything.contains(QStringLiteral("Lemon Drizzle Cake")),
                 qPrintable(everything.join(", ")));
        // One's own share says "you".
        const QStringList lines = page.textsOf("hubEntryLine");
        // Lines and titles are paired by index, which relies on both lists being read in the same
        // row order.
        QVERIFY(lines.value(everything.indexOf(QStringLiteral("Lemon Drizzle Cake"))).contains(QStringLiteral(" · you · ")));

        type(page, QStringLiteral("hummus"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.textsOf("hubEntryTitle") == QStringList({"Classic Hummus"}); }, 10000));

        // Ctrl+A selects the old query, so the typed text replaces it instead of being appended.
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        type(page, QStringLiteral("zzqx"));
        // The arrow button runs the search by mouse, as Return does by keyboard.
        clickItem(&page.view, page.find("hubSearchGo"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubSearchEmpty"); }, 10000));
        QCOMPARE(page.text("emptyTitle"), QStringLiteral("Nothing shared matches that yet."));
        shot(page.view, "hub-search-empty");
        // The empty state replaces the list, so no first result row exists.
        QVERIFY(!page.find("hubResult0"));

        // Focus is put back on the field before editing, since the click went to the arrow button.
        page.find("hubSearchField")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&page.view, Qt::Key_Backspace);
        QTest::keyClick(&page.view, Qt::Key_Return);
        // An empty query lists every share again, in the same order as on opening.
        QVERIFY(QTest::qWaitFor([&] { return page.textsOf("hubEntryTitle") == everything; }, 10000));

        // Most saved: at once, in the server's order for it.
        auto expected = [&](const QString &sort, bool pantry) {
            QStringList titles;
            for (const HubEntry &e : waitTask(api::hubSearch(page.state->apiClient(), QString(), QString(), sort, pantry)))
                titles << e.title;
            return titles;
        };
        clickItem(&page.view, page.find("hubSortPopular"));
        // The search starts on the click itself. No Enter is needed, which is what "at once" means
        // here.
        QVERIFY(hub->searching());
        QVERIFY(hub->popular());
        const QStringList popular = expected(QStringLiteral("popular"), false);
        QVERIFY(QTest::qWaitFor([&] { return !hub->searching() && page.textsOf("hubEntryTitle") == popular; }, 10000));
        // Only the chosen sort button is marked.
        QVERIFY(page.find("hubSortPopular")->property("chosen").toBool());
        QVERIFY(!page.find("hubSortNew")->property("chosen").toBool());

        // The pantry filter, by keyboard.
        QVERIFY(page.tabTo("hubPantry"));
        // Space on the focused pantry toggle turns the filter on and starts a search, shown by the
        // searching mark.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(hub->searching());
        QVERIFY(page.find("hubSearching"));
        QVERIFY(QTest::qWaitFor([&] { return !hub->searching(); }, 10000));
        QVERIFY(page.find("hubPantry")->property("chosen").toBool());
        const QStringList fromPantry = expected(QStringLiteral("popular"), true);
        // The server may have nothing that matches the pantry. Then the empty state must show;
        // otherwise the list must match the server's own answer.
        if (fromPantry.isEmpty())
            QVERIFY(page.find("hubSearchEmpty"));
        else
            QVERIFY(QTest::qWaitFor([&] { return page.textsOf("hubEntryTitle") == fromPantry; }));
        // No toast was raised at any step, so none of the searches reported an error.
        QVERIFY(toasts.seen.isEmpty());

        // Escape from the page goes back to the library.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !page.find("hubScreen") && page.find("libraryScreen"); }));
    }

    // Following: the newest from followed cooks; seeing it clears the library's count. The tab
    // keeps what it showed until reloaded.
    void following()
    {
        Hub page;
        QVERIFY(page.showAs(TestServer::adminEmail));
        // The admin account starts with unseen shares from followed cooks. The strip must count
        // them before the badge can show.
        QVERIFY(QTest::qWaitFor([&] { return page.state->hubStrip()->feedNew() > 0; }, 10000));
        // The library's hub action shows the count as a badge.
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubAction") && !page.find("hubAction")->property("badge").toString().isEmpty(); }));
        HubScreenModel *hub = page.openHub();
        QVERIFY(hub);

        // Space on the focused tab switches to the feed, which loads on first showing.
        QVERIFY(page.tabTo("hubTabFollowing"));
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubFeedEntry0"); }, 10000));
        // Once the feed has rows, the count of new entries is cleared.
        QCOMPARE(page.state->hubStrip()->feedNew(), 0);
        QStringList feed;
        for (QQuickItem *row : visibleItemsNamed(page.view.contentItem(), QStringLiteral("hubEntryLine")))
            feed << row->property("text").toString();
        QVERIFY(!feed.isEmpty());
        // Every line names one of the two cooks the admin follows, so the feed holds nothing else.
        for (const QString &line : feed)
            QVERIFY2(line.contains(QStringLiteral(" · beetqueen · ")) || line.contains(QStringLiteral(" · saucewizard · ")), qPrintable(line));
        const QStringList titles = page.textsOf("hubEntryTitle");
        QVERIFY(titles.contains(QStringLiteral("Olga's Beet Borscht")));

        // Changed elsewhere: the tab keeps what it showed, across tab changes, until F5.
        waitTask(api::hubUnsubscribe(page.state->apiClient(), QStringLiteral("beetqueen")));
        clickItem(&page.view, page.find("hubTabSearch"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubSearchField"); }));
        clickItem(&page.view, page.find("hubTabFollowing"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubFeedEntry0"); }));
        QCOMPARE(page.textsOf("hubEntryTitle"), titles);
        // F5 reloads the feed, and the unfollowed cook's borscht goes away while other entries
        // remain.
        QTest::keyClick(&page.view, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return !page.textsOf("hubEntryTitle").contains(QStringLiteral("Olga's Beet Borscht")); }, 10000));
        QVERIFY(page.find("hubFeedEntry0"));

        // Nobody followed: the empty feed says what to do.
        waitTask(api::hubUnsubscribe(page.state->apiClient(), QStringLiteral("saucewizard")));
        clickItem(&page.view, page.find("hubRefresh"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubFeedEmpty"); }, 10000));
        QCOMPARE(page.text("emptyTitle"), QStringLiteral("Subscribe to cooks you like and their newest shares show up here."));
        shot(page.view, "hub-following-empty");

        // Back in the library, the badge has gone.
        QTest::keyClick(&page.view, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([&] { return !page.find("hubScreen") && page.find("hubAction"); }));
        // The badge stays empty because the feed was seen.
        QCOMPARE(page.find("hubAction")->property("badge").toString(), QString());
    }

    // My shares: the handle card, renaming by keyboard (and a refusal as the server words it),
    // what the user shares and follows, and unfollowing.
    void myShares()
    {
        Hub page;
        QVERIFY(page.showAs(TestServer::adminEmail));
        ToastLog toasts(page);
        HubScreenModel *hub = page.openHub();
        QVERIFY(hub);
        clickItem(&page.view, page.find("hubTabMine"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubHandleCard"); }, 10000));
        // The admin account still has the server's made-up handle.
        QCOMPARE(page.text("hubAppearAs"), QStringLiteral("You appear as user31416"));
        // The card's stats line must equal what the model builds from the server's own answer for
        // the Mine tab.
        QCOMPARE(page.text("hubStats"), waitTask(api::hubMine(page.state->apiClient())).statsLine());
        QVERIFY(page.find("hubMineEntry0"));
        QCOMPARE(page.textsOf("hubEntryTitle"), QStringList({"Lemon Drizzle Cake"}));
        QVERIFY(!page.find("hubMineEmpty"));
        QVERIFY(page.find("hubSubscribedHeading"));
        // The order of the followed rows is not fixed, so they are sorted before comparing.
        QStringList followed = page.textsOf("hubFollowed0") + page.textsOf("hubFollowed1");
        followed.sort();
        QCOMPARE(followed, QStringList({"beetqueen", "saucewizard"}));
        // Records whether beetqueen sits at row "0" or "1", so the matching unsubscribe button can
        // be named later.
        const QByteArray beetRow = QByteArray::number(page.textsOf("hubFollowed0") == QStringList({"beetqueen"}) ? 0 : 1);

        // Renaming by keyboard: the box starts empty for the made-up handle.
        QVERIFY(page.tabTo("hubRename"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "hubRenameDialog"));
        QCOMPARE(findByName(page.view.contentItem(), QStringLiteral("hubRenameDialog"))->property("title").toString(),
                 QStringLiteral("Pick your handle"));
        QVERIFY(page.focused("hubRenameField"));
        QCOMPARE(page.text("hubRenameField"), QString());
        QCOMPARE(page.find("hubRenameField")->property("placeholderText").toString(), QStringLiteral("e.g. saucewizard"));
        QCOMPARE(page.text("hubRenameNote"), QStringLiteral("3–24 characters: letters, numbers, underscores.\nStill a pseudonym — never your name."));
        // Save stays disabled while the field is empty.
        QVERIFY(!page.find("hubRenameSave")->isEnabled());
        type(page, QStringLiteral("lemon_lady"));
        // Return in the field saves, like the Save button.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(closed(page, "hubRenameDialog"));
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("You now appear as lemon_lady.")); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return page.text("hubAppearAs") == QLatin1String("You appear as lemon_lady"); }, 10000));
        // After saving, the keyboard returns to the rename button, so the next Return reopens the
        // dialog.
        QVERIFY(QTest::qWaitFor([&] { return page.focused("hubRename"); }));

        // Again: it holds the handle now, keeps at most 24 characters, and a refusal is shown
        // in the server's words with the handle as it was.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "hubRenameDialog"));
        QCOMPARE(page.text("hubRenameField"), QStringLiteral("lemon_lady"));
        // Whatever the field held plus 26 typed letters, the field keeps 24 characters.
        type(page, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(page.text("hubRenameField").size(), 24);
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        // The space makes the handle invalid. The refusal comes from the server and is shown in
        // its words.
        type(page, QStringLiteral("no way"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("A handle has 3 to 24 characters: letters, numbers and underscores.")); }, 10000));
        // The refused rename leaves the shown handle as it was.
        QCOMPARE(page.text("hubAppearAs"), QStringLiteral("You appear as lemon_lady"));

        // Escape closes the dialog, not the page.
        QVERIFY(QTest::qWaitFor([&] { return page.focused("hubRename"); }));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "hubRenameDialog"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "hubRenameDialog"));
        // The hub page is still shown after Escape.
        QVERIFY(page.find("hubScreen"));

        // Unfollowing from the list.
        const QByteArray unsubscribe = "hubUnsubscribe" + beetRow;
        // The button is named by the row index recorded above, so it is the one in beetqueen's
        // row.
        QVERIFY(page.tabTo(unsubscribe.constData()));
        QCOMPARE(page.text(unsubscribe.constData()), QStringLiteral("Unsubscribe"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        // The remaining cook moves up to row 0 and row 1 disappears.
        QVERIFY(QTest::qWaitFor([&] { return page.textsOf("hubFollowed0") == QStringList({"saucewizard"}) && !page.find("hubFollowed1"); }, 10000));
        // The server confirms that only saucewizard is still followed.
        QCOMPARE(waitTask(api::hubMine(page.state->apiClient())).subscriptions, QList<QString>({"saucewizard"}));

        // A followed cook's row opens their page; back returns to this tab.
        clickItem(&page.view, page.find("hubFollowed0"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubUserScreen") && page.text("hubUserHandle") == QLatin1String("saucewizard"); }, 10000));
        clickItem(&page.view, page.find("backButton"));
        QVERIFY(QTest::qWaitFor([&] { return !page.find("hubUserScreen") && page.find("hubHandleCard"); }));
        // The hub model keeps its tab across the visit to the cook's page.
        QCOMPARE(hub->tab(), int(HubScreenModel::MineTab));
    }

    // A shared recipe: follow and unfollow, report, save a copy and open it, and hide the cook.
    void sharedRecipe()
    {
        Hub page;
        QVERIFY(page.showAs(TestServer::adminEmail));
        ToastLog toasts(page);
        HubScreenModel *hub = page.openHub();
        QVERIFY(hub);
        // The search field has the keyboard on opening, so the query can be typed at once.
        type(page, QStringLiteral("borscht"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.textsOf("hubEntryTitle") == QStringList({"Olga's Beet Borscht"}); }, 10000));
        QVERIFY(page.tabTo("hubResult0"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        // The share was opened from a row rather than by route, so only the wait is needed.
        HubRecipeModel *share = page.shareShown();
        QVERIFY(share);
        const qint64 id = share->shareId();
        // The route holds the share's id as the server gave it.
        QCOMPARE(page.state->router()->location(), QStringLiteral("/hub/recipe/%1").arg(id));
        // The recipe body takes the keyboard on opening, ready for scrolling.
        QVERIFY(page.focused("hubRecipeBody"));
        QCOMPARE(page.text("hubChipAuthor"), QStringLiteral("beetqueen"));
        QVERIFY(page.find("hubChipCourse"));
        // Either form shows that ingredient rows were built.
        QVERIFY(!page.textsOf("hubIngredient1").isEmpty() || page.find("hubIngredient0"));
        // Milo's photo of it, under his handle.
        QVERIFY(page.textsOf("hubPhotoLabel").contains(QStringLiteral("user48213")));
        QCOMPARE(page.text("hubPhotoButton"), QStringLiteral("I made it"));

        // Ada follows beetqueen: unfollow, then follow again with the message.
        QCOMPARE(page.tip("hubFollow"), QStringLiteral("Unsubscribe from beetqueen"));
        clickItem(&page.view, page.find("hubFollow"));
        QVERIFY(QTest::qWaitFor([&] { return page.tip("hubFollow") == QLatin1String("Subscribe to beetqueen"); }, 10000));
        // Unsubscribing raises no toast.
        QVERIFY(!toasts.saw(QStringLiteral("Subscribed to")));
        clickItem(&page.view, page.find("hubFollow"));
        QVERIFY(QTest::qWaitFor([&] { return page.tip("hubFollow") == QLatin1String("Unsubscribe from beetqueen"); }, 10000));
        // Subscribing again says where new shares will appear.
        QVERIFY(toasts.saw(QStringLiteral("Subscribed to beetqueen — new shares land in Following.")));

        // Report: the server's page for this share, in the browser.
        QVERIFY(page.tabTo("hubRecipeMore"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "hubRecipeMenu"));
        // Report is the first item of the menu and has the keyboard when it opens.
        QVERIFY(page.focused("hubReport"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !page.platform.urls->opened.isEmpty(); }));
        QCOMPARE(page.platform.urls->opened.last(), QUrl(page.server.url() + QStringLiteral("/copyright.php?hub=%1").arg(id)));
        QVERIFY(closed(page, "hubRecipeMenu"));

        // Save a copy: the library has it, and "Open" shows it.
        const int before = page.state->library()->count();
        QVERIFY(page.tabTo("hubSave"));
        QCOMPARE(page.text("hubSave"), QStringLiteral("Save to my library"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Saved to your library.")); }, 10000));
        // The library must have finished reloading and grown by exactly one.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->library()->loading() && page.state->library()->count() == before + 1; }, 10000));
        QVERIFY(idOf(page, QStringLiteral("Olga's Beet Borscht")) != 0);
        // The toast's Open action is waited for together with the Save button being enabled again,
        // which shows the save finished.
        QVERIFY(QTest::qWaitFor([&] { return page.find("toastAction") && page.find("hubSave")->isEnabled(); }));
        QCOMPARE(page.text("toastAction"), QStringLiteral("Open"));
        clickItem(&page.view, page.find("toastAction"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("recipeTitle") && !page.find("hubRecipeScreen"); }, 10000));
        QCOMPARE(page.text("recipeTitle"), QStringLiteral("Olga's Beet Borscht"));
        // Open shows the saved copy under its own library id, not the share's id.
        QCOMPARE(page.state->router()->location(), QStringLiteral("/recipe/%1").arg(idOf(page, QStringLiteral("Olga's Beet Borscht"))));
        // Escape from the copied recipe returns to the share page.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        share = page.shareShown();
        QVERIFY(share);

        // Hide the cook: the page closes, back to the hub.
        clickItem(&page.view, page.find("hubRecipeMore"));
        QVERIFY(opened(page, "hubRecipeMenu"));
        // Hiding the cook is clicked with the mouse this time; the keyboard path is used for
        // Report above.
        clickItem(&page.view, page.find("hubHide"));
        QVERIFY(QTest::qWaitFor([&] { return !page.find("hubRecipeScreen") && page.find("hubScreen"); }, 10000));
        QVERIFY(toasts.saw(QStringLiteral("Hidden — beetqueen's shares no longer appear in your hub.")));
        // The server now has the cook muted for this user.
        QVERIFY(waitTask(api::hubUser(page.state->apiClient(), QStringLiteral("beetqueen"))).muted);
        // After closing, the keyboard lands either in the search field or on the first result.
        QVERIFY(QTest::qWaitFor([&] { return page.focused("hubSearchField") || page.focused("hubResult0"); }));
    }

    // Photos: posted through the sheet and the picker with a progress mark, replaced, removed by
    // holding and by keyboard; a cancelled pick sends nothing.
    void photos()
    {
        Hub page;
        QVERIFY(page.showAs(TestServer::adminEmail));
        ToastLog toasts(page);
        QTemporaryDir dir;
        const QString path = picture(dir);
        // This share starts with no photos, which the empty note confirms.
        HubRecipeModel *share = page.openShare(page.shareId(QStringLiteral("Mushroom Risotto")));
        QVERIFY(share);
        QCOMPARE(page.text("hubNoPhotos"), QStringLiteral("Cooked this? Add a photo of how yours turned out."));
        bool showedProgress = false;
        // The progress mark may show only briefly between polls. Checking on every change of the
        // model records it if it ever appeared.
        connect(share, &HubRecipeModel::changed, this, [&] { showedProgress |= page.find("hubUploading") != nullptr; });

        // Tabs to the photo button and opens the sheet. It checks that the gallery choice has the
        // keyboard and the camera choice is disabled, then picks the gallery. Any failed step
        // returns false so that QVERIFY reports it.
        auto post = [&] {
            if (!page.tabTo("hubPhotoButton"))
                return false;
            QTest::keyClick(&page.view, Qt::Key_Return);
            if (!opened(page, "hubPhotoSheet") || !page.focused("hubPhotoGallery") || page.find("hubPhotoCamera")->isEnabled())
                return false;
            QTest::keyClick(&page.view, Qt::Key_Return);
            return true;
        };

        // Cancelled in the picker: nothing happens.
        page.platform.files->next = {};
        QVERIFY(post());
        // The picker was asked exactly once.
        QVERIFY(QTest::qWaitFor([&] { return page.platform.files->asked.size() == 1; }));
        // Gives any upload time to start before checking that none did.
        QTest::qWait(200);
        QVERIFY(!share->uploading());
        QVERIFY(toasts.seen.isEmpty());

        // This time the picker returns the saved picture.
        page.platform.files->next = {path};
        QVERIFY(post());
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Your photo is up — thanks for showing your dish!")); }, 15000));
        // The progress mark appeared at some point during the upload.
        QVERIFY(showedProgress);
        QVERIFY(QTest::qWaitFor([&] { return page.textsOf("hubPhotoLabel") == QStringList({"you (hold to remove)"}); }, 10000));
        // The user's photo now exists, so the button offers to replace it.
        QCOMPARE(page.text("hubPhotoButton"), QStringLiteral("Replace mine"));
        QVERIFY(!page.find("hubNoPhotos"));

        // Held with the mouse: removed. The strip is scrolled into the window first.
        QQuickItem *photo = page.find("hubPhoto0");
        QVERIFY(photo);
        // The body's content item is scrolled to its end, so the photo strip lies inside the
        // window before it is pressed. For example, content 1500 tall in a 700 view gives a
        // contentY of 800. Content shorter than the view stays at 0.
        auto *flick = page.find("hubRecipeBody")->property("contentItem").value<QQuickItem *>();
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        QTest::qWait(50);
        shot(page.view, "hub-photo-mine");
        // A point inside the photo, taken in scene coordinates for the mouse events.
        const QPoint at = photo->mapToScene(QPointF(30, 60)).toPoint();
        QTest::mousePress(&page.view, Qt::LeftButton, {}, at);
        // Holding for 1.2 s before releasing makes this a long press, which removes one's own
        // photo.
        QTest::qWait(1200);
        QTest::mouseRelease(&page.view, Qt::LeftButton, {}, at);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Your photo was removed.")); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !page.find("hubPhoto0") && page.find("hubNoPhotos"); }, 10000));
        QCOMPARE(page.text("hubPhotoButton"), QStringLiteral("I made it"));

        // Posted again and removed by keyboard. (The fake picker hands its list over once.)
        toasts.seen.clear();
        page.platform.files->next = {path};
        QVERIFY(post());
        // The keyboard remove control appears once the new photo is shown.
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubRemovePhoto"); }, 15000));
        QVERIFY(page.tabTo("hubRemovePhoto"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Your photo was removed.")); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !page.find("hubPhoto0"); }, 10000));
        // The server confirms the share has no photos left.
        QVERIFY(waitTask(api::hubGet(page.state->apiClient(), share->shareId())).photos.isEmpty());
    }

    // A cook's page from a share's author chip: following and hiding toggle; back goes one page
    // at a time.
    void cookPage()
    {
        Hub page;
        QVERIFY(page.showAs(TestServer::adminEmail));
        ToastLog toasts(page);
        // The hub is opened first, so going back later passes through it.
        QVERIFY(page.openHub());
        const qint64 risotto = page.shareId(QStringLiteral("Mushroom Risotto"));
        QVERIFY(page.openShare(risotto));

        // Every action of the share page is reachable by Tab.
        for (const char *name : {"hubFollow", "hubRecipeRefresh", "hubRecipeMore", "backButton", "hubPhotoButton", "hubSave", "hubChipAuthor"})
            QVERIFY2(page.tabTo(name), name);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubUserScreen") && page.find("hubUserCounts"); }, 10000));
        // The author chip leads to the cook's page by handle.
        QCOMPARE(page.state->router()->location(), QStringLiteral("/hub/user/saucewizard"));
        QCOMPARE(page.text("hubUserHandle"), QStringLiteral("saucewizard"));
        const HubUserPage cook = waitTask(api::hubUser(page.state->apiClient(), QStringLiteral("saucewizard")));
        // The counts line starts with the number of shares, 2 here, then the server's stats line
        // for the cook.
        QCOMPARE(page.text("hubUserCounts"), QStringLiteral("2 shared · ") + cook.statsLine());
        QCOMPARE(page.textsOf("hubEntryTitle").size(), 2);
        QVERIFY(page.textsOf("hubEntryTitle").contains(QStringLiteral("Mushroom Risotto")));

        // The keyboard starts on following; Ada follows this cook.
        QVERIFY(QTest::qWaitFor([&] { return page.focused("hubUserSubscribe"); }));
        QCOMPARE(page.text("hubUserSubscribe"), QStringLiteral("Subscribed"));
        // Space unsubscribes and the server confirms it. Return then subscribes again.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return page.text("hubUserSubscribe") == QLatin1String("Subscribe"); }, 10000));
        QVERIFY(!waitTask(api::hubUser(page.state->apiClient(), QStringLiteral("saucewizard"))).subscribed);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.text("hubUserSubscribe") == QLatin1String("Subscribed"); }, 10000));

        // Hiding says so; showing again says nothing.
        QVERIFY(page.tabTo("hubUserMute", 3));
        QCOMPARE(page.tip("hubUserMute"), QStringLiteral("Hide this cook's shares"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.tip("hubUserMute") == QLatin1String("Show this cook's shares again"); }, 10000));
        QVERIFY(toasts.saw(QStringLiteral("Hidden — saucewizard's shares no longer appear in your hub.")));
        // The number of toasts after hiding, so that showing the cook again can be checked to add
        // none.
        const qsizetype said = toasts.seen.size();
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.tip("hubUserMute") == QLatin1String("Hide this cook's shares"); }, 10000));
        QCOMPARE(toasts.seen.size(), said);
        // The server confirms the cook is no longer hidden.
        QVERIFY(!waitTask(api::hubUser(page.state->apiClient(), QStringLiteral("saucewizard"))).muted);

        // Tab reaches the shares; Escape goes back to the share, Alt+Left to the hub, the back
        // button to the library.
        QVERIFY(page.tabTo("hubUserShare1"));
        // Escape goes back one page, to the share page.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(page.shareShown());
        // Alt+Left goes back one more page, to the hub, where the search field takes the keyboard
        // again.
        QTest::keyClick(&page.view, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([&] { return page.find("hubScreen") && !page.find("hubRecipeScreen"); }));
        QVERIFY(QTest::qWaitFor([&] { return page.focused("hubSearchField"); }));
        // Each listed control must be reachable by Tab, in this order, from the search field.
        for (const char *name : {"hubSearchGo", "hubSortNew", "hubSortPopular", "hubPantry", "hubResult0", "hubRefresh", "hubTabMine"})
            QVERIFY2(page.tabTo(name), name);
        // The hub's back button returns to the library.
        clickItem(&page.view, page.find("backButton"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("libraryScreen") && !page.find("hubScreen"); }));
    }
};

// Qt Test's generated main creates the application and runs each private slot of TestHub, with the
// data functions feeding their tests.
QTEST_MAIN(TestHub)

#include "tst_hub.moc"

/*
 * Tests the recipe library at three levels. Plain value tests build a LibraryQueryNotifier or a
 * Recipe directly and check the list parameters, the filter summary and the card labels. Loader
 * tests point a LibraryNotifier or a HubStripNotifier at a ScriptedPeer that replays queued or
 * computed replies, so timing, failures and paging can be controlled. The remaining tests sign a
 * user in against the shared TestServer started in initTestCase and drive the QML frame in a
 * QQuickView by mouse and keyboard. Every view test sets the AppState instance before showing the
 * frame, clears it at the end, and fails if the guard installed at startup caught any QML warning.
 */
#include <QDateTime>
#include <QImage>
#include <QBuffer>
#include <QUrl>
#include <QWheelEvent>
#include <QAccessible>
#include "api/session_api.h"
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"
#include "scripted_peer.h"
#include "screens/library_screen_model.h"
#include "state/library.h"
#include "test_server.h"
#include "wait.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Parses a JSON literal into a Recipe through Recipe::fromJson; text that is not valid JSON gives
// a null document, whose object() is empty, so the Recipe is built from an empty object.
Recipe recipeFrom(const char *json) { return Recipe::fromJson(QJsonDocument::fromJson(json).object()); }

// Builds a list reply body with ids counted from 1 in title order and "total" equal to the number
// of titles, e.g. {"Old answer"} gives {"items":[{"id":1,"title":"Old answer"}],"total":1}.
QByteArray listBody(const QStringList &titles)
{
    QJsonArray items;
    int id = 1;
    for (const QString &t : titles)
        items.append(QJsonObject{{"id", id++}, {"title", t}});
    // Compact output keeps the body free of whitespace and newlines.
    return QJsonDocument(QJsonObject{{"items", items}, {"total", items.size()}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The library's query, its holders against the real server, and the page.
class LibraryTest : public QObject
{
    Q_OBJECT

    TestServer server;

    // Holds a fake platform and the app state built on its services. Members are destroyed in
    // reverse order, so state goes before the platform it was built from.
    struct Signed
    {
        FakePlatform platform;
        std::unique_ptr<AppState> state;
    };

    // Returns a fresh, signed-in app state. Only the real test server gets a real login; any other
    // URL is signed in with the placeholder token "no-token" and no user, which lets tests reach a
    // session without a server behind it.
    std::unique_ptr<Signed> signedIn(const QString &url, const QString &email)
    {
        auto s = std::make_unique<Signed>();
        s->state = std::make_unique<AppState>(s->platform.services());
        // waitTask blocks until the task finishes, so restore has completed before the session is
        // signed in below.
        waitTask(s->state->restore());
        QString token = QStringLiteral("no-token");
        std::optional<AppUser> user;
        if (url == server.url()) {
            // Logs in with the shared test password, the "linux" platform name and nullopt for the
            // last argument, then keeps the returned token and user for the session.
            auto r = waitTask(api::login(ApiClient::create(url), email, QString::fromLatin1(TestServer::password),
                                         QStringLiteral("linux"), std::nullopt));
            token = r.token;
            user = r.user;
        }
        waitTask(s->state->session()->signIn(url, token, user));
        return s;
    }

    // Polls for up to 10 s until loading() is false and returns false on timeout, which callers
    // wrap in QVERIFY. It returns at once when no load is under way, so it only waits for a load
    // that has already set loading().
    static bool waitLoaded(LibraryNotifier *lib)
    {
        return QTest::qWaitFor([&] { return !lib->loading(); }, 10000);
    }

    // Titles in the order the library holds its recipes, for comparing whole lists at once.
    static QStringList titles(const LibraryNotifier *lib)
    {
        QStringList out;
        for (const Recipe &r : lib->recipes())
            out << r.title;
        return out;
    }

private slots:
    // The warning guard must be in place before any QML loads so takeQmlWarnings sees everything;
    // a server that fails to start stops the whole run with its error text.
    void initTestCase()
    {
        installQmlWarningGuard();
        QVERIFY2(server.start(), qPrintable(server.error()));
    }

    // With no choices the sort is "updated" and there is no pantry minimum. Turning pantry on
    // forces the "pantry" sort over the chosen "rating" and sets the minimum to 0.5, while the
    // course passes straight through.
    void listParamsFollowTheQuery()
    {
        LibraryQuery q;
        auto p = q.listParams();
        QCOMPARE(p.sort, QStringLiteral("updated"));
        QVERIFY(!p.pantryMin);
        q.sort = QStringLiteral("rating");
        q.pantry = true;
        q.course = QStringLiteral("side");
        p = q.listParams();
        QCOMPARE(p.sort, QStringLiteral("pantry")); // whatever the sort menu says
        // value_or(0) turns a missing minimum into a failed comparison instead of an access to an
        // empty optional.
        QCOMPARE(p.pantryMin.value_or(0), 0.5);
        QCOMPARE(p.course, QStringLiteral("side"));
    }

    // Each row gives the filter inputs and the expected summary text and hasAdvanced flag.
    // Ingredients, time limit and pantry are joined with " · " in that order, and a course counts
    // as advanced while adding nothing to the text.
    void summaryLine_data()
    {
        QTest::addColumn<QString>("ingredients");
        QTest::addColumn<int>("maxMin");
        QTest::addColumn<bool>("pantry");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("advanced");
        // No filters at all: an empty summary and nothing advanced.
        QTest::newRow("nothing") << "" << 0 << false << "" << "" << false;
        QTest::newRow("all three") << "rice, lime" << 30 << true << "" << "with rice, lime · ≤ 30 min · uses what I have" << true;
        QTest::newRow("course only: empty line, still advanced") << "" << 0 << false << "dessert" << "" << true;
    }
    void summaryLine()
    {
        QFETCH(QString, ingredients);
        QFETCH(int, maxMin);
        QFETCH(bool, pantry);
        QFETCH(QString, course);
        QFETCH(QString, summary);
        QFETCH(bool, advanced);
        LibraryQueryNotifier n;
        // The two numeric arguments after pantry are left at zero so that only the columns under
        // test affect the result.
        n.applyFilters(ingredients, maxMin, pantry, 0, 0, course);
        QCOMPARE(n.summary(), summary);
        QCOMPARE(n.hasAdvanced(), advanced);
    }

    // Badge order: pantry coverage wins over rating, and rating wins over the cooked count.
    // Coverage 0.666 shows as 67%. A rating with a count above 1 appends "· N×", a count of 1
    // shows the rating alone, a count with no rating shows "made N×", and zero shows nothing.
    // Facts join course, host, time and ingredient count: 95 min becomes "1 hr 35 min", while a
    // "main" course and a zero count are left out.
    void cardLabels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("facts");
        QTest::newRow("coverage wins") << QByteArray(R"({"pantry_coverage":0.666,"rating":5})") << "67% at home" << "";
        QTest::newRow("rating made often") << QByteArray(R"({"rating":4.5,"cooked_count":3})") << "★ 4.5 · 3×" << "";
        QTest::newRow("rating made once") << QByteArray(R"({"rating":4,"cooked_count":1})") << "★ 4" << "";
        QTest::newRow("made only") << QByteArray(R"({"cooked_count":1})") << "made 1×" << "";
        QTest::newRow("never made") << QByteArray(R"({"cooked_count":0})") << "" << "";
        QTest::newRow("facts") << QByteArray(R"({"course":"side","source_host":"a.example","total_min":95,"ingredient_count":7})")
                               << "" << "Side · a.example · 1 hr 35 min · 7 ingredients";
        QTest::newRow("main course and no count") << QByteArray(R"({"course":"main","total_min":20,"ingredient_count":0})")
                                                  << "" << "20 min";
    }
    void cardLabels()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, badge);
        QFETCH(QString, facts);
        // QByteArray data ends with a NUL, which the const char* parameter of recipeFrom needs.
        const Recipe r = recipeFrom(json.constData());
        QCOMPARE(recipeCardBadge(r), badge);
        QCOMPARE(recipeCardFacts(r), facts);
    }

    // setQuery and applyFilters trim whitespace. clearFilters resets only the advanced filters and
    // keeps search, tag, favourites and sort. clear() also drops the collection and leaves nothing
    // filtered, but the sort stays.
    void queryOperations()
    {
        LibraryQueryNotifier n;
        n.setSort(QStringLiteral("title"));
        n.setQuery(QStringLiteral("  soup "));
        n.setTagText(QStringLiteral("quick"));
        n.toggleFavorite();
        n.applyFilters(QStringLiteral(" rice "), 30, true, 4, 4.5, QStringLiteral("main"));
        QCOMPARE(n.q(), QStringLiteral("soup"));
        QCOMPARE(n.ingredients(), QStringLiteral("rice"));
        n.clearFilters();
        QVERIFY(!n.hasAdvanced());
        QCOMPARE(n.q(), QStringLiteral("soup")); // search, tag, favourites and sort stay
        QCOMPARE(n.tag(), QStringLiteral("quick"));
        QVERIFY(n.favorite());
        // A collection is set so that clear() has one more kind of filter to undo before
        // isFiltered is checked.
        n.setCollectionId(3);
        n.clear();
        QVERIFY(!n.isFiltered());
        QCOMPARE(n.sort(), QStringLiteral("title")); // "All" keeps the sort
    }

    // The loader's first request, sent on construction, is answered after 600 ms; the request for
    // the new query is answered at once. The late first answer must not replace the newer list
    // when it arrives.
    void anOlderAnswerArrivingLateIsDropped()
    {
        ScriptedPeer peer;
        peer.answerSiteApart();
        QVERIFY(peer.listen());
        // Replies are served in push order; the fifth field is the reply's delay in milliseconds.
        peer.push({200, "application/json", listBody({"Old answer"}), false, 600});
        peer.push({200, "application/json", listBody({"New answer"}), false, 0});
        ClientSource source;
        LibraryQueryNotifier query;
        source.set(ApiClient::create(peer.url(), QStringLiteral("t")));
        LibraryNotifier lib(&source, &query);
        // The first request must be in flight before the query changes, so that two requests
        // overlap.
        QTRY_COMPARE(peer.requests().size(), 1);
        query.setQuery(QStringLiteral("new"));
        QTRY_COMPARE_WITH_TIMEOUT(titles(&lib), QStringList{QStringLiteral("New answer")}, 5000);
        // 900 ms is longer than the 600 ms delay, so the old reply has been received by the time
        // of the next check.
        QTest::qWait(900); // the older answer has come and gone
        QCOMPARE(titles(&lib), QStringList{QStringLiteral("New answer")});
        // Checks that the cards model stays consistent and that its row count matches the single
        // title kept.
        QAbstractItemModelTester tester(lib.cards(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(lib.cards()->rowCount(), 1);
    }

    // The first queued reply is a 500 with HTML, which becomes the error text; reload() takes the
    // second queued reply, and success clears failed().
    void failureShowsTheErrorAndRetryReloads()
    {
        ScriptedPeer peer;
        peer.answerSiteApart();
        QVERIFY(peer.listen());
        peer.push({500, "text/html", "<h1>down</h1>", false, 0});
        peer.push({200, "application/json", listBody({"Back again"}), false, 0});
        ClientSource source;
        LibraryQueryNotifier query;
        source.set(ApiClient::create(peer.url(), QStringLiteral("t")));
        LibraryNotifier lib(&source, &query);
        QVERIFY(waitLoaded(&lib));
        QVERIFY(lib.failed());
        QCOMPARE(lib.error(), QStringLiteral("Server error (HTTP 500)."));
        lib.reload();
        QVERIFY(waitLoaded(&lib));
        QVERIFY(!lib.failed());
        QCOMPARE(titles(&lib), QStringList{QStringLiteral("Back again")});
        // Signed out: an empty list, nothing loading.
        source.set(nullptr);
        // With no client the list is emptied and loading is false straight away, with no wait.
        QVERIFY(!lib.loading());
        QCOMPARE(lib.count(), 0);
    }

    // Five edits 60 ms apart must not touch the query. A single change arrives within 2 s once
    // typing stops, and it carries only the last text.
    void searchPausesUntilTypingStops()
    {
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        LibraryScreenModel page;
        page.setAppState(s->state.get());
        // Counts the query's changed signals, so that every keystroke reaching the query would
        // show up.
        QSignalSpy queries(s->state->libraryQuery(), &LibraryQueryNotifier::changed);
        for (const char *text : {"p", "pa", "pas", "past", "pasta"}) {
            page.searchEdited(QString::fromLatin1(text));
            QTest::qWait(60);
        }
        QCOMPARE(queries.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 1, 2000);
        QCOMPARE(s->state->libraryQuery()->q(), QStringLiteral("pasta"));
        // Unlike typing, clearSearch changes the query without the pause, so it is checked with no
        // wait.
        page.clearSearch(); // the clear button acts at once
        QCOMPARE(s->state->libraryQuery()->q(), QString());
    }

    // Runs against the server's demo household. The favourites filter must narrow the list, and
    // every recipe it keeps must be marked favourite.
    void libraryAgainstTheServer()
    {
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        LibraryNotifier *lib = s->state->library();
        QVERIFY(waitLoaded(lib));
        const int all = lib->count();
        QVERIFY2(all >= 15, "the demo household has a real library");

        LibraryQueryNotifier *q = s->state->libraryQuery();
        q->toggleFavorite();
        QVERIFY(waitLoaded(lib));
        QVERIFY(lib->count() > 0 && lib->count() < all);
        for (const Recipe &r : lib->recipes())
            QVERIFY(r.isFavorite);

        // Chips: the chosen tag chip clears the tag; "All" clears favourites too.
        LibraryScreenModel page;
        page.setAppState(s->state.get());
        // Waits for both tags and cookbooks to arrive before reading the chip list built from
        // them.
        QTRY_VERIFY(!s->state->tags()->tags().isEmpty());
        QTRY_VERIFY(!s->state->cookbooks()->cookbooks().isEmpty());
        // Reports model errors on the chips model while the chips below are tapped.
        QAbstractItemModelTester chipTester(page.chips(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QVariantList chips = page.chipList();
        int tagChip = -1;
        for (int i = 0; i < chips.size(); ++i)
            if (chips[i].toMap().value("kind") == QLatin1String("tag")) {
                tagChip = i;
                break;
            }
        // A positive index also rules out -1 (no tag chip) and shows that chip 0 is not a tag
        // chip.
        QVERIFY(tagChip > 0);
        // Tapping a tag chip sets that tag and marks the chip selected; tapping it again clears
        // the tag.
        page.tapChip(tagChip);
        QVERIFY(!q->tag().isEmpty());
        QVERIFY(page.chipList().at(tagChip).toMap().value("selected").toBool());
        page.tapChip(tagChip);
        QVERIFY(q->tag().isEmpty());
        // Chip 0 is "All": it clears favourites, so the full count comes back.
        page.tapChip(0);
        QVERIFY(!q->favorite());
        QVERIFY(waitLoaded(lib));
        QCOMPARE(lib->count(), all);

        // A search that matches nothing: the empty state speaks of the filter.
        q->setQuery(QStringLiteral("zzzz-nothing"));
        QVERIFY(waitLoaded(lib));
        QCOMPARE(lib->count(), 0);
        QCOMPARE(page.emptyTitle(), QStringLiteral("No recipes match."));
        // A filtered empty list offers a site search for the typed text instead of the import
        // button.
        QVERIFY(!page.showImportButton());
        QCOMPARE(page.searchSitesLabel(), QStringLiteral("Search your sites for “zzzz-nothing”"));
        page.searchSites();
        // searchSites moves the router to /search with the query text as q.
        QCOMPARE(s->state->router()->location(), QStringLiteral("/search?q=zzzz-nothing"));
        q->clear();
    }

    // An administrator saves a recipe directly through the API; invalidateLibrary with its id
    // reloads the list with one more recipe. Deleting it and invalidating with no id brings the
    // count back.
    void changesElsewhereReloadTheLibrary()
    {
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::adminEmail));
        LibraryNotifier *lib = s->state->library();
        QVERIFY(waitLoaded(lib));
        const int before = lib->count();
        // The saved recipe's id is an optional; it is dereferenced when the recipe is deleted
        // below.
        auto saved = waitTask(api::saveRecipe(s->state->apiClient(),
                                              recipeFrom(R"({"title":"Invalidated Lentil Stew","ingredients":[{"raw":"1 cup lentils"}]})")));
        s->state->invalidateLibrary(saved.recipe.id);
        // waitLoaded returns at once when nothing is loading, so this check needs
        // invalidateLibrary to have started the reload before it returned.
        QVERIFY(waitLoaded(lib));
        QCOMPARE(lib->count(), before + 1);
        QVERIFY(titles(lib).contains(QStringLiteral("Invalidated Lentil Stew")));
        waitTask(api::deleteRecipe(s->state->apiClient(), *saved.recipe.id));
        s->state->invalidateLibrary();
        QVERIFY(waitLoaded(lib));
        QCOMPARE(lib->count(), before);
    }

    // Hiding the hub strip sets hidden(), stores true under "hub_strip_collapsed", shows a toast
    // and flips the menu label. The "toggleHubStrip" menu action turns it back on.
    void hubStripStateIsStored()
    {
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        HubStripNotifier *hub = s->state->hubStrip();
        QVERIFY(!hub->hidden());
        LibraryScreenModel page;
        page.setAppState(s->state.get());
        QCOMPARE(page.hubMenuLabel(), QStringLiteral("Hide the 'From the Hub' strip"));
        page.hideHubStrip();
        QVERIFY(hub->hidden());
        // Reads the fake platform's in-memory preferences, which is where hideHubStrip wrote the
        // value.
        QCOMPARE(s->platform.prefs->values.value(QStringLiteral("hub_strip_collapsed")).toBool(), true);
        QCOMPARE(s->state->toasts()->message(), QStringLiteral("Hub strip hidden — bring it back any time from the ⋮ menu."));
        QCOMPARE(page.hubMenuLabel(), QStringLiteral("Show the 'From the Hub' strip"));
        page.menuAction(QStringLiteral("toggleHubStrip"));
        QVERIFY(!hub->hidden());
        QVERIFY(!hub->showing()); // the hub has no shares yet: no strip, no message
    }

    // The page: what a person sees, and its main actions.
    void page()
    {
        // The screen test: the library with cards, a search that empties it, a course filter,
        // opening a card, and switching tabs.
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        // The instance is set before the frame is shown and reset to null at the end, so the next
        // test starts without it.
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(1280, 720)));
        // find returns null for a missing name or for an object that is not an item, so
        // QTRY_VERIFY(find(...)) waits for the item to appear.
        auto find = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(view.rootObject(), QString::fromLatin1(name))); };

        QTRY_VERIFY(find("libraryScreen"));
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("recipeCard"));
        QVERIFY(!find("libraryEmpty")->isVisible());

        // Type a search: the list follows after the pause.
        auto *search = find("searchField");
        search->forceActiveFocus();
        // Each character is sent as its own key click. The query only follows after the typing
        // pause, hence the 3 s limit below.
        for (QChar c : QStringLiteral("zzzz"))
            QTest::keyClick(&view, c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(s->state->libraryQuery()->q(), QStringLiteral("zzzz"), 3000);
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("libraryEmpty")->isVisible());
        QCOMPARE(find("emptyTitle")->property("text").toString(), QStringLiteral("No recipes match."));
        QVERIFY(find("searchSitesButton")->isVisible());
        QVERIFY(!find("importButton")->isVisible());
        // Invoking "clicked" through the meta-object emits the button's signal with no mouse
        // press, so the button's place on screen does not matter.
        QMetaObject::invokeMethod(find("clearSearch"), "clicked");
        QVERIFY(waitLoaded(s->state->library()));

        // Filters: choose a course only, apply: the summary row shows with its button.
        QMetaObject::invokeMethod(find("filtersAction"), "clicked");
        // The filters sheet opens asynchronously, so the test waits until its apply button exists
        // and is visible.
        QTRY_VERIFY(find("filtersApply") && find("filtersApply")->isVisible());
        QMetaObject::invokeMethod(find("course_dessert"), "clicked");
        QMetaObject::invokeMethod(find("filtersApply"), "clicked");
        QCOMPARE(s->state->libraryQuery()->course(), QStringLiteral("dessert"));
        QTRY_VERIFY(find("filterSummaryRow")->isVisible());
        // A course alone gives an empty summary, as in the summaryLine data, yet the summary row
        // still shows because the course is an advanced filter.
        QCOMPARE(find("filterSummary")->property("text").toString(), QString());
        QMetaObject::invokeMethod(find("clearFilters"), "clicked");
        QVERIFY(!s->state->libraryQuery()->hasAdvanced());

        // Opening a card opens the recipe's page above the shell; Escape comes back.
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("recipeCard"));
        QMetaObject::invokeMethod(find("recipeCard"), "clicked");
        // A card opens a /recipe/ route above the shell, and Escape pops back to the root location
        // "/".
        QVERIFY(s->state->router()->location().startsWith(QStringLiteral("/recipe/")));
        QTRY_VERIFY(find("recipeScreen"));
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(s->state->router()->location(), QStringLiteral("/"));

        // The menu's "Pantry" switches tabs; back returns to the library.
        s->state->router()->selectTab(4);
        // The tab's item is set once its page has loaded; Escape then returns to tab 2, the
        // library.
        QTRY_VERIFY(find("tab4")->property("item").value<QObject *>());
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(s->state->router()->currentTab(), 2);

        // Any QML warning caught during the test fails it, and the message lists every warning.
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }


    // The design sheet from the settings page switches designs live: every colour follows, an always-dark
    // design is dark on a light desktop, the keyboard chooses too, and nothing warns in QML. Only
    // administrators see the household section.
    void designsSwitchLive()
    {
        // Runs once as administrator and once as member. Each pass has its own state and view, and
        // only the administrator should see the household section.
        for (const char *email : {TestServer::adminEmail, TestServer::memberEmail}) {
            const bool admin = QLatin1String(email) == QLatin1String(TestServer::adminEmail);
            auto s = signedIn(server.url(), QString::fromLatin1(email));
            AppState::setInstance(s->state.get());
            QQuickView view;
            QVERIFY(showAppFrame(view, QSize(1280, 720)));
            auto find = [&](const QString &name) { return findByName(view.rootObject(), name); };
            QTRY_VERIFY(find(QStringLiteral("libraryScreen")));
            Theme *theme = s->state->theme();

            s->state->router()->push(QStringLiteral("/settings"));
            // The Design row must exist and be visible before it is clicked.
            QTRY_VERIFY(find(QStringLiteral("settingsDesign")) && find(QStringLiteral("settingsDesign"))->property("visible").toBool());
            QMetaObject::invokeMethod(find(QStringLiteral("settingsDesign")), "clicked");
            QTRY_VERIFY(find(QStringLiteral("designSheet"))->property("opened").toBool());
            auto *adminSection = qobject_cast<QQuickItem *>(find(QStringLiteral("designAdmin")));
            QVERIFY(adminSection);
            QCOMPARE(adminSection->isVisible(), admin);

            // For each design in the list, clicking its option sets the design id, and
            // theme->dark() must equal alwaysDark, so a design that is not always dark is expected
            // to be light here.
            for (const AppDesign &d : appDesigns()) {
                QMetaObject::invokeMethod(find(QStringLiteral("designOption_") + d.id), "clicked");
                QCOMPARE(s->state->design()->designId(), d.id);
                QCOMPARE(theme->dark(), d.alwaysDark);
                // The expected colour comes from the same themeColors table for that design and
                // dark flag, and both the theme and the tab bar must reach it within 2 s.
                const QColor container = QColor::fromRgba(themeColors(d, d.alwaysDark).surfaceContainer);
                QTRY_COMPARE_WITH_TIMEOUT(theme->surfaceContainer(), container, 2000);
                QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("tabBar"))->property("color").value<QColor>(), container, 2000);
            }
            // The keyboard: the option with focus is chosen with Enter.
            auto *classic = qobject_cast<QQuickItem *>(find(QStringLiteral("designOption_classic")));
            classic->forceActiveFocus();
            QTest::keyClick(&view, Qt::Key_Down);
            QTest::keyClick(&view, Qt::Key_Return);
            QCOMPARE(s->state->design()->choice(), QStringLiteral("cookbook"));
            QTest::keyClick(&view, Qt::Key_Escape);
            QTRY_VERIFY(!find(QStringLiteral("designSheet"))->property("visible").toBool());
            QCOMPARE(s->state->router()->location(), QStringLiteral("/settings"));

            const QStringList warnings = takeQmlWarnings();
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
            AppState::setInstance(nullptr);
        }
    }

    // The design sheet as a person uses it: the settings page walked with arrows (scrolling to
    // "Design" in a small window), then Tab (which stays in the sheet and reaches the
    // administrator's drop-downs, scrolled into view), an option clicked, and Escape back to the
    // settings page with the keyboard on the row it came from.
    void designSheetByMouseAndKeyboard()
    {
        // A 600×500 window is too short for the whole settings page, so moving to the Design row
        // has to scroll it.
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::adminEmail));
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(600, 500)));
        auto find = [&](const char *name) {
            return qobject_cast<QQuickItem *>(findByName(view.rootObject(), QString::fromLatin1(name)));
        };
        QTRY_VERIFY(find("libraryScreen"));
        s->state->router()->push(QStringLiteral("/settings"));
        QTRY_VERIFY(find("settingsAccount") && find("settingsAccount")->hasActiveFocus());
        // Presses Down up to 20 times and stops once the Design row has focus; the QVERIFY after
        // it catches the case where the row was never reached.
        for (int i = 0; i < 20 && !find("settingsDesign")->hasActiveFocus(); ++i)
            QTest::keyClick(&view, Qt::Key_Down);
        QQuickItem *designRow = find("settingsDesign");
        QVERIFY(designRow->hasActiveFocus());
        // The row's top-left is mapped to the scene, and the whole row must lie inside the
        // window's height.
        const QPointF rowAt = designRow->mapToScene(QPointF(0, 0));
        QVERIFY2(rowAt.y() >= 0 && rowAt.y() + designRow->height() <= view.height(), "the Design row is off-screen");
        QTest::keyClick(&view, Qt::Key_Return);
        QObject *sheet = findByName(view.rootObject(), QStringLiteral("designSheet"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Opening the sheet gives focus to the "auto" option first.
        QTRY_VERIFY(find("designOption_auto")->hasActiveFocus());

        QQuickItem *combo = find("websiteDesign");
        bool reached = false;
        // Presses Tab up to 12 times, checking after each press that focus never reaches the
        // library behind the sheet.
        for (int i = 0; i < 12 && !reached; ++i) {
            QTest::keyClick(&view, Qt::Key_Tab);
            QVERIFY2(!focusWithin(find("libraryScreen")), "Tab left the sheet");
            reached = combo->hasActiveFocus();
        }
        QVERIFY2(reached, "Tab never reached the website's drop-down");
        // Scrolled into view in the small window.
        const QPointF top = combo->mapToScene(QPointF(0, 0));
        QVERIFY2(top.y() >= 0 && top.y() + combo->height() <= view.height(),
                 qPrintable(QStringLiteral("drop-down at %1 in a window %2 high").arg(top.y()).arg(view.height())));

        // Two Shift+Tab presses go back the other way, and focus must still be inside the sheet's
        // content.
        QTest::keyClick(&view, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(focusWithin(qobject_cast<QQuickItem *>(sheet->property("contentItem").value<QObject *>())));

        QQuickItem *garden = find("designOption_garden");
        // forceActiveFocus is invoked through the meta-object before the option is clicked with
        // the mouse.
        QMetaObject::invokeMethod(garden, "forceActiveFocus");
        clickItem(&view, garden);
        QCOMPARE(s->state->design()->choice(), QStringLiteral("garden"));

        // In a wide window the option buttons are kept to 640 px or less. Escape closes the sheet
        // and the keyboard returns to the Design row.
        view.resize(1280, 800);
        QTRY_VERIFY(find("designOption_garden")->width() <= 640);
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(s->state->router()->location(), QStringLiteral("/settings"));
        QTRY_VERIFY(designRow->hasActiveFocus());

        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    // A reload of the query on screen keeps its cards (no ring, no jump to the top); another
    // query starts empty. Pages after the first load as asked, and the count says how many.
    void reloadKeepsTheListAndMorePagesLoadOnDemand()
    {
        // The handler builds each page from the page and per_page parameters. A request with q has
        // 3 recipes in total, any other has 130. For example, page 2 with per_page 100 loops i
        // from 100 to 129 and returns ids 101 to 130. Every reply waits 150 ms so that the loading
        // states can be seen.
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.setHandler([](const ScriptedPeer::Request &req) {
            const QUrlQuery q(QUrl(QString::fromLatin1(req.target)).query());
            const int page = q.queryItemValue(QStringLiteral("page")).toInt();
            const int perPage = q.queryItemValue(QStringLiteral("per_page")).toInt();
            const bool narrow = q.hasQueryItem(QStringLiteral("q"));
            const int total = narrow ? 3 : 130;
            QJsonArray items;
            for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
                items.append(QJsonObject{{"id", i + 1}, {"title", QStringLiteral("Recipe %1").arg(i + 1)}});
            ScriptedPeer::Reply r{200, "application/json",
                                  QJsonDocument(QJsonObject{{"items", items}, {"total", total}}).toJson(QJsonDocument::Compact), false};
            r.delayMs = 150;
            return r;
        });
        ClientSource source;
        LibraryQueryNotifier query;
        source.set(ApiClient::create(peer.url(), QStringLiteral("t")));
        LibraryNotifier lib(&source, &query);
        QAbstractItemModelTester tester(lib.cards(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(waitLoaded(&lib));
        // The first page holds 100 cards, while the total and the count label report all 130.
        QCOMPARE(lib.count(), 100);
        QCOMPARE(lib.total(), 130);
        QVERIFY(lib.hasMore());
        QCOMPARE(lib.countLabel(), QStringLiteral("130 recipes"));

        // loadMore sets loadingMore at once. The second call comes while that page is under way,
        // and the final count of 130 shows it added no further cards.
        lib.loadMore();
        QVERIFY(lib.loadingMore());
        lib.loadMore(); // asked twice while the page is under way: one request
        QTRY_VERIFY(!lib.loadingMore());
        QCOMPARE(lib.count(), 130);
        QVERIFY(!lib.hasMore());
        QCOMPARE(lib.recipes().last().title, QStringLiteral("Recipe 130"));
        // Records the number of requests so far, so that a loadMore with nothing left can be shown
        // to send no request.
        const qsizetype requests = peer.requests().size();
        lib.loadMore(); // nothing more to ask for
        QCOMPARE(peer.requests().size(), requests);

        // Same query again: the cards stay while it reloads.
        lib.reload();
        QVERIFY(lib.loading());
        QCOMPARE(lib.count(), 130);
        QVERIFY(waitLoaded(&lib));
        QCOMPARE(lib.count(), 100);

        // Another query: nothing of the old list shows while it loads.
        query.setQuery(QStringLiteral("narrow"));
        QVERIFY(lib.loading());
        QCOMPARE(lib.count(), 0);
        QVERIFY(waitLoaded(&lib));
        QCOMPARE(lib.countLabel(), QStringLiteral("3 recipes"));
    }

    // The hub strip never shows the previous user's cards: cleared on a new client, and a
    // failed load shows no strip.
    void hubStripForgetsThePreviousUser()
    {
        // The first client's hub answers one item with feed_new 2, and the second client's hub
        // fails with a 500.
        ScriptedPeer first, second;
        QVERIFY(first.listen());
        QVERIFY(second.listen());
        first.setHandler([](const ScriptedPeer::Request &) {
            return ScriptedPeer::Reply{200, "application/json",
                                       R"({"items":[{"id":7,"title":"Shared stew","handle":"ada"}],"feed_new":2})", false};
        });
        second.setHandler([](const ScriptedPeer::Request &) {
            return ScriptedPeer::Reply{500, "text/html", "<h1>down</h1>", false};
        });
        ClientSource source;
        // An in-memory preference store, shared with the notifier.
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        HubStripNotifier hub(&source, prefs);
        source.set(ApiClient::create(first.url(), QStringLiteral("a")));
        QTRY_COMPARE(hub.count(), 1);
        QCOMPARE(hub.feedNew(), 2);
        source.set(ApiClient::create(second.url(), QStringLiteral("b")));
        // Replacing the client clears the strip at once, before the new client's request is
        // answered.
        QCOMPARE(hub.count(), 0); // at once, before the new user's answer
        QTRY_COMPARE(second.requests().size(), 1);
        // Waits 100 ms after the second peer has received the request, so that its failed reply
        // has had time to arrive before the checks.
        QTest::qWait(100);
        QCOMPARE(hub.count(), 0);
        QCOMPARE(hub.feedNew(), 0);
        source.set(nullptr);
        QCOMPARE(hub.count(), 0);
    }

    // A stored token the server no longer knows: the library's load answers 401, the session
    // ends here and the sign-in page says why.
    void revokedTokenLeadsBackToSignIn()
    {
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        // Logging out through the API ends the token on the server while the app state keeps it.
        waitTask(api::logout(s->state->apiClient())); // revoked elsewhere, kept here
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(900, 650)));
        auto find = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(view.rootObject(), QString::fromLatin1(name))); };
        // The reload is started by hand once the view is shown; its 401 must end the session and
        // bring up the sign-in screen.
        s->state->library()->reload();
        QTRY_VERIFY_WITH_TIMEOUT(find("loginScreen"), 10000);
        QVERIFY(!s->state->session()->isLoggedIn());
        QTRY_VERIFY(find("errorText")->isVisible());
        QCOMPARE(find("errorText")->property("text").toString(), QStringLiteral("Your sign-in has ended — log in again."));
        // Ending the session keeps the server URL.
        QCOMPARE(s->state->session()->serverUrl(), server.url());
        AppState::setInstance(nullptr);
    }

    // The keyboard on the library: Ctrl+F, Escape in the search field, the search field
    // following the query, Tab into the grid, arrows and Enter on cards, the sort menu.
    void libraryByKeyboard()
    {
        // A 1100×800 window, wide enough for the grid and the activity card above it.
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(1100, 800)));
        auto find = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(view.rootObject(), QString::fromLatin1(name))); };
        QTRY_VERIFY(find("libraryScreen"));
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("recipeCard"));
        QQuickItem *library = find("libraryScreen");
        QTRY_VERIFY(focusWithin(library));
        QQuickItem *search = find("searchField");
        QQuickItem *grid = find("recipeGrid");

        // The list opens at its start, with what loaded above the cards (the household card)
        // in view rather than scrolled away.
        QTRY_VERIFY(find("activityCard")->isVisible());
        // The 300 ms wait lets any scrolling settle. The grid must then be at its origin, with the
        // activity card's top not above the grid's.
        QTest::qWait(300);
        QCOMPARE(grid->property("contentY").toDouble(), grid->property("originY").toDouble());
        QVERIFY(find("activityCard")->mapToItem(grid, QPointF(0, 0)).y() >= 0);

        // Ctrl+F jumps to the field; Escape clears the text, then leaves the field, then stays.
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasActiveFocus());
        for (QChar c : QStringLiteral("soup"))
            QTest::keyClick(&view, c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(s->state->libraryQuery()->q(), QStringLiteral("soup"), 3000);
        QVERIFY(search->hasActiveFocus()); // the reloaded list took nothing from the field
        // The first Escape clears both the text and the query and keeps focus in the field. The
        // second leaves the field but stays in the library. The third keeps the library on "/".
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(search->property("text").toString(), QString());
        QCOMPARE(s->state->libraryQuery()->q(), QString());
        QVERIFY(search->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!search->hasActiveFocus());
        QVERIFY(focusWithin(library));
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(library->isVisible());
        QCOMPARE(s->state->router()->location(), QStringLiteral("/"));

        // The field shows the query's text whoever changes it: the query itself, then "All".
        s->state->libraryQuery()->setQuery(QStringLiteral("stew"));
        QTRY_COMPARE(search->property("text").toString(), QStringLiteral("stew"));
        QVERIFY(waitLoaded(s->state->library()));
        clickItem(&view, find("chip0"));
        QTRY_COMPARE(search->property("text").toString(), QString());
        QTRY_VERIFY(find("chip0")->property("chosen").toBool()); // "All" shows as chosen
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("recipeCard"));

        // Tab from the search field reaches the grid; arrows move the ring; Enter opens.
        search->forceActiveFocus();
        // Tabs up to 60 times from the search field until the grid has focus. The grid starts at
        // index 0, Right moves to index 1, and that card shows the keyboard ring.
        for (int i = 0; i < 60 && !grid->hasActiveFocus(); ++i)
            QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY2(grid->hasActiveFocus(), "Tab never reached the cards");
        QCOMPARE(grid->property("currentIndex").toInt(), 0);
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(grid->property("currentIndex").toInt(), 1);
        auto *current = grid->property("currentItem").value<QQuickItem *>();
        QVERIFY(current->property("keyboardCurrent").toBool());
        // The card's recipe id is read before Enter, so that the route opened by Enter can be
        // checked against it.
        const qint64 id = current->property("recipeId").toLongLong();
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE(s->state->router()->location(), QStringLiteral("/recipe/%1").arg(id));
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_COMPARE(s->state->router()->pageCount(), 0);

        // The sort menu is one choice: choosing the current sort keeps it marked; labels fit.
        clickItem(&view, find("sortAction"));
        QTRY_VERIFY(find("sort_updated") && find("sort_updated")->isVisible());
        QVERIFY(find("sort_updated")->property("current").toBool());
        for (const char *key : {"sort_stale", "sort_updated", "sort_title"}) {
            QQuickItem *entry = find(key);
            QVERIFY2(entry->width() >= entry->implicitWidth(), key);
        }
        QTRY_VERIFY(find("sort_updated")->hasActiveFocus());
        // Return on the current entry closes the menu and keeps "updated". Choosing "title" then
        // moves the mark to it when the menu is opened again.
        QTest::keyClick(&view, Qt::Key_Return); // the current sort has the keyboard
        QTRY_VERIFY(!findByName(view.rootObject(), QStringLiteral("sortMenu"))->property("visible").toBool());
        QCOMPARE(s->state->libraryQuery()->sort(), QStringLiteral("updated"));
        clickItem(&view, find("sortAction"));
        QTRY_VERIFY(find("sort_title") && find("sort_title")->isVisible());
        clickItem(&view, find("sort_title"));
        QTRY_COMPARE(s->state->libraryQuery()->sort(), QStringLiteral("title"));
        clickItem(&view, find("sortAction"));
        QTRY_VERIFY(find("sort_title")->isVisible());
        QVERIFY(find("sort_title")->property("current").toBool());
        QVERIFY(!find("sort_updated")->property("current").toBool());
        QTest::keyClick(&view, Qt::Key_Escape);

        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    // In a short window: the ⋮ menu is reached and walked with the keyboard to its last row;
    // the filters sheet shows its labels and applies on Enter; rows scroll by wheel.
    void sheetsAndRowsInASmallWindow()
    {
        // An administrator in a 600×500 window, with tags loaded so that the chip row is wider
        // than the window.
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::adminEmail));
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(600, 500)));
        auto find = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(view.rootObject(), QString::fromLatin1(name))); };
        QTRY_VERIFY(find("libraryScreen"));
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(!s->state->tags()->tags().isEmpty());

        // The chip row is wider than the window: the wheel moves it, an arrow says there is more.
        QQuickItem *chips = find("chipRow");
        QTRY_VERIFY(chips->property("contentWidth").toDouble() > chips->width());
        auto arrow = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(chips, QString::fromLatin1(name))); };
        QVERIFY(arrow("rowOn")->isVisible());
        QVERIFY(!arrow("rowBack")->isVisible());
        const QPoint over = chips->mapToScene(QPointF(chips->width() / 2, chips->height() / 2)).toPoint();
        // The wheel has no pixel delta and an angle delta of -240 on y, two 120-unit steps. It is
        // sent at the chip row's centre, and the row must scroll sideways so that contentX passes
        // originX and the back arrow appears.
        QWheelEvent wheel(over, view.mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        QTRY_VERIFY(chips->property("contentX").toDouble() - chips->property("originX").toDouble() > 0);
        QVERIFY(arrow("rowBack")->isVisible());

        // The ⋮ menu: opened with the keyboard's Tab and Space, walked with arrows to "Settings".
        clickItem(&view, find("moreAction"));
        // The menu opens with focus on its first row, "menuSearch"; Down is pressed up to 20 times
        // until "menuSettings" has focus.
        QTRY_VERIFY(find("menuSearch") && find("menuSearch")->hasActiveFocus());
        for (int i = 0; i < 20 && !find("menuSettings")->hasActiveFocus(); ++i)
            QTest::keyClick(&view, Qt::Key_Down);
        QQuickItem *last = find("menuSettings");
        QVERIFY(last->hasActiveFocus());
        // The row the arrows reached shows the keyboard's ring.
        QVERIFY(last->property("visualFocus").toBool());
        // The bottom of the last row must be inside the window, with 1 px to spare for rounding.
        const QPointF lastInWindow = last->mapToScene(QPointF(0, last->height()));
        QVERIFY2(lastInWindow.y() <= view.height() + 1, "the last menu row is off-screen");
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!findByName(view.rootObject(), QStringLiteral("libraryMenu"))->property("visible").toBool());

        // The filters sheet: its labels show; typing and Enter apply.
        clickItem(&view, find("filtersAction"));
        // The filters sheet opens with focus in the ingredients field.
        QTRY_VERIFY(find("filterIngredients") && find("filterIngredients")->hasActiveFocus());
        QVERIFY(find("ingredientsLabel")->isVisible());
        QQuickItem *pantrySwitch = find("filterPantry");
        // The pantry switch is checked through the accessibility interface, whose name must be the
        // visible label text.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(pantrySwitch);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Uses what I have"));
        for (QChar c : QStringLiteral("rice"))
            QTest::keyClick(&view, c.toLatin1());
        // Return in the field applies the filters and closes the sheet.
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE(s->state->libraryQuery()->ingredients(), QStringLiteral("rice"));
        QTRY_VERIFY(!findByName(view.rootObject(), QStringLiteral("filtersSheet"))->property("visible").toBool());
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("filterSummary")->isVisible());
        // The summary starts with the ingredient part and ends with a recipe count, singular or
        // plural depending on how many match.
        QVERIFY(find("filterSummary")->property("text").toString().startsWith(QStringLiteral("with rice · ")));
        QVERIFY(find("filterSummary")->property("text").toString().endsWith(QStringLiteral(" recipes"))
                || find("filterSummary")->property("text").toString().endsWith(QStringLiteral(" recipe")));

        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    // A photo is decoded at the size its card shows, not at its own 1600 × 1200.
    void picturesAreDecodedAtTheirShownSize()
    {
        // A solid 1600×1200 PNG, served by the peer for every request.
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor(200, 120, 40));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        ScriptedPeer pictures;
        QVERIFY(pictures.listen());
        pictures.setHandler([&](const ScriptedPeer::Request &) { return ScriptedPeer::Reply{200, "image/png", png, false}; });

        // Uses the third test account, and the recipe made here is deleted at the end.
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::otherHouseEmail));
        Recipe r;
        r.title = QStringLiteral("Pictured Pie");
        // The millisecond timestamp makes the image path different on each run.
        r.imageUrl = pictures.url() + QStringLiteral("/pie-%1.png").arg(QDateTime::currentMSecsSinceEpoch());
        const auto saved = waitTask(api::saveRecipe(s->state->apiClient(), r));
        // The library is invalidated so that it includes the new recipe when the view loads.
        s->state->invalidateLibrary();
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(1000, 700)));
        QTRY_VERIFY(findByName(view.rootObject(), QStringLiteral("libraryScreen")));
        QVERIFY(waitLoaded(s->state->library()));
        QQuickItem *picture = nullptr;
        // Polls for up to 10 s for a visible, loaded cardPicture whose source path starts with
        // /pie-, and keeps it in picture.
        QTRY_VERIFY_WITH_TIMEOUT((picture = [&]() -> QQuickItem * {
                                     for (QQuickItem *p : visibleItemsNamed(view.rootObject(), QStringLiteral("cardPicture")))
                                         // This test's photo, not one of the household's own pictures.
                                         if (p->property("status").toInt() == 1 // Image.Ready
                                             && p->property("source").toUrl().path().startsWith(QLatin1String("/pie-")))
                                             return p;
                                     return nullptr;
                                 }()) != nullptr, 10000);
        // Scaled to cover the box (the crop keeps the photo's shape), never beyond it.
        const double dpr = view.devicePixelRatio();
        // Cover scaling uses the larger of the two ratios. For a 300×200 box at ratio 1 that is
        // max(0.1875, 0.1667) = 0.1875, which allows at most 300×225 decoded pixels, plus 1 for
        // rounding.
        const double scale = std::max(picture->width() * dpr / 1600.0, picture->height() * dpr / 1200.0);
        QVERIFY2(picture->implicitWidth() <= std::ceil(1600 * scale) + 1 && picture->implicitHeight() <= std::ceil(1200 * scale) + 1,
                 qPrintable(QStringLiteral("decoded %1×%2 for %3×%4").arg(picture->implicitWidth()).arg(picture->implicitHeight())
                                .arg(picture->width()).arg(picture->height())));
        // Deletes the recipe so that the household's library is as it was before.
        waitTask(api::deleteRecipe(s->state->apiClient(), *saved.recipe.id));
        AppState::setInstance(nullptr);
    }

    // Back from every kind of full page, one and two deep, by Escape, the page's back arrow and
    // the mouse's back button: the library is shown and has the keyboard again, and while a page
    // is on top nothing of the library can be reached.
    void backFromFullPages_data()
    {
        QTest::addColumn<QString>("open");   // an objectName to click, or a location to push
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("how");
        // A "menu:" prefix opens the ⋮ menu and clicks the named row, a leading "/" pushes that
        // route, and any other value is clicked by its name. Pushing /recipe/1/cook gives two
        // pages, and an unknown route still gives one.
        QTest::newRow("search sites, Escape") << "searchSitesAction" << 1 << "escape";
        QTest::newRow("hub, arrow") << "hubAction" << 1 << "arrow";
        QTest::newRow("card, mouse back") << "recipeCard" << 1 << "mouseBack";
        QTest::newRow("add recipe, Escape") << "addRecipeButton" << 1 << "escape";
        QTest::newRow("menu settings, arrow") << "menu:menuSettings" << 1 << "arrow";
        QTest::newRow("menu duplicates, Escape") << "menu:menuDuplicates" << 1 << "escape";
        QTest::newRow("cook page, two deep, Escape") << "/recipe/1/cook" << 2 << "escape";
        QTest::newRow("cook page, two deep, arrow") << "/recipe/1/cook" << 2 << "arrow";
        QTest::newRow("unknown page") << "/no/such/page" << 1 << "escape";
    }
    void backFromFullPages()
    {
        QFETCH(QString, open);
        QFETCH(int, depth);
        QFETCH(QString, how);
        auto s = signedIn(server.url(), QString::fromLatin1(TestServer::memberEmail));
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(1000, 700)));
        auto find = [&](const QString &name) { return qobject_cast<QQuickItem *>(findByName(view.rootObject(), name)); };
        QTRY_VERIFY(find("libraryScreen"));
        QVERIFY(waitLoaded(s->state->library()));
        QTRY_VERIFY(find("recipeCard"));
        QQuickItem *library = find("libraryScreen");
        QTRY_VERIFY(focusWithin(library));

        Router *router = s->state->router();
        // Chooses how to open the page from the form of the open column.
        if (open.startsWith(QLatin1Char('/'))) {
            router->push(open);
        } else if (open.startsWith(QLatin1String("menu:"))) {
            clickItem(&view, find("moreAction"));
            // mid(5) drops the "menu:" prefix and leaves the row's name.
            QTRY_VERIFY(find(open.mid(5)) && find(open.mid(5))->isVisible());
            QTRY_VERIFY(find("menuSearch")->hasActiveFocus());
            clickItem(&view, find(open.mid(5)));
        } else if (open == QLatin1String("recipeCard")) {
            // Many cards share the name recipeCard, so the first visible one is clicked.
            clickItem(&view, visibleItemsNamed(view.rootObject(), open).first());
        } else {
            clickItem(&view, find(open));
        }
        // The router's page count and the page stack's depth must both reach the row's depth.
        QTRY_COMPARE(router->pageCount(), depth);
        QQuickItem *stack = find("pageStack");
        QTRY_COMPARE(stack->property("depth").toInt(), depth);
        QQuickItem *top = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(top && top->isVisible());
        // Only the page on top: the library and the tab bar are out of sight, of the keyboard
        // and of the accessibility tree.
        QTRY_VERIFY(focusWithin(top));
        QVERIFY(!library->isVisible());
        QVERIFY(!find("tabBar")->isVisible());
        // Twelve Tab presses must never reach the library behind the page.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(&view, Qt::Key_Tab);
            QVERIFY2(!focusWithin(library), "Tab reached the library behind the page");
        }

        // Goes back one page per step. Before each step it waits for the stack to finish its
        // transition and for focus to be inside the top page, then checks that one page is gone.
        for (int step = depth; step > 0; --step) {
            top = stack->property("currentItem").value<QQuickItem *>();
            QTRY_VERIFY(!stack->property("busy").toBool());
            QTRY_VERIFY(focusWithin(top));
            if (how == QLatin1String("escape")) {
                QTest::keyClick(&view, Qt::Key_Escape);
            } else if (how == QLatin1String("arrow")) {
                // The page on top must have exactly one visible back arrow.
                const auto arrows = visibleItemsNamed(top, QStringLiteral("backButton"));
                QCOMPARE(arrows.size(), 1);
                QQuickItem *arrow = arrows.first();
                clickItem(&view, arrow);
            } else {
                // Presses and releases the mouse's back button at the window's centre.
                const QPoint p(view.width() / 2, view.height() / 2);
                QTest::mousePress(&view, Qt::BackButton, {}, p);
                QTest::mouseRelease(&view, Qt::BackButton, {}, p);
            }
            QTRY_COMPARE(router->pageCount(), step - 1);
            QTRY_COMPARE(stack->property("depth").toInt(), step - 1);
        }
        // Once back at the root, the stack is hidden and the library and tab bar show and hold the
        // keyboard again.
        QCOMPARE(router->location(), QStringLiteral("/"));
        QTRY_VERIFY(!stack->isVisible());
        QVERIFY(library->isVisible());
        QVERIFY(find("tabBar")->isVisible());
        QTRY_VERIFY(focusWithin(library));
        // Escape once more on the library with nothing to go back to changes nothing.
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(library->isVisible());

        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }
};

// Creates the application and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LibraryTest)
#include "tst_library.moc"

/*
 * Exercises the route table, the sign-in redirect, the tab history and the back rules through
 * Router, routes::match and TabHistory, with no window. Shell connects the router's cookbook and
 * toast hooks to its own fields, so a test can set the cookbook filter and then see whether back
 * cleared it or how many toasts were cleared. Each test builds a fresh Shell or Router, so no
 * state carries between tests, and the data-driven tests take one row per case.
 */
#include "core/router.h"
#include "core/routes.h"
#include "core/tab_history.h"

#include <QTest>

// Routes, the redirect, the shell's tab history and every back rule.
class NavigationTest : public QObject
{
    Q_OBJECT

    struct Shell
    {
        // Shell's constructor wires this router's hooks to the two fields below.
        Router router;
        bool cookbook = false;
        int toastsCleared = 0;
        // The hooks capture this, so a Shell must stay where it was built; a copy's router would
        // still read and write the original's fields.
        Shell()
        {
            router.cookbookChosen = [this] { return cookbook; };
            router.clearCookbook = [this] { cookbook = false; };
            router.clearToast = [this] { ++toastsCleared; };
            // Signed in and not locked, so the router starts on the library tab (2) rather than
            // the sign-in page.
            router.setAuth(true, false);
        }
    };

private slots:
    // An empty param column means the row checks only the page and the parent; a null QVariant
    // means the parameter is present but has no value.
    void routeTable_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("parent");
        QTest::newRow("library") << "/" << "LibraryScreen" << "" << QVariant() << "";
        QTest::newRow("recipe") << "/recipe/42" << "RecipeScreen" << "id" << QVariant(qint64(42)) << "";
        // A recipe id that is not a number still matches and reads as 0, while the fix-queue row
        // below expects a null id instead.
        QTest::newRow("recipe id not a number") << "/recipe/abc" << "RecipeScreen" << "id" << QVariant(qint64(0)) << "";
        QTest::newRow("cook is a child") << "/recipe/7/cook" << "CookScreen" << "id" << QVariant(qint64(7)) << "/recipe/7";
        QTest::newRow("fix queue id none") << "/fixqueue/x" << "TidyScreen" << "id" << QVariant() << "";
        // Path parts are percent-decoded, so "ann%20b" becomes the handle "ann b".
        QTest::newRow("hub user") << "/hub/user/ann%20b" << "HubUserScreen" << "handle" << QVariant(QStringLiteral("ann b")) << "";
        // "%26" decodes to a literal "&" inside the value, so "a b&c" stays one q value.
        QTest::newRow("search query") << "/search?q=a%20b%26c" << "WebSearchScreen" << "q" << QVariant(QStringLiteral("a b&c")) << "";
        QTest::newRow("import job not a number") << "/import?job=x" << "ImportScreen" << "job" << QVariant() << "";
        QTest::newRow("server settings child") << "/settings/server" << "AdminSettingsScreen" << "" << QVariant() << "/settings";
        QTest::newRow("profile stands alone") << "/settings/profile" << "ProfileScreen" << "" << QVariant() << "";
        QTest::newRow("unknown") << "/nowhere" << "UnknownScreen" << "" << QVariant() << "";
    }
    void routeTable()
    {
        QFETCH(QString, location);
        QFETCH(QString, page);
        QFETCH(QString, param);
        QFETCH(QVariant, value);
        QFETCH(QString, parent);
        const RouteMatch m = routes::match(location);
        QCOMPARE(m.page, page);
        // Both the presence of the key and its value are checked, so a missing key and a null
        // value are told apart.
        if (!param.isEmpty()) {
            QVERIFY(m.params.contains(param));
            QCOMPARE(m.params.value(param), value);
        }
        QCOMPARE(m.parent, parent);
    }

    // A repeated query key collects into a list, kept in the order the keys appear.
    void receiptImagesAreAList()
    {
        const RouteMatch m = routes::match(QStringLiteral("/receipt?image=a.jpg&image=b.jpg"));
        QCOMPARE(m.params.value(QStringLiteral("image")).toStringList(), (QStringList{"a.jpg", "b.jpg"}));
    }

    // Each move records the tab it came from. Twelve moves record tabs 0 to 11; only the last
    // eight are kept, so the oldest entry is 4.
    void historyKeepsEachTabOnceAndEightAtMost()
    {
        TabHistory h;
        for (int i = 0; i < 12; ++i)
            h.moved(i, i + 1);
        QCOMPARE(h.entries().size(), 8);
        QCOMPARE(h.entries().first(), 4);
        h.clear();
        // Records 2, then 1; moving back to 1 drops it from the history and records 3, giving [2,
        // 3].
        h.moved(2, 1);
        h.moved(1, 3);
        h.moved(3, 1);
        QCOMPARE(h.entries(), (QList<int>{2, 3}));
        h.moved(1, 1); // no change
        QCOMPARE(h.entries(), (QList<int>{2, 3}));
    }

    // A plain Router with no Shell hooks, driven only through setAuth.
    void redirectFollowsSessionAndLock()
    {
        Router r;
        r.setAuth(false, false);
        QCOMPARE(r.location(), QStringLiteral("/login"));
        // While signed out, push is ignored and the location stays on the sign-in page.
        r.push(QStringLiteral("/recipe/3")); // signed out: stays on the sign-in page
        QCOMPARE(r.location(), QStringLiteral("/login"));
        r.setAuth(true, false);
        QCOMPARE(r.location(), QStringLiteral("/")); // the library, not the recipe
        r.push(QStringLiteral("/recipe/3"));
        QCOMPARE(r.location(), QStringLiteral("/recipe/3"));
        // Locking overrides any location; unlocking returns to the library with every pushed page
        // gone.
        r.setAuth(true, true);
        QCOMPARE(r.location(), QStringLiteral("/locked"));
        r.setAuth(true, false);
        QCOMPARE(r.location(), QStringLiteral("/"));
        QCOMPARE(r.pageCount(), 0);
    }

    // Shell starts on the library (tab 2). Tab 1 records [2], tab 3 gives [2, 1], and tab 1 again
    // removes 1 and records 3, giving [2, 3]. Back pops the history from its end.
    void backWalksTheTabHistory()
    {
        Shell s;
        // Library → Plan → Groceries → Plan: history [Library, Groceries].
        s.router.selectTab(1);
        s.router.selectTab(3);
        s.router.selectTab(1);
        QCOMPARE(s.router.tabHistory(), (QList<int>{2, 3}));
        QVERIFY(s.router.back());
        QCOMPARE(s.router.currentTab(), 3);
        QVERIFY(s.router.back());
        QCOMPARE(s.router.currentTab(), 2);
        // On the library with an empty history the app no longer takes back, so back returns false
        // and the press is left to the system.
        QVERIFY(!s.router.appTakesBack());
        QVERIFY(!s.router.back()); // a further back on the library leaves
    }

    // The moves give [2], [1], then [1, 2]; two backs empty the history and leave tab 1. Back on a
    // tab other than the library still returns true: it jumps to the library without recording tab
    // 1.
    void backOnATabWithEmptyHistoryGoesToLibraryUnrecorded()
    {
        Shell s;
        s.router.selectTab(1); // [Library]
        s.router.selectTab(2); // [Plan]
        s.router.selectTab(4); // [Plan, Library]
        QVERIFY(s.router.back()); // Library, [Plan]
        QVERIFY(s.router.back()); // Plan, []: stepped back through the history
        QCOMPARE(s.router.currentTab(), 1);
        QVERIFY(s.router.tabHistory().isEmpty());
        QVERIFY(s.router.appTakesBack());
        QVERIFY(s.router.back());
        QCOMPARE(s.router.currentTab(), 2);
        QVERIFY(s.router.tabHistory().isEmpty()); // that move is not recorded
        QVERIFY(!s.router.back());
    }

    // go("/") from the Cookbooks tab records tab 0, so a single back both clears the cookbook
    // filter and returns to tab 0.
    void cookbookFilterIsUndoneByBack()
    {
        Shell s;
        s.router.selectTab(0);          // Cookbooks
        s.cookbook = true;              // opening a cookbook sets the filter
        s.router.go(QStringLiteral("/")); // and goes to the library
        QVERIFY(s.router.appTakesBack());
        QVERIFY(s.router.back());
        QVERIFY(!s.cookbook);
        QCOMPARE(s.router.currentTab(), 0);

        // With no history, back on the library only clears the cookbook.
        Shell t;
        // On the library with no history, the filter alone makes the app take back; once it is
        // cleared, the next back returns false.
        t.cookbook = true;
        QVERIFY(t.router.back());
        QVERIFY(!t.cookbook);
        QCOMPARE(t.router.currentTab(), 2);
        QVERIFY(!t.router.back());
    }

    // Pushing a child route stacks its parent underneath first, so back from the cook page lands
    // on the recipe rather than on the shell.
    void pagesStackAboveTheShell()
    {
        Shell s;
        s.router.push(QStringLiteral("/recipe/5/cook")); // its parent comes first
        QCOMPARE(s.router.pageCount(), 2);
        QCOMPARE(s.router.location(), QStringLiteral("/recipe/5/cook"));
        QVERIFY(s.router.appTakesBack());
        QVERIFY(s.router.back());
        QCOMPARE(s.router.location(), QStringLiteral("/recipe/5"));
        s.router.push(QStringLiteral("/hub"));
        // go with a tab route closes every page, switches the tab and clears the toast through the
        // hook.
        s.router.go(QStringLiteral("/grocery")); // a tab route: pages close, the tab switches
        QCOMPARE(s.router.pageCount(), 0);
        QCOMPARE(s.router.currentTab(), 3);
        QVERIFY(s.toastsCleared > 0);
    }

    // Only the third call, with a first value of 30, a second of 500 and a positive last value,
    // hides the bar. A negative last value shows it again even at 25, and selecting a tab shows it
    // too.
    void tabBarHidesOnlyForLongScrolls()
    {
        Shell s;
        s.router.scrolled(30, 100, 5); // too little to scroll
        QVERIFY(s.router.tabBarVisible());
        s.router.scrolled(20, 500, 5); // not far enough from the start
        QVERIFY(s.router.tabBarVisible());
        s.router.scrolled(30, 500, 5);
        QVERIFY(!s.router.tabBarVisible());
        s.router.scrolled(25, 500, -5);
        QVERIFY(s.router.tabBarVisible());
        s.router.scrolled(30, 500, 5);
        s.router.selectTab(1); // a tap shows the bar again
        QVERIFY(s.router.tabBarVisible());
    }

    // Whatever way the user lands somewhere, the bar is there again: hidden by a scroll, it
    // must not stay hidden on a page reached from a menu, by back, or after a page closes.
    void everyLandingShowsTheTabBar_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("go to a tab from a menu") << "go /pantry";
        QTest::newRow("push a page") << "push /hub";
        QTest::newRow("back from a page") << "back page";
        QTest::newRow("back through the tabs") << "back tab";
    }
    // Each case first hides the bar with a scroll that hides it on its own, then lands and expects
    // the bar back.
    void everyLandingShowsTheTabBar()
    {
        QFETCH(QString, how);
        Shell s;
        // "back page" needs a page to close and "back tab" needs a tab in the history; otherwise
        // back on the library would return false.
        if (how == QLatin1String("back page"))
            s.router.push(QStringLiteral("/hub"));
        if (how == QLatin1String("back tab"))
            s.router.selectTab(0);
        s.router.scrolled(30, 500, 5);
        QVERIFY(!s.router.tabBarVisible());
        // mid(3) and mid(5) drop the "go " and "push " prefixes, leaving the location.
        if (how.startsWith(QLatin1String("go ")))
            s.router.go(how.mid(3));
        else if (how.startsWith(QLatin1String("push ")))
            s.router.push(how.mid(5));
        else
            QVERIFY(s.router.back());
        QVERIFY(s.router.tabBarVisible());
    }

    // Pages come from the route table and the module's files: every route has its own page, and
    // a location no route matches gets the "Page not found" page.
    void pageFilesFollowTheRouteTable()
    {
        Shell s;
        QCOMPARE(s.router.pageUrl(routes::match(QStringLiteral("/")).page), QStringLiteral("qrc:/Kettlewise/screens/LibraryScreen.qml"));
        const QString unknown = QStringLiteral("qrc:/Kettlewise/screens/UnknownScreen.qml");
        QCOMPARE(s.router.pageUrl(routes::match(QStringLiteral("/no/such/page")).page), unknown);
        for (const char *location :
             {"/login", "/locked", "/cookbooks", "/plan", "/plan/preview", "/grocery", "/pantry", "/add", "/recipe/4",
              "/recipe/4/cook", "/recipe/4/tidy", "/search", "/duplicates", "/use-it-up", "/fix-queue", "/fixqueue/4",
              "/settings/profile", "/settings/users", "/kroger/cart", "/conduct/2026-12-18", "/hub", "/hub/recipe/4",
              "/hub/user/ada", "/shopping", "/scan-barcode", "/receipt", "/shared-images", "/settings",
              "/settings/server", "/settings/logs", "/settings/household", "/settings/home-automation",
              "/kroger/connect", "/import", "/import/jtr", "/import/site", "/import/sites"}) {
            const RouteMatch m = routes::match(QString::fromLatin1(location));
            QVERIFY2(m.known, location);
            QCOMPARE(s.router.pageUrl(m.page), QStringLiteral("qrc:/Kettlewise/screens/%1.qml").arg(m.page));
        }
    }
};

// Runs the tests under a QCoreApplication, which is enough because nothing here opens a window.
QTEST_GUILESS_MAIN(NavigationTest)
#include "tst_navigation.moc"

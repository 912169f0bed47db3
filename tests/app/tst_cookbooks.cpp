/*
 * Tests the cookbook page model, the cookbook card text and the cookbook picker model against a
 * test server that is started fresh for each test, then drives the same screens through QML views
 * with the mouse and keyboard. Each test gets a signed-in AppState from signIn, attaches a screen
 * model with setAppState, and awaits every asynchronous model action through its finished signal
 * in act. What the models wrote is then read back from the server through the api functions, not
 * only from the app's own lists. The view tests make the state the global AppState instance before
 * showing the frame, clear it at the end, and fail on any QML warning caught by the guard
 * installed in initTestCase.
 */
#include "api/recipe_api.h"
#include "api/session_api.h"
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"
#include "scripted_peer.h"
#include "screens/cookbooks_screen_model.h"
#include "screens/library_screen_model.h"
#include "sheets/cookbook_labels.h"
#include "sheets/cookbook_picker_model.h"
#include "test_server.h"
#include "wait.h"

#include <QAbstractItemModelTester>
#include <algorithm>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The admin household is expected to hold these two cookbooks, listed with baking at row 0 and
// weeknight at row 1.
const QString weeknight = QStringLiteral("Weeknight dinners");
const QString baking = QStringLiteral("Sunday baking");

// Keeps the server's order, so comparing against a QStringList also checks the order.
QStringList names(const QList<Collection> &books)
{
    QStringList out;
    for (const Collection &c : books)
        out << c.name;
    return out;
}

// First cookbook whose name matches exactly; an empty optional when none does, which callers check
// or assert before dereferencing.
std::optional<Collection> byName(const QList<Collection> &books, const QString &name)
{
    for (const Collection &c : books)
        if (c.name == name)
            return c;
    return std::nullopt;
}

// Sorting makes two ref lists compare equal whatever order the server returned them in.
QList<qint64> refIds(const QList<CollectionRef> &refs)
{
    QList<qint64> out;
    for (const CollectionRef &r : refs)
        out << r.id;
    std::sort(out.begin(), out.end());
    return out;
}

// The visible item of that name: list views keep old delegates around for a while after a reset.
QQuickItem *findShown(QQuickItem *root, const QString &name)
{
    // A hidden item cuts off its whole subtree, so a stale hidden delegate with the same
    // objectName is never returned.
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Depth-first in child order: the first visible match wins.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = findShown(child, name))
            return hit;
    return nullptr;
}


} // namespace

// The Cookbooks page and the cookbook picker against the real kettlewise-server.
class CookbooksTest : public QObject
{
    Q_OBJECT

    // A fresh household for every test: they create and delete cookbooks.
    std::unique_ptr<TestServer> server;

    // One signed-in app session; platform is declared before state, so state (built from
    // platform.services()) is destroyed first.
    struct Signed
    {
        FakePlatform platform;
        std::unique_ptr<AppState> state;
        std::shared_ptr<ApiClient> api() const { return state->apiClient(); }
        // Goes straight to the server, bypassing the app's cookbook list, so tests see what was
        // really stored.
        QList<Collection> serverBooks() const { return waitTask(api::collections(api())); }
        // Falls back to the id of a default-constructed Collection when no cookbook has that name,
        // and callers test the result with QVERIFY.
        qint64 bookId(const QString &name) const { return byName(serverBooks(), name).value_or(Collection{}).id; }
    };

    // Defaults to the admin account; passing the other household's email gives an account with no
    // cookbooks.
    std::unique_ptr<Signed> signIn(const char *email = TestServer::adminEmail)
    {
        auto s = std::make_unique<Signed>();
        s->state = std::make_unique<AppState>(s->platform.services());
        waitTask(s->state->restore());
        // Login uses a separate ApiClient on the server URL, and the returned token and user are
        // then handed to the state's session.
        auto r = waitTask(api::login(ApiClient::create(server->url()), QString::fromLatin1(email),
                                     QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        waitTask(s->state->session()->signIn(server->url(), r.token, r.user));
        return s;
    }

    static bool listLoaded(AppState &state)
    {
        // Waits up to 10 s for the cookbook list to stop loading and returns false on timeout, so
        // callers wrap it in QVERIFY.
        return QTest::qWaitFor([&] { return !state.cookbooks()->loading(); }, 10000);
    }

    template<typename Model>
    static void act(Model &m, const std::function<void()> &call)
    {
        // The spy exists before the call, but QSignalSpy::wait only counts emissions after it
        // starts, so call must emit finished later from the event loop, not inside call itself.
        QSignalSpy done(&m, &Model::finished);
        call();
        // A QVERIFY failure here returns from act only; QTest records it but the calling test
        // keeps running.
        QVERIFY(done.wait(10000));
        QVERIFY(!m.busy());
    }

    // A recipe that is in the named cookbook, or (with no name) in none.
    static qint64 recipeIn(Signed &s, const QString &book)
    {
        api::RecipeListParams all;
        // Recipes come from one list call with default parameters.
        const auto recipes = waitTask(api::listRecipes(s.api(), all)).items;
        for (const Recipe &r : recipes) {
            // Cookbook membership is read from each recipe fetched in full by id.
            const Recipe full = waitTask(api::getRecipe(s.api(), *r.id));
            const bool inNone = full.collections.isEmpty();
            const bool inBook = std::any_of(full.collections.cbegin(), full.collections.cend(),
                                            [&](const CollectionRef &c) { return c.name == book; });
            // An empty name selects the first recipe in no cookbook; otherwise the first in the
            // named one. Returns 0 if none matches, which callers reject with QVERIFY.
            if (book.isEmpty() ? inNone : inBook)
                return *r.id;
        }
        return 0;
    }

private slots:
    // Installed once for the run; the view tests drain it with takeQmlWarnings and fail on
    // anything collected.
    void initTestCase() { installQmlWarningGuard(); }

    void init()
    {
        server = std::make_unique<TestServer>();
        // A failed start reports the server's own error text.
        QVERIFY2(server->start(), qPrintable(server->error()));
    }
    void cleanup() { server.reset(); }

    void cardLine_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("hasDescription");
        QTest::addColumn<QString>("line");
        // A count of 1 takes the singular: "1 recipe".
        QTest::newRow("one, no description") << qint64(1) << "" << false << "1 recipe";
        QTest::newRow("none") << qint64(0) << "" << false << "0 recipes";
        QTest::newRow("with description") << qint64(6) << "Quick ones" << true << "6 recipes · Quick ones";
        // A whitespace-only description counts as none, so the line is "2 recipes" with no " · ".
        QTest::newRow("blank description") << qint64(2) << "  " << true << "2 recipes";
    }
    void cardLine()
    {
        QFETCH(qint64, count);
        QFETCH(QString, description);
        QFETCH(bool, hasDescription);
        QFETCH(QString, line);
        Collection c;
        c.count = count;
        // When hasDescription is false the optional stays unset, which is a different case from an
        // empty string.
        if (hasDescription)
            c.description = description;
        QCOMPARE(cookbookCardLine(c), line);
    }

    void pageModelListsTheCookbooks()
    {
        auto s = signIn();
        CookbooksScreenModel m;
        // The tester is attached before setAppState, so the model's changes while the list loads
        // are checked too.
        QAbstractItemModelTester tester(m.cards(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setAppState(s->state.get());
        // The view switches to List only once loading is done, so this waits up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(m.view(), CookbooksScreenModel::List, 10000);
        auto *cards = m.cards();
        QCOMPARE(cards->rowCount(), 2);
        // Reads one role of one row of the card model.
        auto role = [&](int row, int r) { return cards->data(cards->index(row), r); };
        QCOMPARE(role(0, CookbookCardModel::NameRole).toString(), baking);
        QCOMPARE(role(0, CookbookCardModel::LineRole).toString(), QStringLiteral("4 recipes"));
        // Weeknight has a description, so its line joins count and description with " · ".
        QCOMPARE(role(1, CookbookCardModel::LineRole).toString(), QStringLiteral("6 recipes · On the table in under an hour."));
        QCOMPARE(role(1, CookbookCardModel::IdRole).toLongLong(), s->bookId(weeknight));
    }

    void emptyHouseholdShowsTheEmptyState()
    {
        auto s = signIn(TestServer::otherHouseEmail);
        CookbooksScreenModel m;
        m.setAppState(s->state.get());
        QVERIFY(listLoaded(*s->state));
        // With no cookbooks the loaded view is Empty, not List.
        QCOMPARE(m.view(), CookbooksScreenModel::Empty);
    }

    void create_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedDescription"); // "-" for none
        // Surrounding spaces are trimmed from the name, and a whitespace description is stored as
        // none, shown as "-".
        QTest::newRow("trimmed, no description") << "  Christmas " << "   " << "Christmas" << "-";
        QTest::newRow("with description") << "Dad’s favourites" << " Sunday roasts " << "Dad’s favourites" << "Sunday roasts";
        // An empty storedName tells the test below to expect no request at all.
        QTest::newRow("blank name creates nothing") << "   " << "something" << "" << "";
    }
    void create()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, storedName);
        QFETCH(QString, storedDescription);
        auto s = signIn();
        CookbooksScreenModel m;
        m.setAppState(s->state.get());
        QVERIFY(listLoaded(*s->state));

        if (storedName.isEmpty()) {
            // Blank-name path: no request is made, so finished never fires and busy never turns
            // on.
            QSignalSpy done(&m, &CookbooksScreenModel::finished);
            m.create(name, description);
            QVERIFY(!m.busy());
            // Gives any stray reply 200 ms to arrive before checking that nothing happened.
            QTest::qWait(200);
            QCOMPARE(done.count(), 0);
            // Still only the two cookbooks.
            QCOMPARE(s->serverBooks().size(), 2);
            QVERIFY(!s->state->toasts()->visible()); // and shows nothing
            return;
        }
        act(m, [&] { m.create(name, description); });
        const auto made = byName(s->serverBooks(), storedName);
        QVERIFY(made);
        // A missing description becomes "-" so it can match the data column.
        QCOMPARE(made->description.value_or(QStringLiteral("-")), storedDescription);
        QCOMPARE(s->state->toasts()->message(),
                 QStringLiteral("Cookbook “") + storedName
                     + QStringLiteral("” created — open a recipe → ⋮ → Cookbooks… to fill it."));
        // The list has already reloaded.
        QVERIFY(names(s->state->cookbooks()->cookbooks()).contains(storedName));
        // Two cookbooks plus the new one gives three cards.
        QCOMPARE(m.cards()->rowCount(), 3);
    }

    void renameTrimsAndClearsTheDescription()
    {
        auto s = signIn();
        CookbooksScreenModel m;
        m.setAppState(s->state.get());
        QVERIFY(listLoaded(*s->state));
        const qint64 id = s->bookId(baking);

        // Both the name and the description are trimmed before they are stored.
        act(m, [&] { m.rename(id, QStringLiteral("  Weekend baking "), QStringLiteral(" Bread and cakes ")); });
        auto book = s->state->cookbooks()->find(id);
        QVERIFY(book);
        QCOMPARE(book->name, QStringLiteral("Weekend baking"));
        QCOMPARE(book->description.value_or(QString()), QStringLiteral("Bread and cakes"));

        // A blank description is sent as "", which removes it; the card line loses its " · ".
        act(m, [&] { m.rename(id, QStringLiteral("Weekend baking"), QStringLiteral("   ")); });
        book = s->state->cookbooks()->find(id);
        // Either form of a removed description is accepted.
        QVERIFY(!book->description || book->description->isEmpty());
        QCOMPARE(cookbookCardLine(*book), QStringLiteral("4 recipes"));

        // A blank name changes nothing.
        m.rename(id, QStringLiteral("  "), QStringLiteral("x"));
        // No request was started, so busy stays false.
        QVERIFY(!m.busy());
        // The server still has the cookbook under its last name with the same id.
        QCOMPARE(byName(s->serverBooks(), QStringLiteral("Weekend baking"))->id, id);
    }

    void deleteKeepsRecipesAndReloadsThem()
    {
        auto s = signIn();
        CookbooksScreenModel m;
        m.setAppState(s->state.get());
        QVERIFY(listLoaded(*s->state));
        const qint64 id = s->bookId(weeknight);
        const qint64 recipe = recipeIn(*s, weeknight);
        QVERIFY(recipe);
        // Loading the recipe puts it in the cache, so there is something for the delete to
        // invalidate.
        waitTask(s->state->recipes()->recipe(recipe)); // a loaded recipe
        // The spy starts after the load, so only recipeChanged emitted by the delete is counted.
        QSignalSpy reloaded(s->state->recipes(), &RecipeByIdNotifier::recipeChanged);
        // The library is filtered by the cookbook that goes.
        s->state->libraryQuery()->setCollection(id);

        // The recipe total is taken before the delete, to show recipes survive it.
        const qint64 recipesBefore = waitTask(api::listRecipes(s->api(), {})).total;
        act(m, [&] { m.remove(id); });
        QCOMPARE(names(s->state->cookbooks()->cookbooks()), QStringList{baking});
        QCOMPARE(m.cards()->rowCount(), 1);
        QVERIFY(!s->state->cookbooks()->find(id));
        // Exactly one recipeChanged, carrying the id of the recipe that was in the deleted
        // cookbook.
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(reloaded.at(0).at(0).toLongLong(), recipe);
        // Its cached copy is gone, and a fresh fetch shows it in no cookbook.
        QVERIFY(!s->state->recipes()->cached(recipe));
        QVERIFY(waitTask(s->state->recipes()->recipe(recipe)).collections.isEmpty());
        // Deleting a cookbook leaves the number of recipes unchanged.
        QCOMPARE(waitTask(api::listRecipes(s->api(), {})).total, recipesBefore);

        // The filter still points at it; the filters sheet shows "Any".
        QCOMPARE(s->state->libraryQuery()->collectionId(), id);
        LibraryScreenModel library;
        library.setAppState(s->state.get());
        // The library screen reports index 0 for the deleted cookbook's id.
        QCOMPARE(library.cookbookIndex(id), 0);
    }

    void failuresAreToasts_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("rename") << "rename";
        QTest::newRow("delete") << "delete";
    }
    void failuresAreToasts()
    {
        QFETCH(QString, call);
        auto s = signIn();
        CookbooksScreenModel m;
        m.setAppState(s->state.get());
        QVERIFY(listLoaded(*s->state));
        // An id not expected to exist on a fresh server.
        const qint64 gone = 987654;
        QString expected;
        // The expected toast text is whatever error the server gives for a missing cookbook, so it
        // is not hardcoded; the rename row expects the same text.
        try {
            waitTask(api::collectionDelete(s->api(), gone));
        } catch (const ApiException &e) {
            expected = e.error();
        }
        QVERIFY(!expected.isEmpty());
        // Both calls fail on the server, yet act still needs finished and busy cleared afterwards.
        act(m, [&] {
            if (call == QLatin1String("rename"))
                m.rename(gone, QStringLiteral("Name"), QString());
            else
                m.remove(gone);
        });
        QVERIFY(s->state->toasts()->visible());
        QCOMPARE(s->state->toasts()->message(), expected);
        // A failure leaves the two cookbooks in the list.
        QCOMPARE(s->state->cookbooks()->count(), 2);
    }

    void menuAndOpening()
    {
        auto s = signIn();
        CookbooksScreenModel m;
        m.setAppState(s->state.get());
        QVERIFY(listLoaded(*s->state));
        const qint64 id = s->bookId(baking);
        QSignalSpy dialogs(&m, &CookbooksScreenModel::dialogRequested);

        // An unknown id opens no menu, and a later menu choice emits no dialogRequested.
        QVERIFY(!m.showMenu(987654));
        m.menuChosen(QStringLiteral("rename"));
        QCOMPARE(dialogs.count(), 0);

        QVERIFY(m.showMenu(id));
        QCOMPARE(m.menuName(), baking);
        // The menu count uses the same text as the card line.
        QCOMPARE(m.menuCount(), QStringLiteral("4 recipes"));
        QCOMPARE(m.deleteTitle(), QStringLiteral("Delete “Sunday baking”?"));
        m.menuChosen(QStringLiteral("delete"));
        // Choosing "delete" asks for one dialog named after the choice.
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("delete"));

        // Opening: the query keeps only its sort, gains the cookbook; the Library tab shows.
        Router *router = s->state->router();
        LibraryQueryNotifier *q = s->state->libraryQuery();
        // Starts on tab 0 with a text query, the favourite filter and a sort, to see which of them
        // open keeps.
        router->selectTab(0);
        q->setQuery(QStringLiteral("pasta"));
        q->toggleFavorite();
        q->setSort(QStringLiteral("title"));
        m.open(id);
        // Tab 2 shows the library; the query is cleared, the favourite filter is dropped and the
        // sort stays.
        QCOMPARE(router->currentTab(), 2);
        QCOMPARE(q->collectionId(), id);
        QCOMPARE(q->q(), QString());
        QVERIFY(!q->favorite());
        QCOMPARE(q->sort(), QStringLiteral("title"));
        waitTask(s->state->library()->refresh());
        // Baking holds four recipes, so the filtered library refresh returns 4.
        QCOMPARE(s->state->library()->count(), 4);
        // Back returns to the cookbooks and drops the cookbook filter.
        QVERIFY(router->back());
        QCOMPARE(router->currentTab(), 0);
        QVERIFY(!q->hasCollection());

        // Signed out, a menu choice opens nothing.
        waitTask(s->state->session()->signOut());
        // After sign-out the dialog count stays at 1.
        m.menuChosen(QStringLiteral("rename"));
        QCOMPARE(dialogs.count(), 1);
    }

    void pickerStartsFromTheRecipe_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("in a cookbook, fetched") << weeknight << false;
        QTest::newRow("in a cookbook, already loaded") << weeknight << true;
        QTest::newRow("in none") << QString() << false;
    }
    void pickerStartsFromTheRecipe()
    {
        QFETCH(QString, book);
        QFETCH(bool, loaded);
        auto s = signIn();
        QVERIFY(listLoaded(*s->state));
        const qint64 recipe = recipeIn(*s, book);
        QVERIFY(recipe);
        if (loaded)
            waitTask(s->state->recipes()->recipe(recipe));

        CookbookPickerModel p;
        QAbstractItemModelTester tester(p.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        p.setAppState(s->state.get());
        p.openRecipe(recipe);
        // Right after openRecipe, the picker is busy only when the recipe had to be fetched; a
        // cached recipe fills it at once.
        QCOMPARE(p.busy(), !loaded);
        QTRY_VERIFY_WITH_TIMEOUT(p.recipeId() == recipe && !p.busy(), 10000);
        QVERIFY(!p.recipeTitle().isEmpty());
        // The ticked ids are the recipe's one cookbook, or none.
        const QList<qint64> expected = book.isEmpty() ? QList<qint64>{} : QList<qint64>{s->bookId(book)};
        QCOMPARE(p.chosenIds(), expected);

        auto *rows = p.rows();
        // One row per cookbook in the household, each checked exactly when its id is in expected.
        QCOMPARE(rows->rowCount(), 2);
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QModelIndex at = rows->index(i);
            const qint64 id = rows->data(at, CookbookChoiceModel::IdRole).toLongLong();
            QCOMPARE(rows->data(at, CookbookChoiceModel::CheckedRole).toBool(), expected.contains(id));
        }
        // Row 0 is baking, whose label starts with a prefix and whose subtitle matches the card
        // line.
        QCOMPARE(rows->data(rows->index(0), CookbookChoiceModel::LabelRole).toString(), QStringLiteral("📖 Sunday baking"));
        QCOMPARE(rows->data(rows->index(0), CookbookChoiceModel::SubtitleRole).toString(), QStringLiteral("4 recipes"));
    }

    void pickerCreateTicksWithoutJoining()
    {
        auto s = signIn();
        QVERIFY(listLoaded(*s->state));
        const qint64 recipe = recipeIn(*s, baking);
        CookbookPickerModel p;
        p.setAppState(s->state.get());
        p.openRecipe(recipe);
        QTRY_VERIFY_WITH_TIMEOUT(p.recipeId() == recipe && !p.busy(), 10000);
        const QList<qint64> before = p.chosenIds();

        // A blank name makes no request, so busy stays false.
        p.setNewName(QStringLiteral("   "));
        p.create();
        QVERIFY(!p.busy()); // nothing to create

        p.setNewName(QStringLiteral("  Christmas "));
        // The name is trimmed to "Christmas", the new cookbook is created and ticked for this
        // recipe.
        act(p, [&] { p.create(); });
        const qint64 made = s->bookId(QStringLiteral("Christmas"));
        QVERIFY(made);
        QVERIFY(p.chosenIds().contains(made));
        // Exactly one more tick than before; the name field is cleared, there is no error and
        // there are three rows.
        QCOMPARE(p.chosenIds().size(), before.size() + 1);
        QCOMPARE(p.newName(), QString());
        QCOMPARE(p.error(), QString());
        QCOMPARE(p.rows()->rowCount(), 3);
        // Not joined until "Save".
        QCOMPARE(refIds(waitTask(api::getRecipe(s->api(), recipe)).collections), before);
        // The new cookbook is still empty on the server.
        QCOMPARE(byName(s->serverBooks(), QStringLiteral("Christmas"))->count, 0);

        QSignalSpy saved(&p, &CookbookPickerModel::saved);
        // Only save adds the recipe to the ticked cookbooks, and it emits saved once.
        act(p, [&] { p.save(); });
        QCOMPARE(saved.count(), 1);
        QVERIFY(refIds(waitTask(api::getRecipe(s->api(), recipe)).collections).contains(made));
    }

    void pickerSaveWithNothingTickedLeavesEveryCookbook()
    {
        auto s = signIn();
        QVERIFY(listLoaded(*s->state));
        const qint64 recipe = recipeIn(*s, weeknight);
        const qint64 book = s->bookId(weeknight);
        // Caching the recipe first lets openRecipe fill the ticks at once, so no wait is needed
        // before checking them.
        waitTask(s->state->recipes()->recipe(recipe));
        CookbookPickerModel p;
        p.setAppState(s->state.get());
        p.openRecipe(recipe);
        QVERIFY(!p.chosenIds().isEmpty());
        // Every tick is cleared, so saving asks for the recipe to leave all its cookbooks.
        for (qint64 id : p.chosenIds())
            p.setChosen(id, false);
        QVERIFY(p.chosenIds().isEmpty());

        QSignalSpy saved(&p, &CookbookPickerModel::saved);
        QSignalSpy recipeReloaded(s->state->recipes(), &RecipeByIdNotifier::recipeChanged);
        QSignalSpy libraryReloaded(s->state->library(), &LibraryNotifier::changed);
        act(p, [&] { p.save(); });
        QCOMPARE(saved.count(), 1);
        QVERIFY(waitTask(api::getRecipe(s->api(), recipe)).collections.isEmpty());
        // The recipe, the cookbook list and the library reload.
        QCOMPARE(recipeReloaded.count(), 1);
        QVERIFY(!s->state->recipes()->cached(recipe));
        // Weeknight's count goes from 6 to 5 once the cookbook list reloads, which happens
        // asynchronously, hence the timed wait.
        QTRY_COMPARE_WITH_TIMEOUT(s->state->cookbooks()->find(book).value_or(Collection{}).count, qint64(5), 10000);
        QVERIFY(libraryReloaded.count() > 0);
    }

    void pickerFailureKeepsTheSheetOpen()
    {
        auto s = signIn();
        QVERIFY(listLoaded(*s->state));
        // A recipe in no cookbook, so after one create exactly one id is ticked.
        const qint64 recipe = recipeIn(*s, QString());
        CookbookPickerModel p;
        p.setAppState(s->state.get());
        p.openRecipe(recipe);
        QTRY_VERIFY_WITH_TIMEOUT(p.recipeId() == recipe && !p.busy(), 10000);
        p.setNewName(QStringLiteral("Short-lived"));
        act(p, [&] { p.create(); });
        const QList<qint64> chosen = p.chosenIds();
        QCOMPARE(chosen.size(), 1);
        // Someone else deletes it before "Save".
        waitTask(api::collectionDelete(s->api(), chosen.first()));

        QSignalSpy saved(&p, &CookbookPickerModel::saved);
        // The save fails: finished still fires, saved does not, an error is set, the ticks stay as
        // they were and the recipe stays in no cookbook.
        act(p, [&] { p.save(); });
        QCOMPARE(saved.count(), 0);
        QVERIFY(!p.error().isEmpty());
        QCOMPARE(p.chosenIds(), chosen); // the choices stay as they were
        QVERIFY(waitTask(api::getRecipe(s->api(), recipe)).collections.isEmpty());
    }

    // The page as a person sees it, driven with mouse and keyboard.
    void pageCreatesRenamesDeletesAndOpens()
    {
        auto s = signIn();
        // The global instance is set before the frame is shown, and cleared at the end.
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(1000, 760)));
        // From the content item, so that popups in the overlay are found too.
        auto *root = view.contentItem();
        auto find = [&](const QString &name) { return findShown(root, name); };
        auto shown = [&](const QString &name) { return find(name) != nullptr; };
        // Clicks the centre of the visible item, mapped to scene coordinates; a missing item fails
        // with its name.
        auto click = [&](const QString &name) {
            auto *item = find(name);
            QVERIFY2(item, qPrintable(name));
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        };
        // Open means the popup exists and its "opened" property is true; closed means it exists
        // and is not visible, and a missing popup counts as neither.
        auto popupOpen = [&](const char *name) {
            QObject *p = findByName(root, QString::fromLatin1(name));
            return p && p->property("opened").toBool();
        };
        auto popupClosed = [&](const char *name) {
            QObject *p = findByName(root, QString::fromLatin1(name));
            return p && !p->property("visible").toBool();
        };
        // Sends each character through toLatin1, so only Latin-1 text can be typed.
        auto type = [&](const QString &text) {
            for (QChar c : text)
                QTest::keyClick(&view, c.toLatin1());
        };

        s->state->router()->selectTab(0);
        // Cards are named by row, so card1 is weeknight and card0 is baking.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("cookbookCard1")), 10000);
        QVERIFY(!shown(QStringLiteral("cookbooksEmpty")));
        QVERIFY(!shown(QStringLiteral("cookbooksLoading")));
        QCOMPARE(findByName(find(QStringLiteral("cookbookCard1")), QStringLiteral("cookbookName"))->property("text").toString(), weeknight);
        QCOMPARE(findByName(find(QStringLiteral("cookbookCard0")), QStringLiteral("cookbookLine"))->property("text").toString(),
                 QStringLiteral("4 recipes"));
        auto *card = find(QStringLiteral("cookbookCard0"));
        QVERIFY(card->width() <= 220);
        // Cards keep width/height near 0.85: for example a 187×220 card gives 0.85, which rounds
        // to 85.
        QCOMPARE(qRound(card->width() / card->height() * 100), 85);
        QCOMPARE(findByName(root, QStringLiteral("newCookbookButton"))->property("text").toString(), QStringLiteral("New cookbook"));
        shot(view, "cookbooks");

        // New cookbook: the name field has the focus, Enter creates, the toast says so.
        click(QStringLiteral("newCookbookButton"));
        QTRY_VERIFY(popupOpen("newCookbookDialog"));
        // The name field gets focus, so typing needs no click first.
        QTRY_VERIFY(find(QStringLiteral("newCookbookDialogName"))->hasActiveFocus());
        type(QStringLiteral(" Picnics "));
        shot(view, "cookbooks-new");
        QTest::keyClick(&view, Qt::Key_Return);
        // A third card appears once the list reloads; the toast names the trimmed name.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("cookbookCard2")), 10000);
        QTRY_COMPARE(s->state->toasts()->message(),
                     QStringLiteral("Cookbook “Picnics” created — open a recipe → ⋮ → Cookbooks… to fill it."));
        QTRY_VERIFY(shown(QStringLiteral("toastMessage")));

        // The ⋮ button opens the menu; rename starts from the name; Escape cancels and stays here.
        QTRY_VERIFY(popupClosed("newCookbookDialog"));
        click(QStringLiteral("cookbookMore0")); // "Picnics" sorts first
        QTRY_VERIFY(popupOpen("cookbookMenu"));
        QCOMPARE(findByName(root, QStringLiteral("cookbookMenuName"))->property("text").toString(), QStringLiteral("Picnics"));
        // A new cookbook has 0 recipes.
        QCOMPARE(findByName(root, QStringLiteral("cookbookMenuCount"))->property("text").toString(), QStringLiteral("0 recipes"));
        shot(view, "cookbooks-menu");
        click(QStringLiteral("cookbookRename"));
        QTRY_VERIFY(popupOpen("editCookbookDialog"));
        QCOMPARE(find(QStringLiteral("editCookbookDialogName"))->property("text").toString(), QStringLiteral("Picnics"));
        QTRY_VERIFY(find(QStringLiteral("editCookbookDialogName"))->hasActiveFocus());
        shot(view, "cookbooks-edit");
        // Escape closes the edit dialog without navigating away from tab 0.
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(popupClosed("editCookbookDialog"));
        QCOMPARE(s->state->router()->currentTab(), 0);

        // The keyboard: Tab to the grid, the menu of the card with the ring by Shift+F10.
        QQuickItem *grid = find(QStringLiteral("cookbookGrid"));
        // Focus is forced onto the grid, then Shift+F10 opens the menu for the current card.
        grid->forceActiveFocus();
        QTRY_VERIFY(grid->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(popupOpen("cookbookMenu"));
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(popupClosed("cookbookMenu"));
        QCOMPARE(s->state->router()->currentTab(), 0);

        // Right-click opens the same menu; delete asks first with "Cancel" holding the keyboard,
        // so a stray Enter cancels; Tab to "Delete" and Enter confirms.
        auto *picnics = find(QStringLiteral("cookbookCard0"));
        // Right-click near the card's lower-left corner, 20 px in from each edge.
        QTest::mouseClick(&view, Qt::RightButton, {}, picnics->mapToScene(QPointF(20, picnics->height() - 20)).toPoint());
        QTRY_VERIFY(popupOpen("cookbookMenu"));
        click(QStringLiteral("cookbookDelete"));
        QTRY_VERIFY(popupOpen("deleteCookbookDialog"));
        shot(view, "cookbooks-delete");
        QCOMPARE(findByName(root, QStringLiteral("deleteCookbookDialog"))->property("title").toString(),
                 QStringLiteral("Delete “Picnics”?"));
        QTRY_VERIFY(find(QStringLiteral("deleteCancel"))->hasActiveFocus());
        // Enter presses Cancel, the button that has the keyboard: nothing is deleted.
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY(popupClosed("deleteCookbookDialog"));
        // Waits 200 ms so that a wrongly started delete would have landed before the count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(s->state->cookbooks()->count(), 3);
        QTest::mouseClick(&view, Qt::RightButton, {}, picnics->mapToScene(QPointF(20, picnics->height() - 20)).toPoint());
        QTRY_VERIFY(popupOpen("cookbookMenu"));
        click(QStringLiteral("cookbookDelete"));
        QTRY_VERIFY(popupOpen("deleteCookbookDialog"));
        QTRY_VERIFY(find(QStringLiteral("deleteCancel"))->hasActiveFocus());
        // Tab moves focus from Cancel to Delete, and Enter then confirms.
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("deleteConfirm"))->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Return);
        // Once Picnics is gone only two cards remain, and card0 is baking again.
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("cookbookCard2")), 10000);
        QCOMPARE(s->state->cookbooks()->count(), 2);

        // A tap opens the cookbook in the library.
        QTRY_VERIFY(popupClosed("deleteCookbookDialog"));
        click(QStringLiteral("cookbookCard0"));
        QTRY_COMPARE(s->state->router()->currentTab(), 2);
        // Clicking a card opens the library filtered by that cookbook.
        QCOMPARE(s->state->libraryQuery()->collectionId(), s->bookId(baking));

        // Any QML warning raised during the run fails the test, and its text is listed.
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    // An outage: the failure offers Retry, and F5 or coming back to the tab reloads.
    void failureOffersRetryAndF5Reloads()
    {
        // A scripted local peer stands in for the server, so failures can be switched on and off.
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        int asked = 0;
        bool serverUp = false;
        // Requests not for the cookbook list get an empty JSON object; cookbook-list requests are
        // counted and get HTTP 500 while serverUp is false, otherwise one cookbook.
        peer.setHandler([&](const ScriptedPeer::Request &req) {
            if (!req.target.contains("r=collections"))
                return ScriptedPeer::Reply{200, "application/json", "{}", false};
            ++asked;
            if (!serverUp)
                return ScriptedPeer::Reply{500, "text/html", "<h1>down</h1>", false};
            return ScriptedPeer::Reply{200, "application/json", R"({"collections":[{"id":1,"name":"Back again","count":2}]})", false};
        });
        FakePlatform platform;
        AppState state(platform.services());
        waitTask(state.restore());
        // Signs in straight to the peer with a token and no user, with no login call.
        waitTask(state.session()->signIn(peer.url(), QStringLiteral("t"), std::nullopt));
        AppState::setInstance(&state);
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(900, 650)));
        auto *root = view.contentItem();
        auto find = [&](const QString &name) { return findShown(root, name); };
        state.router()->selectTab(0);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("cookbooksError")), 10000);
        // A 500 reply shows as "Server error (HTTP 500)." in the error view.
        QCOMPARE(findByName(find(QStringLiteral("cookbooksError")), QStringLiteral("failureText"))->property("text").toString(),
                 QStringLiteral("Server error (HTTP 500)."));
        const int before = asked;
        // Retry sends another request, which still fails, so the error view stays.
        clickItem(&view, find(QStringLiteral("retryButton")));
        QTRY_VERIFY(asked > before);
        QTRY_VERIFY(find(QStringLiteral("cookbooksError")));

        // F5 on this tab reloads; the server is back, the card shows.
        serverUp = true;
        // With the peer answering again, F5 on this tab reloads and the card replaces the error.
        QTest::keyClick(&view, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("cookbookCard0")), 10000);
        QVERIFY(!find(QStringLiteral("cookbooksError")));

        // Down again; leaving the tab and coming back reloads a failed list.
        serverUp = false;
        // An explicit reload while the peer is failing puts the error back.
        state.cookbooks()->reload();
        QTRY_VERIFY(find(QStringLiteral("cookbooksError")));
        serverUp = true;
        // Switching away and back to tab 0 reloads the failed list.
        state.router()->selectTab(2);
        state.router()->selectTab(0);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("cookbookCard0")), 10000);

        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    void pageShowsTheEmptyState()
    {
        auto s = signIn(TestServer::otherHouseEmail);
        AppState::setInstance(s->state.get());
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(900, 700)));
        s->state->router()->selectTab(0);
        auto *root = view.contentItem();
        // Looked up with findByName, not findShown, so the item is found even while hidden and
        // then checked for visibility.
        QTRY_VERIFY_WITH_TIMEOUT(findByName(root, QStringLiteral("cookbooksEmpty"))
                                     && findByName(root, QStringLiteral("cookbooksEmpty"))->property("visible").toBool(),
                                 10000);
        shot(view, "cookbooks-empty");
        QCOMPARE(findByName(root, QStringLiteral("cookbooksEmptyTitle"))->property("text").toString(),
                 QStringLiteral("No cookbooks yet"));
        QCOMPARE(findByName(root, QStringLiteral("cookbooksEmptyText"))->property("text").toString(),
                 QStringLiteral("Curated groups of recipes — “Weeknight dinners”, “Christmas”, “Dad’s favourites”. "
                                "Create one, then add recipes from their ⋮ menu."));
        // The grid still exists but is hidden while the list is empty.
        QVERIFY(!findByName(root, QStringLiteral("cookbookGrid"))->property("visible").toBool());
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    // The picker sheet on its own, opened with a recipe id.
    void pickerSheetTicksAndSaves()
    {
        auto s = signIn();
        QVERIFY(listLoaded(*s->state));
        const qint64 recipe = recipeIn(*s, QString());
        AppState::setInstance(s->state.get());
        QQuickView view;
        // The engine is prepared before loading the host, whose QML imports the app's module.
        kettlewise::prepareEngine(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(800, 700);
        // A throwaway QML file hosts only the picker, so the sheet is tested outside the app
        // frame.
        QTemporaryDir dir;
        QFile host(dir.filePath(QStringLiteral("PickerHost.qml")));
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.write("import QtQuick\nimport Kettlewise\nItem {\n  CookbookPicker {}\n}\n");
        host.close();
        view.setSource(QUrl::fromLocalFile(host.fileName()));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *root = view.contentItem();
        auto *sheet = findByName(view.rootObject(), QStringLiteral("cookbookPicker"));
        QVERIFY(sheet);
        // show takes the recipe id wrapped in a QVariant.
        QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, QVariant(recipe)));
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto *model = qobject_cast<CookbookPickerModel *>(findByName(root, QStringLiteral("cookbookPickerModel")));
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->recipeId() == recipe && !model->busy(), 10000);
        // Row 1 is weeknight; the chosen recipe is in no cookbook, so the row starts unticked.
        auto *row = qobject_cast<QQuickItem *>(findByName(root, QStringLiteral("pickerRow1")));
        QVERIFY(row);
        QVERIFY(!row->property("checked").toBool());
        shot(view, "cookbook-picker");
        QTest::mouseClick(&view, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_VERIFY(row->property("checked").toBool());
        // Clicking the row ticks only weeknight.
        QCOMPARE(model->chosenIds(), QList<qint64>{s->bookId(weeknight)});

        auto *save = qobject_cast<QQuickItem *>(findByName(root, QStringLiteral("pickerSave")));
        QTest::mouseClick(&view, Qt::LeftButton, {}, save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        // A successful save hides the sheet, and the server then holds the recipe in weeknight.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->property("visible").toBool(), 10000);
        QCOMPARE(refIds(waitTask(api::getRecipe(s->api(), recipe)).collections), QList<qint64>{s->bookId(weeknight)});
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }
};

// The test class is declared in this .cpp, so its moc output is included at the end of the file.
QTEST_MAIN(CookbooksTest)
#include "tst_cookbooks.moc"

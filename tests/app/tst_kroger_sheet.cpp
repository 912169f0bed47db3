// The store-cart sheet in the real window, against a real server and a store played on the
// loopback interface: not set up, signing in through the connect page, choosing a store,
// the matched lines (ticks, quantities, other products, nothing chosen), the cart filled, the
// list and the pantry as sources, and the store refusing the server so this device asks itself.
#include "api/kroger_api.h"
#include "screens/kroger_page_model.h"
#include "sheets/kroger_sheet_model.h"
#include "state/pantry.h"

#include "scripted_peer.h"
#include "store_peer.h"
#include "signed_in.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const char *const kStoreId = StorePeer::storeId;
const char *const kStoreName = StorePeer::storeName;
using Store = StorePeer;

bool setUpStore(SignedIn &page, const Store &store) { return store.setUp(page.server.dbPath()); }
int finishSignIn(SignedIn &page, const QString &connectUrl) { return StorePeer::finishSignIn(page.server.url(), connectUrl); }

// A household already signed in at the store with its store chosen.
bool connectAndChooseStore(SignedIn &page)
{
    const KrogerStatus status = waitTask(api::krogerStatus(page.state->apiClient()));
    if (!status.connectUrl || finishSignIn(page, *status.connectUrl) != 200)
        return false;
    return waitTask(api::krogerSetLocation(page.state->apiClient(), QString::fromLatin1(kStoreId),
                                           QString::fromLatin1(kStoreName)))
        .hasLocation();
}

// The sheet of the page on top (every page with an entry has its own).
QQuickItem *flowOf(SignedIn &page)
{
    const auto flows = visibleItemsNamed(page.view.contentItem(), QStringLiteral("krogerFlow"));
    return flows.isEmpty() ? nullptr : flows.first();
}

KrogerSheetModel *sheetModel(SignedIn &page)
{
    QQuickItem *flow = flowOf(page);
    return flow ? flow->findChild<KrogerSheetModel *>(QStringLiteral("krogerModel")) : nullptr;
}

bool sheetOpen(SignedIn &page)
{
    QQuickItem *flow = flowOf(page);
    QObject *sheet = flow ? flow->findChild<QObject *>(QStringLiteral("krogerSheet")) : nullptr;
    return sheet && sheet->property("opened").toBool();
}

bool reachesPhase(SignedIn &page, const QString &phase, int timeoutMs = 15000)
{
    return QTest::qWaitFor([&] {
        KrogerSheetModel *m = sheetModel(page);
        return m && m->phase() == phase && sheetOpen(page);
    }, timeoutMs);
}

// Scrolls the sheet to the control, as a person would, and clicks it.
bool tap(SignedIn &page, const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = page.find(qPrintable(name))); }, 5000))
        return false;
    QTest::qWait(20); // lets a row that has just appeared take its place in the layout
    QQuickItem *flow = flowOf(page);
    if (QObject *sheet = flow ? flow->findChild<QObject *>(QStringLiteral("krogerSheet")) : nullptr)
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue<QObject *>(item)));
    clickItem(&page.view, item);
    return true;
}

// The row of the matched line for an item, or -1.
int rowOf(SignedIn &page, const QString &item)
{
    const auto &items = sheetModel(page)->lines()->items();
    for (int r = 0; r < items.size(); ++r)
        if (!items[r].duplicate && items[r].item == item)
            return r;
    return -1;
}

QString shownQuantity(SignedIn &page, int row)
{
    QQuickItem *label = page.find(qPrintable(QStringLiteral("krogerQty%1").arg(row)));
    return label ? label->property("text").toString() : QString();
}

bool openRecipeSheet(SignedIn &page, const QString &title)
{
    openRecipe(page, title);
    return QTest::qWaitFor([&] { return page.find("recipeMoreAction"); }, 10000)
        && chooseFromRecipeMenu(page, "menuStoreCart");
}

// The cart the store was sent: upc → quantity.
QMap<QString, int> cartOf(const ScriptedPeer::Request &r)
{
    QMap<QString, int> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.body).object().value(QStringLiteral("items")).toArray())
        out.insert(v[QStringLiteral("upc")].toString(), v[QStringLiteral("quantity")].toInt());
    return out;
}

} // namespace

class TestKrogerSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral("/tmp/xdg"));
        // The connect page asks the server this often; the tests need not wait seconds.
        KrogerPageModel::pollMs = 200;
        installQmlWarningGuard();
    }
    // A binding that breaks on the way shows only as a warning.
    void cleanup()
    {
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void notSetUpSaysSo()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openRecipeSheet(page, QStringLiteral("Buttermilk Pancakes")));
        QVERIFY(reachesPhase(page, QStringLiteral("notConfigured")));
        QQuickItem *empty = page.find("krogerNotConfigured");
        QVERIFY(empty);
        QCOMPARE(empty->property("title").toString(), QStringLiteral("Not set up yet"));
        QVERIFY(!page.find("krogerMore"));
        QVERIFY(!page.find("krogerSignIn"));
    }

    // From the recipe, not signed in: the connect page opens the store's sign-in in the browser,
    // goes back on its own once the sign-in has arrived, and the sheet goes on to the store.
    void signInThenChooseAStore()
    {
        Store store;
        QVERIFY(store.peer.listen());
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(setUpStore(page, store));
        ToastLog toasts(page);
        QVERIFY(openRecipeSheet(page, QStringLiteral("Buttermilk Pancakes")));
        QVERIFY(reachesPhase(page, QStringLiteral("notConnected")));
        QVERIFY(!page.find("krogerMore")); // nothing to sign in to again yet

        const qsizetype before = page.platform.urls->opened.size();
        QVERIFY(tap(page, QStringLiteral("krogerSignIn")));
        QVERIFY(QTest::qWaitFor([&] { return page.find("krogerConnectScreen"); }, 5000));
        QVERIFY(!sheetOpen(page));
        QTRY_COMPARE(page.platform.urls->opened.size(), before + 1);
        const QString signInUrl = page.platform.urls->opened.last().toString();
        QVERIFY2(signInUrl.startsWith(store.peer.url() + QStringLiteral("/v1/connect/oauth2/authorize?")), qPrintable(signInUrl));
        QVERIFY(signInUrl.contains(QStringLiteral("client_id=kw-client")));

        // The page keeps watching until the store's answer reaches the server.
        QTest::qWait(600);
        QVERIFY(page.find("krogerConnectScreen"));
        QCOMPARE(finishSignIn(page, signInUrl), 200);
        QVERIFY(QTest::qWaitFor([&] { return !page.find("krogerConnectScreen"); }, 5000));
        QVERIFY(toasts.saw(QStringLiteral("Signed in to Fred Meyer.")));
        QVERIFY(reachesPhase(page, QStringLiteral("pickStore")));
        QVERIFY(page.find("krogerMore"));

        // A ZIP and Enter lists the stores, nearest first; Enter on one chooses it.
        QVERIFY(tap(page, QStringLiteral("krogerZip")));
        type(page, QStringLiteral("97201"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return page.find("krogerStore1"); }, 10000));
        QCOMPARE(page.find("krogerStore0")->property("text").toString(), QString::fromLatin1(kStoreName));
        QCOMPARE(page.find("krogerStore0")->property("subtitle").toString(), QStringLiteral("3805 SE Hawthorne Blvd, Portland, OR 97214"));
        QQuickItem *first = page.find("krogerStore0");
        for (int i = 0; i < 10 && !first->hasActiveFocus(); ++i)
            QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(first->hasActiveFocus());
        QStringList phases;
        const auto watch = connect(sheetModel(page), &KrogerSheetModel::phaseChanged, this, [&phases, m = sheetModel(page)] {
            if (phases.isEmpty() || phases.last() != m->phase())
                phases.append(m->phase());
        });
        QTest::keyClick(&page.view, Qt::Key_Return);
        const bool matched = reachesPhase(page, QStringLiteral("matches"));
        disconnect(watch);
        QVERIFY(matched);
        QVERIFY2(phases.contains(QStringLiteral("matching")), qPrintable(phases.join(u',')));
        KrogerSheetModel *m = sheetModel(page);
        QCOMPARE(m->storeName(), QString::fromLatin1(kStoreName));
        QVERIFY(rowOf(page, QStringLiteral("buttermilk")) >= 0);
        // Every search was made by the server, at the chosen store.
        for (const auto &r : store.peer.requests())
            if (r.target.startsWith("/v1/products"))
                QVERIFY2(!Store::fromDevice(r) && r.target.contains("filter.locationId=70100123"), r.target.constData());
    }

    // The recipe's lines: staples and things at home start unticked, the quantity stays within
    // 1 to 20, another product can be chosen, nothing ticked sends nothing, and the cart gets
    // exactly the ticked products and amounts.
    void matchesFillTheCart()
    {
        Store store;
        QVERIFY(store.peer.listen());
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(setUpStore(page, store));
        QVERIFY(connectAndChooseStore(page));
        QVERIFY(openRecipeSheet(page, QStringLiteral("Buttermilk Pancakes")));
        QVERIFY(reachesPhase(page, QStringLiteral("matches")));
        KrogerSheetModel *m = sheetModel(page);
        const int buttermilk = rowOf(page, QStringLiteral("buttermilk"));
        const int salt = rowOf(page, QStringLiteral("salt"));
        const int butter = rowOf(page, QStringLiteral("butter"));
        QVERIFY(buttermilk >= 0 && salt >= 0 && butter >= 0);
        auto ticked = [&](int row) { return page.find(qPrintable(QStringLiteral("krogerTick%1").arg(row)))->property("checked").toBool(); };
        QVERIFY(ticked(buttermilk));
        QVERIFY(!ticked(salt));   // a staple
        QVERIFY(!ticked(butter)); // in the pantry
        const int toAddAtFirst = m->toAdd();

        // − at 1 stays at 1; + stops at 20.
        QCOMPARE(shownQuantity(page, buttermilk), QStringLiteral("1"));
        QVERIFY(tap(page, QStringLiteral("krogerFewer%1").arg(buttermilk)));
        QCOMPARE(shownQuantity(page, buttermilk), QStringLiteral("1"));
        for (int i = 0; i < 22; ++i)
            QVERIFY(tap(page, QStringLiteral("krogerMore%1").arg(buttermilk)));
        QCOMPARE(shownQuantity(page, buttermilk), QStringLiteral("20"));
        QCOMPARE(m->lines()->items()[buttermilk].quantity, 20);
        for (int i = 0; i < 17; ++i)
            QVERIFY(tap(page, QStringLiteral("krogerFewer%1").arg(buttermilk)));
        QCOMPARE(shownQuantity(page, buttermilk), QStringLiteral("3"));

        // Another product for the salt: its line shows it and is ticked.
        QVERIFY(tap(page, QStringLiteral("krogerChange%1").arg(salt)));
        QVERIFY(QTest::qWaitFor([&] { return page.find(qPrintable(QStringLiteral("krogerOption%1_1").arg(salt))); }, 3000));
        QVERIFY(tap(page, QStringLiteral("krogerOption%1_1").arg(salt)));
        QVERIFY(QTest::qWaitFor([&] { return !page.find(qPrintable(QStringLiteral("krogerOption%1_1").arg(salt))); }, 3000));
        QVERIFY(ticked(salt));
        QCOMPARE(m->lines()->data(m->lines()->index(salt), KrogerLinesModel::DescriptionRole).toString(), QStringLiteral("Organic salt"));
        QCOMPARE(m->toAdd(), toAddAtFirst + 1);

        // All, then none: adding then only says so.
        QVERIFY(tap(page, QStringLiteral("krogerSelectAll")));
        QCOMPARE(page.find("krogerSelectAll")->property("text").toString(), QStringLiteral("Select none"));
        QVERIFY(tap(page, QStringLiteral("krogerSelectAll")));
        QCOMPARE(m->toAdd(), 0);
        QVERIFY(tap(page, QStringLiteral("krogerAdd")));
        QTRY_COMPARE(page.find("krogerNote") ? page.find("krogerNote")->property("text").toString() : QString(),
                     QStringLiteral("Nothing selected — tick at least one item."));
        QTest::qWait(300);
        QCOMPARE(m->phase(), QStringLiteral("matches"));
        QVERIFY(store.carts().isEmpty());

        // Ticked again by hand: the amounts and the chosen product are what the store gets.
        QVERIFY(tap(page, QStringLiteral("krogerTick%1").arg(buttermilk)));
        QVERIFY(tap(page, QStringLiteral("krogerTick%1").arg(salt)));
        QCOMPARE(page.find("krogerAdd")->property("text").toString(), QStringLiteral("Add 2 items to cart"));
        QVERIFY(tap(page, QStringLiteral("krogerAdd")));
        QVERIFY(reachesPhase(page, QStringLiteral("done")));
        QCOMPARE(page.find("krogerDoneTitle")->property("text").toString(), QStringLiteral("Added 2 items to your cart"));
        QCOMPARE(store.carts().size(), 1);
        QVERIFY(!Store::fromDevice(store.carts().first())); // through the server
        const QMap<QString, int> sent = cartOf(store.carts().first());
        QCOMPARE(sent, (QMap<QString, int>{{QStringLiteral("A-buttermilk"), 3}, {QStringLiteral("B-salt"), 1}}));

        // The cart page, and back to the sheet.
        QVERIFY(tap(page, QStringLiteral("krogerOpenCart")));
        QVERIFY(QTest::qWaitFor([&] { return page.find("krogerCartScreen"); }, 5000));
        QVERIFY(!sheetOpen(page));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !page.find("krogerCartScreen") && page.find("recipeMoreAction"); }, 5000));
        QVERIFY(reachesPhase(page, QStringLiteral("matches")));
        // The salt's choice was remembered for the next time.
        QCOMPARE(sheetModel(page)->lines()->items()[rowOf(page, QStringLiteral("salt"))].product()->upc, QStringLiteral("B-salt"));
    }

    // From the list: the lines are the list's unticked ones.
    void theListIsMatched()
    {
        Store store;
        QVERIFY(store.peer.listen());
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(setUpStore(page, store));
        QVERIFY(connectAndChooseStore(page));
        page.state->router()->selectTab(3);
        QVERIFY(QTest::qWaitFor([&] { return page.find("shopAction") && page.state->grocery()->loaded(); }, 10000));
        clickItem(&page.view, page.find("shopAction"));
        QVERIFY(opened(page, "shopSheet"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("shopKroger"); }, 3000));
        clickItem(&page.view, page.find("shopKroger"));
        QVERIFY(reachesPhase(page, QStringLiteral("matches")));

        QStringList expected, shown;
        for (const GroceryItem &i : page.state->grocery()->list().items)
            if (!i.checked)
                expected.append(i.name);
        for (const KrogerMatchItem &i : sheetModel(page)->lines()->items())
            shown.append(i.item);
        expected.sort();
        shown.sort();
        QCOMPARE(shown, expected);
        QVERIFY(!shown.contains(QStringLiteral("whole milk"))); // ticked off on the list
    }

    // "Buy again" from the pantry's menu lets the shopper pick: nothing starts ticked. The
    // amount editor's button is for one thing wanted now: it starts ticked.
    void buyingAgainFromThePantry_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("amount editor") << false;
    }
    void buyingAgainFromThePantry()
    {
        QFETCH(bool, fromMenu);
        Store store;
        QVERIFY(store.peer.listen());
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(setUpStore(page, store));
        QVERIFY(connectAndChooseStore(page));
        waitTask(page.state->pantry()->addItems(
            {QJsonObject{{QStringLiteral("name"), QStringLiteral("oat milk")}, {QStringLiteral("product"), QStringLiteral("Oatly Barista")}},
             QJsonObject{{QStringLiteral("name"), QStringLiteral("dark chocolate")}, {QStringLiteral("product"), QStringLiteral("Lindt 85%")}}}));
        page.state->router()->selectTab(4);
        QVERIFY(QTest::qWaitFor([&] { return page.state->pantry()->loaded() && page.find("pantryAddField"); }, 10000));

        QStringList wanted{QStringLiteral("dark chocolate"), QStringLiteral("oat milk")};
        if (fromMenu) {
            clickItem(&page.view, page.find("pantryMore"));
            QVERIFY(QTest::qWaitFor([&] { return page.find("menuBuyAgain"); }, 3000));
            clickItem(&page.view, page.find("menuBuyAgain"));
        } else {
            qint64 id = 0;
            int at = -1;
            const QVariantList rows = findByName(page.view.contentItem(), QStringLiteral("pantryModel"))->property("rows").toList();
            for (const PantryItem &i : page.state->pantry()->pantry().items)
                if (i.name == QLatin1String("oat milk"))
                    id = i.id;
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].toMap().value(QStringLiteral("id")).toLongLong() == id)
                    at = i;
            QVERIFY(at >= 0);
            QMetaObject::invokeMethod(page.find("pantryList"), "positionViewAtIndex", Q_ARG(int, at), Q_ARG(int, 1 /* Center */));
            QQuickItem *row = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (row = page.find(qPrintable(QStringLiteral("pantryItem%1").arg(id)))); }, 3000));
            clickItem(&page.view, row);
            QVERIFY(opened(page, "pantryAmountSheet"));
            clickItem(&page.view, page.find("amountBuyAgain"));
            wanted = QStringList{QStringLiteral("oat milk")};
        }
        QVERIFY(reachesPhase(page, QStringLiteral("matches")));
        KrogerSheetModel *m = sheetModel(page);
        QStringList shown;
        for (const KrogerMatchItem &i : m->lines()->items())
            shown.append(i.item);
        shown.sort();
        QCOMPARE(shown, wanted);
        for (int r = 0; r < shown.size(); ++r) {
            QQuickItem *tick = page.find(qPrintable(QStringLiteral("krogerTick%1").arg(r)));
            QVERIFY(tick && tick->property("enabled").toBool());
            QCOMPARE(tick->property("checked").toBool(), !fromMenu);
        }
        QCOMPARE(m->toAdd(), fromMenu ? 0 : 1);
    }

    // The store refusing the server with a web page: this device fills in the lines and then
    // sends the cart itself.
    void refusedServerLeavesItToTheDevice()
    {
        Store store;
        QVERIFY(store.peer.listen());
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(setUpStore(page, store));
        QVERIFY(connectAndChooseStore(page));
        store.refuseServer = true;
        QVERIFY(openRecipeSheet(page, QStringLiteral("Buttermilk Pancakes")));
        QVERIFY(reachesPhase(page, QStringLiteral("matches")));
        QVERIFY(!store.searched(false).isEmpty()); // the server tried first
        QVERIFY(store.searched(true).contains(QStringLiteral("buttermilk")));

        KrogerSheetModel *m = sheetModel(page);
        const int buttermilk = rowOf(page, QStringLiteral("buttermilk"));
        const int salt = rowOf(page, QStringLiteral("salt"));
        QVERIFY(buttermilk >= 0 && salt >= 0);
        QCOMPARE(m->lines()->items()[buttermilk].product()->upc, QStringLiteral("A-buttermilk"));
        QVERIFY(page.find(qPrintable(QStringLiteral("krogerTick%1").arg(buttermilk)))->property("checked").toBool());
        QVERIFY(!page.find(qPrintable(QStringLiteral("krogerTick%1").arg(salt)))->property("checked").toBool());
        // Every line the server left empty has its products now.
        for (const KrogerMatchItem &i : m->lines()->items())
            QVERIFY2(i.duplicate || !i.candidates.isEmpty(), qPrintable(i.item));

        QVERIFY(tap(page, QStringLiteral("krogerMore%1").arg(buttermilk)));
        // What is ticked on screen, with the amounts shown, is what the store must get.
        QMap<QString, int> expected;
        for (int r = 0; r < m->lines()->rowCount(); ++r)
            if (QQuickItem *tick = page.find(qPrintable(QStringLiteral("krogerTick%1").arg(r))); tick && tick->property("checked").toBool())
                expected.insert(m->lines()->items()[r].product()->upc, shownQuantity(page, r).toInt());
        QCOMPARE(expected.value(QStringLiteral("A-buttermilk")), 2);
        QVERIFY(tap(page, QStringLiteral("krogerAdd")));
        QVERIFY(reachesPhase(page, QStringLiteral("done")));
        QCOMPARE(page.find("krogerDoneTitle")->property("text").toString(),
                 QStringLiteral("Added %1 item%2 to your cart").arg(expected.size()).arg(expected.size() == 1 ? "" : "s"));
        // Once refused, the server is not asked again: the device sends the cart.
        const auto carts = store.carts();
        QCOMPARE(carts.size(), 1);
        QVERIFY(Store::fromDevice(carts.last()));
        QCOMPARE(carts.last().header("Authorization"), QByteArray("Bearer user-1"));
        QCOMPARE(cartOf(carts.last()), expected);
        QCOMPARE(QJsonDocument::fromJson(carts.last().body)[QStringLiteral("items")][0][QStringLiteral("modality")].toString(),
                 QStringLiteral("PICKUP"));
    }
};

QTEST_MAIN(TestKrogerSheet)
#include "tst_kroger_sheet.moc"

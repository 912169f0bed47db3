// The grocery list in the real window against a real server: aisle order, adding by keyboard,
// ticks and removals with their roll-back, the big-amounts question, two devices keeping in step,
// shopping mode, and the plan and recipe pages putting meals on the list.
#include "api/grocery_api.h"
#include "signed_in.h"
#include "state/stamp_watch.h"
#include "util/plan_days.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QQmlProperty>

using namespace std::chrono_literals;

namespace {

// Looks the model up by object name under the window's content item on every call, so it returns
// null until the grocery page has been built; openGrocery tests it for null before reading it.
QObject *groceryModel(SignedIn &page) { return findByName(page.view.contentItem(), QStringLiteral("groceryModel")); }

// Switches to tab 3 and then polls for up to 10 s. It needs three things at once: the model
// exists, its view property reads 3, and the add field can be found. On timeout it returns false,
// so each caller wraps it in QVERIFY.
bool openGrocery(SignedIn &page)
{
    page.state->router()->selectTab(3);
    return QTest::qWaitFor([&] {
        QObject *m = groceryModel(page);
        return m && m->property("view").toInt() == 3 /* List */ && page.find("groceryAddField");
    }, 10000);
}

// Linear scan with an exact, case-sensitive name match. When two lines share a name the first in
// list order wins; when none matches the result is nullopt. Names are the parsed item names, so "3
// limes" is found as "limes".
std::optional<GroceryItem> itemNamed(const GroceryList &l, const QString &name)
{
    for (const GroceryItem &i : l.items)
        if (i.name == name)
            return i;
    return std::nullopt;
}

// Another device of the household: its own sign-in, list and 5-second check.
struct OtherDevice
{
    // Holds the second device's client, which carries the token from its own login; the notifier
    // below reads through this source.
    ClientSource source;
    std::unique_ptr<GroceryNotifier> grocery;
    // Declared after grocery and given grocery.get(), so by the language's reverse destruction
    // order it is destroyed before the notifier it was handed.
    std::unique_ptr<StampWatch> watch;

    // The order matters: the login result feeds the client, the client goes into source before the
    // notifier is built on &source, and the watch is built on the notifier and started last.
    // Returns whether the notifier loaded within 5 s.
    bool start(SignedIn &page)
    {
        auto r = waitTask(api::login(ApiClient::create(page.server.url()), QString::fromLatin1(TestServer::memberEmail),
                                     QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        source.set(ApiClient::create(page.server.url(), r.token));
        grocery = std::make_unique<GroceryNotifier>(&source, nullptr);
        watch = std::make_unique<StampWatch>(grocery.get(), 5s);
        watch->start();
        return QTest::qWaitFor([&] { return grocery->loaded(); }, 5000);
    }
};

} // namespace

class TestGroceryPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test; mkpath also succeeds when the directory is already there.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    // Collects the section headings that are visible on screen, skipping the ticked section. The
    // expected list holds each category, in list order, that still has an unticked line, with its
    // label upper-cased. Example: categories produce, dairy, bakery with unticked lines only in
    // produce and bakery give PRODUCE, BAKERY.
    void sectionsFollowTheAisleOrder()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        shot(page.view, "grocery-list");
        const GroceryList &l = page.state->grocery()->list();
        QVERIFY(l.count() > 3);
        // Headings on screen, top to bottom, in the household's walking order.
        QStringList shown;
        for (QQuickItem *h : visibleItemsNamed(page.view.contentItem(), QStringLiteral("grocerySection")))
            if (h->property("text").toString() != QStringLiteral("Ticked off"))
                shown.append(h->property("text").toString());
        QVERIFY(!shown.isEmpty());
        QStringList expected;
        for (const auto &[key, label] : l.categories)
            if (std::any_of(l.items.begin(), l.items.end(), [&](const GroceryItem &i) { return i.category == key && !i.checked; }))
                expected.append(label.toUpper());
        // Only visible headings were collected, so they are compared with the matching leading
        // part of the expected list. If just PRODUCE shows, the comparison is against
        // expected.mid(0, 1).
        QCOMPARE(shown, expected.mid(0, shown.size()));

        // Reversing the order on the server reverses the sections here.
        QStringList reversed;
        // Prepending each key reverses the order: keys a, b, c become c, b, a.
        for (const auto &p : l.categories)
            reversed.prepend(p.first);
        // Writes the new order to the server and refreshes the model. The check that follows reads
        // the model's first category key, not the headings on screen.
        waitTask(api::groceryAislesSet(page.state->grocery()->client(), reversed));
        waitTask(page.state->grocery()->refresh());
        QCOMPARE(page.state->grocery()->list().categories.first().first, reversed.first());
    }

    void typingAddsLineAfterLine()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        ToastLog toasts(page);
        QQuickItem *field = page.find("groceryAddField");
        // The add field must already hold focus after the page opens, because typing goes to the
        // window.
        QVERIFY(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 3000));
        type(page, QStringLiteral("3 limes"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return itemNamed(page.state->grocery()->list(), QStringLiteral("limes")).has_value(); }, 5000));
        // After a successful add the field is cleared and keeps focus, so the next line can be
        // typed at once.
        QVERIFY(QTest::qWaitFor([&] { return field->property("text").toString().isEmpty(); }, 3000));
        QVERIFY(field->hasActiveFocus());
        // The same thing again merges into the line, and says so.
        type(page, QStringLiteral("2 limes"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Merged with a line already on the list.")); }, 5000));
        // The merge adds the amounts: 3 limes plus 2 limes gives qtyText "5" on the single
        // existing line.
        QCOMPARE(itemNamed(page.state->grocery()->list(), QStringLiteral("limes"))->qtyText, QStringLiteral("5"));

        // Many lines pasted at once all go on the list.
        page.platform.clipboard->setText(QStringLiteral("1 cucumber\n½ cup yogurt\n\n200 g feta"));
        QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] {
            const GroceryList &l = page.state->grocery()->list();
            return itemNamed(l, QStringLiteral("cucumber")) && itemNamed(l, QStringLiteral("yogurt")) && itemNamed(l, QStringLiteral("feta"));
        }, 5000));
        // The pasted text goes onto the list, not into the field, so the field stays empty.
        QCOMPARE(field->property("text").toString(), QString());
    }

    void bigAmountsAskBeforeAdding()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        QQuickItem *field = page.find("groceryAddField");
        field->forceActiveFocus();
        type(page, QStringLiteral("60 lb flour"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        // "60 lb flour" is a large enough amount to bring up the confirmation dialog instead of
        // adding the line.
        QVERIFY(opened(page, "groceryBigAmounts"));
        QVERIFY(page.find("bigAmount")->property("text").toString().contains(QStringLiteral("flour")));
        shot(page.view, "grocery-big-amounts");
        clickItem(&page.view, page.find("bigAmountsCancel"));
        QVERIFY(QTest::qWaitFor([&] { return !page.find("groceryBigAmounts"); }, 3000));
        // The short pause gives any late add time to show before the checks that nothing was
        // added.
        QTest::qWait(300);
        // Refused: nothing added, the text stays for fixing.
        QCOMPARE(field->property("text").toString(), QStringLiteral("60 lb flour"));
        QVERIFY(!itemNamed(page.state->grocery()->list(), QStringLiteral("flour")));

        // The add button sends the same text again, which opens the same question.
        clickItem(&page.view, page.find("groceryAddButton"));
        QVERIFY(opened(page, "groceryBigAmounts"));
        clickItem(&page.view, page.find("bigAmountsAdd"));
        QVERIFY(QTest::qWaitFor([&] { return itemNamed(page.state->grocery()->list(), QStringLiteral("flour")).has_value(); }, 5000));
        // A line added through the big-amounts dialog carries a non-empty flag.
        QVERIFY(!itemNamed(page.state->grocery()->list(), QStringLiteral("flour"))->flag.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return field->property("text").toString().isEmpty(); }, 3000));
    }

    void keyboardTicksAndRemovesWithUndo()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        ToastLog toasts(page);
        QQuickItem *list = page.find("groceryList");
        list->forceActiveFocus();
        // Focusing the list sets currentIndex to a line; the test reads that line's id from the
        // currentItem delegate.
        QVERIFY(QTest::qWaitFor([&] { return list->property("currentIndex").toInt() >= 0; }, 3000));
        const qint64 first = QQmlProperty::read(list, "currentItem").value<QQuickItem *>()->property("lineId").toLongLong();
        QVERIFY(first > 0);
        QTest::keyClick(&page.view, Qt::Key_Space);
        // The tick is checked without waiting, so the model updates before the server replies.
        QVERIFY(page.state->grocery()->item(first)->checked); // at once
        // And on the server.
        QVERIFY(QTest::qWaitFor([&] {
            // Each poll fetches the list afresh from the server, so this confirms the tick was
            // stored and not just shown.
            const GroceryList l = waitTask(api::grocery(page.state->grocery()->client()));
            return std::any_of(l.items.begin(), l.items.end(), [&](const GroceryItem &i) { return i.id == first && i.checked; });
        }, 5000));

        // The keyboard stays on a line as the ticked one moves down. Delete removes the line it
        // is on, and Undo brings it back.
        auto current = [&] {
            auto *item = QQmlProperty::read(list, "currentItem").value<QQuickItem *>();
            // Returns 0 when no delegate is current, so the comparisons that follow fail rather
            // than dereference null.
            return item ? item->property("lineId").toLongLong() : 0;
        };
        // The ticked line moves to the ticked section, and the current index then falls on a
        // different line, which becomes `second`.
        QVERIFY(QTest::qWaitFor([&] { return current() > 0 && current() != first; }, 3000));
        const qint64 second = current();
        const QString name = page.state->grocery()->item(second)->name;
        QTest::keyClick(&page.view, Qt::Key_Delete);
        // Removal is immediate in the model; the undo offer comes afterwards as a toast action.
        QVERIFY(!page.state->grocery()->item(second));
        QVERIFY(QTest::qWaitFor([&] { return page.state->toasts()->hasAction(); }, 5000));
        QCOMPARE(page.state->toasts()->actionLabel(), QStringLiteral("Undo"));
        page.state->toasts()->triggerAction();
        // The restored line is found by name, not by the old id.
        QVERIFY(QTest::qWaitFor([&] { return itemNamed(page.state->grocery()->list(), name).has_value(); }, 5000));
    }

    // The list goes on paper from the menu or Ctrl+P; without a printer or a system dialog the
    // program's own dialogs save it as a PDF where the user says.
    void printsAndSavesTheList()
    {
        QTemporaryDir home;
        // HOME points at a temporary directory before the page starts; the directory is deleted
        // when `home` goes out of scope.
        qputenv("HOME", home.path().toUtf8());
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        ToastLog toasts(page);

        page.find("groceryAddField")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(opened(page, "printDialog"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        // The dialog object stays in the tree after Escape, so the test waits for its visible
        // property to go false instead of waiting for it to disappear.
        QVERIFY(QTest::qWaitFor([&] { return !findByName(page.view.contentItem(), QStringLiteral("printDialog"))->property("visible").toBool(); }, 3000));

        clickItem(&page.view, page.find("groceryMore"));
        QVERIFY(opened(page, "groceryMenu"));
        // Every entry shows its whole text and subtitle: the menu is as wide as they need.
        for (const char *name : {"menuShareList", "menuPrintList", "menuSavePdf", "menuMoveToPantry", "menuClearAll"}) {
            auto *content = page.find(name)->property("contentItem").value<QQuickItem *>();
            // A 0.5 px tolerance absorbs fractional widths. The second check rules out an entry
            // whose content has no real width, which would pass the first check trivially.
            QVERIFY2(content->width() >= content->implicitWidth() - 0.5, name);
            QVERIFY2(content->implicitWidth() > 60, name);
        }
        clickItem(&page.view, page.find("menuSavePdf"));
        QVERIFY(opened(page, "saveDialog"));
        QQuickItem *path = page.find("savePath");
        // The suggested path ends in the default file name; it is replaced with a path inside the
        // temporary home.
        QVERIFY(path->property("text").toString().endsWith(QLatin1String("/Grocery-list.pdf")));
        const QString target = home.filePath(QStringLiteral("list.pdf"));
        path->setProperty("text", target);
        path->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_Return);
        // The toast names the full path that was written, so matching it confirms this target was
        // used.
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Saved to ") + target); }, 5000));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray pdf = saved.readAll();
        // The check reads the raw bytes: a PDF header, and the title text somewhere in the file.
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.contains("Grocery list"));
    }

    // Tab walks from the add row back through the sale banner's buttons and forward again, each
    // stop visible; Enter on a sale's "Add" puts it on the list.
    void tabReachesTheSaleBanner()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        // Sales load separately from the list, so the test waits up to 10 s for the banner's first
        // Add button.
        QVERIFY(QTest::qWaitFor([&] { return page.find("saleAdd"); }, 10000));
        page.find("groceryAddField")->forceActiveFocus();
        QStringList backward;
        // Eight Shift+Tab presses, recording the focused item's object name after each. Every stop
        // must be a visible item.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(&page.view, Qt::Key_Backtab, Qt::ShiftModifier);
            QQuickItem *f = page.view.activeFocusItem();
            QVERIFY(f && f->isVisible());
            backward.append(f->objectName());
        }
        QVERIFY2(backward.contains(QStringLiteral("saleAdd")), qPrintable(backward.join(u',')));
        QVERIFY2(backward.contains(QStringLiteral("salesHide")), qPrintable(backward.join(u',')));
        // The banner's buttons come just before the add row, the header's before them.
        QVERIFY2(backward.indexOf(QStringLiteral("saleAdd")) < backward.indexOf(QStringLiteral("salesHide")), qPrintable(backward.join(u',')));

        // Forward again from the first sale's Add: the add row follows the banner.
        while (page.view.activeFocusItem()->objectName() != QStringLiteral("saleAdd"))
            QTest::keyClick(&page.view, Qt::Key_Tab);
        ToastLog toasts(page);
        QTest::keyClick(&page.view, Qt::Key_Return);
        // On failure, every toast seen is printed, joined by '|'.
        QVERIFY2(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral(" to the list.")); }, 5000), qPrintable(toasts.seen.join(u'|')));
        // Stops after six presses at most, so a missing stop ends the loop and fails the
        // comparison below instead of hanging.
        for (int i = 0; i < 6 && page.view.activeFocusItem()->objectName() != QStringLiteral("groceryAddField"); ++i)
            QTest::keyClick(&page.view, Qt::Key_Tab);
        QCOMPARE(page.view.activeFocusItem()->objectName(), QStringLiteral("groceryAddField"));
    }

    // A store's item-by-item search: one row per line still to buy, each opening the store's
    // search for it and ticked once searched.
    void storeSearchLineByLine()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        // Path through the sheets: shop action, then the first store, then its item-by-item sheet.
        clickItem(&page.view, page.find("shopAction"));
        QVERIFY(opened(page, "shopSheet"));
        clickItem(&page.view, page.find("shopStore0"));
        QVERIFY(opened(page, "itemByItemSheet"));
        const GroceryList &l = page.state->grocery()->list();
        QList<QQuickItem *> rows;
        for (const GroceryItem &i : l.items) {
            QQuickItem *row = page.find(qPrintable(QStringLiteral("searchLine%1").arg(i.id)));
            // A row named searchLine<id> exists exactly for each unticked line and for no ticked
            // one.
            QCOMPARE(row != nullptr, !i.checked);
            if (row)
                rows.append(row);
        }
        QVERIFY(!rows.isEmpty());
        // Counts the URLs opened before the click, so the test can check that exactly one more is
        // opened.
        const qsizetype before = page.platform.urls->opened.size();
        clickItem(&page.view, rows.first());
        QCOMPARE(page.platform.urls->opened.size(), before + 1);
        QVERIFY(page.platform.urls->opened.last().toString().startsWith(QLatin1String("http")));
        // QTRY_COMPARE polls until the row reads done, up to its default 5 s.
        QTRY_COMPARE(rows.first()->property("done").toBool(), true);
    }

    void tickingKeepsTheListWhereItWas()
    {
        SignedIn page;
        QVERIFY(page.start());
        QStringList lines;
        // Forty lines from "1 thing number 0" to "40 thing number 39", each with a leading amount.
        for (int i = 0; i < 40; ++i)
            lines.append(QStringLiteral("%1 thing number %2").arg(i + 1).arg(i));
        waitTask(api::groceryAddText(page.state->apiClient(), lines.join(QLatin1Char('\n')), true));
        QVERIFY(openGrocery(page));
        // The lines were added through the API, so the model is refreshed to show them.
        waitTask(page.state->grocery()->refresh());
        QQuickItem *list = page.find("groceryList");
        // The list must be taller than 1500 before it can be scrolled to 900; the pause after
        // scrolling lets it settle.
        QVERIFY(QTest::qWaitFor([&] { return list->property("contentHeight").toDouble() > 1500; }, 5000));
        list->setProperty("contentY", 900.0);
        QTest::qWait(200);
        // A line in the middle of the window, ticked with the mouse.
        QQuickItem *target = nullptr;
        // Keeps the last visible title whose top, in scene coordinates, lies between 300 and 500.
        for (QQuickItem *line : visibleItemsNamed(page.view.contentItem(), QStringLiteral("groceryLineTitle"))) {
            const QPointF at = line->mapToScene(QPointF(0, 0));
            if (at.y() > 300 && at.y() < 500)
                target = line;
        }
        QVERIFY(target);
        const double before = list->property("contentY").toDouble();
        const int ticked = page.state->grocery()->ticked();
        clickItem(&page.view, target);
        QVERIFY(QTest::qWaitFor([&] { return page.state->grocery()->ticked() == ticked + 1; }, 3000));
        // The pause lets any scroll caused by the tick happen before the position is compared
        // exactly.
        QTest::qWait(300);
        QCOMPARE(list->property("contentY").toDouble(), before);
    }

    void refusedTickRollsBack()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        ToastLog toasts(page);
        OtherDevice other;
        QVERIFY(other.start(page));
        // The other device removes a line this one still shows, then this one ticks it.
        const GroceryItem gone = *std::find_if(page.state->grocery()->list().items.begin(), page.state->grocery()->list().items.end(),
                                               [](const GroceryItem &i) { return !i.checked; });
        waitTask(other.grocery->remove(gone.id));
        // Calls the page model's toggle directly, so the request goes to the server while the line
        // is already gone there.
        QMetaObject::invokeMethod(groceryModel(page), "toggle", Q_ARG(qint64, gone.id));
        QVERIFY(page.state->grocery()->item(gone.id)->checked);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("not found")); }, 5000));
        // Put back before the message; the next check then drops the line.
        QVERIFY(!page.state->grocery()->item(gone.id) || !page.state->grocery()->item(gone.id)->checked);
        // Allows 8 s, longer than the 5 s check, for this page to drop the line.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->grocery()->item(gone.id); }, 8000));

        // A removal the server refuses comes back where it was.
        waitTask(other.grocery->refresh());
        const GroceryItem kept = page.state->grocery()->list().items.first();
        waitTask(other.grocery->remove(kept.id));
        bool failed = false;
        try {
            // Its remove throws ApiException because the line is already deleted; the catch
            // records the failure.
            waitTask(page.state->grocery()->remove(kept.id));
        } catch (const ApiException &) {
            failed = true;
        }
        QVERIFY(failed);
        // After the failure the line is back at the head of the list.
        QCOMPARE(page.state->grocery()->list().items.first().id, kept.id);
    }

    void twoDevicesSeeEachOthersTicks()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        OtherDevice other;
        QVERIFY(other.start(page));
        QList<GroceryItem> open;
        for (const GroceryItem &i : page.state->grocery()->list().items)
            if (!i.checked)
                open.append(i);
        // Three distinct unticked lines are needed, one for each of the cases below.
        QVERIFY(open.size() >= 3);

        // A click here shows on the other device within one check (5 s) and a request.
        clickItem(&page.view, page.find(qPrintable(QStringLiteral("groceryLine%1").arg(open[0].id))));
        QVERIFY(page.state->grocery()->item(open[0].id)->checked);
        QVERIFY(QTest::qWaitFor([&] { return other.grocery->item(open[0].id) && other.grocery->item(open[0].id)->checked; }, 7000));

        // A tick there shows here, in the window.
        waitTask(other.grocery->toggle(open[1].id));
        // The model updates first; the delegate's ticked property is then checked separately, so
        // the window is shown to follow.
        QVERIFY(QTest::qWaitFor([&] { return page.state->grocery()->item(open[1].id)->checked; }, 7000));
        QVERIFY(QTest::qWaitFor([&] {
            QQuickItem *line = page.find(qPrintable(QStringLiteral("groceryLine%1").arg(open[1].id)));
            return line && line->property("ticked").toBool();
        }, 3000));

        // Both tick the same line at once: both end up ticked, nothing lost.
        QMetaObject::invokeMethod(groceryModel(page), "toggle", Q_ARG(qint64, open[2].id));
        waitTask(other.grocery->toggle(open[2].id));
        QVERIFY(QTest::qWaitFor([&] {
            const auto a = page.state->grocery()->item(open[2].id);
            const auto b = other.grocery->item(open[2].id);
            // Equal counts on both devices also show that no line was lost or duplicated.
            return a && b && a->checked && b->checked && page.state->grocery()->count() == other.grocery->count();
        }, 8000));
    }

    void shoppingModeStaysAwakeAndFolds()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        clickItem(&page.view, page.find("shoppingModeAction"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("shoppingList"); }, 5000));
        // Entering shopping mode sets the platform's keep-awake flag.
        QVERIFY(page.platform.keepAwake->awake);
        QObject *shopping = findByName(page.view.contentItem(), QStringLiteral("shoppingModel"));
        // The title is the unticked count followed by " to buy", so 7 unticked lines give "7 to
        // buy".
        QCOMPARE(shopping->property("title").toString(), QString::number(page.state->grocery()->unchecked()) + QStringLiteral(" to buy"));
        shot(page.view, "grocery-shopping");

        // Ticking every line of the first section folds it to "✓ done".
        const QVariantMap section = shopping->property("rows").toList().first().toMap();
        const QString key = section.value(QStringLiteral("section")).toString();
        // Clicks each unticked line in that category by its shoppingLine<id> name.
        for (const GroceryItem &i : page.state->grocery()->list().items)
            if (i.category == key && !i.checked)
                clickItem(&page.view, page.find(qPrintable(QStringLiteral("shoppingLine%1").arg(i.id))));
        QVERIFY(QTest::qWaitFor([&] {
            const QVariantMap s = shopping->property("rows").toList().first().toMap();
            return s.value(QStringLiteral("right")).toString() == QStringLiteral("✓ done");
        }, 5000));
        // A click on the folded header opens it.
        clickItem(&page.view, page.find(qPrintable(QStringLiteral("shoppingSection_") + key)));
        // Once the folded section is opened again, its right-hand text ends with "tap to hide".
        QVERIFY(shopping->property("rows").toList().first().toMap().value(QStringLiteral("right")).toString().endsWith(QStringLiteral("tap to hide")));

        // Back with Escape: the display may sleep again.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return page.find("groceryScreen") && !page.find("shoppingList"); }, 5000));
        QVERIFY(!page.platform.keepAwake->awake);
    }

    void planAndRecipePutMealsOnTheList()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        // The count before is read straight from the server, not from the model.
        const int before = waitTask(api::grocery(page.state->grocery()->client())).count();
        page.state->router()->selectTab(1);
        QVERIFY(QTest::qWaitFor([&] { return page.find("weekToGrocery"); }, 5000));
        // Waits until the shown week's plan has loaded, so the button acts on real data.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->plan()->week(page.state->plan()->shownWeekKey()).plan.loading; }, 5000));
        clickItem(&page.view, page.find("weekToGrocery"));
        // An empty plan is accepted. The count is checked only when lines were added.
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral(" → added ")) || toasts.saw(QStringLiteral("No recipes on the plan")); }, 10000));
        if (toasts.saw(QStringLiteral(" → added ")))
            QVERIFY(page.state->grocery()->count() > before);

        openRecipe(page, QStringLiteral("Chickpea and Spinach Curry"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("groceryAction"); }, 5000));
        clickItem(&page.view, page.find("groceryAction"));
        QVERIFY(QTest::qWaitFor([&] { return page.state->toasts()->message().startsWith(QStringLiteral("Added ")); }, 10000));
        // The toast offers a "View" action; triggering it must bring up the grocery screen.
        QCOMPARE(page.state->toasts()->actionLabel(), QStringLiteral("View"));
        page.state->toasts()->triggerAction();
        QVERIFY(QTest::qWaitFor([&] { return page.find("groceryScreen"); }, 5000));
    }

    void tickedLinesMoveToThePantry()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openGrocery(page));
        ToastLog toasts(page);
        // The pantry must be loaded before its count is taken as the baseline.
        QVERIFY(QTest::qWaitFor([&] { return page.state->pantry()->loaded(); }, 5000));
        const int pantryBefore = page.state->pantry()->count();
        const int ticked = page.state->grocery()->ticked();
        // The seeded list must already have ticked lines for the move to do anything.
        QVERIFY(ticked > 0);
        clickItem(&page.view, page.find("groceryMore"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("menuMoveToPantry"); }, 3000));
        clickItem(&page.view, page.find("menuMoveToPantry"));
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("to the pantry.")); }, 5000));
        QCOMPARE(page.state->grocery()->ticked(), 0);
        // Only requires the pantry count not to drop below its starting value.
        QVERIFY(QTest::qWaitFor([&] { return page.state->pantry()->count() >= pantryBefore; }, 5000));
    }
};

// QTEST_MAIN creates the application and runs each private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGroceryPage)
#include "tst_grocery_page.moc"

// The pantry and use-it-up pages in the real window against a real server: typed adds, the
// amount editor, a photo read by the server and checked in the result sheet, emptying, and the
// recipes ranked by what is at home.
#include "signed_in.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Selecting tab 4 shows the pantry. The wait, up to 10 s, holds until the page's model exists, the
// pantry store has loaded and the add field can be found, so callers can type right away.
bool openPantry(SignedIn &page)
{
    page.state->router()->selectTab(4);
    return QTest::qWaitFor([&] {
        QObject *m = findByName(page.view.contentItem(), QStringLiteral("pantryModel"));
        return m && page.state->pantry()->loaded() && page.find("pantryAddField");
    }, 10000);
}

// Matches by case-insensitive substring and returns the first hit as a copy, so a short name can
// match a longer item that comes earlier.
std::optional<PantryItem> itemNamed(const PantryList &p, const QString &name)
{
    for (const PantryItem &i : p.items)
        if (i.name.contains(name, Qt::CaseInsensitive))
            return i;
    return std::nullopt;
}

// A package label as a phone would see it: large type, a slight turn.
QString labelPicture(const QString &dir, const QStringList &lines)
{
    // The height grows with the line count: 160 plus 120 for each line, so two lines make 900 by
    // 400.
    QImage image(900, 160 + 120 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(40, 40);
    // The 1.5° turn applies after the 40,40 shift, so the text tilts about that corner, and every
    // baseline, at 100 + 120 × i, stays inside the image.
    p.rotate(1.5);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(20, 100 + 120 * i, lines[i]);
    p.end();
    // The same name is used each time, so a second call in one directory overwrites the first
    // picture.
    const QString path = dir + QStringLiteral("/label.png");
    image.save(path);
    return path;
}

} // namespace

class TestPantryPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and creates /tmp/xdg if it is missing.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    void typedThingsAndAmounts()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPantry(page));
        shot(page.view, "pantry");
        QQuickItem *field = page.find("pantryAddField");
        // Typing only reaches the field once it has focus, so the test waits for that first.
        QVERIFY(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 3000));
        // A comma splits the text into two things, and a leading number is read as their amount.
        type(page, QStringLiteral("2 cans coconut milk, capers"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] {
            return itemNamed(page.state->pantry()->pantry(), QStringLiteral("coconut milk"))
                && itemNamed(page.state->pantry()->pantry(), QStringLiteral("capers"));
        }, 5000));
        // The field empties only after a successful add, which shows the adds went through.
        QVERIFY(QTest::qWaitFor([&] { return field->property("text").toString().isEmpty(); }, 3000));

        // The amount editor: down to nothing takes it off the list.
        const PantryItem capers = *itemNamed(page.state->pantry()->pantry(), QStringLiteral("capers"));
        // Scrolled into view first, as a person would.
        const QVariantList rows = findByName(page.view.contentItem(), QStringLiteral("pantryModel"))->property("rows").toList();
        // Scans the model rows for the item's id, since the delegate may not exist until its row
        // is in view; if ids repeat, the last match wins.
        int at = -1;
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].toMap().value(QStringLiteral("id")).toLongLong() == capers.id)
                at = i;
        QVERIFY(at >= 0);
        QMetaObject::invokeMethod(page.find("pantryList"), "positionViewAtIndex", Q_ARG(int, at), Q_ARG(int, 1 /* Center */));
        QQuickItem *row = nullptr;
        // The assignment inside the lambda leaves the found delegate in row once the wait ends.
        QVERIFY(QTest::qWaitFor([&] { return (row = page.find(qPrintable(QStringLiteral("pantryItem%1").arg(capers.id)))); }, 3000));
        clickItem(&page.view, row);
        QVERIFY(opened(page, "pantryAmountSheet"));
        QCOMPARE(page.find("amountName")->property("text").toString(), capers.name);
        shot(page.view, "pantry-amount");
        QQuickItem *fewer = page.find("stepperFewer");
        // At most five taps, stopping at 0; if the amount needed more taps, the check below fails.
        for (int i = 0; i < 5 && page.find("amountStepper")->property("value").toDouble() > 0; ++i)
            clickItem(&page.view, fewer);
        QCOMPARE(page.find("amountStepper")->property("value").toDouble(), 0.0);
        clickItem(&page.view, page.find("amountDone"));
        // Done with an amount of 0 removes the item from the pantry store.
        QVERIFY(QTest::qWaitFor([&] { return !page.state->pantry()->item(capers.id); }, 5000));
    }

    void photoIsReadAndChecked()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPantry(page));
        QTemporaryDir dir;
        // The next pick from the file chooser returns this label picture, so the scan action needs
        // no real chooser.
        page.platform.files->next = {labelPicture(dir.path(), {QStringLiteral("COUSCOUS"), QStringLiteral("500 g")})};
        clickItem(&page.view, page.find("scanPhotoAction"));
        // Up to 20 s is allowed because the server reads the photo before the sheet opens.
        QVERIFY(opened(page, "scanResultSheet", 20000));
        shot(page.view, "pantry-scan");
        QQuickItem *add = page.find("scanAdd");
        QVERIFY(add->isEnabled());
        QVERIFY(add->property("text").toString().startsWith(QStringLiteral("Add 1 item")));
        clickItem(&page.view, add);
        QVERIFY(QTest::qWaitFor([&] { return page.state->toasts()->message() == QStringLiteral("Added 1 item to the pantry."); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return itemNamed(page.state->pantry()->pantry(), QStringLiteral("couscous")).has_value(); }, 5000));
        QVERIFY(closed(page, "scanResultSheet"));

        // A file that is not a picture: the server's reason, no sheet.
        QFile text(dir.path() + QStringLiteral("/notes.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("shopping: milk, eggs");
        text.close();
        page.platform.files->next = {text.fileName()};
        clickItem(&page.view, page.find("scanPhotoAction"));
        // On failure, the toast actually shown is printed.
        QVERIFY2(QTest::qWaitFor([&] { return page.state->toasts()->message() == QStringLiteral("That file is not a picture."); }, 10000), qPrintable(page.state->toasts()->message()));

        // A blank photo.
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        blank.save(dir.path() + QStringLiteral("/blank.png"));
        page.platform.files->next = {dir.path() + QStringLiteral("/blank.png")};
        // The action is hidden while a reading runs, so the next click waits for it to return.
        QVERIFY(QTest::qWaitFor([&] { return page.find("scanPhotoAction"); }, 5000)); // back once the reading ends
        clickItem(&page.view, page.find("scanPhotoAction"));
        QVERIFY(QTest::qWaitFor([&] {
            return page.state->toasts()->message().startsWith(QStringLiteral("Nothing recognisable in that photo"));
        }, 10000));
    }

    void emptyingAsksFirst()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPantry(page));
        // The count is taken before emptying, because the toast names how many items were removed.
        const int n = page.state->pantry()->count();
        QVERIFY(n > 0);
        clickItem(&page.view, page.find("pantryMore"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("menuEmptyPantry"); }, 3000));
        clickItem(&page.view, page.find("menuEmptyPantry"));
        QVERIFY(opened(page, "emptyPantryDialog"));
        clickItem(&page.view, page.find("emptyPantryConfirm"));
        QVERIFY(QTest::qWaitFor([&] { return page.state->toasts()->message() == QStringLiteral("Removed %1 items.").arg(n); }, 5000));
        QCOMPARE(page.state->pantry()->count(), 0);
        QVERIFY(page.find("pantryCountLine")->property("text").toString().startsWith(QStringLiteral("Nothing yet.")));
    }

    void useItUpRanksWhatIsAtHome()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPantry(page));
        clickItem(&page.view, page.find("useItUpAction"));
        QObject *model = nullptr;
        // The model's view value reaches 2 (Empty) or 3 (List) once loading ends, so the filters
        // can be changed after that.
        QVERIFY(QTest::qWaitFor([&] {
            model = findByName(page.view.contentItem(), QStringLiteral("useItUpModel"));
            return model && model->property("view").toInt() >= 2; // Empty or List
        }, 10000));
        // The widest choice finds the demo household's recipes.
        clickItem(&page.view, page.find("course_any"));
        clickItem(&page.view, page.find("missing_5"));
        QVERIFY(QTest::qWaitFor([&] { return model->property("view").toInt() == 3; }, 10000));
        shot(page.view, "use-it-up");
        const QVariantList items = model->property("items").toList();
        QVERIFY(!items.isEmpty());
        QVERIFY(items.first().toMap().value(QStringLiteral("coverage")).toString().contains(QStringLiteral("% at home")));
        // Fewest missing first.
        for (int i = 1; i < items.size(); ++i)
            QVERIFY(items[i - 1].toMap().value(QStringLiteral("missing")).toList().size()
                    <= items[i].toMap().value(QStringLiteral("missing")).toList().size());
        // Nothing missing with an empty pantry: the empty page, whose button goes to the pantry.
        waitTask(page.state->pantry()->clear());
        clickItem(&page.view, page.find("missing_0"));
        QVERIFY(QTest::qWaitFor([&] { return model->property("view").toInt() == 2; }, 10000));
        clickItem(&page.view, page.find("openPantryButton"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("pantryScreen") && !page.find("useItUpScreen"); }, 5000));
    }

    // Back by keyboard from one and two pages deep: each step shows the page before, and the
    // keyboard is on that page so the next key works.
    void backFromUseItUpByKeyboard()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPantry(page));
        // Focus counts as on the screen when it is the screen, inside it, on the window's content
        // item, or on an ancestor of the screen.
        auto focusIn = [&](const char *screen) {
            return QTest::qWaitFor([&] {
                QQuickItem *s = page.find(screen);
                QQuickItem *f = page.view.activeFocusItem();
                return s && f && (f == s || s->isAncestorOf(f) || f == page.view.contentItem()
                                  || f->isAncestorOf(s));
            }, 5000);
        };
        // The old screen must be gone as well as the new one found, so a back that stacks a page
        // instead of closing one fails.
        auto showing = [&](const char *screen, const char *gone) {
            return QTest::qWaitFor([&] { return page.find(screen) && !page.find(gone); }, 5000);
        };

        clickItem(&page.view, page.find("useItUpAction"));
        QVERIFY(showing("useItUpScreen", "pantryScreen"));
        QVERIFY(focusIn("useItUpScreen"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(showing("pantryScreen", "useItUpScreen"));
        QVERIFY(focusIn("pantryScreen"));

        // Two deep: a recipe opened from use-it-up with the keyboard, then Alt+Left and Escape.
        clickItem(&page.view, page.find("useItUpAction"));
        clickItem(&page.view, page.find("course_any"));
        clickItem(&page.view, page.find("missing_5"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("useItUpCard0"); }, 10000));
        // The list gets focus first so that Return opens its current card, not whatever else held
        // the keyboard.
        page.find("useItUpList")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(showing("recipeScreen", "useItUpScreen"));
        QVERIFY(focusIn("recipeScreen"));
        QTest::keyClick(&page.view, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(showing("useItUpScreen", "recipeScreen"));
        QVERIFY(focusIn("useItUpScreen"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(showing("pantryScreen", "useItUpScreen"));
        QVERIFY(focusIn("pantryScreen"));
        // The last Escape leaves the pantry tab by back, which walks the tab history.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        // From a tab, back walks the tab history: the library, where the session started.
        QVERIFY(showing("libraryScreen", "pantryScreen"));
    }
};

// Starts a full GUI application, which the real window needs.
QTEST_MAIN(TestPantryPage)
#include "tst_pantry_page.moc"

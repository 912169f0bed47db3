// The barcode page in the real window: codes typed or read from a picture are looked up at a
// loopback peer playing Open Food Facts, confirmed in the sheet and added to the real pantry.
#include "signed_in.h"

#include "scripted_peer.h"
#include "state/pantry.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

const QByteArray kNotFound = R"({"status":0,"status_verbose":"product not found"})";

// The code in a request path such as /api/v2/product/96385074.json.
QString codeIn(const QByteArray &target)
{
    return QUrl(QString::fromLatin1(target)).path().section(QLatin1Char('/'), -1).chopped(5);
}

// An EAN-13 symbol with its quiet zone, drawn large on white as a photo of a pack.
QString barcodePicture(const QString &dir, const std::string &digits)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(0).encode(digits, 0, 0);
    const int quiet = 12;
    const int scale = 3;
    QImage img((bits.width() + 2 * quiet) * scale, 80 * scale, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int x = 0; x < bits.width(); ++x)
        if (bits.get(x, 0))
            p.fillRect((quiet + x) * scale, 10 * scale, scale, 60 * scale, Qt::black);
    p.end();
    const QString path = dir + QStringLiteral("/barcode.png");
    img.save(path);
    return path;
}

// Open Food Facts as a peer that knows a few products.
struct Products
{
    ScriptedPeer peer;
    QHash<QString, QString> names{{QStringLiteral("4006381333931"), QStringLiteral("Rolled oats")},
                                  {QStringLiteral("96385074"), QStringLiteral("Sea salt")},
                                  {QStringLiteral("3017620422003"), QStringLiteral("Hazelnut spread")}};
    bool start()
    {
        if (!peer.listen())
            return false;
        QSettings().setValue(QStringLiteral("openFoodFactsUrl"), peer.url());
        peer.setHandler([this](const ScriptedPeer::Request &r) {
            const QString name = names.value(codeIn(r.target));
            if (name.isEmpty())
                return ScriptedPeer::Reply{200, "application/json", kNotFound};
            const QByteArray body = R"({"status":1,"product":{"product_name":")" + name.toUtf8() + R"("}})";
            return ScriptedPeer::Reply{200, "application/json", body};
        });
        return true;
    }
    ~Products() { QSettings().remove(QStringLiteral("openFoodFactsUrl")); }
    QStringList asked() const
    {
        QStringList out;
        for (const auto &r : peer.requests())
            out.append(codeIn(r.target));
        return out;
    }
};

bool inPantry(SignedIn &page, const QString &name)
{
    const auto &items = page.state->pantry()->pantry().items;
    return std::any_of(items.begin(), items.end(),
                       [&](const PantryItem &i) { return i.name.contains(name, Qt::CaseInsensitive); });
}

// The barcode page over the pantry, with the keyboard in the code field.
bool openBarcodes(SignedIn &page)
{
    page.state->router()->selectTab(4);
    if (!QTest::qWaitFor([&] { return page.state->pantry()->loaded() && page.find("pantryScreen"); }, 10000))
        return false;
    page.state->router()->push(QStringLiteral("/scan-barcode"));
    return QTest::qWaitFor([&] {
        QQuickItem *field = page.find("barcodeField");
        return field && focusWithin(field) && !page.find("pantryScreen");
    }, 10000);
}

QString textOf(SignedIn &page, const char *name)
{
    QQuickItem *item = page.find(name);
    return item ? item->property("text").toString() : QStringLiteral("(none)");
}

bool fieldHasKeyboard(SignedIn &page)
{
    return QTest::qWaitFor([&] { return page.find("barcodeField") && focusWithin(page.find("barcodeField")); }, 5000);
}

} // namespace

class TestBarcodePage : public QObject
{
    Q_OBJECT
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        // The look-up's address is a setting: kept out of the user's own configuration.
        QVERIFY(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("KettlewiseTests"));
    }
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    // A session by keyboard alone: a known code, an unknown one named by hand, one skipped with
    // Escape, then "Done" back to the pantry.
    void typedCodesByKeyboard()
    {
        SignedIn page;
        QVERIFY(page.start());
        Products off;
        QVERIFY(off.start());
        ToastLog toasts(page);
        QVERIFY(openBarcodes(page));
        waitTask(page.state->pantry()->clear());
        QCOMPARE(textOf(page, "barcodeDone"), QStringLiteral("Close"));

        // Known: the sheet offers its name with the keyboard on the add button.
        type(page, QStringLiteral("4006381333931"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "barcodeConfirm"));
        shot(page.view, "barcode-found");
        QCOMPARE(textOf(page, "barcodeConfirmTitle"), QStringLiteral("Found it"));
        QCOMPARE(textOf(page, "barcodeName"), QStringLiteral("Rolled oats"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("barcodeAdd") && page.find("barcodeAdd")->hasActiveFocus(); }, 3000));
        QCOMPARE(textOf(page, "barcodeAdd"), QStringLiteral("Add to pantry & scan the next"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Added Rolled oats — 1 this session.")); }, 10000));
        QVERIFY(closed(page, "barcodeConfirm"));
        QVERIFY(QTest::qWaitFor([&] { return inPantry(page, QStringLiteral("rolled oats")); }, 5000));
        QCOMPARE(textOf(page, "barcodeSummary"), QStringLiteral("Added: Rolled oats"));
        QCOMPARE(textOf(page, "barcodeDone"), QStringLiteral("Done (1)"));
        QVERIFY(fieldHasKeyboard(page));
        QCOMPARE(textOf(page, "barcodeField"), QString());

        // Unknown (spaces as printed under the bars): named by hand.
        type(page, QStringLiteral("0 36000 29145 2"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "barcodeConfirm"));
        QCOMPARE(off.asked().last(), QStringLiteral("036000291452"));
        QCOMPARE(textOf(page, "barcodeConfirmTitle"), QStringLiteral("Barcode 036000291452"));
        QCOMPARE(textOf(page, "barcodeName"), QString());
        QVERIFY(QTest::qWaitFor([&] { return focusWithin(page.find("barcodeName")); }, 3000));
        type(page, QStringLiteral("tahini"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Added Tahini — 2 this session.")); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return inPantry(page, QStringLiteral("tahini")); }, 5000));
        QCOMPARE(textOf(page, "barcodeSummary"), QStringLiteral("Added: Tahini, Rolled oats"));
        QCOMPARE(textOf(page, "barcodeDone"), QStringLiteral("Done (2)"));
        QVERIFY(fieldHasKeyboard(page));

        // Escape on the sheet is "Skip": nothing added, the field ready for the next code.
        const int before = page.state->pantry()->count();
        type(page, QStringLiteral("96385074"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "barcodeConfirm"));
        QCOMPARE(textOf(page, "barcodeName"), QStringLiteral("Sea salt"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "barcodeConfirm"));
        QVERIFY(fieldHasKeyboard(page));
        QTest::qWait(300);
        QCOMPARE(page.state->pantry()->count(), before);
        QVERIFY(!inPantry(page, QStringLiteral("sea salt")));
        QCOMPARE(textOf(page, "barcodeDone"), QStringLiteral("Done (2)"));
        // The page is still there after the skip (Escape closed only the sheet).
        QVERIFY(page.find("barcodeScreen"));

        clickItem(&page.view, page.find("barcodeDone"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("pantryScreen") && !page.find("barcodeScreen"); }, 5000));
    }

    // A mistyped code is caught here: the reason is shown and nothing is asked of the network.
    void wrongCheckDigitIsNotLookedUp()
    {
        SignedIn page;
        QVERIFY(page.start());
        Products off;
        QVERIFY(off.start());
        QVERIFY(openBarcodes(page));
        type(page, QStringLiteral("4006381333932"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QCOMPARE(textOf(page, "barcodeProblem"),
                 QStringLiteral("That barcode’s last digit doesn’t match the others — check the numbers."));
        QVERIFY(page.find("barcodeProblem"));
        QTest::qWait(500);
        QVERIFY2(off.asked().isEmpty(), qPrintable(off.asked().join(u',')));
        QVERIFY(!findByName(page.view.contentItem(), QStringLiteral("barcodeConfirm"))->property("visible").toBool());
        QVERIFY(focusWithin(page.find("barcodeField")));
        // Editing clears the complaint; the corrected code is looked up.
        QTest::keyClick(&page.view, Qt::Key_Backspace);
        QVERIFY(!page.find("barcodeProblem"));
        type(page, QStringLiteral("1"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "barcodeConfirm"));
        QCOMPARE(off.asked(), QStringList{QStringLiteral("4006381333931")});
    }

    // A picture of a barcode is read and looked up like a typed code; Escape then leaves the page.
    void pictureIsReadAndLookedUp()
    {
        SignedIn page;
        QVERIFY(page.start());
        Products off;
        QVERIFY(off.start());
        ToastLog toasts(page);
        QVERIFY(openBarcodes(page));
        QTemporaryDir dir;

        // A picture without a code says so and asks nothing.
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        blank.save(dir.path() + QStringLiteral("/blank.png"));
        page.platform.files->next = {dir.path() + QStringLiteral("/blank.png")};
        clickItem(&page.view, page.find("barcodePicture"));
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("No barcode found in that picture")); }, 5000));
        QVERIFY(off.asked().isEmpty());

        page.platform.files->next = {barcodePicture(dir.path(), "3017620422003")};
        clickItem(&page.view, page.find("barcodePicture"));
        QVERIFY(opened(page, "barcodeConfirm"));
        QCOMPARE(off.asked(), QStringList{QStringLiteral("3017620422003")});
        QCOMPARE(textOf(page, "barcodeConfirmTitle"), QStringLiteral("Found it"));
        QCOMPARE(textOf(page, "barcodeName"), QStringLiteral("Hazelnut spread"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "barcodeConfirm"));
        QVERIFY(fieldHasKeyboard(page));
        QCOMPARE(textOf(page, "barcodeDone"), QStringLiteral("Close"));

        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return page.find("pantryScreen") && !page.find("barcodeScreen"); }, 5000));
        QVERIFY(QTest::qWaitFor([&] {
            QQuickItem *s = page.find("pantryScreen");
            QQuickItem *f = page.view.activeFocusItem();
            return s && f && (f == s || s->isAncestorOf(f));
        }, 5000));
    }
};

QTEST_MAIN(TestBarcodePage)
#include "tst_barcode_page.moc"

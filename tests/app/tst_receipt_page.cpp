// The receipt page in the real window against a real server: pictures chosen through the file
// picker, read by the server's OCR, checked in the list and added to the pantry; the size limit,
// an empty reading and the way back by keyboard.
#include "signed_in.h"

#include "screens/receipt_scan_model.h"
#include "state/pantry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

// Printed one per row by receiptPicture. Of these lines only the four priced products are expected
// back as rows, since readReceiptChecksAndAdds asks for exactly four. So the server's reading must
// leave out the address, subtotal, tax, total and closing lines.
const QStringList kFredMeyer = {QStringLiteral("FRED MEYER"),
                                QStringLiteral("1234 SE Division St"),
                                QStringLiteral("Portland OR 97202"),
                                QStringLiteral("BANANAS          1.29 F"),
                                QStringLiteral("KRO 2% MILK GAL  3.49 F"),
                                QStringLiteral("LARGE EGGS 12CT  4.19 F"),
                                QStringLiteral("GREEK YOGURT     5.29 F"),
                                QStringLiteral("SUBTOTAL        14.26"),
                                QStringLiteral("TAX              0.00"),
                                QStringLiteral("TOTAL           14.26"),
                                QStringLiteral("THANK YOU FOR SHOPPING")};

// A reading with one line the server could not be sure of.
const QByteArray kUnsureAnswer =
    R"({"store":"Fred Meyer","via":"ocr","review_id":7,"unreadable":1,"items":[)"
    R"({"name":"bananas","detail":null,"already":false,"qty":1,"unit":null,"size":null,"product":"BANANAS","unsure":false},)"
    R"({"name":"grk yogrt","detail":null,"already":false,"qty":1,"unit":null,"size":null,"product":null,"unsure":true}]})";

// A till's print: fixed-width bold type on white with a little grain, as the server reads it.
QString receiptPicture(const QString &dir, const QStringList &lines)
{
    // Pixel size of each glyph; the line spacing and picture height below are derived from it.
    const int letter = 36;
    // int() truncates, so 36 × 1.6 = 57.6 gives 57 pixels from one baseline to the next.
    const int lineHeight = int(letter * 1.6);
    // 120 pixels of margin plus one line height per line: the eleven receipt lines make a 1000 ×
    // 747 picture.
    QImage img(1000, 120 + lineHeight * int(lines.size()), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own block so it has finished with the image before the pixels
        // are read back through scanLine and the file is saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        // A fixed-width face keeps the prices in one column, as a till prints them.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(letter);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        // drawText takes the baseline, so the first line's baseline is at 60 + 36 = 96.
        int y = 60 + letter;
        for (const QString &l : lines) {
            p.drawText(60, y, l);
            y += lineHeight;
        }
    }
    // A fixed seed gives the same grain on every run, so the server is handed the same picture
    // each time.
    QRandomGenerator rng(11);
    for (int y = 0; y < img.height(); ++y) {
        // Format_RGB32 stores one 32-bit value per pixel, so a scan line can be read as an array
        // of QRgb.
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // bounded(13) yields 0–12, so each channel moves by −6 to +6 and is then clamped.
            // White 255 + 4 stays 255, black 0 − 3 stays 0, and 255 − 5 becomes 250, so white only
            // darkens and black only lightens.
            auto channel = [&](int c) { return std::clamp(c + int(rng.bounded(13)) - 6, 0, 255); };
            row[x] = qRgb(channel(qRed(row[x])), channel(qGreen(row[x])), channel(qBlue(row[x])));
        }
    }
    // The name is fixed, so a second call into the same directory replaces the earlier picture.
    const QString path = dir + QStringLiteral("/receipt.png");
    img.save(path);
    return path;
}

// A plain white picture with no text, for readings that should find nothing and for file-size
// sums. Unlike receiptPicture it takes the file name, so several can share one directory.
QString blankPicture(const QString &dir, const QString &name)
{
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QString path = dir + QLatin1Char('/') + name;
    blank.save(path);
    return path;
}

// One value from the server's database, or an invalid QVariant (NULL, no row, no database).
QVariant dbValue(SignedIn &page, const char *sql)
{
    // Stays null if the open fails early; the close below still runs on it.
    sqlite3 *db = nullptr;
    QVariant out;
    // A fresh read-only connection to the server's own file on each call, so the test sees what
    // the server has committed rather than the app's state.
    if (sqlite3_open_v2(page.server.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // If the server is writing, wait up to 5 seconds for its lock instead of failing at once
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        // Only the first column of the first row is read; a failed prepare or an empty result
        // leaves out invalid.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            // Integers and text are kept; NULL, real and blob columns leave out invalid. That is
            // what lets the wait for the stored outcome further down poll until the column is
            // filled.
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER: out = qint64(sqlite3_column_int64(st, 0)); break;
            case SQLITE_TEXT: out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))); break;
            default: break;
            }
        }
        // Runs whether or not prepare succeeded; finalizing a null statement does nothing.
        sqlite3_finalize(st);
    }
    // Runs after a failed open too, which sqlite needs to free a partly opened handle; closing
    // null does nothing.
    sqlite3_close(db);
    return out;
}

// An invalid value converts to 0, so a missing database or table counts as no readings.
qint64 readingsCount(SignedIn &page)
{
    return dbValue(page, "SELECT COUNT(*) FROM receipt_readings").toLongLong();
}

// True once the pantry state reports loaded and the receipt chip exists, since openReceipt clicks
// that chip next; false after 10 seconds.
bool openPantry(SignedIn &page)
{
    page.state->router()->selectTab(4);
    return QTest::qWaitFor([&] { return page.state->pantry()->loaded() && page.find("receiptChip"); }, 10000);
}

// The receipt page, opened from the pantry's chip as a person would.
ReceiptScanModel *openReceipt(SignedIn &page)
{
    // A pantry that never shows makes this return null, which callers reject with QVERIFY(model).
    if (!openPantry(page))
        return nullptr;
    clickItem(&page.view, page.find("receiptChip"));
    ReceiptScanModel *model = nullptr;
    // The model is looked up again on each poll because the page only appears after the click. The
    // wait also needs the choose button to hold keyboard focus, so a bare Return from a test
    // presses it, and the pantry screen to be gone.
    const bool shown = QTest::qWaitFor([&] {
        model = qobject_cast<ReceiptScanModel *>(findByName(page.view.contentItem(), QStringLiteral("receiptModel")));
        QQuickItem *choose = page.find("receiptChoose");
        return model && choose && choose->hasActiveFocus() && !page.find("pantryScreen");
    }, 10000);
    return shown ? model : nullptr;
}

// Phases are compared by name; the default minute leaves room for the server's OCR on a real
// picture.
bool reaches(ReceiptScanModel *model, const char *phase, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return model->phase() == QLatin1String(phase); }, timeoutMs);
}

// indexOf gives −1 when no row has that name, which the tests reject.
int rowNamed(ReceiptScanModel *model, const QString &name)
{
    return int(model->items()->names().indexOf(name));
}

// Checks this device's copy of the pantry only, ignoring case.
bool inPantry(SignedIn &page, const QString &name)
{
    const auto &items = page.state->pantry()->pantry().items;
    return std::any_of(items.begin(), items.end(),
                       [&](const PantryItem &i) { return i.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// Returns the first entry in the outcome's "lines" whose "read" equals name, or an empty object.
// On an empty object value() gives an undefined value and contains() is false.
QJsonObject lineRead(const QJsonObject &outcome, const QString &name)
{
    for (const QJsonValue &v : outcome.value(QStringLiteral("lines")).toArray())
        if (v.toObject().value(QStringLiteral("read")).toString() == name)
            return v.toObject();
    return {};
}

} // namespace

// Each slot builds its own SignedIn page, so every test starts from a fresh window and server.
class TestReceiptPage : public QObject
{
    Q_OBJECT
private slots:
    // mkpath also succeeds when the directory already exists, so this holds on every run.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }
    // maxTotalBytes is static and sizeLimitTogether lowers it. Resetting it after every test,
    // failed ones included, keeps that change from reaching the next test.
    void cleanup() { ReceiptScanModel::maxTotalBytes = 37748736; }

    // Nine files chosen: the first eight go, the person is told, and an empty reading says so
    // with the keyboard on the way to try again.
    void ninePicturesSendTheFirstEight()
    {
        SignedIn page;
        QVERIFY(page.start());
        // Made before the first action so no toast is missed.
        ToastLog toasts(page);
        ReceiptScanModel *model = openReceipt(page);
        QVERIFY(model);
        QTemporaryDir dir;
        QStringList nine;
        for (int i = 1; i <= 9; ++i)
            nine.append(blankPicture(dir.path(), QStringLiteral("screen%1.png").arg(i)));
        // The fake file picker hands out this list the next time it is asked.
        page.platform.files->next = nine;

        // Return presses receiptChoose, which openReceipt left with focus.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Using the first 8 images.")); }, 5000));
        // The picker was opened exactly once, not once per extra file.
        QCOMPARE(page.platform.files->asked.size(), 1);
        QStringList firstEight;
        // The expected URLs are screen1 to screen8 in the picker's order; screen9 is dropped.
        for (const QString &p : nine.mid(0, 8))
            firstEight.append(QUrl::fromLocalFile(p).toString());
        QCOMPARE(model->pictureUrls(), firstEight);

        // Blank pictures give a reading with no products.
        QVERIFY(reaches(model, "nothing"));
        QVERIFY(page.find("receiptNothing"));
        QVERIFY(page.find("receiptNothing")->property("text").toString().startsWith(QStringLiteral("No products found in that.")));
        // Focus moves to "choose other", so a second Return tries again.
        QVERIFY(QTest::qWaitFor([&] { return page.find("receiptChooseOther") && page.find("receiptChooseOther")->hasActiveFocus(); }, 3000));
        // What the server was handed.
        QCOMPARE(dbValue(page, "SELECT images FROM receipt_readings ORDER BY id DESC LIMIT 1").toLongLong(), 8);
    }

    // A printed receipt read for real: the person unticks one line, empties another's name, and
    // only the kept, named lines reach the pantry; the server hears what was changed.
    void readReceiptChecksAndAdds()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        ReceiptScanModel *model = openReceipt(page);
        QVERIFY(model);
        // Emptied first so that the final count of 2 can only come from this add.
        waitTask(page.state->pantry()->clear());
        QCOMPARE(page.state->pantry()->count(), 0);
        QTemporaryDir dir;
        page.platform.files->next = {receiptPicture(dir.path(), kFredMeyer)};
        clickItem(&page.view, page.find("receiptChoose"));
        // On failure the message shows the phase and the model's error text.
        QVERIFY2(reaches(model, "results"), qPrintable(model->phase() + QLatin1Char(' ') + model->errorText()));
        shot(page.view, "receipt-results");

        QCOMPARE(page.find("receiptHeading")->property("text").toString(), QStringLiteral("Bought at Fred Meyer"));
        // Rows are found by name rather than by assumed positions, and every later step uses these
        // indices.
        const int bananas = rowNamed(model, QStringLiteral("bananas"));
        const int milk = rowNamed(model, QStringLiteral("2% milk"));
        const int eggs = rowNamed(model, QStringLiteral("large eggs"));
        const int yogurt = rowNamed(model, QStringLiteral("greek yogurt"));
        // On failure the message lists every row name, joined by "|".
        QVERIFY2(bananas >= 0 && milk >= 0 && eggs >= 0 && yogurt >= 0, qPrintable(model->items()->names().join(u'|')));
        QCOMPARE(model->items()->rowCount(), 4);
        QVERIFY(page.find("receiptCountLine")->property("text").toString().startsWith(QStringLiteral("4 items")));
        // Each row's name field shows the model's name for the same row.
        for (int r = 0; r < 4; ++r) {
            QQuickItem *name = page.find(qPrintable(QStringLiteral("receiptName%1").arg(r)));
            QVERIFY(name);
            QCOMPARE(name->property("text").toString(), model->items()->names()[r]);
        }
        // After a reading, focus lands on the add button.
        QVERIFY(page.find("receiptAdd")->hasActiveFocus());
        QCOMPARE(page.find("receiptAdd")->property("text").toString(), QStringLiteral("Add 4 to the pantry"));

        // Looks the row's check box up afresh on each call.
        auto keep = [&](int row) { return page.find(qPrintable(QStringLiteral("receiptKeep%1").arg(row))); };
        // Space on a check box, then "All / none": the boxes show the list, not their own clicks.
        keep(milk)->forceActiveFocus();
        // Space toggles the focused box: milk becomes unticked in the model and on screen, leaving
        // 3 of 4.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(!model->items()->items()[milk].keep);
        QVERIFY(!keep(milk)->property("checked").toBool());
        QCOMPARE(model->keptCount(), 3);
        // With one row unticked, "All / none" ticks all four again.
        clickItem(&page.view, page.find("receiptAllNone"));
        QCOMPARE(model->keptCount(), 4);
        for (int r = 0; r < 4; ++r)
            QVERIFY2(keep(r)->property("checked").toBool(), qPrintable(QString::number(r)));

        // A click on the row (beside its box) unticks it.
        QQuickItem *bananaRow = page.find(qPrintable(QStringLiteral("receiptItem%1").arg(bananas)));
        // Three pixels in from the row's left edge, at half its height.
        clickItemAt(&page.view, bananaRow, 3, bananaRow->height() / 2);
        QVERIFY(!model->items()->items()[bananas].keep);
        QVERIFY(!keep(bananas)->property("checked").toBool());

        // Emptying a name: still ticked, but nothing to add under.
        clickItem(&page.view, page.find(qPrintable(QStringLiteral("receiptName%1").arg(eggs))));
        // Ctrl+A selects the whole name and Backspace removes it.
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&page.view, Qt::Key_Backspace);
        QCOMPARE(page.find(qPrintable(QStringLiteral("receiptName%1").arg(eggs)))->property("text").toString(), QString());
        // With bananas unticked, milk, eggs and yogurt stay ticked. The button still counts the
        // nameless eggs row, but the add below drops it, so the toast says 2.
        QCOMPARE(page.find("receiptAdd")->property("text").toString(), QStringLiteral("Add 3 to the pantry"));

        // The note meant for the server: one entry per read line, found by the name as read.
        const QJsonObject outcome = model->outcomeNote();
        QCOMPARE(lineRead(outcome, QStringLiteral("bananas")).value(QStringLiteral("kept")), QJsonValue(false));
        // An emptied name is recorded as renamed to the empty string.
        QCOMPARE(lineRead(outcome, QStringLiteral("large eggs")).value(QStringLiteral("renamed")), QJsonValue(QString()));
        // A line left as read carries no "renamed" key at all.
        QVERIFY(!lineRead(outcome, QStringLiteral("greek yogurt")).contains(QStringLiteral("renamed")));
        QCOMPARE(lineRead(outcome, QStringLiteral("greek yogurt")).value(QStringLiteral("kept")), QJsonValue(true));

        clickItem(&page.view, page.find("receiptAdd"));
        // 2 is milk and yogurt: bananas were unticked and eggs had no name.
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Added 2 items to the pantry.")); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return page.find("pantryScreen") && !page.find("receiptScreen"); }, 5000));
        QCOMPARE(page.state->router()->location(), QStringLiteral("/pantry"));
        QCOMPARE(page.state->pantry()->count(), 2);
        QVERIFY(inPantry(page, QStringLiteral("2% milk")));
        QVERIFY(inPantry(page, QStringLiteral("greek yogurt")));
        // Also what the server holds, not only this device's copy.
        const PantryList onServer = waitTask(api::pantry(page.state->apiClient()));
        // Counted on the server, so the add reached it and not only the local list.
        QCOMPARE(onServer.count(), 2);

        // The server's record of the reading got the person's corrections.
        QVariant stored;
        // The outcome is written after the add returns. dbValue gives an invalid value while the
        // column is NULL, so this polls until the text is there.
        QVERIFY(QTest::qWaitFor([&] { return (stored = dbValue(page, "SELECT outcome FROM receipt_readings ORDER BY id DESC LIMIT 1")).isValid(); }, 5000));
        const QJsonObject kept = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
        QCOMPARE(lineRead(kept, QStringLiteral("large eggs")).value(QStringLiteral("renamed")), QJsonValue(QString()));
        QCOMPARE(lineRead(kept, QStringLiteral("bananas")).value(QStringLiteral("kept")), QJsonValue(false));
    }

    // Pictures over the limit together are refused here and never sent; at the limit they go.
    void sizeLimitTogether_data()
    {
        // Bytes subtracted from the two files' combined size to make the limit.
        QTest::addColumn<int>("overBy");
        QTest::addColumn<bool>("sent");
        // With the limit one byte under the total the pair is refused. At exactly the total it is
        // sent, so a total equal to the limit is allowed.
        QTest::newRow("one byte over") << 1 << false;
        QTest::newRow("exactly at the limit") << 0 << true;
    }
    void sizeLimitTogether()
    {
        QFETCH(int, overBy);
        QFETCH(bool, sent);
        SignedIn page;
        QVERIFY(page.start());
        ReceiptScanModel *model = openReceipt(page);
        QVERIFY(model);
        QTemporaryDir dir;
        const QStringList two = {blankPicture(dir.path(), QStringLiteral("a.png")), blankPicture(dir.path(), QStringLiteral("b.png"))};
        // Sizes on disk, which is what the limit is checked against here.
        const qint64 total = QFileInfo(two[0]).size() + QFileInfo(two[1]).size();
        // If the two files come to 2N bytes, the limit is 2N − 1 for the first row and 2N for the
        // second.
        ReceiptScanModel::maxTotalBytes = total - overBy;
        page.platform.files->next = two;
        QTest::keyClick(&page.view, Qt::Key_Return);

        if (!sent) {
            // Refused before any request, so a short wait is enough.
            QVERIFY(reaches(model, "error", 10000));
            QQuickItem *error = page.find("receiptError");
            QVERIFY(error);
            QCOMPARE(error->property("text").toString(),
                     QStringLiteral("Those images are too large together — choose fewer at a time."));
            QVERIFY(QTest::qWaitFor([&] { return page.find("receiptChooseOther")->hasActiveFocus(); }, 3000));
            QTest::qWait(300); // a request sent anyway would have been recorded by now
            // Nothing reached the server's record of readings.
            QCOMPARE(readingsCount(page), 0);
        } else {
            QVERIFY2(reaches(model, "nothing"), qPrintable(model->phase() + QLatin1Char(' ') + model->errorText()));
            // One reading was recorded; blank pictures give "nothing".
            QCOMPARE(readingsCount(page), 1);
        }
    }

    // Lines the server is unsure of wait for the person to tick them.
    void unsureLinesStartUnticked()
    {
        // No window or server here: the sample answer is parsed and fed to the rows model
        // directly.
        const QJsonObject answer = QJsonDocument::fromJson(kUnsureAnswer).object();
        const api::ReceiptScan scan = api::ReceiptScan::fromJson(answer);
        QCOMPARE(scan.items.size(), 2);
        // A sure line starts ticked and an unsure one starts unticked.
        QVERIFY(scan.items[0].keep);
        QVERIFY(!scan.items[1].keep);
        // The answer's review_id is carried over as reviewId.
        QCOMPARE(scan.reviewId, std::optional<qint64>(7));

        ReceiptItemsModel rows;
        rows.reset(scan.items);
        QCOMPARE(rows.data(rows.index(1), ReceiptItemsModel::KeptRole).toBool(), false);
        // Only the unsure row's subtitle says "not sure".
        QVERIFY(rows.data(rows.index(1), ReceiptItemsModel::SubtitleRole).toString().contains(QStringLiteral("not sure")));
        QVERIFY(!rows.data(rows.index(0), ReceiptItemsModel::SubtitleRole).toString().contains(QStringLiteral("not sure")));
    }

    // Escape leaves for the pantry, and the keyboard is on the pantry page for the next key.
    void escapeBackToPantry()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openReceipt(page));
        // Escape from the receipt page, whose choose button holds focus.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return page.find("pantryScreen") && !page.find("receiptScreen"); }, 5000));
        // Focus must be the pantry screen itself or inside it, so the next key press goes to the
        // pantry.
        QVERIFY(QTest::qWaitFor([&] {
            QQuickItem *s = page.find("pantryScreen");
            QQuickItem *f = page.view.activeFocusItem();
            return s && f && (f == s || s->isAncestorOf(f));
        }, 5000));
    }
};

// Creates the application object and runs each private slot in turn, with init before and cleanup
// after.
QTEST_MAIN(TestReceiptPage)
#include "tst_receipt_page.moc"

// Barcode scanning: codes read from drawn pictures, typed codes checked, product names asked of a
// loopback peer that plays Open Food Facts, and the scan page's rules for which detections are
// looked up, what gets added and what the page says about it.
#include "api/api_exception.h"
#include "api/open_food_facts.h"
#include "api/session_api.h"
#include "app.h"
#include "screens/barcode_scan_model.h"
#include "services/barcode_reader.h"

#include "fake_platform.h"
#include "scripted_peer.h"
#include "test_server.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using namespace std::chrono_literals;

namespace {

// Open Food Facts answers, trimmed to the fields the look-up asks for.
const QByteArray foundOats = R"({"code":"3017620422003","status":1,"status_verbose":"product found","product":{"product_name":"Rolled oats","brands":"Acme","quantity":"500 g"}})";
// The brand already appears in the name, differing only in case, so the name is expected back
// unchanged and without a second brand in front.
const QByteArray brandInName = R"({"status":1,"product":{"product_name":"ACME rolled oats","brands":"acme"}})";
// The brands field is a comma-separated list with stray spaces; only the first entry, trimmed, is
// expected in front of the name.
const QByteArray severalBrands = R"({"status":1,"product":{"product_name":"Rolled oats","brands":" Acme ,Oat Co, Other"}})";
// A null product name falls back to the generic name, which is trimmed before the brand is put in
// front.
const QByteArray genericOnly = R"({"status":1,"product":{"product_name":null,"generic_name":" Oat flakes ","brands":"Acme"}})";
// An empty string is not treated like null: no fallback to the generic name happens, and the
// expected result is no name at all.
const QByteArray emptyNameNoFallback = R"({"status":1,"product":{"product_name":"","generic_name":"Oat flakes","brands":"Acme"}})";
// A numeric product name is expected to be turned into text, with the brand in front.
const QByteArray numberName = R"({"status":1,"product":{"product_name":1664,"brands":"Kronenbourg"}})";
// With no brand field, only the trimmed product name is expected.
const QByteArray noBrand = R"({"status":1,"product":{"product_name":"  Sea salt  "}})";
// A status of 0 means the service does not know the code, so no name is expected.
const QByteArray notFound = R"({"code":"3017620422003","status":0,"status_verbose":"product not found"})";
// The status is the string "1" rather than a number, and the test expects this to count as not
// found.
const QByteArray statusAsText = R"({"status":"1","product":{"product_name":"Rolled oats"}})";
// Here the product is a plain string rather than an object, so no fields can be read from it.
const QByteArray productNotObject = R"({"status":1,"product":"Rolled oats"})";
// The top level of this answer is a JSON array, not an object.
const QByteArray answerIsList = R"([{"status":1,"product":{"product_name":"Rolled oats"}}])";
// An HTML page rather than JSON, as a service under load might send back.
const QByteArray htmlPage = "<!doctype html><html><body>Too many requests</body></html>";
// Any other code: a product named after it.
const QByteArray itemAnswer = R"({"status":1,"product":{"product_name":"Item %1"}})";

// A barcode as a phone would photograph it: the symbol with its quiet zone on a light card,
// scaled, turned a little and with sensor noise.
QImage photographed(ZXing::BarcodeFormat format, const std::string &content, double scale, double angle, int noise)
{
    // Width and height 0 ask for the smallest output, one pixel per module. A linear symbology
    // encodes to a matrix with a single row.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(content, 0, 0);
    const bool linear = bits.height() == 1;
    // The quiet zone is measured in modules: 12 on each side for linear codes, 4 for
    // two-dimensional ones.
    const int quiet = linear ? 12 : 4; // modules
    // Linear bars are stretched to 60 rows, while 2D codes keep their own number of rows.
    const int symbolHeight = linear ? 60 : bits.height();
    QImage symbol(bits.width() + 2 * quiet, symbolHeight + 2 * quiet, QImage::Format_Grayscale8);
    symbol.fill(Qt::white);
    // For a linear code, row 0 of the matrix is copied into every pixel row, which turns each
    // module into a tall bar.
    for (int y = 0; y < symbolHeight; ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, linear ? 0 : y))
                symbol.setPixel(quiet + x, quiet + y, qRgb(0, 0, 0));

    // Setting the side 1.3 times larger than the symbol leaves room so a turned symbol stays on
    // the card. For example, a symbol 119 pixels wide and 84 high at scale 3.0 gives int(119 × 3.0
    // × 1.3) = 464.
    const int side = int(std::max(symbol.width(), symbol.height()) * scale * 1.3);
    QImage photo(side, side, QImage::Format_RGB32);
    // An off-white card colour gives the decoder a background with less contrast than pure white.
    photo.fill(QColor(235, 232, 225));
    QPainter p(&photo);
    // Smooth transformation gives scaled and turned edges grey in-between values instead of hard
    // steps.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The transforms apply to the drawing in reverse order. The symbol is drawn centred on the
    // origin, scaled, turned, and then moved to the middle of the photo.
    p.translate(side / 2.0, side / 2.0);
    p.rotate(angle);
    p.scale(scale, scale);
    p.drawImage(QPointF(-symbol.width() / 2.0, -symbol.height() / 2.0), symbol);
    p.end();

    // A fixed seed makes the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    // When noise is 0 the loop is skipped and the painted image is left untouched.
    for (int y = 0; y < photo.height() && noise > 0; ++y) {
        // With Format_RGB32, each scan line is one 32-bit QRgb value per pixel.
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // bounded(2n+1) yields 0..2n, and subtracting n centres it. With noise 18, each pixel
            // shifts by anything from -18 to 18.
            const int d = int(random.bounded(2 * noise + 1)) - noise;
            // The value is clamped to the 0–255 range. Writing back qRgb(g, g, g) also turns the
            // whole photo grey.
            const int g = std::clamp(qGray(line[x]) + d, 0, 255);
            line[x] = qRgb(g, g, g);
        }
    }
    return photo;
}

// The code in a request path such as /api/v2/product/96385074.json.
QString codeIn(const QByteArray &target)
{
    // Parsing the target as a URL drops any query string before the path is split.
    const QString path = QUrl(QString::fromLatin1(target)).path();
    // The last path segment loses its five-character ".json" suffix. For example, "96385074.json"
    // becomes "96385074".
    return path.section(QLatin1Char('/'), -1).chopped(5);
}

// Runs one look-up of a fixed code against a peer that sends exactly this one reply, with a 3000
// ms limit. If the peer cannot listen, the returned text will never equal an expected name.
QString answered(const QByteArray &body, int status = 200, QByteArray type = "application/json")
{
    ScriptedPeer peer;
    if (!peer.listen())
        return QStringLiteral("(no peer)");
    peer.push({status, type, body});
    QNetworkAccessManager network;
    return waitTask(openfoodfacts::productName(&network, QStringLiteral("3017620422003"), QUrl(peer.url()), 3000ms));
}

// The scan page's model with a scripted Open Food Facts, a hand-set clock and a recorded pantry.
struct ScanPage
{
    // Members are constructed in declaration order and destroyed in reverse. The peer and network
    // therefore outlive the model, and the spies are destroyed before the model they watch.
    ScriptedPeer peer;
    QNetworkAccessManager network;
    FakePlatform platform;
    // The state is built from the platform's services, so the platform must be declared above it.
    AppState state{platform.services()};
    BarcodeScanModel model;
    // The page's clock starts at a fixed moment and is only moved when a test advances it by hand.
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    QStringList pantry;
    // When this is set, the add function throws an ApiException with this text instead of
    // recording the name.
    std::optional<QString> refuseWith;
    // Each spy counts one model signal. Tests compare counts taken before and after an action.
    QSignalSpy stops{&model, &BarcodeScanModel::scannerStop};
    QSignalSpy starts{&model, &BarcodeScanModel::scannerStart};
    QSignalSpy asks{&model, &BarcodeScanModel::confirmRequested};

    ScanPage()
    {
        // The peer's address is stored in the setting, so the model reaches this peer rather than
        // the public service.
        peer.listen();
        QSettings().setValue(QStringLiteral("openFoodFactsUrl"), peer.url());
        // Every code is a known product named after it, except the one nobody knows.
        peer.setHandler([](const ScriptedPeer::Request &r) {
            const QString code = codeIn(r.target);
            // This single code is answered as unknown, which lets a test see the not-found path.
            if (code == QLatin1String("00000000"))
                return ScriptedPeer::Reply{200, "application/json", notFound};
            // The %1 placeholder in the template is replaced with the requested code, so the
            // expected name can be worked out from the code.
            return ScriptedPeer::Reply{200, "application/json", QByteArray(itemAnswer).replace("%1", code.toLatin1())};
        });
        model.setAppState(&state);
        model.setNetwork(&network);
        // The model gets the current time only through this lambda, which lets a test step past
        // the repeat interval without waiting.
        model.setClock([this] { return now; });
        // This coroutine stands in for the real add. It either records the name in the pantry list
        // or throws, which reaches the model when it awaits the add.
        model.setAddFunction([this](QString text) -> QCoro::Task<void> {
            if (refuseWith)
                throw ApiException(*refuseWith);
            pantry.append(text);
            co_return;
        });
    }
    // Removing the setting stops later tests from reaching a peer that no longer exists.
    ~ScanPage() { QSettings().remove(QStringLiteral("openFoodFactsUrl")); }

    // Reports one detection and waits until the page is asked to confirm.
    bool scan(const QString &code)
    {
        // Counting beforehand makes the wait look for a new question rather than one that was
        // already asked.
        const qsizetype before = asks.size();
        model.handleCodes({code});
        // qWaitFor keeps the event loop running, so the look-up can finish. It returns false if
        // nothing arrives within five seconds.
        return QTest::qWaitFor([&] { return asks.size() > before; }, 5000);
    }
    // Answers the question and waits until the scanner runs again.
    bool confirm(const QString &text)
    {
        // A restarted scanner is the sign that the answer has been fully handled, including any
        // add.
        const qsizetype before = starts.size();
        model.confirmed(text);
        return QTest::qWaitFor([&] { return starts.size() > before; }, 5000);
    }
    QString toast() const { return state.toasts()->message(); }
};

} // namespace

// Each private slot is a test function, and functions with a _data partner run once per data row.
class TestBarcode : public QObject
{
    Q_OBJECT
    QTemporaryDir settingsDir;

private slots:
    // QtTest runs initTestCase before any test function.
    void initTestCase()
    {
        // The look-up's address is a setting: kept out of the user's own configuration.
        QVERIFY(settingsDir.isValid());
        // Native user-scope settings are redirected into a temporary directory that is deleted
        // with the test object.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Default-constructed QSettings objects are keyed by the organization name, so this also
        // points them at the redirected location.
        QCoreApplication::setOrganizationName(QStringLiteral("KettlewiseTests"));
    }

    // Retail codes as photographed: the digits and the symbology come back.
    void decodesPhotographedCodes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("content");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("noise");
        QTest::addColumn<QString>("formatName");
        // The data columns hold formats as int, and the test function casts them back to
        // ZXing::BarcodeFormat.
        const int ean13 = int(ZXing::BarcodeFormat::EAN13);
        const int ean8 = int(ZXing::BarcodeFormat::EAN8);
        const int upca = int(ZXing::BarcodeFormat::UPCA);
        QTest::newRow("EAN-13 flat") << ean13 << "4006381333931" << 3.0 << 0.0 << 0 << "EAN-13";
        QTest::newRow("EAN-13 turned, noisy") << ean13 << "3017620422003" << 2.6 << 4.0 << 18 << "EAN-13";
        QTest::newRow("EAN-8 turned back") << ean8 << "96385074" << 3.4 << -3.0 << 12 << "EAN-8";
        QTest::newRow("UPC-A small") << upca << "036000291452" << 2.0 << 2.0 << 10 << "UPC-A";
        // The QR row carries a URL rather than digits, which shows that decoding is not limited to
        // retail numbers.
        QTest::newRow("QR code") << int(ZXing::BarcodeFormat::QRCode) << "https://example.org/p/42" << 5.0 << 3.0 << 10
                                 << "QRCode";
    }
    void decodesPhotographedCodes()
    {
        QFETCH(int, format);
        QFETCH(QString, content);
        QFETCH(double, scale);
        QFETCH(double, angle);
        QFETCH(int, noise);
        QFETCH(QString, formatName);
        const QImage photo = photographed(ZXing::BarcodeFormat(format), content.toStdString(), scale, angle, noise);
        // decodeImage returns an empty result when no code is found, and the tests rely on that.
        const auto decoded = barcode::decodeImage(photo);
        QVERIFY(decoded);
        QCOMPARE(decoded->text, content);
        QCOMPARE(decoded->format, formatName);
    }

    // Pictures without a code, and files that are no pictures at all.
    void nothingToRead()
    {
        // This picture has shelf-like rectangles and a printed label, but no barcode.
        QImage shelf(640, 480, QImage::Format_RGB32);
        shelf.fill(QColor(240, 236, 228));
        QPainter p(&shelf);
        p.setPen(QPen(Qt::black, 3));
        for (int i = 0; i < 6; ++i)
            p.drawRect(40 + 90 * i, 100 + 20 * i, 60, 200);
        p.drawText(60, 420, QStringLiteral("Rolled oats 500 g"));
        p.end();
        QVERIFY(!barcode::decodeImage(shelf));
        // A null QImage also decodes to nothing instead of failing.
        QVERIFY(!barcode::decodeImage(QImage()));

        QTemporaryDir dir;
        // The file has an image extension but holds plain text, so decoding has to fail on its
        // content.
        QFile text(dir.filePath(QStringLiteral("label.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("shopping: milk, eggs");
        text.close();
        QVERIFY(!barcode::decodeFile(text.fileName()));
        QVERIFY(!barcode::decodeFile(dir.filePath(QStringLiteral("missing.jpg"))));
    }

    // A saved picture read by path, and by the file URL a file dialog hands the page.
    void decodesPictureFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("oats.jpg"));
        // A lossy JPEG at quality 90 adds compression artefacts on top of the rotation and noise.
        QVERIFY(photographed(ZXing::BarcodeFormat::EAN13, "3017620422003", 3.0, 2.0, 8).save(path, "JPG", 90));
        const auto decoded = barcode::decodeFile(path);
        QVERIFY(decoded);
        QCOMPARE(decoded->text, QStringLiteral("3017620422003"));
        BarcodeScanModel model;
        // The model's decodeFile accepts either a file URL string or a plain path. It returns an
        // empty QString when nothing can be read.
        QCOMPARE(model.decodeFile(QUrl::fromLocalFile(path).toString()), QStringLiteral("3017620422003"));
        QCOMPARE(model.decodeFile(path), QStringLiteral("3017620422003"));
        QCOMPARE(model.decodeFile(dir.filePath(QStringLiteral("missing.jpg"))), QString());
    }

    void checkDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::newRow("EAN-13") << "4006381333931" << true;
        QTest::newRow("EAN-13 last digit wrong") << "4006381333932" << false;
        QTest::newRow("EAN-13 other digit wrong") << "4106381333931" << false;
        // A GTIN check digit is worked out like this for 96385074. The first seven digits are
        // weighted 3,1,3,1,… from the left: 27+6+9+8+15+0+21 = 86. The next multiple of ten is 90,
        // so the check digit is 4.
        QTest::newRow("EAN-8") << "96385074" << true;
        QTest::newRow("EAN-8 wrong") << "96385075" << false;
        QTest::newRow("UPC-A") << "036000291452" << true;
        QTest::newRow("UPC-A wrong") << "036000291453" << false;
        QTest::newRow("GTIN-14") << "10012345678902" << true;
        QTest::newRow("GTIN-14 wrong") << "10012345678903" << false;
        // The check digit is 0 when the weighted sum is already a multiple of ten.
        QTest::newRow("check digit 0") << "0012345678905" << true;
        // Codes containing letters, or with 7 or 9 digits, are expected to pass because they have
        // no check to fail.
        QTest::newRow("letters") << "4006381A33932" << true;
        QTest::newRow("short") << "1234567" << true;
        QTest::newRow("nine digits") << "123456789" << true;
    }
    void checkDigits()
    {
        QFETCH(QString, code);
        QTEST(barcode::checkDigitOk(code), "ok");
    }

    void typedCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        const QString tooShort = QStringLiteral("A barcode has at least 8 digits.");
        const QString mismatch = QStringLiteral("That barcode’s last digit doesn’t match the others — check the numbers.");
        QTest::newRow("good") << "4006381333931" << "";
        // Spaces and dashes are removed before the code is checked.
        QTest::newRow("spaced and dashed") << " 4 006381-333931 " << "";
        QTest::newRow("spaced, wrong") << "4006381 333932" << mismatch;
        // "12 34-5 67" has only seven digits once spaces and dashes are removed, so the length
        // rule applies.
        QTest::newRow("seven digits padded") << "12 34-5 67" << tooShort;
        QTest::newRow("empty") << "" << tooShort;
        // When letters are present, neither rule is applied, even though only five digits remain.
        QTest::newRow("letters: nothing to check") << "ABC-12345" << "";
        // Ten digits is not a length that carries a check, so nothing is reported.
        QTest::newRow("ten digits: nothing to check") << "1234567890" << "";
    }
    void typedCodes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QCOMPARE(barcode::typedCodeProblem(typed), problem);
        // The model gives the same answer as the free function, so the page shows the same
        // messages.
        BarcodeScanModel model;
        QCOMPARE(model.typedProblem(typed), problem);
    }

    // The request as the service expects it: product path, the few fields, who is asking.
    void lookUpAsksTheProduct()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({200, "application/json", foundOats});
        QNetworkAccessManager network;
        // A configured address may carry a path and a trailing slash.
        const QUrl base(peer.url() + QStringLiteral("/off/"));
        QCOMPARE(waitTask(openfoodfacts::productName(&network, QStringLiteral("3017620422003"), base)),
                 QStringLiteral("Acme Rolled oats"));
        QCOMPARE(peer.requests().size(), 1);
        const ScriptedPeer::Request &r = peer.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        const QUrl target(QString::fromLatin1(r.target));
        QCOMPARE(target.path(), QStringLiteral("/off/api/v2/product/3017620422003.json"));
        // The look-up asks only for these four fields, decoded from the query string.
        QCOMPARE(QUrlQuery(target).queryItemValue(QStringLiteral("fields"), QUrl::FullyDecoded),
                 QStringLiteral("product_name,generic_name,brands,quantity"));
        // Every request is expected to carry this fixed user-agent value identifying the app.
        QCOMPARE(r.header("user-agent"), QByteArray("Kettlewise/0.1 (home use)"));
    }

    // The name made from an answer; anything but a found product is no name.
    void lookUpReadsTheAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        const QByteArray json = "application/json";
        QTest::newRow("brand put in front") << 200 << json << foundOats << "Acme Rolled oats";
        QTest::newRow("brand already named") << 200 << json << brandInName << "ACME rolled oats";
        QTest::newRow("first of several brands") << 200 << json << severalBrands << "Acme Rolled oats";
        QTest::newRow("generic name for a null name") << 200 << json << genericOnly << "Acme Oat flakes";
        QTest::newRow("empty name stays empty") << 200 << json << emptyNameNoFallback << "";
        QTest::newRow("number as name") << 200 << json << numberName << "Kronenbourg 1664";
        QTest::newRow("no brand") << 200 << json << noBrand << "Sea salt";
        QTest::newRow("not found") << 200 << json << notFound << "";
        QTest::newRow("status as text") << 200 << json << statusAsText << "";
        QTest::newRow("product not an object") << 200 << json << productNotObject << "";
        QTest::newRow("a list") << 200 << json << answerIsList << "";
        QTest::newRow("web page") << 200 << QByteArray("text/html") << htmlPage << "";
        // A 500 status yields no name even though its body is a complete product, so the HTTP
        // status is checked as well as the body.
        QTest::newRow("server error with a product") << 500 << json << foundOats << "";
    }
    void lookUpReadsTheAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        // QTEST compares the result with the row's "name" column.
        QTEST(answered(body, status, type), "name");
    }

    // A service that never finishes answering gives no name once the limit has passed.
    void lookUpGivesUpAtTheLimit_data()
    {
        QTest::addColumn<bool>("afterHeaders");
        QTest::newRow("silent") << false;
        QTest::newRow("headers, then nothing") << true;
    }
    void lookUpGivesUpAtTheLimit()
    {
        QFETCH(bool, afterHeaders);
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        ScriptedPeer::Reply reply{200, "application/json", foundOats};
        // A plain stall sends nothing at all, while stallAfterHeaders sends the headers and then
        // no body. The two rows each set exactly one of these flags.
        reply.stall = !afterHeaders;
        reply.stallAfterHeaders = afterHeaders;
        peer.push(reply);
        QNetworkAccessManager network;
        QElapsedTimer clock;
        clock.start();
        // Waited for here with a bound of its own: a missing limit fails instead of hanging.
        std::optional<QString> name;
        // The task is taken by value and moved into this coroutine's frame. Its result is written
        // through a reference to name, which lives until the test function ends.
        auto keep = [](QCoro::Task<QString> task, std::optional<QString> &out) -> QCoro::Task<void> {
            out = co_await std::move(task);
        };
        // The look-up is given a 300 ms limit, which is far below the 3000 ms bound on the wait
        // that follows.
        keep(openfoodfacts::productName(&network, QStringLiteral("3017620422003"), QUrl(peer.url()), 300ms), name);
        QVERIFY(QTest::qWaitFor([&] { return name.has_value(); }, 3000));
        QCOMPARE(*name, QString());
        // At least 250 ms must have passed, so a look-up that gives up at once does not pass. The
        // 50 ms margin allows for timer granularity.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    }

    void lookUpWithoutService()
    {
        // Binding and then closing the server leaves a local port that nobody listens on, so the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QNetworkAccessManager network;
        const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
        // A refused connection is expected to yield an empty name rather than an error.
        QCOMPARE(waitTask(openfoodfacts::productName(&network, QStringLiteral("3017620422003"), base, 2000ms)), QString());
    }

    void baseAddressIsASetting()
    {
        // With the setting removed, the public Open Food Facts address is the default.
        QSettings().remove(QStringLiteral("openFoodFactsUrl"));
        QCOMPARE(openFoodFactsBase(), QUrl(QStringLiteral("https://world.openfoodfacts.org")));
        QSettings().setValue(QStringLiteral("openFoodFactsUrl"), QStringLiteral("http://127.0.0.1:9/off"));
        QCOMPARE(openFoodFactsBase(), QUrl(QStringLiteral("http://127.0.0.1:9/off")));
        QSettings().remove(QStringLiteral("openFoodFactsUrl"));
    }

    // Which detections are handled: the first code of a report, long enough, not the one just
    // handled, and only while nothing else is.
    void detectionsWorthHandling()
    {
        ScanPage page;
        // An empty report is ignored.
        page.model.handleCodes({});
        // Only the first entry of a report is considered. It is empty here, so the whole report is
        // ignored, even though its third code would qualify.
        page.model.handleCodes({QString(), QStringLiteral("1234567"), QStringLiteral("96385074")});
        QTest::qWait(100);
        QCOMPARE(page.stops.size(), 0);
        QVERIFY(page.peer.requests().isEmpty());
        // Nothing has been handled, so there is no last code yet.
        QVERIFY(!page.model.lastCode());

        // The padded code is trimmed before it is looked up and remembered.
        QVERIFY(page.scan(QStringLiteral("  96385074 ")));
        // Handling a detection stops the scanner exactly once, and the page stays busy until the
        // answer.
        QCOMPARE(page.stops.size(), 1);
        QVERIFY(page.model.busy());
        QCOMPARE(page.model.lastCode().value_or(QString()), QStringLiteral("96385074"));
        // The time of handling comes from the page's clock, which the repeat rule uses below.
        QCOMPARE(page.model.lastAt(), page.now);
        // The question carries three values: the code, the name found, and whether the product was
        // found.
        QCOMPARE(page.asks.last(), (QVariantList{QStringLiteral("96385074"), QStringLiteral("Item 96385074"), true}));
        QCOMPARE(codeIn(page.peer.requests().last().target), QStringLiteral("96385074"));

        // While the question is open the scanner's reports go nowhere.
        page.model.handleCodes({QStringLiteral("4006381333931")});
        // The short wait gives any request time to be sent, which makes its absence meaningful.
        QTest::qWait(100);
        QCOMPARE(page.peer.requests().size(), 1);
        QCOMPARE(page.stops.size(), 1);

        // Answering with an empty name skips the add, but the scanner still restarts and busy is
        // cleared.
        QVERIFY(page.confirm(QString()));
        QVERIFY(!page.model.busy());

        // The same code: ignored for five whole seconds after it was handled.
        page.now = page.now.addMSecs(4999);
        page.model.handleCodes({QStringLiteral("96385074")});
        QTest::qWait(100);
        QCOMPARE(page.peer.requests().size(), 1);
        page.now = page.now.addMSecs(1);
        QVERIFY(page.scan(QStringLiteral("96385074")));
        QCOMPARE(page.peer.requests().size(), 2);
        QVERIFY(page.confirm(QString()));

        // Another code at once.
        QVERIFY(page.scan(QStringLiteral("00000000")));
        // An unknown code gives an empty name and false for found.
        QCOMPARE(page.asks.last(), (QVariantList{QStringLiteral("00000000"), QString(), false}));
        QVERIFY(page.confirm(QString()));
    }

    // Confirmed names go into the pantry and the page counts them; skipping adds nothing.
    void confirmedNamesAreAdded()
    {
        ScanPage page;
        // Before anything is added, the summary says nothing was scanned and the button reads
        // Close.
        QCOMPARE(page.model.summary(), QStringLiteral("Nothing scanned yet"));
        QCOMPARE(page.model.doneLabel(), QStringLiteral("Close"));

        QVERIFY(page.scan(QStringLiteral("40063813")));
        // A name that is only whitespace counts as skipping.
        QVERIFY(page.confirm(QStringLiteral("   ")));
        QVERIFY(page.pantry.isEmpty());
        QVERIFY(page.model.added().isEmpty());
        QCOMPARE(page.starts.size(), 1);
        // A late second answer to the same question adds nothing either.
        page.model.confirmed(QStringLiteral("Apples"));
        QTest::qWait(50);
        QVERIFY(page.pantry.isEmpty());

        const QStringList names{QStringLiteral("Apples"), QStringLiteral("Butter"), QStringLiteral("Cocoa"),
                                QStringLiteral("Dates")};
        // The summary lists the newest name first and shows at most three. A fourth name turns the
        // tail into an ellipsis.
        const QStringList summaries{QStringLiteral("Added: Apples"), QStringLiteral("Added: Butter, Apples"),
                                    QStringLiteral("Added: Cocoa, Butter, Apples"),
                                    QStringLiteral("Added: Dates, Cocoa, Butter…")};
        for (int i = 0; i < names.size(); ++i) {
            // The codes 50000000 to 50000003 are distinct and eight digits long, so neither the
            // length rule nor the repeat rule holds them back.
            QVERIFY(page.scan(QStringLiteral("5000000%1").arg(i)));
            // The surrounding spaces are trimmed before the name is added and reported.
            QVERIFY(page.confirm(QStringLiteral(" ") + names[i] + QStringLiteral("  ")));
            QCOMPARE(page.toast(), QStringLiteral("Added %1 — %2 this session.").arg(names[i]).arg(i + 1));
            QCOMPARE(page.model.summary(), summaries[i]);
            QCOMPARE(page.model.doneLabel(), QStringLiteral("Done (%1)").arg(i + 1));
            QVERIFY(!page.model.busy());
        }
        QCOMPARE(page.pantry, names);
        QCOMPARE(page.model.added(), names);
        // Five stops and five starts: one pair for the skipped question and one for each of the
        // four adds.
        QCOMPARE(page.stops.size(), 5);
        QCOMPARE(page.starts.size(), 5);
    }

    // A refused add is said, not counted, and scanning goes on.
    void refusedAddIsSaid()
    {
        ScanPage page;
        // Every add on this page throws with this reason.
        page.refuseWith = QStringLiteral("Pantry is full.");
        QVERIFY(page.scan(QStringLiteral("40063813")));
        QVERIFY(page.confirm(QStringLiteral("Oats")));
        // The exception's message follows the "Could not add: " prefix in the toast.
        QCOMPARE(page.toast(), QStringLiteral("Could not add: Pantry is full."));
        QVERIFY(page.model.added().isEmpty());
        QCOMPARE(page.model.doneLabel(), QStringLiteral("Close"));
        QVERIFY(!page.model.busy());
    }

    // A look-up still on its way when the page closes, or is destroyed, comes back to nothing.
    void pageGoneDuringLookUp()
    {
        ScanPage page;
        page.peer.setHandler([](const ScriptedPeer::Request &) {
            ScriptedPeer::Reply r{200, "application/json", foundOats};
            // The reply is held back 300 ms, long enough to close the page before the answer
            // comes.
            r.delayMs = 300;
            return r;
        });
        page.model.handleCodes({QStringLiteral("3017620422003")});
        QVERIFY(page.model.busy());
        // The page is closed while its look-up is still waiting for an answer.
        page.model.closed();
        // The wait outlasts the delay, so the late answer has arrived. No question is asked and
        // the scanner does not restart.
        QTest::qWait(600);
        QCOMPARE(page.peer.requests().size(), 1);
        QCOMPARE(page.asks.size(), 0);
        QCOMPARE(page.starts.size(), 0);
        // Once closed, the model ignores further detections and sends no request.
        page.model.handleCodes({QStringLiteral("4006381333931")});
        QTest::qWait(50);
        QCOMPARE(page.peer.requests().size(), 1);

        // This heap-allocated model has no app state and is given only a network, which is enough
        // to start a look-up.
        auto *gone = new BarcodeScanModel;
        gone->setNetwork(&page.network);
        QSignalSpy asked(gone, &BarcodeScanModel::confirmRequested);
        gone->handleCodes({QStringLiteral("4006381333931")});
        // Deletion must come after the request has reached the peer, so that a look-up is really
        // pending.
        QVERIFY(QTest::qWaitFor([&] { return page.peer.requests().size() == 2; }, 3000));
        delete gone;
        QTest::qWait(600); // the answer arrives after the model has gone
        QCOMPARE(asked.size(), 0);
    }

    // Without a replacement, a confirmed name goes into the household's pantry on the server.
    void addsToTheServersPantry()
    {
        // A real server, started with the test's own data, receives the add this time.
        TestServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.setHandler([](const ScriptedPeer::Request &) { return ScriptedPeer::Reply{200, "application/json", foundOats}; });
        // Look-ups still go to the scripted peer, through the same setting the model reads.
        QSettings().setValue(QStringLiteral("openFoodFactsUrl"), peer.url());

        FakePlatform platform;
        AppState state(platform.services());
        // The state is registered as the app-wide instance for the code under test. It is cleared
        // at the end, before the local state is destroyed.
        AppState::setInstance(&state);
        waitTask(state.restore());
        // Signing in as the administrator gives the session a token, so the pantry can be loaded
        // and changed.
        const auto login = waitTask(api::login(ApiClient::create(server.url()), QString::fromLatin1(TestServer::adminEmail),
                                               QString::fromLatin1(TestServer::password), QStringLiteral("linux"),
                                               std::nullopt));
        waitTask(state.session()->signIn(server.url(), login.token, login.user));
        // Adding needs the pantry to have loaded first, which can take a while against a real
        // server.
        QVERIFY(QTest::qWaitFor([&] { return state.pantry()->loaded(); }, 10000));

        // No add function or network is set, so the model's own defaults take the add to the
        // server.
        BarcodeScanModel model;
        model.setAppState(&state);
        QSignalSpy asks(&model, &BarcodeScanModel::confirmRequested);
        QSignalSpy starts(&model, &BarcodeScanModel::scannerStart);
        model.handleCodes({QStringLiteral("3017620422003")});
        QVERIFY(asks.wait(5000));
        // The second signal argument is the name found, and it is confirmed exactly as given.
        QCOMPARE(asks.last().at(1).toString(), QStringLiteral("Acme Rolled oats"));
        model.confirmed(asks.last().at(1).toString());
        QVERIFY(QTest::qWaitFor([&] { return starts.size() == 1; }, 10000));
        QCOMPARE(state.toasts()->message(), QStringLiteral("Added Acme Rolled oats — 1 this session."));
        const auto &items = state.pantry()->pantry().items;
        // The server's pantry is searched for the name without regard to case.
        QVERIFY(std::any_of(items.begin(), items.end(), [](const PantryItem &i) {
            return i.name.contains(QStringLiteral("rolled oats"), Qt::CaseInsensitive);
        }));

        // The server gone: its reason, after "Could not add".
        server.stop();
        model.handleCodes({QStringLiteral("4006381333931")});
        QVERIFY(QTest::qWaitFor([&] { return asks.size() == 2; }, 5000));
        model.confirmed(QStringLiteral("Butter"));
        // The bound is generous because a failing request to a stopped server may take time to
        // report.
        QVERIFY(QTest::qWaitFor([&] { return starts.size() == 2; }, 20000));
        QVERIFY2(state.toasts()->message().startsWith(QStringLiteral("Could not add: ")),
                 qPrintable(state.toasts()->message()));
        // The toast must give a reason after the prefix, not just the prefix.
        QVERIFY(state.toasts()->message().size() > QStringLiteral("Could not add: ").size());
        // The failed add leaves the session's list with only the first name.
        QCOMPARE(model.added(), QStringList{QStringLiteral("Acme Rolled oats")});

        QSettings().remove(QStringLiteral("openFoodFactsUrl"));
        AppState::setInstance(nullptr);
    }
};

// QTEST_MAIN supplies main(), creates the application object and runs every test slot in order.
QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"

// Receipts read by the real server: the pictures are drawn here as a till prints them, in a
// fixed-width font, a little turned, with grain, and sent as the program sends them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <map>

#include "db/database.h"
#include "server_process.h"

namespace {

// The wide spaces copy a till's columns. Milk's 0.50 saving comes off its 3.49, and the totals,
// tax and card lines are not goods, so four groceries are expected.
const std::vector<std::string> kFredMeyer = {"FRED MEYER",
                                             "1234 SE Division St",
                                             "Portland OR 97202",
                                             "BANANAS          1.29 F",
                                             "KRO 2% MILK GAL  3.49 F",
                                             "SC KROGER SAVINGS    0.50-",
                                             "LARGE EGGS 12CT  4.19 F",
                                             "GREEK YOGURT     5.29 F",
                                             "SUBTOTAL        13.76",
                                             "TAX              0.00",
                                             "TOTAL           13.76",
                                             "VISA ****1234   13.76",
                                             "THANK YOU FOR SHOPPING"};

// letter is the font's pixel size and each line takes 1.6 times that. At 36, int(57.6) = 57, so
// thirteen lines make an image 120 + 741 = 861 pixels high and always 1000 wide.
QImage drawReceipt(const std::vector<std::string>& lines, double degrees, int letter = 36) {
    const int lineHeight = int(letter * 1.6);
    QImage img(QSize(1000, 120 + lineHeight * int(lines.size())), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own block, so painting has ended before the loop below writes
        // pixels directly.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Moving to the centre, rotating and moving back turns the text about the middle of the
        // image instead of its top-left corner.
        p.translate(img.width() / 2.0, img.height() / 2.0);
        p.rotate(degrees);
        p.translate(-img.width() / 2.0, -img.height() / 2.0);
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(letter);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        // The first baseline sits one letter height below a 60-pixel margin, so the first line's
        // tops start about 60 pixels down.
        int y = 60 + letter;
        for (const auto& l : lines) {
            p.drawText(60, y, QString::fromStdString(l));
            y += lineHeight;
        }
    }
    // The fixed seed gives the same grain on every run, so a reading that passes once passes
    // again.
    QRandomGenerator rng(11);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // bounded(13) yields 0 to 12, so each channel moves by −6 to +6 and is clamped to
            // 0–255. White stays near white.
            auto channel = [&](int c) { return std::clamp(c + int(rng.bounded(13)) - 6, 0, 255); };
            row[x] = qRgb(channel(qRed(row[x])), channel(qGreen(row[x])), channel(qBlue(row[x])));
        }
    }
    return img;
}

// The helper returns a value, so it checks the encoding with EXPECT; gtest's ASSERT can only be
// used in functions returning void.
std::string png(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
    return bytes.toStdString();
}

// Sends the pictures as a multipart form: a "source" field plus one "images[]" part per picture,
// named receipt0.png, receipt1.png and so on. The 120-second read timeout leaves room for the
// server's reading of several images.
Reply upload(int port, const std::string& token, const std::vector<std::string>& pictures,
             const std::string& source = "images") {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(120, 0);
    cli.set_write_timeout(60, 0);
    httplib::Headers headers{{"Authorization", "Bearer " + token}};
    httplib::MultipartFormDataItems items = {{"source", source, "", ""}};
    for (size_t i = 0; i < pictures.size(); ++i)
        items.push_back({"images[]", pictures[i], "receipt" + std::to_string(i) + ".png", "image/png"});
    auto res = cli.Post("/api/index.php?r=pantry/receipt", headers, items);
    Reply r;
    // With no response at all, such as a refused connection, the Reply is returned as
    // default-constructed, and the callers' status checks then fail.
    if (!res) return r;
    r.status = res->status;
    // With a null callback and exceptions off, a body that is not JSON parses to a discarded value
    // instead of throwing.
    r.body = json::parse(res->body, nullptr, false);
    return r;
}

// Keys items by their "name". Items sharing a name collapse into one entry, the later one kept.
std::map<std::string, json> byName(const Reply& r) {
    std::map<std::string, json> out;
    for (const auto& item : r.body["items"]) out[item["name"]] = item;
    return out;
}

// One server process and two logged-in accounts are shared by every test in the suite. Readings
// and prices stored by one test remain for the next.
class ReceiptScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
    }
    // The accounts are deleted before the server process they talk to.
    static void TearDownTestSuite() {
        delete ada;
        delete olga;
        delete server;
    }
    static inline ServerProcess* server = nullptr;
    static inline Api* ada = nullptr;
    static inline Api* olga = nullptr;
};

TEST_F(ReceiptScan, APrintedReceiptComesBackAsItsGroceries) {
    struct Case {
        const char* what;
        double degrees;
        int letter;
    };
    // The same receipt is read level and turned each way, so the reading must survive a slight
    // tilt.
    for (const Case& c : {Case{"straight", 0.0, 36}, Case{"turned", 1.5, 36}, Case{"turned the other way", -1.0, 36}}) {
        SCOPED_TRACE(c.what);
        auto r = upload(server->port(), ada->token(), {png(drawReceipt(kFredMeyer, c.degrees, c.letter))});
        ASSERT_EQ(r.status, 200) << r.body.dump();
        EXPECT_EQ(r.body.value("store", ""), "Fred Meyer");
        EXPECT_EQ(r.body.value("via", ""), "ocr");
        EXPECT_TRUE(r.body["review_id"].is_number_integer());
        auto items = byName(r);
        EXPECT_EQ(items.size(), 4u) << r.body.dump();
        for (const char* name : {"bananas", "2% milk", "large eggs", "greek yogurt"})
            EXPECT_TRUE(items.count(name)) << name << " in " << r.body.dump();
        // product keeps the till's own wording, while the item's name is the expanded one.
        if (items.count("2% milk")) EXPECT_EQ(items["2% milk"].value("product", ""), "KRO 2% MILK GAL");
        // Every item must carry all eight keys, even where the value is empty.
        for (const auto& [name, item] : items)
            for (const char* key : {"name", "detail", "already", "qty", "unit", "size", "product", "unsure"})
                EXPECT_TRUE(item.contains(key)) << name << " lacks " << key;
    }
    // What the receipt says things cost is the household's price now (milk after its savings).
    auto prices = ada->get("grocery/prices");
    ASSERT_EQ(prices.status, 200) << prices.body.dump();
    // The receipt's price becomes the household's price. Milk is 3.49 − 0.50 = 2.99, matched
    // within 0.001 to allow for floating rounding.
    bool milk = false;
    for (const auto& p : prices.body["prices"])
        if (p.value("source", "") == "receipt" && std::abs(p.value("price", 0.0) - 2.99) < 0.001) milk = true;
    EXPECT_TRUE(milk) << prices.body.dump();
}

TEST_F(ReceiptScan, OverlappingScreenshotsCountALineOnce) {
    // The yogurt line appears at the foot of the first picture and the head of the second. It must
    // be counted once, qty 1, giving three goods in all.
    const std::vector<std::string> first = {"FRED MEYER", "BANANAS            1.29", "GREEK YOGURT       5.29"};
    const std::vector<std::string> second = {"GREEK YOGURT       5.29", "LARGE EGGS 12CT    4.19", "TOTAL             10.77"};
    auto r = upload(server->port(), ada->token(), {png(drawReceipt(first, 0.5)), png(drawReceipt(second, -0.5))});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    auto items = byName(r);
    ASSERT_TRUE(items.count("greek yogurt")) << r.body.dump();
    EXPECT_EQ(items["greek yogurt"]["qty"], 1);
    EXPECT_EQ(items.size(), 3u) << r.body.dump();
}

TEST_F(ReceiptScan, PicturesWithoutGroceriesOrNotPicturesAtAll) {
    // A plain white picture holds no text, yet it still gets 200 and an empty list.
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    auto r = upload(server->port(), ada->token(), {png(blank)});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_TRUE(r.body["items"].empty());

    const std::vector<std::string> totals = {"SUBTOTAL   13.76", "TAX         0.00", "TOTAL      13.76", "VISA ****1234"};
    r = upload(server->port(), ada->token(), {png(drawReceipt(totals, 0))});
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(r.body["items"].empty()) << r.body.dump();

    // A picture too small to read is answered, not failed: what could be read, if anything.
    const QImage tiny = drawReceipt(kFredMeyer, 0).scaledToWidth(160, Qt::SmoothTransformation);
    // Scaled from 1000 to 160 pixels wide, the letters shrink to about six pixels. The answer must
    // still be 200 with an items array, whatever it holds.
    r = upload(server->port(), ada->token(), {png(tiny)});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_TRUE(r.body["items"].is_array());

    // Bytes that are no image at all, and a request with no pictures, are refused with 400.
    r = upload(server->port(), ada->token(), {std::string("not a picture at all")});
    EXPECT_EQ(r.status, 400) << r.body.dump();

    r = upload(server->port(), ada->token(), {});
    EXPECT_EQ(r.status, 400) << r.body.dump();

    // Nine pictures are more than a reading takes.
    r = upload(server->port(), ada->token(), std::vector<std::string>(9, png(blank)));
    // Nine copies of the blank picture are refused with 400 before any reading.
    EXPECT_EQ(r.status, 400) << r.body.dump();

    // Above the limit together: a clear text, not a dropped connection.
    const std::string big(13 * 1024 * 1024, 'x');
    // Three 13 MiB parts make 39 MiB together. The server must answer 413 with this message rather
    // than drop the connection.
    r = upload(server->port(), ada->token(), {big, big, big});
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.error(), "Those images are too large together — choose fewer at a time.");
}

TEST_F(ReceiptScan, TheReviewNoteStaysWithTheHouseholdThatRead) {
    auto r = upload(server->port(), ada->token(), {png(drawReceipt(kFredMeyer, 0))});
    ASSERT_EQ(r.status, 200);
    // The reading's id names the review route used below.
    const int64_t id = r.body["review_id"];
    const std::string route = "pantry/receipt/" + std::to_string(id) + "/review";
    const json outcome = {{"lines", json::array({{{"read", "bananas"}, {"kept", true}, {"qty", 1}}})}};
    // The second household is told 404 for the first household's reading, the same answer as for a
    // reading that does not exist.
    EXPECT_EQ(olga->post(route, {{"outcome", outcome}}).status, 404);
    // Client details and the outcome are posted separately, and both must be stored in the same
    // reading's row.
    EXPECT_EQ(ada->post(route, {{"client", {{"images_sent", 1}}}}).status, 200);
    EXPECT_EQ(ada->post(route, {{"outcome", outcome}}).status, 200);
    // Opens the server's database file directly, so the stored JSON is checked as written rather
    // than through the API.
    kw::db::Database db(server->dbPath());
    EXPECT_EQ(json::parse(*db.scalarText("SELECT outcome FROM receipt_readings WHERE id = ?", {id})), outcome);
    EXPECT_EQ(json::parse(*db.scalarText("SELECT client FROM receipt_readings WHERE id = ?", {id}))["images_sent"], 1);
}

}  // namespace

// Photos of packs read by the real server. The pictures are drawn here, as a camera would see
// labels: a big sans font, a little turned, with grain.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <leptonica/allheaders.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "db/database.h"
#include "ocr/ocr.h"
#include "server_process.h"

namespace {

struct Label {
    const char* text;
    int pixels;  // letter size
    int x, y;    // where its baseline starts
    QColor ink = Qt::black;
};

// A pack's coloured face under its labels.
struct Patch {
    QRect rect;
    QColor colour;
};

// The picture as a camera would take it: labels on their packs, a little turned, with grain;
// with `shade`, the light falls off towards the left, to about half.
QImage drawPhoto(const std::vector<Label>& labels, QSize size = {1200, 900}, double degrees = 2.0,
                 const std::vector<Patch>& patches = {}, bool shade = false) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(size.width() / 2.0, size.height() / 2.0);
        p.rotate(degrees);
        p.translate(-size.width() / 2.0, -size.height() / 2.0);
        for (const auto& patch : patches) p.fillRect(patch.rect, patch.colour);
        for (const auto& l : labels) {
            QFont font("DejaVu Sans");
            font.setPixelSize(l.pixels);
            font.setBold(true);
            p.setFont(font);
            p.setPen(l.ink);
            p.drawText(l.x, l.y, QString::fromUtf8(l.text));
        }
    }
    // Grain on every pixel and a few dark specks, the same every run.
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double light = shade ? 0.5 + 0.5 * x / img.width() : 1.0;
            auto channel = [&](int c) { return std::clamp(int(c * light) + int(rng.bounded(31)) - 15, 0, 255); };
            row[x] = qRgb(channel(qRed(row[x])), channel(qGreen(row[x])), channel(qBlue(row[x])));
        }
    }
    for (int i = 0; i < img.width() * img.height() / 400; ++i) {
        int g = int(rng.bounded(120));
        img.setPixel(int(rng.bounded(img.width())), int(rng.bounded(img.height())), qRgb(g, g, g));
    }
    return img;
}

std::string encode(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(img)) << format << ": " << writer.errorString().toStdString();
    return bytes.toStdString();
}

std::string convert(const std::string& picture, int format) {
    PIX* pix = pixReadMem(reinterpret_cast<const l_uint8*>(picture.data()), picture.size());
    l_uint8* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(pixWriteMem(&data, &size, pix, format), 0) << "format " << format;
    std::string out(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    pixDestroy(&pix);
    return out;
}

// POSTs a multipart form, as the program sends a picture.
Reply upload(int port, const std::string& token, const std::string& bytes, const std::string& field = "image",
             const std::string& filename = "photo.png", const std::string& type = "image/png") {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(60, 0);
    cli.set_write_timeout(30, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::MultipartFormDataItems items = {{field, bytes, filename, type}};
    auto res = cli.Post("/api/index.php?r=pantry/photo", headers, items);
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.body = json::parse(res->body, nullptr, false);
    return r;
}

std::map<std::string, json> byName(const Reply& r) {
    std::map<std::string, json> out;
    for (const auto& item : r.body["items"]) out[item["name"]] = item;
    return out;
}

class PantryPhoto : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
        // Ada's household keeps only peanut butter; Olga's keeps nothing.
        kw::db::Database db(server->dbPath());
        auto household = db.scalarInt("SELECT household_id FROM users WHERE email = 'ada@kettlewise.test'");
        db.run("DELETE FROM pantry_items");
        db.run("INSERT INTO pantry_items (household_id, name, created_at) VALUES (?, 'Peanut butter', '2026-01-01')",
               {*household});
    }
    static void TearDownTestSuite() {
        delete ada;
        delete olga;
        delete server;
    }
    static Reply post(Api& who, const std::string& bytes) { return upload(server->port(), who.token(), bytes); }

    static inline ServerProcess* server = nullptr;
    static inline Api* ada = nullptr;
    static inline Api* olga = nullptr;
};

TEST_F(PantryPhoto, LabelsOnAShelfComeBackAsThings) {
    const auto photo = encode(drawPhoto({{"CHICKPEAS", 64, 80, 140},
                                         {"400 g", 40, 90, 210},
                                         {"Peanut Butter", 56, 640, 140},
                                         {"NEW!", 36, 700, 300},
                                         {"Whole Milk 1 L", 56, 80, 420},
                                         {"Nutrition Facts", 30, 660, 560},
                                         {"Calories 120", 28, 660, 610},
                                         {"CHICKPEAS 400 g", 48, 80, 760}}),
                              "png");
    auto r = post(*ada, photo);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    auto items = byName(r);
    ASSERT_EQ(items.size(), 3u) << r.body.dump();
    for (const auto& [name, item] : items)
        for (const char* key : {"name", "detail", "already", "qty", "unit", "size", "product", "unsure"})
            EXPECT_TRUE(item.contains(key)) << name << " lacks " << key;

    const auto& chickpeas = items["chickpeas"];
    EXPECT_EQ(chickpeas["qty"], 2) << "two cans, one thing";
    EXPECT_EQ(chickpeas["size"], "400 g");
    EXPECT_EQ(chickpeas["already"], false);
    EXPECT_EQ(chickpeas["unsure"], false);
    EXPECT_EQ(chickpeas["detail"], "2 \u00d7 400 g");
    EXPECT_EQ(items["whole milk"]["size"], "1 L");
    EXPECT_EQ(items["whole milk"]["qty"], 1);
    EXPECT_EQ(items["peanut butter"]["already"], true);
    EXPECT_TRUE(items["peanut butter"]["size"].is_null());

    // Another household's pantry says nothing about this one's.
    auto other = post(*olga, photo);
    ASSERT_EQ(other.status, 200) << other.body.dump();
    EXPECT_EQ(byName(other)["peanut butter"]["already"], false);
}

// A JPEG with an EXIF note of its orientation, as cameras write (Qt's writer turns the pixels
// instead, so the note is added here).
std::string withOrientation(const std::string& jpeg, uint16_t orientation) {
    std::string tiff("MM\0*\0\0\0\x08", 8);                        // big-endian, first folder at 8
    tiff += std::string("\0\x01", 2);                                 // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);             // orientation, SHORT, one value
    tiff += std::string{char(orientation >> 8), char(orientation & 0xff), 0, 0};
    tiff += std::string(4, '\0');                                      // no next folder
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    const size_t length = payload.size() + 2;
    std::string app1 = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + payload;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// Packs of every colour, white lettering on some, and light falling off across the shelf.
TEST_F(PantryPhoto, LabelsInColourAndInShadeAreRead) {
    const QColor white(Qt::white);
    const auto photo = encode(drawPhoto({{"Basmati Rice", 32, 50, 150},
                                         {"Tomato", 32, 400, 110, white},
                                         {"Passata", 32, 400, 150, white},
                                         {"500g", 20, 400, 330, white},
                                         {"PEANUT", 30, 760, 110},
                                         {"BUTTER", 30, 760, 146},
                                         {"NET WT 16 OZ (454g)", 18, 760, 330},
                                         {"Free Range Eggs", 30, 50, 450},
                                         {"6 pack", 26, 50, 495},
                                         {"Best before 12 MAR", 18, 50, 545},
                                         {"Chopped Tomatoes", 28, 560, 450},
                                         {"4 x 400g", 26, 560, 495},
                                         {"\u00a32.50", 20, 560, 545, QColor("#c00000")}},
                                        {1100, 650}, -2.0,
                                        {{QRect(30, 60, 300, 300), QColor("#fff3b0")},
                                         {QRect(380, 60, 330, 300), QColor("#e63946")},
                                         {QRect(30, 400, 480, 200), QColor("#f1faee")}},
                                        true),
                              "png");
    auto r = post(*ada, photo);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    auto items = byName(r);
    EXPECT_EQ(items.size(), 5u) << r.body.dump();
    EXPECT_TRUE(items.count("basmati rice")) << r.body.dump();
    EXPECT_EQ(items["tomato passata"]["size"], "500 g") << r.body.dump();
    EXPECT_EQ(items["peanut butter"]["size"], "16 oz") << r.body.dump();
    EXPECT_EQ(items["free range eggs"]["qty"], 6) << r.body.dump();
    EXPECT_EQ(items["chopped tomatoes"]["qty"], 4) << r.body.dump();
    EXPECT_EQ(items["chopped tomatoes"]["size"], "400 g") << r.body.dump();
}

TEST_F(PantryPhoto, EveryKindOfPictureIsRead) {
    const auto img = drawPhoto({{"Basmati Rice", 60, 40, 120}}, {700, 200}, -1.5);
    std::vector<std::pair<std::string, std::string>> pictures = {{"png", encode(img, "png")},
                                                                  {"jpeg", encode(img, "jpeg")},
                                                                  {"bmp", encode(img, "bmp")}};
    // Qt writes no GIF, TIFF or WebP without extra plugins; Leptonica does.
    for (auto [kind, format] : {std::pair{"gif", IFF_GIF}, std::pair{"tiff", IFF_TIFF_ZIP}, std::pair{"webp", IFF_WEBP}})
        pictures.push_back({kind, convert(pictures[0].second, format)});

    // A phone keeps the sensor's pixels and notes how the picture is to be turned.
    for (auto [orientation, degrees] : {std::pair{3, 180}, std::pair{6, -90}, std::pair{8, 90}})
        pictures.push_back({"jpeg turned by orientation " + std::to_string(orientation),
                            withOrientation(encode(img.transformed(QTransform().rotate(degrees)), "jpeg"),
                                            orientation)});

    for (const auto& [kind, bytes] : pictures) {
        auto r = post(*ada, bytes);
        ASSERT_EQ(r.status, 200) << kind << ": " << r.body.dump();
        auto items = byName(r);
        EXPECT_EQ(items.size(), 1u) << kind << ": " << r.body.dump();
        EXPECT_TRUE(items.count("basmati rice")) << kind << ": " << r.body.dump();
    }
}

TEST_F(PantryPhoto, APictureWithoutTextHasNothing) {
    for (QSize size : {QSize(800, 600), QSize(40, 30)}) {
        QImage blank(size, QImage::Format_RGB32);
        blank.fill(Qt::white);
        auto r = post(*ada, encode(blank, "png"));
        ASSERT_EQ(r.status, 200) << r.body.dump();
        EXPECT_EQ(r.body, json({{"items", json::array()}}));
    }
}

// A PNG header that promises a huge picture, with no pixels behind it.
std::string hugePngHeader(uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto crc = [](const std::string& data) {
        uint32_t c = 0xFFFFFFFF;
        for (unsigned char b : data) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return c ^ 0xFFFFFFFF;
    };
    std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc(ihdr)) + be32(0) + "IEND" +
           be32(crc("IEND"));
}

TEST_F(PantryPhoto, WhatIsNotAReadablePictureIsRefused) {
    const auto png = encode(drawPhoto({{"Oats", 40, 20, 60}}, {200, 100}), "png");
    struct Bad {
        const char* what;
        std::string bytes, field, filename;
        int status;
        std::string error;
    };
    const std::string notPicture = "That file is not a picture.";
    const std::vector<Bad> bad = {
        {"a text file named like a photo", "Chickpeas, peanut butter, whole milk\n", "image", "photo.png", 400,
         notPicture},
        {"a picture's first bytes and then nothing", png.substr(0, 40), "image", "photo.png", 400, notPicture},
        {"a PNG signature before text", std::string("\x89PNG\r\n\x1a\n", 8) + "not really", "image", "a.png", 400,
         notPicture},
        {"an empty file", "", "image", "photo.png", 400, notPicture},
        {"the picture under another field", png, "file", "photo.png", 400,
         "Send the photo as the form field \"image\"."},
        {"too many pixels", hugePngHeader(20000, 20000), "image", "huge.png", 413,
         "The photo has too many pixels \u2014 at most 40 megapixels."},
        {"too many bytes", png + std::string(15 * 1024 * 1024, '\0'), "image", "big.png", 413,
         "The photo is too large \u2014 at most 15 MB."},
    };
    for (const auto& b : bad) {
        auto r = upload(server->port(), ada->token(), b.bytes, b.field, b.filename);
        EXPECT_EQ(r.status, b.status) << b.what << ": " << r.body.dump();
        EXPECT_EQ(r.error(), b.error) << b.what;
    }

    // A name made to be echoed into a page comes back nowhere.
    const std::string sly = "<img src=x onerror=alert(1)>.png";
    auto r = upload(server->port(), ada->token(), "plain text", "image", sly);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body.dump().find("onerror"), std::string::npos) << r.body.dump();

    // A JSON body instead of a form, and no sign-in.
    EXPECT_EQ(ada->post("pantry/photo", {{"image", "aGVsbG8="}}).status, 400);
    EXPECT_EQ(upload(server->port(), "", png).status, 401);
}

// A server whose readings may take a millisecond, one at a time, with no waiting for a turn.
TEST(PantryPhotoLimits, AReadingThatTakesTooLongIsCancelled) {
    ServerProcess server({"--demo", "--ocr-time-limit-ms", "1", "--ocr-jobs", "1", "--ocr-queue-wait-ms", "0"});
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // Enough lines that the reading is still going when the second upload arrives.
    std::vector<Label> many;
    static const char* words[] = {"Chickpeas 400 g", "Peanut Butter", "Whole Milk 1 L", "Tomato Passata 500g"};
    for (int i = 0; i < 40; ++i) many.push_back({words[i % 4], 34, 40 + (i / 20) * 1000, 60 + (i % 20) * 90});
    const auto photo = encode(drawPhoto(many, {2000, 1900}, 1.0), "png");

    auto started = std::chrono::steady_clock::now();
    auto first = upload(server.port(), ada.token(), photo);
    EXPECT_EQ(first.status, 504) << first.body.dump();
    EXPECT_EQ(first.error(), "Reading the photo took too long.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the answer must not wait";

    // The cancelled reading still holds the only turn until it has stopped.
    auto second = upload(server.port(), ada.token(), photo);
    EXPECT_EQ(second.status, 503) << second.body.dump();
    EXPECT_EQ(second.error(), "The server is busy reading other photos; try again in a minute.");

    // Other requests are answered meanwhile, and once the reading has stopped its turn is free.
    EXPECT_EQ(ada.get("me").status, 200);
    Reply later;
    for (int i = 0; i < 300; ++i) {
        later = upload(server.port(), ada.token(), photo);
        if (later.status != 503) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(later.status, 504) << later.body.dump();
}

// The reading on its own, as receipts will use it: a page's lines in order, each with its words
// and how sure the reading is of them.
TEST(Ocr, APageIsReadLineByLineInOrder) {
    const auto page = encode(drawPhoto({{"FRESH MARKET", 30, 60, 60},
                                        {"Whole Milk 2L        1.89", 24, 60, 120},
                                        {"Sourdough Loaf       3.20", 24, 60, 160},
                                        {"Cheddar 400g         4.75", 24, 60, 200},
                                        {"TOTAL               9.84", 24, 60, 260}},
                                       {700, 320}, 0.5),
                             "png");
    kw::ocr::Limits limits;
    limits.layout = kw::ocr::Layout::Page;
    const auto lines = kw::ocr::readText(page, limits);
    // A speck in a wide gap may come back as a word of its own, with little confidence.
    std::vector<std::string> texts;
    for (const auto& l : lines) {
        std::string sure;
        for (const auto& w : l.words)
            if (w.confidence >= 60) sure += (sure.empty() ? "" : " ") + w.text;
        texts.push_back(sure);
    }
    ASSERT_EQ(texts, (std::vector<std::string>{"FRESH MARKET", "Whole Milk 2L 1.89", "Sourdough Loaf 3.20",
                                               "Cheddar 400g 4.75", "TOTAL 9.84"}));
    for (const auto& l : lines) {
        EXPECT_GT(l.confidence, 70) << l.text;
        EXPECT_LE(l.confidence, 100) << l.text;
        EXPECT_GT(l.bottom, l.top) << l.text;
        ASSERT_FALSE(l.words.empty());
        EXPECT_EQ(l.words.front().text, l.text.substr(0, l.words.front().text.size()));
    }
    EXPECT_LT(lines[0].bottom, lines[1].top) << "lines come top to bottom";
}

// A screenshot: clean pixels, small letters with strokes a pixel wide.
TEST(Ocr, AScreenshotsSmallLettersAreRead) {
    QImage shot(420, 110, QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        p.setFont(font);
        p.drawText(10, 30, "Peanut Butter 340g");
        p.drawText(10, 60, "Chopped Tomatoes 400g");
        p.drawText(10, 90, "Whole Milk 1L");
    }
    kw::ocr::Limits limits;
    limits.layout = kw::ocr::Layout::Page;
    std::vector<std::string> texts;
    for (const auto& l : kw::ocr::readText(encode(shot, "png"), limits)) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Peanut Butter 340g", "Chopped Tomatoes 400g", "Whole Milk 1L"}));
}

// Without Tesseract's English data the server says reading is not set up, with the flag the
// program turns into its hint about the server's settings.
TEST(PantryPhotoLimits, WithoutTextDataReadingIsNotConfigured) {
    ServerProcess probe;  // only for a fresh folder that surely holds no text data
    const std::string empty = probe.dir() + "/no-tessdata";
    std::filesystem::create_directory(empty);
    ServerProcess server({"--demo", "--tessdata", empty});
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto r = upload(server.port(), ada.token(), encode(drawPhoto({{"Oats", 40, 20, 60}}, {200, 100}), "png"));
    EXPECT_EQ(r.status, 503) << r.body.dump();
    EXPECT_EQ(r.body.value("not_configured", false), true) << r.body.dump();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The library page with a 100-recipe answer: time from the holder's update to the frame that shows
// the new cards, against decoding the same JSON alone; and the page's memory with 100 cards shown,
// without and with photo-sized pictures, against the same page with none.
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"
#include "scripted_peer.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Picks three words by i mod 16, 7i mod 16 and 3i mod 16, so index 1 gives "Garlic Bean Tomato"; a
// run name, when given, is appended.
QString titleOf(int i, const QString &run)
{
    static const char *words[] = {"Lemon", "Garlic", "Chicken", "Tomato", "Basil", "Curry", "Ginger", "Bean",
                                  "Mushroom", "Pasta", "Rice", "Soup", "Salad", "Roast", "Bread", "Cake"};
    const QString title = QStringLiteral("%1 %2 %3").arg(words[i % 16], words[(i * 7) % 16], words[(i * 3) % 16]);
    return run.isEmpty() ? title : title + QLatin1Char(' ') + run;
}

// Each run's titles carry its name, so the cards of one answer are told from the last one's.
QByteArray hundredRecipes(const QString &run = {}, const QStringList &pictures = {})
{
    // Values vary with the index: every third recipe has no source host, every fourth has no
    // rating and is a side, every fifth is a favourite, and pictures are reused in turn.
    QJsonArray items;
    for (int i = 0; i < 100; ++i) {
        items.append(QJsonObject{
            {"id", i + 1},
            {"title", titleOf(i, run)},
            {"image_url", pictures.isEmpty() ? QJsonValue::Null : QJsonValue(pictures[i % pictures.size()])},
            {"source_host", i % 3 ? QJsonValue(QStringLiteral("site%1.example").arg(i % 5)) : QJsonValue::Null},
            {"total_min", 10 + (i * 7) % 110},
            {"ingredient_count", 4 + i % 12},
            {"is_favorite", i % 5 == 0},
            {"tags", QJsonArray{"quick", "family"}},
            {"rating", i % 4 ? QJsonValue(3.5 + (i % 3) * 0.5) : QJsonValue::Null},
            {"cooked_count", i % 6},
            {"course", i % 4 ? "main" : "side"},
        });
    }
    // The total matches the hundred items, in compact JSON.
    return QJsonDocument(QJsonObject{{"items", items}, {"total", 100}}).toJson(QJsonDocument::Compact);
}

// Photo-sized JPEGs: a gradient under per-pixel noise, so they weigh what camera pictures weigh
// instead of compressing to nothing. file:// addresses; the cards load them as any address.
QStringList makePictures(const QString &dir, int count, qint64 &bytes)
{
    // One 1200 by 800 image is reused for every picture; the seed carries on across them, so each
    // gets fresh noise, and the blue channel shifts by 37 per picture.
    QStringList urls;
    quint32 seed = 2024;
    bytes = 0;
    QImage photo(1200, 800, QImage::Format_RGB32);
    for (int n = 0; n < count; ++n) {
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top six bits of the seed less 32 give noise from -32 to 31.
                const int noise = int(seed >> 26) - 32;
                line[x] = qRgb(std::clamp(x * 255 / 1200 + noise, 0, 255), std::clamp(y * 255 / 800 + noise, 0, 255),
                               std::clamp((n * 37) % 256 + noise, 0, 255));
            }
        }
        const QString path = QStringLiteral("%1/photo-%2.jpg").arg(dir).arg(n);
        QImageWriter writer(path, "jpeg");
        writer.setQuality(85);
        // A failed write returns an empty list, which the caller's count check turns into an
        // error.
        if (!writer.write(photo))
            return {};
        bytes += QFileInfo(path).size();
        urls.append(QUrl::fromLocalFile(path).toString());
    }
    return urls;
}

// Reads the resident set size in kB from the VmRSS line of /proc/self/status; returns 0 when the
// file cannot be read or has no such line.
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Upper middle for even counts; every caller passes at least one sample.
    return v[v.size() / 2];
}

// The one clock every moment is read from; never restarted, so the render thread may read it.
const QElapsedTimer &benchClock()
{
    // A function-local static is started once on first use, and its initialization is thread-safe,
    // so every thread reads the same start.
    static const QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

// The moment the frame that shows a new state is swapped. A frame's afterAnimating comes on the
// GUI thread after its polish and before its sync, with either render loop; the threaded loop may
// still be swapping the frame before it then, so the swap counted is the first one after that
// frame's own sync.
class ShownFrame : public QObject
{
public:
    // All three slots are direct connections, so they run on whichever thread emits, the render
    // thread with the threaded loop; that is why the stage and moments are atomic.
    explicit ShownFrame(QQuickWindow *window)
    {
        connect(window, &QQuickWindow::afterAnimating, this, [this] {
            // Only a frame whose scene already passes ready() is counted, and only while waiting.
            if (m_stage == Waiting && m_ready())
                m_stage = Polished;
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::afterSynchronizing, this, [this] {
            int polished = Polished;
            // The exchange moves Polished to Synced and leaves every other stage as it is, so a
            // sync that comes before the polished frame is ignored.
            m_stage.compare_exchange_strong(polished, Synced);
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            // A swap on the GUI thread means the basic render loop; the printout uses this to name
            // the loop.
            m_renderedOnGuiThread = QThread::currentThread() == thread();
            if (m_stage == Synced) {
                // The swap moment is read from the shared clock, so it can be compared with stamps
                // taken on the GUI thread.
                m_shownNs = benchClock().nsecsElapsed();
                m_stage = Shown;
            }
        }, Qt::DirectConnection);
    }

    // From now on, the first frame whose scene passes ready().
    void arm(std::function<bool()> ready)
    {
        // The predicate is set before the stage turns to Waiting, so the first check that may pass
        // sees it.
        m_ready = std::move(ready);
        m_stage = Waiting;
    }
    bool shown() const { return m_stage == Shown; }
    qint64 shownNs() const { return m_shownNs; }
    bool renderedOnGuiThread() const { return m_renderedOnGuiThread; }

private:
    // A frame moves forward through these stages in order; arm resets to Waiting and Shown holds
    // until the next arm.
    enum Stage { Idle, Waiting, Polished, Synced, Shown };
    std::function<bool()> m_ready;
    std::atomic<int> m_stage{Idle};
    std::atomic<qint64> m_shownNs{0};
    std::atomic<bool> m_renderedOnGuiThread{true};
};

// Depth-first, each child followed by all of its own descendants.
QList<QQuickItem *> descendants(QQuickItem *item)
{
    QList<QQuickItem *> out;
    for (QQuickItem *child : item->childItems()) {
        out.append(child);
        out.append(descendants(child));
    }
    return out;
}

// The card of that title is in the grid, visible, and its title laid out.
bool cardShown(QQuickItem *grid, const QString &title)
{
    // The cards are looked for among the grid's content item children; no content item means
    // nothing is shown.
    auto *content = grid->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    for (QQuickItem *card : content->childItems()) {
        if (card->objectName() != QLatin1String("recipeCard") || card->property("title").toString() != title)
            continue;
        // The first card with the title decides: if it is hidden or has no width the answer is
        // false without looking further.
        if (!card->isVisible() || card->width() <= 0)
            return false;
        // The first part whose text is the title must have laid out at least one line with a
        // width; a card with no such part lets the search go on to the next card.
        for (QQuickItem *part : descendants(card))
            if (part->property("text").toString() == title)
                return part->property("lineCount").toInt() > 0 && part->width() > 0;
    }
    return false;
}

QList<QQuickItem *> cardPictures(QQuickItem *grid)
{
    QList<QQuickItem *> out;
    auto *content = grid->property("contentItem").value<QQuickItem *>();
    // Only visible cards are searched; a grid without a content item yields no pictures.
    for (QQuickItem *card : content ? content->childItems() : QList<QQuickItem *>())
        if (card->objectName() == QLatin1String("recipeCard") && card->isVisible())
            for (QQuickItem *part : descendants(card))
                if (part->objectName() == QLatin1String("cardPicture"))
                    out.append(part);
    return out;
}

// Every card there is has its picture decoded (Image.Ready); false on a failed one or time-out.
bool picturesReady(QQuickItem *grid)
{
    bool failed = false;
    // The wait ends early once a failed picture is seen, since returning true stops qWaitFor; an
    // empty picture list keeps it waiting.
    const bool ready = QTest::qWaitFor([&] {
        const QList<QQuickItem *> pictures = cardPictures(grid);
        for (QQuickItem *p : pictures) {
            const int status = p->property("status").toInt();
            failed |= status == 3; // Image.Error
            // Status 1 is Image.Ready; any other status ends this check and the wait polls again.
            if (status != 1)
                return failed;
        }
        return !pictures.isEmpty();
    }, 20000);
    // A time-out and a failed picture both give false.
    return ready && !failed;
}

const char *apiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software: return "software";
    case QSGRendererInterface::OpenGL: return "OpenGL";
    case QSGRendererInterface::Vulkan: return "Vulkan";
    default: return "other";
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display, and with no platform chosen, the offscreen platform is used.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A missing argument gives seven runs; a zero, negative or non-numeric one is raised to one.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QByteArray body = hundredRecipes();
    const QByteArray emptyBody = R"({"items":[],"total":0})";

    QTemporaryDir pictureDir;
    qint64 pictureBytes = 0;
    const QStringList pictures = makePictures(pictureDir.path(), 100, pictureBytes);
    if (pictures.size() != 100) {
        std::fprintf(stderr, "could not write the test pictures\n");
        return 1;
    }

    // Decoding alone.
    std::vector<double> decode;
    // Three times as many decode samples as rendering runs are taken.
    for (int i = 0; i < runs * 3; ++i) {
        QElapsedTimer t;
        t.start();
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        QList<Recipe> recipes;
        for (const QJsonValue &v : o.value("items").toArray())
            recipes.append(Recipe::fromJson(v.toObject()));
        decode.push_back(t.nsecsElapsed() / 1e6);
        if (recipes.size() != 100)
            return 1;
    }

    // The peer answers every recipes request with whatever this holds when the request comes,
    // starting with the empty list.
    QByteArray answer = emptyBody;
    qint64 answeredNs = 0;
    ScriptedPeer peer;
    peer.listen();
    peer.setHandler([&](const ScriptedPeer::Request &req) {
        ScriptedPeer::Reply r;
        if (req.target.contains("r=recipes")) {
            r.body = answer;
            // Stamped when the recipes answer is built, for the request-to-frame figure.
            answeredNs = benchClock().nsecsElapsed();
        } else if (req.target.contains("r=tags")) {
            r.body = R"({"tags":[]})";
        } else if (req.target.contains("r=collections")) {
            r.body = R"({"collections":[]})";
        } else {
            r.body = "{}";
        }
        return r;
    });

    FakePlatform platform;
    AppState state(platform.services());
    AppState::setInstance(&state);
    // The app state is restored before signing in to the local peer.
    waitTask(state.restore());
    waitTask(state.session()->signIn(peer.url(), QStringLiteral("bench"), std::nullopt));

    QQuickView view;
    if (!showAppFrame(view, QSize(1280, 720)))
        return 1;
    // The first library load, of the empty answer, must finish before the baseline is taken.
    if (!QTest::qWaitFor([&] { return !state.library()->loading(); }, 5000))
        return 1;
    QQuickItem *grid = nullptr;
    if (!QTest::qWaitFor([&] { return (grid = qobject_cast<QQuickItem *>(findByName(view.rootObject(), QStringLiteral("recipeGrid")))); }, 5000))
        return 1;
    // A short pause lets the empty page settle before its memory is read.
    QTest::qWait(300);
    const long emptyRss = rssKb();

    // The holder's update is the moment the card model starts its reset for the expected answer.
    RecipeCardModel *cards = state.library()->cards();
    qint64 resetStartNs = 0, listedNs = 0;
    QString expectedTitle;
    // Every reset start is stamped, including resets for loading or for answers that are not
    // wanted.
    QObject::connect(cards, &QAbstractItemModel::modelAboutToBeReset, &view, [&] { resetStartNs = benchClock().nsecsElapsed(); });
    QObject::connect(cards, &QAbstractItemModel::modelReset, &view, [&] {
        // The stamp is kept only for the reset that brings the 100 cards of the expected answer,
        // told by the first card's title.
        if (cards->rowCount() == 100 && cards->index(0).data(RecipeCardModel::TitleRole).toString() == expectedTitle)
            listedNs = resetStartNs;
    });

    ShownFrame frame(&view);
    // Shows one answer; false when its frame never came.
    auto showAnswer = [&](const QString &run, const QStringList &withPictures) {
        // The answer is set before the query changes, so the request that follows is served it.
        answer = hundredRecipes(run, withPictures);
        expectedTitle = titleOf(0, run);
        listedNs = 0;
        // The expected title is copied into the predicate, so it keeps checking this run's card.
        frame.arm([&, title = expectedTitle] { return listedNs != 0 && cardShown(grid, title); });
        // Each run's name is a new query, and the peer serves the prepared answer whatever the
        // query says.
        state.libraryQuery()->setQuery(run);
        return QTest::qWaitFor([&] { return frame.shown(); }, 5000);
    };

    std::vector<double> shown, request;
    long fullRss = 0;
    for (int i = 0; i < runs; ++i) {
        if (!showAnswer(QStringLiteral("run%1").arg(i), {})) {
            std::fprintf(stderr, "the cards of run %d were never shown\n", i);
            return 1;
        }
        // Frame time counted from the start of the reset that brought the expected cards.
        shown.push_back((frame.shownNs() - listedNs) / 1e6);
        // Counted from the moment the peer built the answer, so the loading frames in between are
        // included.
        request.push_back((frame.shownNs() - answeredNs) / 1e6);
        QTest::qWait(100);
        // The highest reading over all runs is kept as the memory with 100 cards.
        fullRss = std::max(fullRss, rssKb());
    }

    // The same page with a picture on every card, first as it opens, then once every card has
    // been scrolled into view.
    if (!showAnswer(QStringLiteral("pictures"), pictures) || !picturesReady(grid)) {
        std::fprintf(stderr, "the pictures were not shown\n");
        return 1;
    }
    // The pictures get time to settle before the memory is read.
    QTest::qWait(300);
    const long picturesRss = rssKb();
    const int picturesShown = int(cardPictures(grid).size());
    bool scrolled = true;
    // The grid is scrolled one viewport at a time, clamped to its end, waiting at each step for
    // the newly visible pictures to decode.
    while (scrolled && !grid->property("atYEnd").toBool()) {
        // The furthest scroll position is the origin plus the content height less the viewport
        // height.
        const qreal end = grid->property("originY").toReal() + grid->property("contentHeight").toReal() - grid->height();
        grid->setProperty("contentY", std::min(end, grid->property("contentY").toReal() + grid->height()));
        scrolled = picturesReady(grid);
    }
    if (!scrolled) {
        std::fprintf(stderr, "the pictures further down were not shown\n");
        return 1;
    }
    QTest::qWait(300);
    const long scrolledRss = rssKb();

    std::printf("measured on: platform %s, %s render loop (QSG_RENDER_LOOP=%s), %s\n",
                qPrintable(QGuiApplication::platformName()), frame.renderedOnGuiThread() ? "basic" : "threaded",
                qEnvironmentVariableIsSet("QSG_RENDER_LOOP") ? qgetenv("QSG_RENDER_LOOP").constData() : "unset",
                apiName(view.rendererInterface()->graphicsApi()));
    // The reset is stamped after decoding, so decoding's median is added to give the holder-update
    // time, and the ratio compares that sum with decoding alone.
    std::printf("100-recipe list: holder update to grid shown %.2f ms; decoding the JSON alone %.2f ms; "
                "ratio %.1f\n", median(shown) + median(decode), median(decode),
                (median(shown) + median(decode)) / median(decode));
    std::printf("  request to grid shown, with the loading frames in between: %.2f ms\n", median(request));
    std::printf("library page memory: 100 cards %ld kB, empty %ld kB; ratio %.2f\n", fullRss, emptyRss,
                double(fullRss) / double(emptyRss));
    // The average picture size in kB is the total written bytes over the hundred files.
    std::printf("library page memory with pictures (1200x800 JPEGs, %lld kB each): 100 cards %ld kB (%d pictures "
                "decoded), empty %ld kB; ratio %.2f; %+ld kB over the cards without pictures\n",
                pictureBytes / 100 / 1024, picturesRss, picturesShown, emptyRss, double(picturesRss) / double(emptyRss),
                picturesRss - fullRss);
    std::printf("  after scrolling every card into view: %ld kB; ratio %.2f\n", scrolledRss,
                double(scrolledRss) / double(emptyRss));
    // The global instance is cleared before the state it points at is destroyed at the end of
    // main.
    AppState::setInstance(nullptr);
    return 0;
}

// The library page with a 100-recipe answer: time from the answer arriving to the grid being
// populated, against decoding the same JSON alone; and the page's memory with 100 cards shown
// against the same page with none.
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"
#include "scripted_peer.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

QByteArray hundredRecipes()
{
    static const char *words[] = {"Lemon", "Garlic", "Chicken", "Tomato", "Basil", "Curry", "Ginger", "Bean",
                                  "Mushroom", "Pasta", "Rice", "Soup", "Salad", "Roast", "Bread", "Cake"};
    QJsonArray items;
    for (int i = 0; i < 100; ++i) {
        items.append(QJsonObject{
            {"id", i + 1},
            {"title", QStringLiteral("%1 %2 %3").arg(words[i % 16], words[(i * 7) % 16], words[(i * 3) % 16])},
            {"image_url", QJsonValue::Null},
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
    return QJsonDocument(QJsonObject{{"items", items}, {"total", 100}}).toJson(QJsonDocument::Compact);
}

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
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QByteArray body = hundredRecipes();
    const QByteArray emptyBody = R"({"items":[],"total":0})";

    // Decoding alone.
    std::vector<double> decode;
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

    bool full = false;
    QElapsedTimer answered;
    ScriptedPeer peer;
    peer.listen();
    peer.setHandler([&](const ScriptedPeer::Request &req) {
        ScriptedPeer::Reply r;
        if (req.target.contains("r=recipes")) {
            r.body = full ? body : emptyBody;
            answered.start();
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
    waitTask(state.restore());
    waitTask(state.session()->signIn(peer.url(), QStringLiteral("bench"), std::nullopt));

    QQuickView view;
    if (!showAppFrame(view, QSize(1280, 720)))
        return 1;
    QTest::qWaitFor([&] { return !state.library()->loading(); }, 5000);
    QTest::qWait(300);
    const long emptyRss = rssKb();

    std::vector<double> populate, listed;
    QObject::connect(state.library(), &LibraryNotifier::changed, &view, [&] {
        if (state.library()->count() == 100)
            listed.push_back(answered.nsecsElapsed() / 1e6);
    });
    long fullRss = 0;
    for (int i = 0; i < runs; ++i) {
        full = true;
        bool framed = false;
        auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            if (state.library()->count() == 100 && !framed) {
                framed = true;
                populate.push_back(answered.nsecsElapsed() / 1e6);
            }
        });
        state.libraryQuery()->setQuery(QStringLiteral("run %1").arg(i));
        QTest::qWaitFor([&] { return framed; }, 5000);
        QObject::disconnect(c);
        QTest::qWait(100);
        fullRss = std::max(fullRss, rssKb());
    }
    if (populate.empty())
        return 1;

    // The request leg includes frames the software renderer draws meanwhile (the loading ring);
    // the part the list itself costs is from the holder's update to the grid's frame.
    std::vector<double> shown;
    for (size_t i = 0; i < std::min(populate.size(), listed.size()); ++i)
        shown.push_back(populate[i] - listed[i]);
    std::printf("100-recipe list: holder update to grid shown %.2f ms; decoding the JSON alone %.2f ms; "
                "ratio %.1f\n", median(shown) + median(decode), median(decode),
                (median(shown) + median(decode)) / median(decode));
    std::printf("  request to grid shown, with the loading frames in between: %.2f ms\n", median(populate));
    std::printf("library page memory: 100 cards %ld kB, empty %ld kB; ratio %.2f\n", fullRss, emptyRss,
                double(fullRss) / double(emptyRss));
    AppState::setInstance(nullptr);
    return 0;
}

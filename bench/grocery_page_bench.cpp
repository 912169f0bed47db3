// The grocery list in the program: (1) a 300-line list from the server's answer in hand to the
// frame that draws it, against a 10-line list, median of several runs; (2) a tick's round trip to
// a second device of the household that checks the change stamp every 5 seconds, as the page
// does: median and p99 over 50 ticks.
#include "api/grocery_api.h"
#include "signed_in.h"
#include "state/stamp_watch.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Milliseconds from handing the list to the program to the frame that shows it.
double drawOnce(SignedIn &page, const GroceryList &list)
{
    bool swapped = false;
    auto c = QObject::connect(&page.view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    page.state->grocery()->replace(list);
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(c);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int ticks = argc > 2 ? std::max(1, atoi(argv[2])) : 50;

    SignedIn page;
    if (!page.start()) {
        std::fprintf(stderr, "the demo server or the window did not start\n");
        return 1;
    }
    page.view.resize(1280, 800);
    page.state->router()->selectTab(3);
    auto client = page.state->apiClient();
    QTest::qWaitFor([&] { return page.state->grocery()->loaded(); }, 10000);

    // 300 different lines typed into the list in one add, then the answer kept.
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines.append(QStringLiteral("%1 item number %2").arg(1 + i % 4).arg(i));
    const GroceryList big = waitTask(api::groceryAddText(client, lines.join(QLatin1Char('\n')), true)).list;
    GroceryList small = big;
    small.items = big.items.mid(0, 10);
    std::printf("lines in the big list: %d\n", big.count());

    std::vector<double> bigMs, smallMs;
    for (int i = 0; i < runs; ++i) {
        smallMs.push_back(drawOnce(page, small));
        bigMs.push_back(drawOnce(page, big));
    }
    std::printf("%-32s %10s\n", "list", "median ms");
    std::printf("%-32s %10.1f\n", "10 lines, answer to frame", quantile(smallMs, 0.5));
    std::printf("%-32s %10.1f\n", "300 lines, answer to frame", quantile(bigMs, 0.5));

    // The second device: its own sign-in, list and 5-second check.
    auto login = waitTask(api::login(ApiClient::create(page.server.url()), QString::fromLatin1(TestServer::memberEmail),
                                     QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
    ClientSource otherSource;
    otherSource.set(ApiClient::create(page.server.url(), login.token));
    GroceryNotifier other(&otherSource, nullptr);
    QTest::qWaitFor([&] { return other.loaded(); }, 10000);
    StampWatch watch(&other, 5s);
    watch.start();

    std::vector<double> roundTrips;
    const QList<GroceryItem> items = page.state->grocery()->list().items;
    for (int i = 0; i < ticks && i < items.size(); ++i) {
        const qint64 id = items[i].id;
        const bool want = !page.state->grocery()->item(id)->checked;
        QElapsedTimer t;
        t.start();
        waitTask(page.state->grocery()->toggle(id));
        QTest::qWaitFor([&] { return other.item(id) && other.item(id)->checked == want; }, 15000);
        roundTrips.push_back(double(t.nsecsElapsed()) / 1e6);
        // Ticks come at no fixed beat against the other device's checks.
        QTest::qWait(int(137 * (i % 7)));
    }
    std::printf("\n%-32s %10s %10s\n", "tick seen on the other device", "median ms", "p99 ms");
    std::printf("%-32s %10.0f %10.0f\n", "5-second stamp check", quantile(roundTrips, 0.5), quantile(roundTrips, 0.99));
    return 0;
}

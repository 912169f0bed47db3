// The plan page from the week's answer to the frame that shows it (the answers are in hand; the
// week shown switches between them): a full week (three meals a
// day, one with a picture-less recipe, leftovers and notes) against an empty week, median of
// several runs, at a desktop width where the week shows as seven columns.
#include "api/plan_api.h"
#include "signed_in.h"
#include "state/plan.h"
#include "util/plan_days.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from showing a week whose answer is in to the frame that draws it.
double drawOnce(SignedIn &page, const QString &week)
{
    PlanNotifier *plan = page.state->plan();
    bool swapped = false;
    auto c = QObject::connect(&page.view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    plan->setShownWeekKey(week);
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QObject::disconnect(c);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    SignedIn page;
    if (!page.start()) {
        std::fprintf(stderr, "the demo server or the window did not start\n");
        return 1;
    }
    page.view.resize(1280, 800);
    const QDate monday = plan::weekStartOf(QDate::currentDate()).addDays(14);
    const QString full = plan::ymd(monday), empty = plan::ymd(monday.addDays(7));
    auto client = page.state->apiClient();
    const QList<Recipe> recipes = page.state->library()->recipes();
    for (int d = 0; d < 7; ++d) {
        const QString day = plan::ymd(monday.addDays(d));
        const Recipe &r = recipes.at(d % recipes.size());
        waitTask(api::planAdd(client, day, r.id, QStringLiteral("breakfast"), std::nullopt, std::nullopt));
        waitTask(api::planAdd(client, day, recipes.at((d + 3) % recipes.size()).id, QStringLiteral("dinner"),
                              std::nullopt, 6.0));
        waitTask(api::planAdd(client, day, std::nullopt, QStringLiteral("lunch"), QStringLiteral("Sandwiches"),
                              std::nullopt));
    }
    page.state->router()->selectTab(1);
    QTest::qWaitFor([&] { return page.find("day6") != nullptr; }, 10000);
    // Both answers in hand (entries and metadata) before anything is timed.
    PlanNotifier *plan = page.state->plan();
    for (const QString &week : {full, empty}) {
        plan->setShownWeekKey(week);
        QTest::qWaitFor([&] { return plan->week(week).planLoaded && plan->week(week).metaLoaded; }, 10000);
    }
    QTest::qWait(200);

    std::vector<double> fullRuns, emptyRuns;
    for (int r = 0; r < runs + 1; ++r) {
        const double f = drawOnce(page, full);
        const double e = drawOnce(page, empty);
        if (r > 0) { // the first run warms up
            fullRuns.push_back(f);
            emptyRuns.push_back(e);
        }
    }
    const double f = median(fullRuns), e = median(emptyRuns);
    std::printf("measured on: platform %s, %d runs, window 1280x800, seven columns\n",
                qPrintable(QGuiApplication::platformName()), runs);
    std::printf("plan page from the week's answer to its frame: 21 meals %.1f ms; empty week %.1f ms; ratio %.2f\n", f, e,
                e > 0 ? f / e : 0.0);
    return 0;
}

// The recipe view laying out and drawing a 60-ingredient, 30-step recipe against a 5-line one:
// the time from handing the view the recipe to the frame that shows it, median of several
// runs each, and their ratio. The view is shown at a desktop width (ingredients beside steps).
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Recipe recipeOf(int ingredients, int steps, int run)
{
    static const char *items[] = {"onion", "garlic", "carrots", "celery", "olive oil", "tomatoes", "basil",
                                  "chicken thighs", "rice", "butter", "flour", "milk"};
    QJsonArray ings, stps;
    for (int i = 0; i < ingredients; ++i)
        ings.append(QJsonObject{{"raw", QStringLiteral("%1 cups %2").arg(i % 4 + 1).arg(items[i % 12])},
                                {"qty", i % 4 + 1},
                                {"unit", "cup"},
                                {"item", items[i % 12]},
                                {"note", i % 3 ? QJsonValue(QStringLiteral("finely chopped")) : QJsonValue::Null},
                                {"section", ingredients > 10 ? QJsonValue(i < ingredients / 2 ? "For the base" : "To finish")
                                                             : QJsonValue::Null}});
    // Every step is the same long sentence with three numbers changed, so the steps' layout cost
    // comes from wrapping, not from varied text.
    for (int s = 0; s < steps; ++s)
        stps.append(QJsonObject{{"text", QStringLiteral("Step text %1: stir the %2 over medium heat for %3 minutes, "
                                                        "until soft and fragrant, then season to taste and set aside "
                                                        "while the rest of the dish comes together.")
                                             .arg(s + 1)
                                             .arg(items[s % 12])
                                             .arg(s % 9 + 2)}});
    // The id stays 1 for every recipe; only the title carries the run number.
    return Recipe::fromJson(QJsonObject{{"id", 1},
                                        {"title", QStringLiteral("Bench recipe %1").arg(run)},
                                        {"servings", 4},
                                        {"prep_min", 15},
                                        {"cook_min", 40},
                                        {"description", "A recipe to measure the page with."},
                                        {"ingredients", ings},
                                        {"steps", stps}});
}

// Milliseconds from setting the recipe to the frame that shows it.
double showOnce(QQuickView &view, QObject *recipeView, const Recipe &recipe)
{
    // Connected before the property is set, so a frame that swaps while the new recipe is being
    // handled is still seen.
    bool swapped = false;
    auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    recipeView->setProperty("recipe", QVariant::fromValue(recipe));
    // Asks for a frame explicitly, so the loop below has a swap to wait for.
    view.update();
    // Each pass handles events, waiting at most 5 ms when none are pending, until frameSwapped has
    // fired.
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // The lambda holds a reference to the local swapped, so it must be disconnected before that
    // local goes away.
    QObject::disconnect(c);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    // Falls back to offscreen only when neither a platform nor a display is set.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    FakePlatform platform;
    AppState state(platform.services());
    // Installed as the shared instance before the view is loaded, and cleared before the state is
    // destroyed at the end of main.
    AppState::setInstance(&state);

    QTemporaryDir dir;
    QFile host(dir.filePath(QStringLiteral("ViewHost.qml")));
    if (!host.open(QIODevice::WriteOnly))
        return 1;
    // A one-line QML host that makes a RecipeView the root object, written to the temporary
    // directory because showAppFrame loads a URL.
    host.write("import QtQuick\nimport Kettlewise\nRecipeView { objectName: \"benchView\" }\n");
    host.close();
    QQuickView view;
    // The root is sized to the 1280x800 view, so the RecipeView gets the desktop width.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    if (!showAppFrame(view, QSize(1280, 800), QUrl::fromLocalFile(host.fileName()))) {
        std::fprintf(stderr, "the recipe view did not load\n");
        return 1;
    }
    QObject *recipeView = view.rootObject();

    std::vector<double> big, small;
    // Alternating, each run a new recipe value (new title), so nothing is reused from the last.
    for (int r = 0; r < runs + 1; ++r) {
        // The big and small recipes alternate within each run, so any drift over time touches both
        // series alike.
        const double b = showOnce(view, recipeView, recipeOf(60, 30, r));
        const double s = showOnce(view, recipeView, recipeOf(5, 5, r));
        if (r > 0) { // the first run warms up
            big.push_back(b);
            small.push_back(s);
        }
    }
    const double b = median(big), s = median(small);
    // The render loop is read from QSG_RENDER_LOOP, or printed as "default" when that is unset.
    std::printf("measured on: platform %s, render loop %s, %d runs, window 1280x800\n",
                qPrintable(QGuiApplication::platformName()), qEnvironmentVariable("QSG_RENDER_LOOP", "default").toUtf8().constData(),
                runs);
    std::printf("recipe page to its frame: 60 ingredients + 30 steps %.1f ms; 5 + 5 lines %.1f ms; ratio %.2f\n", b, s,
                s > 0 ? b / s : 0.0);
    AppState::setInstance(nullptr);
    return 0;
}

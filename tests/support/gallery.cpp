// Renders every built page with the demo household into PNG files: kettlewise-gallery OUTDIR
#include "app.h"
#include "screens/fix_queue_model.h"
#include "screens/tidy_model.h"
#include "api/recipe_api.h"
#include "api/session_api.h"
#include "api/keys_api.h"
#include "api/household_api.h"
#include "api/hub_api.h"
#include "fake_platform.h"
#include "scripted_peer.h"
#include "store_peer.h"
#include "api/kroger_api.h"
#include "qml_test_util.h"
#include "services/linux_services.h"
#include "services/grocery_pdf.h"
#include "services/recipe_pdf.h"
#include "state/grocery.h"
#include "state/recipe_by_id.h"
#include "test_server.h"
#include "wait.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

// Drives the QML pages held by one QQuickView and saves what the window shows as PNG files in one
// output directory; every helper waits a little after acting, because pages and sheets animate and
// a grab taken at once would catch them half drawn.
class Gallery
{
public:
    // The view is held by reference and must outlive the gallery; the output directory is not
    // created here, so the caller makes it first.
    Gallery(QQuickView &view, QString outDir) : m_view(view), m_out(std::move(outDir)) {}

    // Looks an object up by its objectName under the view's content item through findByName;
    // callers treat a null result as the object not being on screen yet.
    QObject *find(const char *name) const
    {
        return findByName(m_view.contentItem(), QString::fromLatin1(name));
    }

    // Returns whether the PNG was written, so a caller can fold it into its overall result with
    // `ok &=`.
    bool shoot(const QString &name)
    {
        // The fixed pause is not tied to any signal: a longer animation on some page would still
        // be caught mid-way.
        QTest::qWait(400); // let animations and pictures settle
        // The file is name.png in the output directory, so shooting the same name twice overwrites
        // the earlier picture.
        const QString path = QDir(m_out).filePath(name + QStringLiteral(".png"));
        const bool ok = m_view.grabWindow().save(path);
        // Each shot prints one "wrote" or "FAILED" line with its path, and the flush makes it
        // appear at once even when stdout is piped and buffered.
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
        std::fflush(stdout);
        return ok;
    }

    // Fills a text field the way a person would: the text is set and then textEdited is raised by
    // hand, because setting the property alone does not emit the signal that handlers for user
    // edits listen to.
    void typeInto(const char *field, const QString &text)
    {
        QObject *f = find(field);
        // A missing field is reported on stderr but does not fail the run; the failure shows up
        // later, when the wait or shot that depends on it does not succeed.
        if (!f) {
            std::fprintf(stderr, "no %s on the page\n", field);
            return;
        }
        f->setProperty("text", text);
        QMetaObject::invokeMethod(f, "textEdited");
    }

    // Raises the named object's clicked signal directly, with no mouse event, so the object does
    // not need to be visible or under the pointer.
    void click(const char *name)
    {
        // A missing object is ignored silently, yet the pause below still happens, so every click
        // costs the same time.
        if (QObject *o = find(name))
            QMetaObject::invokeMethod(o, "clicked");
        // Gives the page time to react to the click before the next step looks for what it opened.
        QTest::qWait(300);
    }

    // Closes a dialog, sheet or menu by invoking its close method; as with click, a missing name
    // is ignored and the pause is always taken.
    void close(const char *name)
    {
        if (QObject *o = find(name))
            QMetaObject::invokeMethod(o, "close");
        QTest::qWait(300);
    }

    // A PDF's pages as name-1.png, name-2.png, … at twice their size in points.
    bool shootPdf(const QString &name, const QByteArray &pdf)
    {
        // QPdfDocument is loaded here from a path, so the bytes go through a temporary file; the
        // directory and the file are removed when this method returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile file(path);
        // A short write counts as failure too: loading half a PDF would give a misleading picture
        // or none.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
            std::printf("FAILED %s (no temporary file)\n", qPrintable(name));
            return false;
        }
        file.close();
        QPdfDocument doc;
        // Anything other than Error::None, whatever the reason, fails this document without trying
        // to render any page.
        if (doc.load(path) != QPdfDocument::Error::None) {
            std::printf("FAILED %s (the PDF does not load)\n", qPrintable(name));
            return false;
        }
        // Stays true only if every page saves; a document with zero pages writes nothing and still
        // returns true.
        bool ok = true;
        for (int i = 0; i < doc.pageCount(); ++i) {
            // Pages are numbered from 1 in the file names: the first page of "recipe-pdf" becomes
            // recipe-pdf-1.png.
            const QString out = QDir(m_out).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1));
            // On white, as on paper: QtPdf leaves what is not drawn transparent.
            const QImage page = doc.render(i, (doc.pagePointSize(i) * 2).toSize());
            // An A4 page of 595 by 842 points renders at 1190 by 1684 pixels; it is drawn onto an
            // opaque image of the same size filled with white first.
            QImage paper(page.size(), QImage::Format_RGB32);
            paper.fill(Qt::white);
            // The QPainter is a temporary, so it ends its painting at the end of this statement,
            // before the image is saved.
            QPainter(&paper).drawImage(0, 0, page);
            const bool saved = paper.save(out);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out));
            // One failed page does not stop the rest from being written.
            ok &= saved;
        }
        std::fflush(stdout);
        return ok;
    }

    // qWaitFor keeps the event loop running while it polls, so network replies, timers and QML
    // bindings advance during the wait; the default allows fifteen seconds.
    bool waitFor(const std::function<bool()> &ready, int ms = 15000)
    {
        return QTest::qWaitFor(ready, ms);
    }

    // Submits the login page's model and waits for the attempt to settle; true means it settled,
    // not that the sign-in succeeded, so a refused password also returns true and the error can be
    // photographed.
    bool submitLogin()
    {
        // QPointer clears itself if the model is deleted during the wait, which is what happens
        // when a sign-in succeeds and the page goes.
        QPointer<QObject> model = find("loginModel");
        if (!model)
            return false;
        // submit is invoked through the meta-object system, so it must be an invokable method or
        // slot on the model.
        QMetaObject::invokeMethod(model, "submit");
        // A successful sign-in takes the page (and its model) away.
        return QTest::qWaitFor([&] { return !model || !model->property("busy").toBool(); }, 15000);
    }

private:
    // A reference, not an owner: main's view lives until the program ends.
    QQuickView &m_view;
    QString m_out;
};

// The recipe four times over, in groups, with long notes: several printed pages.
Recipe longVersion(const Recipe &recipe)
{
    // Starts from a full copy so photo, servings and every other field carry over; only title,
    // ingredients, steps and notes are replaced.
    Recipe r = recipe;
    r.title = recipe.title + QStringLiteral(" for a crowd");
    r.ingredients.clear();
    r.steps.clear();
    // Each pass appends a whole copy of the ingredients and steps under one section name: a recipe
    // with 5 ingredients and 4 steps ends with 20 ingredients and 16 steps in four groups.
    for (const QString &group : {QStringLiteral("Base"), QStringLiteral("Sauce"), QStringLiteral("Greens"), QStringLiteral("To serve")}) {
        // The loop variables are copies, so setting their section leaves the original recipe
        // untouched.
        for (Ingredient ing : recipe.ingredients) {
            ing.section = group;
            r.ingredients.append(ing);
        }
        for (RecipeStep s : recipe.steps) {
            s.section = group;
            r.steps.append(s);
        }
    }
    // One sentence repeated twelve times makes the notes long enough to take up a good part of a
    // page on their own.
    r.notes = QStringLiteral("Made this for twelve: a big pot and patience. ").repeated(12);
    return r;
}

} // namespace

// Exit codes: 0 when every wait and shot succeeded, 1 when any failed or the server or window
// could not start, 2 for an unknown design.
int main(int argc, char *argv[])
{
    // A QGuiApplication is needed for the window, QML, font rendering and image grabbing used
    // below.
    QGuiApplication app(argc, argv);
    // kettlewise-gallery [--design ID] [--dark] [DIR]: pictures in that design (the server's
    // default otherwise), on a light desktop or with --dark a dark one.
    QString out = QStringLiteral("gallery");
    QString design;
    bool dark = false;
    // The program name is dropped; the remaining arguments are read in order.
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // --design takes the next argument as its value only when one exists; any argument that is
        // not a recognised flag becomes the output directory, and a later one replaces an earlier
        // one, so "--dark shots" gives a dark run written to "shots".
        if (args[i] == QLatin1String("--design") && i + 1 < args.size())
            design = args[++i];
        else if (args[i] == QLatin1String("--dark"))
            dark = true;
        else
            out = args[i];
    }
    // An empty design means the server's default and is not checked; only a named design must be
    // one isDesignId accepts.
    if (!design.isEmpty() && !isDesignId(design)) {
        std::fprintf(stderr, "unknown design %s\n", qPrintable(design));
        return 2;
    }
    // mkpath creates missing parent directories as well, so a nested output path works.
    QDir().mkpath(out);

    // The server offers a newer build: the library shows its banner.
    QTemporaryDir updateDir;
    // The update description lives in a temporary directory that stays until main returns, as long
    // as the server may read it.
    QFile offer(updateDir.filePath(QStringLiteral("update.json")));
    // If the file cannot be opened the server still starts with the path; only the update banner
    // picture would then be affected.
    if (offer.open(QIODevice::WriteOnly)) {
        offer.write(R"({"version_name":"1.1.0","version_code":99,"url":"/download/kettlewise-1.1.0.zip","notes":"Faster search and a calendar feed for the meal plan"})");
        offer.close();
    }
    TestServer server;
    // The server is handed the update file's path as a command-line option; the pictures that
    // follow all depend on it running.
    if (!server.start({QStringLiteral("--update-json"), offer.fileName()})) {
        std::fprintf(stderr, "kettlewise-server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }

    QTemporaryDir prefsDir;
    // Preferences go to an INI file in a temporary directory, so a run neither reads nor changes
    // the desktop's real settings.
    auto prefs = std::make_shared<SettingsPreferenceStore>(prefsDir.filePath(QStringLiteral("prefs.ini")));
    // The app starts already pointed at the test server, so the first page is its login screen.
    prefs->setValue(QStringLiteral("serverUrl"), server.url());
    // The chosen design is written before the state is restored below, so the app comes up in it
    // from the first picture.
    if (!design.isEmpty())
        prefs->setValue(DesignNotifier::choiceKey, design);
    // Only the services set here are supplied; the others keep whatever PlatformServices gives
    // them by default.
    PlatformServices services;
    services.preferences = prefs;
    services.secrets = std::make_shared<MemorySecretStorage>();
    services.urlOpener = std::make_shared<RecordingUrlOpener>();
    // A speech engine that holds every utterance: the reading bar stays up for its picture.
    services.textToSpeech = std::make_shared<FakeTextToSpeech>();
    // A lock that can be turned on, whose prompt is then cancelled: the lock page with its error.
    auto auth = std::make_shared<ScriptedDeviceAuthentication>();
    // The local shared pointer is kept so the lock section near the end can change how the prompt
    // answers.
    services.deviceAuthentication = auth;

    AppState state(services);
    // Registers this state as the global instance for as long as the pictures are taken; it is
    // cleared again just before main returns, while the state still exists.
    AppState::setInstance(&state);
    waitTask(state.restore());
    // Pictures show the end of a change of design, not the middle of its animation.
    state.theme()->setAnimated(false);
    // The desktop brightness chosen on the command line; the pictures in the other brightness
    // switch it and then switch it back.
    state.setSystemDark(dark);

    QQuickView view;
    // Shows the app's frame at 1280 by 720, the size every picture uses unless a section narrows
    // the window for a while.
    if (!showAppFrame(view, QSize(1280, 720)))
        return 1;

    Gallery g(view, out);
    // From here each result is folded into ok, so one failure marks the run failed without
    // stopping the later pictures.
    bool ok = g.shoot(QStringLiteral("login"));

    // A member address with a wrong password, so the page shows its error.
    g.typeInto("emailField", QString::fromLatin1(TestServer::memberEmail));
    g.typeInto("passwordField", QStringLiteral("not-the-password"));
    // With &&, a submit that does not settle skips the picture, and ok turns false either way.
    ok &= g.submitLogin() && g.shoot(QStringLiteral("login-error"));

    // This account asks for a second factor, so a correct password leads to the code page rather
    // than into the app.
    g.typeInto("emailField", QString::fromLatin1(TestServer::twoFactorEmail));
    g.typeInto("passwordField", QString::fromLatin1(TestServer::password));
    ok &= g.submitLogin() && g.shoot(QStringLiteral("login-code"));

    // A code the server does not accept, so the code page shows its own error.
    g.typeInto("codeField", QStringLiteral("000001"));
    ok &= g.submitLogin() && g.shoot(QStringLiteral("login-code-error"));

    // The administrator's account signs in fully and the page goes away; the library is then
    // waited for before its picture.
    g.typeInto("emailField", QString::fromLatin1(TestServer::adminEmail));
    g.typeInto("passwordField", QString::fromLatin1(TestServer::password));
    ok &= g.submitLogin();
    // A count above zero means the library's first load has arrived, so the picture is not of a
    // loading page.
    ok &= g.waitFor([&] { return state.library()->count() > 0; }) && g.shoot(QStringLiteral("library"));

    // Each menu and sheet is opened, photographed and closed before the next, so no picture shows
    // two of them stacked.
    g.click("filtersAction");
    ok &= g.shoot(QStringLiteral("library-filters"));
    g.close("filtersSheet");
    g.click("moreAction");
    ok &= g.shoot(QStringLiteral("library-menu"));
    g.close("libraryMenu");
    g.click("sortAction");
    ok &= g.shoot(QStringLiteral("library-sort"));
    g.close("sortMenu");
    // The design sheet is reached through the settings page and its button, then both are left
    // again.
    state.router()->push(QStringLiteral("/settings"));
    g.click("settingsDesign");
    // The sheet animates open, so the wait is on its opened property rather than on the object
    // merely existing.
    ok &= g.waitFor([&] {
        QObject *sheet = g.find("designSheet");
        return sheet && sheet->property("opened").toBool();
    }) && g.shoot(QStringLiteral("design-sheet"));
    g.close("designSheet");
    state.router()->back();

    // The other brightness, and a short narrow window with the menu open.
    state.setSystemDark(!dark);
    // The name says which brightness is shown: a dark run writes library-light here, a light run
    // library-dark.
    ok &= g.shoot(dark ? QStringLiteral("library-light") : QStringLiteral("library-dark"));
    // 600 by 500 is short as well as narrow, so the menu and the design sheet must fit in little
    // height.
    view.resize(600, 500);
    ok &= g.shoot(QStringLiteral("library-small"));
    g.click("moreAction");
    ok &= g.shoot(QStringLiteral("library-menu-small"));
    g.close("libraryMenu");
    state.router()->push(QStringLiteral("/settings"));
    g.click("settingsDesign");
    ok &= g.waitFor([&] {
        QObject *sheet = g.find("designSheet");
        return sheet && sheet->property("opened").toBool();
    }) && g.shoot(QStringLiteral("design-sheet-small"));
    g.close("designSheet");
    state.router()->back();
    // Size and brightness go back to what the rest of the run expects.
    view.resize(1280, 720);
    state.setSystemDark(dark);

    // A query that matches no recipe, for the empty result; clear() afterwards gives later
    // sections the full library again.
    state.libraryQuery()->setQuery(QStringLiteral("zzzz"));
    ok &= g.waitFor([&] { return !state.library()->loading(); }) && g.shoot(QStringLiteral("library-filtered-empty"));
    state.libraryQuery()->clear();

    // The Cookbooks tab, its dialogs, and the cookbook picker for one recipe.
    state.router()->selectTab(0);
    // cookbookCard0 existing means the tab's first cookbook has been drawn.
    ok &= g.waitFor([&] { return g.find("cookbookCard0") != nullptr; }) && g.shoot(QStringLiteral("cookbooks"));
    g.click("cookbookMore0");
    ok &= g.shoot(QStringLiteral("cookbooks-menu"));
    g.close("cookbookMenu");
    g.click("newCookbookButton");
    ok &= g.shoot(QStringLiteral("cookbooks-new"));
    g.close("newCookbookDialog");
    {
        // The picker is created here from inline QML under its own qrc URL, so it can be shown for
        // a recipe without any page that opens it.
        QQmlComponent picker(view.engine());
        picker.setData("import QtQuick\nimport Kettlewise\nCookbookPicker {}\n", QUrl(QStringLiteral("qrc:/GalleryPicker.qml")));
        // Setting parent as an initial property puts the sheet in the view's item tree from the
        // start, where find can reach its rows.
        QObject *sheet = picker.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(view.rootObject())}});
        // Uses the first library recipe's id, or 1 when the library is empty or that recipe has no
        // id.
        const qint64 recipeId = state.library()->recipes().value(0).id.value_or(1);
        // A component that fails to load gives a null object; its error text is printed and the
        // run marked failed.
        if (sheet) {
            QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, QVariant(recipeId)));
            ok &= g.waitFor([&] { return g.find("pickerRow0") != nullptr; }) && g.shoot(QStringLiteral("cookbook-picker"));
            QMetaObject::invokeMethod(sheet, "close");
            QTest::qWait(300);
            // The object was made from C++ by this component, so it is deleted here once its
            // picture is taken.
            delete sheet;
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(picker.errorString()));
            ok = false;
        }
    }
    state.router()->selectTab(2);

    // A recipe's page: as written, scaled and ticked, with the reading and timers bars, its menu.
    const QList<Recipe> shown = state.library()->recipes(); // a copy: the library reloads below
    // Only the recipe with this exact title is photographed; if the library holds none, the whole
    // recipe section is skipped without failing.
    for (const Recipe &r : shown) {
        if (r.title != QLatin1String("Chickpea and Spinach Curry"))
            continue;
        // The id is dereferenced without a check, so the recipe found must carry one.
        state.router()->go(QStringLiteral("/recipe/") + QString::number(*r.id));
        ok &= g.waitFor([&] { return g.find("recipeTitle") != nullptr; }) && g.shoot(QStringLiteral("recipe"));
        QObject *viewModel = g.find("recipeViewModel");
        // Calls more once and ticks ingredients 1 and 2, then scrolls the page down 420 pixels so
        // the scaled amounts and ticks are on screen.
        QMetaObject::invokeMethod(viewModel, "more");
        QMetaObject::invokeMethod(viewModel, "toggleIngredient", Q_ARG(int, 1));
        QMetaObject::invokeMethod(viewModel, "toggleIngredient", Q_ARG(int, 2));
        g.find("recipeView")->setProperty("contentY", 420);
        ok &= g.shoot(QStringLiteral("recipe-scaled"));
        // Two timers for this recipe, started in this order, so the timers bar has two entries.
        state.timers()->start(std::chrono::minutes(15), QStringLiteral("Step 3 · 15 min"), *r.id, r.title);
        state.timers()->start(std::chrono::minutes(8), QStringLiteral("Step 2 · 8 min"), *r.id, r.title);
        // The fake speech engine keeps the first utterance pending until told to finish, so the
        // reading bar is still up when the picture is taken.
        state.narration()->speakSequence({r.title, QStringLiteral("Ingredients.")}, r.title);
        ok &= g.shoot(QStringLiteral("recipe-bars"));
        // Stopping the narration ends the held utterance, so later pages have no reading bar.
        state.narration()->stop();
        g.click("recipeMoreAction");
        ok &= g.shoot(QStringLiteral("recipe-menu"));
        g.close("recipeMenu");
        // Cancelling changes the timer list, so the loop walks a copy taken before the first
        // cancel.
        for (const KitchenTimer &t : QList<KitchenTimer>(state.timers()->timers()))
            state.timers()->cancel(t.id);

        // The notes sheet; the versions sheet after an edit has kept a version.
        g.click("recipeMoreAction");
        g.click("menuNotes");
        ok &= g.waitFor([&] { return g.find("notesSheet")->property("opened").toBool(); })
            && g.shoot(QStringLiteral("recipe-notes"));
        g.close("notesSheet");
        // Changing servings through the API makes the server keep a version; the library entry is
        // then marked stale so the page shows the change.
        waitTask(state.recipes()->update(*r.id, QJsonObject{{QStringLiteral("servings"), 6}}));
        state.invalidateLibrary(*r.id);
        g.click("recipeMoreAction");
        g.click("menuVersions");
        ok &= g.waitFor([&] { return g.find("versionsSheet")->property("opened").toBool(); })
            && g.shoot(QStringLiteral("recipe-versions"));
        g.close("versionsSheet");
        g.click("recipeMoreAction");
        g.click("menuShareHub");
        ok &= g.waitFor([&] { return g.find("hubShareDialog")->property("opened").toBool(); })
            && g.shoot(QStringLiteral("recipe-hub-share"));
        g.close("hubShareDialog");
        g.click("madeItButton");
        ok &= g.waitFor([&] { return g.find("madeItSheet")->property("opened").toBool(); })
            && g.shoot(QStringLiteral("recipe-made-it"));
        g.close("madeItSheet");
        g.click("cookLogOpen");
        ok &= g.waitFor([&] { return g.find("cookLogSheet")->property("opened").toBool(); })
            && g.shoot(QStringLiteral("recipe-cook-log"));
        g.close("cookLogSheet");

        // Cooking it: every kind of page, the timer sheet and the keys.
        state.router()->push(QStringLiteral("/recipe/%1/cook").arg(*r.id));
        // Page 0 of cooking is the mise en place page; the wait on cookPage0 means the cook screen
        // is in place.
        ok &= g.waitFor([&] { return g.find("cookPage0") != nullptr; }) && g.shoot(QStringLiteral("cook-mise"));
        // Moves the cook screen to a page through its goTo method and pauses for the page change.
        auto cookPage = [&](int page) {
            QMetaObject::invokeMethod(g.find("cookScreen"), "goTo", Q_ARG(QVariant, page));
            QTest::qWait(400);
        };
        cookPage(1);
        ok &= g.shoot(QStringLiteral("cook-step"));
        // With 5 steps the pages run from 0 to 6: 0 is the preparation page, 1 to 5 the steps and
        // 6 the finished page, so steps is the last step and steps + 1 the end.
        const int steps = g.find("cookModel")->property("stepCount").toInt();
        cookPage(steps);
        // The minutes sheet is opened by hand for the last step, so its picture does not depend on
        // a step having a time in it.
        QMetaObject::invokeMethod(g.find("minutesSheet"), "show", Q_ARG(QVariant, steps));
        ok &= g.waitFor([&] { return g.find("minutesSheet")->property("opened").toBool(); })
            && g.shoot(QStringLiteral("cook-timer-sheet"));
        g.close("minutesSheet");
        g.click("cookKeysAction");
        ok &= g.shoot(QStringLiteral("cook-keys"));
        g.close("keysDialog");
        cookPage(steps + 1);
        ok &= g.shoot(QStringLiteral("cook-done"));
        state.router()->back();

        // The printed recipe with its photo, scaled; a long one over several pages; the print and
        // save dialogs the desktop draws itself where the system has none.
        const Recipe full = waitTask(api::getRecipe(state.apiClient(), *r.id));
        // The photo is fetched with the view's own network access manager, against the test
        // server's address.
        PdfPhotoSource photos;
        photos.network = view.engine()->networkAccessManager();
        photos.server = QUrl(server.url());
        // Printed at scale 1.5 with its photo; the long version below is printed at scale 1.0
        // through the renderer that is called without photos.
        ok &= g.shootPdf(QStringLiteral("recipe-pdf"), waitTask(buildRecipePdf(full, 1.5, photos)));
        ok &= g.shootPdf(QStringLiteral("recipe-pdf-long"), renderRecipePdf(longVersion(full), 1.0));
        // From the page's own print button.
        g.click("printAction");
        // The dialog may not exist until the button has run, so the wait checks both that it
        // exists and that it is open.
        ok &= g.waitFor([&] { QObject *d = g.find("printDialog"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("recipe-print-dialog"));
        // The print dialog's own button for saving instead leads to the save dialog, photographed
        // in turn.
        g.click("printSaveInstead");
        ok &= g.waitFor([&] { QObject *d = g.find("saveDialog"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("recipe-save-dialog"));
        g.close("saveDialog");
        // Only one back: the recipe page was reached with go, the cooking page was already left
        // above.
        state.router()->back();
    }

    // The plan: this week wide and narrow, its sheets, another week, tonight and the conductor.
    {
        state.router()->selectTab(1);
        // True once the named object exists and its opened property is true, within the usual
        // wait.
        auto opened = [&](const char *name) {
            return g.waitFor([&] { QObject *o = g.find(name); return o && o->property("opened").toBool(); });
        };
        // day0 existing is not enough on its own: the loading indicator must also be hidden, or
        // the week would be photographed half loaded.
        ok &= g.waitFor([&] { return g.find("day0") && !g.find("planLoading")->property("visible").toBool(); })
              && g.shoot(QStringLiteral("plan-week"));
        // The plan model's days are read as a list of maps, each with a "key" and an "entries"
        // list.
        const QVariantList days = g.find("planModel")->property("days").toList();
        QVariantMap firstMeal;
        QString mealDay;
        // Keeps the first entry of the first day that has one, and that day's key for the
        // conductor further down.
        for (const QVariant &d : days) {
            const QVariantList entries = d.toMap().value(QStringLiteral("entries")).toList();
            if (!entries.isEmpty() && firstMeal.isEmpty()) {
                firstMeal = entries.first().toMap();
                mealDay = d.toMap().value(QStringLiteral("key")).toString();
            }
        }
        // With no meal planned this week, the entry menu and the conductor pictures are left out.
        if (!firstMeal.isEmpty()) {
            QMetaObject::invokeMethod(g.find("planEntryMenu"), "openFor", Q_ARG(QVariant, firstMeal));
            ok &= opened("planEntryMenu") && g.shoot(QStringLiteral("plan-entry-menu"));
            g.close("planEntryMenu");
        }
        // The add button opens the recipe picker; picking its first result leads to the sheet for
        // adding it to the day.
        g.click("dayAdd");
        ok &= opened("recipePicker") && g.waitFor([&] { return g.find("pickerResult0") != nullptr; })
              && g.shoot(QStringLiteral("plan-recipe-picker"));
        g.click("pickerResult0");
        ok &= opened("planAddSheet") && g.shoot(QStringLiteral("plan-add-sheet"));
        g.close("planAddSheet");
        g.click("daySuggest");
        ok &= opened("quickPickSheet") && g.waitFor([&] { return !g.find("quickPickModel")->property("loading").toBool(); })
              && g.shoot(QStringLiteral("plan-quick-pick"));
        g.close("quickPickSheet");
        g.click("dayPeople");
        ok &= opened("peopleSheet") && g.shoot(QStringLiteral("plan-day-people"));
        g.close("peopleSheet");
        g.click("tonightAction");
        ok &= opened("tonightSheet") && g.waitFor([&] { return !g.find("tonightModel")->property("loading").toBool(); })
              && g.shoot(QStringLiteral("plan-tonight"));
        g.close("tonightSheet");

        // Auto-plan: the sheet (top and end), the suggested week wide and narrow, a day skipped,
        // and the weekly themes.
        g.click("autoPlanAction");
        ok &= opened("autoPlanSheet") && g.shoot(QStringLiteral("plan-auto-sheet"));
        // The scroller is reached through the sheet's scroller property; if the sheet exposes
        // none, the end picture is skipped.
        if (auto *scroller = qvariant_cast<QObject *>(g.find("autoPlanSheet")->property("scroller"))) {
            // The furthest the view can scroll: content 1400 high in a view 600 high gives
            // contentY 800; shorter content gives a negative end, which is held at 0.
            const double end = scroller->property("contentHeight").toDouble() - scroller->property("height").toDouble();
            scroller->setProperty("contentY", std::max(0.0, end));
            ok &= g.shoot(QStringLiteral("plan-auto-sheet-end"));
        }
        g.find("autoPlanModel")->setProperty("batch", true); // big batches show their leftovers line
        // The suggestion is waited for through the preview model's canAdd, the point at which
        // there is a week to show.
        g.click("autoSuggest");
        ok &= g.waitFor([&] { QObject *m = g.find("autoPlanPreviewModel"); return m && m->property("canAdd").toBool(); })
              && g.shoot(QStringLiteral("plan-auto-preview"));
        // Day 1 is skipped and side 0 dropped, then the list is scrolled 160 pixels so both
        // changes are on screen.
        QMetaObject::invokeMethod(g.find("autoPlanPreviewModel"), "skip", Q_ARG(int, 1));
        QMetaObject::invokeMethod(g.find("autoPlanPreviewModel"), "dropSide", Q_ARG(int, 0));
        g.find("previewScroller")->setProperty("contentY", 160);
        ok &= g.shoot(QStringLiteral("plan-auto-preview-skipped"));
        view.resize(600, 700);
        g.find("previewScroller")->setProperty("contentY", 0);
        ok &= g.shoot(QStringLiteral("plan-auto-preview-narrow"));
        view.resize(1280, 720);
        // Leaving the preview and waiting for its screen to go keeps find from landing on the old
        // page when the sheet is opened again.
        state.router()->back();
        ok &= g.waitFor([&] { return g.find("autoPlanPreviewScreen") == nullptr; });
        g.click("autoPlanAction");
        ok &= opened("autoPlanSheet");
        g.click("autoThemes");
        ok &= opened("themesSheet") && g.shoot(QStringLiteral("plan-themes"));
        g.close("themesSheet");

        view.resize(600, 700);
        ok &= g.shoot(QStringLiteral("plan-week-narrow"));
        view.resize(1280, 720);
        // The thisWeek control is shown once the plan is on another week; that and the loading
        // indicator being hidden together mark the next week as loaded.
        g.click("nextWeek");
        ok &= g.waitFor([&] { return g.find("thisWeek")->property("visible").toBool()
                                     && !g.find("planLoading")->property("visible").toBool(); })
              && g.shoot(QStringLiteral("plan-next-week"));
        // Back to the current week, the one the meal day found above belongs to.
        g.click("thisWeek");
        if (!mealDay.isEmpty()) {
            // The conductor is reached by route with the day's key, so it opens for the day with
            // the first meal.
            state.router()->push(QStringLiteral("/conduct/") + mealDay);
            ok &= g.waitFor([&] { QObject *m = g.find("conductorModel"); return m && !m->property("loading").toBool(); })
                  && g.shoot(QStringLiteral("conductor"));
            g.click("conductorStart");
            ok &= g.shoot(QStringLiteral("conductor-started"));
            state.router()->back();
        }
        // The plan tab is left for tab 2 before the next section starts.
        state.router()->selectTab(2);
    }

    // Groceries and pantry: the list with its sheets and dialogs, shopping mode, the pantry with
    // its amount editor and scan sheet, and use-it-up.
    {
        auto opened = [&](const char *name) {
            return g.waitFor([&] { QObject *o = g.find(name); return o && o->property("opened").toBool(); });
        };
        state.router()->selectTab(3);
        // The list is taken as ready when its model's view property equals 3.
        ok &= g.waitFor([&] { QObject *m = g.find("groceryModel"); return m && m->property("view").toInt() == 3; })
              && g.shoot(QStringLiteral("grocery-list"));
        // The grocery list is printed with a fixed date, so the PDF's pictures stay the same from
        // run to run.
        ok &= g.shootPdf(QStringLiteral("grocery-pdf"), renderGroceryPdf(state.grocery()->list(), QDate(2026, 12, 17)));
        const QVariantList rows = g.find("groceryModel")->property("rows").toList();
        // The first row whose kind is "line" is an item; its id opens the item sheet. With no such
        // row the sheet does not open and the next wait fails.
        for (const QVariant &r : rows) {
            if (r.toMap().value(QStringLiteral("kind")).toString() == QLatin1String("line")) {
                QMetaObject::invokeMethod(g.find("groceryItemSheet"), "openFor", Q_ARG(QVariant, r.toMap().value(QStringLiteral("id"))));
                break;
            }
        }
        ok &= opened("groceryItemSheet") && g.shoot(QStringLiteral("grocery-item-menu"));
        g.close("groceryItemSheet");
        g.click("groceryMore");
        // menuClearAll existing is the sign the menu is open; its aisles entry is then clicked
        // directly.
        ok &= g.waitFor([&] { return g.find("menuClearAll") != nullptr; }) && g.shoot(QStringLiteral("grocery-menu"));
        g.click("menuAisles");
        ok &= opened("aislesSheet") && g.shoot(QStringLiteral("grocery-aisles"));
        g.close("aislesSheet");
        g.click("shopAction");
        ok &= opened("shopSheet") && g.shoot(QStringLiteral("grocery-shop"));
        // The first store in the shop sheet leads to the item-by-item sheet.
        g.click("shopStore0");
        ok &= opened("itemByItemSheet") && g.shoot(QStringLiteral("grocery-item-by-item"));
        g.close("itemByItemSheet");
        // The cost dialog is opened by calling estimateCost on the object named costServices
        // rather than through a button.
        QMetaObject::invokeMethod(g.find("costServices"), "estimateCost");
        ok &= opened("costDialog") && g.shoot(QStringLiteral("grocery-cost"));
        g.close("costDialog");
        // The amount typed is large enough for the list to stop and ask about it in the
        // big-amounts dialog.
        g.typeInto("groceryAddField", QStringLiteral("60 lb flour"));
        g.click("groceryAddButton");
        ok &= opened("groceryBigAmounts") && g.shoot(QStringLiteral("grocery-big-amounts"));
        g.close("groceryBigAmounts");
        // The dialog must be fully hidden before the window narrows, or its closing animation
        // would end up in the narrow picture.
        ok &= g.waitFor([&] { return !g.find("groceryBigAmounts")->property("visible").toBool(); });
        view.resize(600, 700);
        ok &= g.shoot(QStringLiteral("grocery-list-narrow"));
        view.resize(1280, 720);

        g.click("shoppingModeAction");
        ok &= g.waitFor([&] { return g.find("shoppingList") != nullptr; }) && g.shoot(QStringLiteral("grocery-shopping"));
        state.router()->back();

        state.router()->selectTab(4);
        // The pantry model is taken as ready when its view property equals 2.
        ok &= g.waitFor([&] { QObject *m = g.find("pantryModel"); return m && m->property("view").toInt() == 2; })
              && g.shoot(QStringLiteral("pantry"));
        const QVariantList pantryRows = g.find("pantryModel")->property("rows").toList();
        // The first row of kind "item" opens the amount editor, found the same way as the grocery
        // row above.
        for (const QVariant &r : pantryRows) {
            if (r.toMap().value(QStringLiteral("kind")).toString() == QLatin1String("item")) {
                QMetaObject::invokeMethod(g.find("pantryAmountSheet"), "openFor", Q_ARG(QVariant, r.toMap().value(QStringLiteral("id"))));
                break;
            }
        }
        ok &= opened("pantryAmountSheet") && g.shoot(QStringLiteral("pantry-amount"));
        g.close("pantryAmountSheet");
        // Three found items for the scan result sheet: two new and kept, and one already in the
        // pantry and not kept, so the sheet shows both kinds.
        const QVariantList found{
            QVariantMap{{QStringLiteral("name"), QStringLiteral("couscous")}, {QStringLiteral("detail"), QStringLiteral("500 g")},
                        {QStringLiteral("already"), false}, {QStringLiteral("keep"), true}},
            QVariantMap{{QStringLiteral("name"), QStringLiteral("tomato passata")}, {QStringLiteral("detail"), QStringLiteral("Read as “TOMATO PASSATA”")},
                        {QStringLiteral("already"), false}, {QStringLiteral("keep"), true}},
            QVariantMap{{QStringLiteral("name"), QStringLiteral("olive oil")}, {QStringLiteral("detail"), QString()},
                        {QStringLiteral("already"), true}, {QStringLiteral("keep"), false}}};
        // The sheet is filled directly with openWith, with no camera or picture involved.
        QMetaObject::invokeMethod(g.find("scanResultSheet"), "openWith", Q_ARG(QVariant, found));
        ok &= opened("scanResultSheet") && g.shoot(QStringLiteral("pantry-scan"));
        g.close("scanResultSheet");
        g.click("useItUpAction");
        // The page is waited for until its view property reaches at least 2, then two filters are
        // chosen and view 3 means matching recipes are shown.
        ok &= g.waitFor([&] { QObject *m = g.find("useItUpModel"); return m && m->property("view").toInt() >= 2; });
        g.click("course_any");
        g.click("missing_5");
        ok &= g.waitFor([&] { return g.find("useItUpModel")->property("view").toInt() == 3; })
              && g.shoot(QStringLiteral("use-it-up"));
        state.router()->back();

        // The store cart on a server without the store's key; its two pages.
        const QVariantMap fromList{{QStringLiteral("fromList"), true}};
        // The server has no store key, so the flow ends in its not-configured phase.
        QMetaObject::invokeMethod(g.find("krogerFlow"), "show", Q_ARG(QVariant, fromList));
        ok &= opened("krogerSheet")
              && g.waitFor([&] { return g.find("krogerModel")->property("phase").toString() == QLatin1String("notConfigured"); })
              && g.shoot(QStringLiteral("kroger-not-configured"));
        g.close("krogerSheet");
        // The cart and connect pages are reached by route directly; the connect route carries a
        // percent-encoded address in its url parameter.
        state.router()->push(QStringLiteral("/kroger/cart"));
        ok &= g.waitFor([&] { return g.find("krogerCartScreen") != nullptr; }) && g.shoot(QStringLiteral("kroger-cart"));
        state.router()->back();
        state.router()->push(QStringLiteral("/kroger/connect?url=https%3A%2F%2Fapi.kroger.com%2Fv1%2Fconnect%2Foauth2%2Fauthorize"));
        ok &= g.waitFor([&] { return g.find("krogerConnectScreen") != nullptr; }) && g.shoot(QStringLiteral("kroger-connect"));
        state.router()->back();

        // A receipt: the start, the reading, the list to check, and what nothing looks like.
        state.router()->push(QStringLiteral("/receipt"));
        ok &= g.waitFor([&] { return g.find("receiptIntro") != nullptr; }) && g.shoot(QStringLiteral("receipt-intro"));
        QTemporaryDir receiptDir;
        const QString receiptPath = receiptDir.filePath(QStringLiteral("receipt.png"));
        {
            const QStringList lines{QStringLiteral("FRED MEYER"), QStringLiteral("BANANAS          1.29 F"),
                                    QStringLiteral("KRO 2% MILK GAL  3.49 F"), QStringLiteral("SC KROGER SAVINGS    0.50-"),
                                    QStringLiteral("LARGE EGGS 12CT  4.19 F"), QStringLiteral("GREEK YOGURT     5.29 F"),
                                    QStringLiteral("TOTAL           13.76")};
            // A 900 by 480 white image with seven lines of bold monospace text, 36 pixels high,
            // for the receipt reader to read.
            QImage receipt(900, 480, QImage::Format_RGB32);
            receipt.fill(Qt::white);
            QPainter p(&receipt);
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(36);
            font.setBold(true);
            p.setFont(font);
            // Baselines start at 70 and step 58 pixels, so the seventh line sits at 418, inside
            // the 480-pixel height.
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(50, 70 + i * 58, lines[i]);
            // The painter is ended before saving so everything drawn is in the image.
            p.end();
            receipt.save(receiptPath);
        }
        QObject *receipt = g.find("receiptModel");
        // Several copies, so that the reading lasts long enough to be seen.
        const QStringList receiptPaths(4, receiptPath);
        // The same picture four times, read as images.
        QMetaObject::invokeMethod(receipt, "read", Q_ARG(QStringList, receiptPaths), Q_ARG(QString, QStringLiteral("images")));
        ok &= g.waitFor([&] { return receipt->property("phase").toString() == QLatin1String("reading"); })
              && g.shoot(QStringLiteral("receipt-reading"));
        // Reading may take a long time, so the results get sixty seconds instead of the default
        // fifteen.
        ok &= g.waitFor([&] { return receipt->property("phase").toString() == QLatin1String("results"); }, 60000)
              && g.shoot(QStringLiteral("receipt-results"));
        view.resize(600, 700);
        ok &= g.shoot(QStringLiteral("receipt-results-narrow"));
        view.resize(1280, 720);
        state.router()->back();

        // Barcodes: the page and the two forms of its confirmation.
        state.router()->push(QStringLiteral("/scan-barcode"));
        ok &= g.waitFor([&] { return g.find("barcodeScreen") != nullptr; }) && g.shoot(QStringLiteral("barcode"));
        // Raises confirmRequested on the barcode model by hand with a code, a product name and a
        // found flag, so both forms of the confirmation show without scanning.
        QMetaObject::invokeMethod(g.find("barcodeModel"), "confirmRequested", Q_ARG(QString, QStringLiteral("4006381333931")),
                                  Q_ARG(QString, QStringLiteral("Acme Rolled oats")), Q_ARG(bool, true));
        ok &= opened("barcodeConfirm") && g.shoot(QStringLiteral("barcode-found"));
        g.close("barcodeConfirm");
        // The confirmation must be hidden before it is raised again, or the second call would meet
        // the first still closing.
        ok &= g.waitFor([&] { return !g.find("barcodeConfirm")->property("visible").toBool(); });
        // An empty name with the flag false gives the not-found form.
        QMetaObject::invokeMethod(g.find("barcodeModel"), "confirmRequested", Q_ARG(QString, QStringLiteral("0012345678905")),
                                  Q_ARG(QString, QString()), Q_ARG(bool, false));
        ok &= opened("barcodeConfirm") && g.shoot(QStringLiteral("barcode-not-found"));
        g.close("barcodeConfirm");
        state.router()->back();

        // Adding a recipe: the empty page, then a page of the demo's own recipe site previewed.
        state.router()->selectTab(0);
        state.router()->push(QStringLiteral("/add"));
        ok &= g.waitFor([&] { return g.find("addLink") != nullptr; }) && g.shoot(QStringLiteral("add-recipe"));
        state.router()->back();
        // A page of the demo site served by the test server, passed to the add page as a
        // percent-encoded url query.
        const QString soupPage = server.url() + QStringLiteral("/demo-site/soup.html");
        state.router()->push(QStringLiteral("/add?url=") + QString::fromLatin1(QUrl::toPercentEncoding(soupPage)));
        ok &= g.waitFor([&] { return g.find("addSave") != nullptr; }) && g.shoot(QStringLiteral("add-recipe-preview"));
        state.router()->back();
        // The text read from pictures, being fixed by hand.
        state.router()->push(QStringLiteral("/add"));
        // The pause lets the page just left finish going, so the editor found next belongs to the
        // new page.
        QTest::qWait(600); // the page left before has gone, with its editor
        ok &= g.waitFor([&] { return g.find("textEditScreen") != nullptr; });
        // The text holds a misspelled word among the ingredients, as if read wrongly from a
        // picture, so the editor has something to fix.
        QMetaObject::invokeMethod(g.find("textEditScreen"), "edit",
                                  Q_ARG(QVariant, QStringLiteral("Garden Pea Soup\n\nIngredients\n500 g frozen peas\n1 onlon, chopped\n"
                                                                 "750 ml stock\n\nMethod\n1. Soften the onion in butter.\n"
                                                                 "2. Add the peas and stock and simmer for 10 minutes.")));
        ok &= opened("textEditScreen") && g.shoot(QStringLiteral("add-recipe-text-edit"));
        g.close("textEditScreen");
        state.router()->back();

        // Importing: the form, and a list of the demo site's links previewed.
        state.router()->push(QStringLiteral("/import"));
        ok &= g.waitFor([&] { return g.find("importPreview") != nullptr; }) && g.shoot(QStringLiteral("import"));
        state.router()->back();
        // Two links in the pasted-text format, the second followed by "| salad", under a comment
        // line.
        const QString demoLinks = QStringLiteral("# Demo site\n") + server.url() + QStringLiteral("/demo-site/cake.html\n")
                                  + server.url() + QStringLiteral("/demo-site/slaw.html | salad\n");
        state.router()->push(QStringLiteral("/import?text=") + QString::fromLatin1(QUrl::toPercentEncoding(demoLinks)));
        // The page just left may linger while it goes: wait for the new one's model.
        QPointer<QObject> importModel;
        ok &= g.waitFor([&] {
            importModel = g.find("importModel");
            return importModel && !importModel->property("pastedText").toString().isEmpty();
        });
        // preview is only invoked if a model was found; otherwise the wait below fails on its own.
        if (importModel)
            QMetaObject::invokeMethod(importModel, "preview");
        ok &= g.waitFor([&] { return importModel && importModel->property("stage").toString() == QLatin1String("preview"); })
              && g.shoot(QStringLiteral("import-preview"));
        state.router()->back();

        // The recipe sites: the catalogue, and searching the household's sites.
        state.router()->push(QStringLiteral("/import/sites"));
        ok &= g.waitFor([&] { return g.find("siteEntry0") != nullptr; }) && g.shoot(QStringLiteral("site-catalog"));
        state.router()->back();
        state.router()->push(QStringLiteral("/search"));
        // Either state of the search page counts: the household has no sites, or it has some and
        // the page offers to start.
        ok &= g.waitFor([&] { return g.find("webSearchNoSites") || g.find("webSearchStart"); })
              && g.shoot(QStringLiteral("web-search"));
        state.router()->back();

        // The desktop's pages for importers that need a browser inside the program, and pictures
        // handed to the program.
        state.router()->push(QStringLiteral("/import/jtr"));
        ok &= g.waitFor([&] { return g.find("jtrImportScreen") != nullptr; }) && g.shoot(QStringLiteral("import-jtr"));
        state.router()->back();
        state.router()->push(QStringLiteral("/import/site"));
        ok &= g.waitFor([&] { return g.find("siteImportScreen") != nullptr; }) && g.shoot(QStringLiteral("import-site"));
        state.router()->back();
        // The receipt picture made earlier is handed to the shared-images page through a
        // percent-encoded image query.
        state.router()->push(QStringLiteral("/shared-images?image=") + QString::fromLatin1(QUrl::toPercentEncoding(receiptPath)));
        ok &= g.waitFor([&] { return g.find("sharedImagesScreen") != nullptr; }) && g.shoot(QStringLiteral("shared-images"));
        state.router()->back();

        // Duplicates: a recipe of the library saved a second time.
        {
            // The first library recipe is fetched in full and posted again with allow_duplicate
            // set, so the server stores a second copy for the duplicates page to group.
            const Recipe original = waitTask(api::getRecipe(state.apiClient(), *state.library()->recipes().first().id));
            QJsonObject body{{QStringLiteral("recipe"), original.toJson()},
                             {QStringLiteral("tags"), QJsonArray()},
                             {QStringLiteral("allow_duplicate"), true}};
            waitTask(state.apiClient()->call(QStringLiteral("POST"), QStringLiteral("recipes"), ApiBody(body)));
        }
        state.router()->push(QStringLiteral("/duplicates"));
        // Finding duplicates may take longer, so the wait allows thirty seconds.
        ok &= g.waitFor([&] { return g.find("duplicateGroup0") != nullptr; }, 30000) && g.shoot(QStringLiteral("duplicates"));
        state.router()->back();

        // Smart fix in bulk: the demo's messy imports ticked; then tidied into proposals, and one
        // of them under review.
        state.router()->push(QStringLiteral("/fix-queue"));
        QPointer<QObject> fixModel;
        ok &= g.waitFor([&] {
            fixModel = g.find("fixQueueModel");
            return fixModel && fixModel->property("view").toInt() == FixQueueModel::List;
        }, 30000);
        if (fixModel) {
            // After allNone the model must report at least one chosen recipe before the picture.
            QMetaObject::invokeMethod(fixModel, "allNone");
            ok &= g.waitFor([&] { return fixModel->property("chosenCount").toInt() > 0; }) && g.shoot(QStringLiteral("fix-queue"));
            QMetaObject::invokeMethod(fixModel, "run");
            // All four must hold at once: on the proposals tab, no run going, nothing loading and
            // at least one proposal row.
            ok &= g.waitFor([&] {
                return fixModel->property("tab").toString() == QLatin1String("proposals") && !fixModel->property("running").toBool()
                       && !fixModel->property("loading").toBool()
                       && fixModel->property("proposalList").value<QAbstractItemModel *>()->rowCount() > 0;
            }, 30000);
            // Notices raised by the run are cleared so none covers the proposals in the picture.
            state.toasts()->clear();
            ok &= g.shoot(QStringLiteral("fix-queue-proposals"));
            auto *proposals = fixModel->property("proposalList").value<QAbstractItemModel *>();
            // The first proposal's id is read from the map its row returns for Qt::UserRole.
            const qint64 first = proposals->data(proposals->index(0, 0), Qt::UserRole).toMap().value(QStringLiteral("id")).toLongLong();
            QMetaObject::invokeMethod(fixModel, "openProposal", Q_ARG(qint64, first));
            ok &= g.waitFor([&] {
                QObject *tidy = g.find("tidyModel");
                return tidy && tidy->property("view").toInt() == TidyModel::Proposal;
            }, 30000) && g.shoot(QStringLiteral("tidy"));
            state.router()->back();
        }
        // This back leaves the fix queue; the one inside the block above left the tidy page.
        state.router()->back();

        // The store cart with a store played here: signing in, the store choice, the matches with
        // a product's options, the search dialog, and the cart filled.
        StorePeer store;
        ok &= store.peer.listen() && store.setUp(server.dbPath());
        state.router()->selectTab(3);
        const QVariantMap listSource{{QStringLiteral("fromList"), true}};
        // The model is looked up once, on the grocery tab just selected, and every phase check
        // below reads that same object.
        QObject *krogerModel = g.find("krogerModel");
        auto phaseIs = [&](const char *phase) {
            return g.waitFor([&] { return krogerModel->property("phase").toString() == QLatin1String(phase); });
        };
        QMetaObject::invokeMethod(g.find("krogerFlow"), "show", Q_ARG(QVariant, listSource));
        // Before signing in to the store the flow stops at its notConnected phase.
        ok &= opened("krogerSheet") && phaseIs("notConnected") && g.shoot(QStringLiteral("kroger-sign-in"));
        g.close("krogerSheet");
        const KrogerStatus krogerStatus = waitTask(api::krogerStatus(state.apiClient()));
        // The sign-in is finished outside the app through the connect URL the server returned; ok
        // requires that URL and a 200 answer.
        ok &= krogerStatus.connectUrl && StorePeer::finishSignIn(server.url(), *krogerStatus.connectUrl) == 200;
        // Shown again after the sign-in, the flow goes on to choosing a store.
        QMetaObject::invokeMethod(g.find("krogerFlow"), "show", Q_ARG(QVariant, listSource));
        ok &= opened("krogerSheet") && phaseIs("pickStore");
        g.typeInto("krogerZip", QStringLiteral("97201"));
        g.click("krogerFindStores");
        ok &= g.waitFor([&] { return g.find("krogerStore0") != nullptr; }) && g.shoot(QStringLiteral("kroger-stores"));
        g.click("krogerStore0");
        ok &= phaseIs("matches") && g.shoot(QStringLiteral("kroger-matches"));
        // The options of match 0 are toggled open for the picture and toggled again to close them.
        QMetaObject::invokeMethod(krogerModel, "toggleOptions", Q_ARG(int, 0));
        ok &= g.shoot(QStringLiteral("kroger-options"));
        QMetaObject::invokeMethod(krogerModel, "toggleOptions", Q_ARG(int, 0));
        g.click("krogerSearch0");
        ok &= opened("krogerSearchDialog") && g.shoot(QStringLiteral("kroger-search"));
        g.close("krogerSearchDialog");
        view.resize(600, 700);
        ok &= g.shoot(QStringLiteral("kroger-matches-narrow"));
        view.resize(1280, 720);
        // Adding to the cart takes the flow to its done phase.
        g.click("krogerAdd");
        ok &= phaseIs("done") && g.shoot(QStringLiteral("kroger-done"));
        g.close("krogerSheet");
        state.router()->selectTab(2);
    }

    // Another household whose library is emptied for the picture.
    waitTask(state.session()->signOut());
    {
        auto client = ApiClient::create(server.url());
        auto login = waitTask(api::login(client, QString::fromLatin1(TestServer::otherHouseEmail),
                                         QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        // A second client carries the token from the login above; the recipes listed with default
        // parameters are deleted one by one.
        auto olga = ApiClient::create(server.url(), login.token);
        api::RecipeListParams all;
        for (const Recipe &r : waitTask(api::listRecipes(olga, all)).items)
            waitTask(api::deleteRecipe(olga, *r.id));
        // The app is signed in with that same token and user, so it shows the emptied library.
        waitTask(state.session()->signIn(server.url(), login.token, login.user));
    }
    ok &= g.waitFor([&] { return g.find("libraryScreen") && !state.library()->loading(); })
        && g.shoot(QStringLiteral("library-empty"));

    // The household page: the owner's, with members, the invite code and the activity, and a
    // confirmation; then the page of someone in no household.
    {
        // A page left lingers a while: the model wanted is the newest one that is not `left`.
        auto householdShown = [&](bool inOne, QObject *left) {
            // Several household pages may exist at once, so every model with that name is checked,
            // not just the first find returns.
            return g.waitFor([&] {
                const QList<QObject *> models = view.contentItem()->findChildren<QObject *>(QStringLiteral("householdModel"));
                return std::any_of(models.begin(), models.end(), [&](QObject *m) {
                    // A model counts when it is not the one to ignore, has finished both loads,
                    // and shows the wanted case: in a household or not.
                    return m != left && !m->property("loading").toBool() && !m->property("activityLoading").toBool()
                           && m->property("hasHousehold").toBool() == inOne;
                });
            });
        };
        // The administrator's account is signed in again, as owner of the household.
        auto ada = waitTask(api::login(ApiClient::create(server.url()), QString::fromLatin1(TestServer::adminEmail),
                                       QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        waitTask(state.session()->signIn(server.url(), ada.token, ada.user));
        state.router()->push(QStringLiteral("/settings/household"));
        ok &= householdShown(true, nullptr) && g.shoot(QStringLiteral("household"));
        // The owner's page model is kept so the last household picture can tell the new page from
        // this one if it lingers.
        QPointer<QObject> ownersPage = g.find("householdModel");
        if (auto *scroller = g.find("householdScroller")) {
            if (auto *flick = qvariant_cast<QObject *>(scroller->property("contentItem"))) {
                // Scrolled to the end for the activity, by the same end calculation as the
                // auto-plan sheet, then back to the top.
                const double end = flick->property("contentHeight").toDouble() - flick->property("height").toDouble();
                flick->setProperty("contentY", std::max(0.0, end));
                ok &= g.shoot(QStringLiteral("household-activity"));
                flick->setProperty("contentY", 0.0);
            }
        }
        // Member 1's remove button opens the confirmation.
        g.click("householdRemove1");
        ok &= g.waitFor([&] { QObject *d = g.find("householdConfirm"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("household-remove"));
        g.close("householdConfirm");
        view.resize(600, 700);
        ok &= g.shoot(QStringLiteral("household-narrow"));
        view.resize(1280, 720);
        state.router()->back();

        // The recipe hub as Ada: the search, the feed, her own shares and the handle dialog, a
        // shared recipe with a cook's photo, and a cook's page.
        state.router()->push(QStringLiteral("/hub"));
        QPointer<QObject> hub;
        ok &= g.waitFor([&] {
            hub = g.find("hubModel");
            // The search is ready when it is not searching and its view is 3; the feed and
            // own-shares tabs then count as ready from view 2.
            return hub && !hub->property("searching").toBool() && hub->property("searchView").toInt() == 3;
        }) && g.shoot(QStringLiteral("hub-search"));
        if (hub) {
            hub->setProperty("tab", 1);
            ok &= g.waitFor([&] { return hub->property("feedView").toInt() >= 2; }) && g.shoot(QStringLiteral("hub-following"));
            hub->setProperty("tab", 2);
            ok &= g.waitFor([&] { return hub->property("mineView").toInt() >= 2; }) && g.shoot(QStringLiteral("hub-mine"));
            g.click("hubRename");
            ok &= g.waitFor([&] { QObject *d = g.find("hubRenameDialog"); return d && d->property("opened").toBool(); })
                  && g.shoot(QStringLiteral("hub-rename"));
            g.close("hubRenameDialog");
        }
        state.router()->back();
        // The id of the last hub entry found for "borscht"; with none found it stays 0 and the
        // route is opened with that.
        qint64 borscht = 0;
        for (const HubEntry &e : waitTask(api::hubSearch(state.apiClient(), QStringLiteral("borscht"), QString(), QStringLiteral("new"), false)))
            borscht = e.id;
        state.router()->push(QStringLiteral("/hub/recipe/%1").arg(borscht));
        ok &= g.waitFor([&] { QObject *m = g.find("hubRecipeModel"); return m && m->property("view").toInt() == 2; })
              && g.shoot(QStringLiteral("hub-recipe"));
        if (auto *body = g.find("hubRecipeBody")) {
            // Scrolled to the end of the shared recipe, where the cooks' photos are.
            if (auto *flick = qvariant_cast<QObject *>(body->property("contentItem"))) {
                const double end = flick->property("contentHeight").toDouble() - flick->property("height").toDouble();
                flick->setProperty("contentY", std::max(0.0, end));
                ok &= g.shoot(QStringLiteral("hub-recipe-kitchens"));
            }
        }
        state.router()->back();
        state.router()->push(QStringLiteral("/hub/user/beetqueen"));
        ok &= g.waitFor([&] { QObject *m = g.find("hubUserModel"); return m && m->property("view").toInt() >= 2; })
              && g.shoot(QStringLiteral("hub-user"));
        state.router()->back();

        // Settings as an administrator: the top, the end of the page, the course sort's question.
        state.router()->push(QStringLiteral("/settings"));
        ok &= g.waitFor([&] { return g.find("settingsAccount") != nullptr; }) && g.shoot(QStringLiteral("settings"));
        // The end of the page: the lock, the look, updates, logging out and the about line.
        // The page on screen: the one the design sheet was opened from earlier may linger hidden.
        if (QObject *scroller = visibleItemsNamed(view.contentItem(), QStringLiteral("settingsScroller")).value(0)) {
            if (auto *flick = scroller->property("contentItem").value<QObject *>())
                flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->property("height").toDouble());
        }
        ok &= g.shoot(QStringLiteral("settings-end"));
        if (QObject *scroller = visibleItemsNamed(view.contentItem(), QStringLiteral("settingsScroller")).value(0)) {
            if (auto *flick = scroller->property("contentItem").value<QObject *>())
                flick->setProperty("contentY", 0);
        }
        g.click("settingsSortCourses");
        ok &= g.waitFor([&] { QObject *d = g.find("sortCoursesDialog"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("settings-sort"));
        g.close("sortCoursesDialog");

        // The profile, and the question before the account goes.
        state.router()->push(QStringLiteral("/settings/profile"));
        ok &= g.waitFor([&] { return !visibleItemsNamed(view.contentItem(), QStringLiteral("profileName")).isEmpty(); })
              && g.shoot(QStringLiteral("profile"));
        g.click("profileDelete");
        ok &= g.waitFor([&] { QObject *d = g.find("deleteAccountDialog"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("profile-delete"));
        g.close("deleteAccountDialog");
        state.router()->back();
        state.router()->back();

        // The administrators' pages: the log with a record's details, the server's settings
        // and the accounts.
        auto shown = [&](const char *name) {
            // True once at least one visible item has the name; used for the administrators' pages
            // and the home automation list.
            return g.waitFor([&] { return !visibleItemsNamed(view.contentItem(), QString::fromLatin1(name)).isEmpty(); });
        };
        state.router()->push(QStringLiteral("/settings/logs"));
        ok &= shown("adminLog0") && g.shoot(QStringLiteral("admin-logs"));
        g.click("adminLog0");
        ok &= g.waitFor([&] { QObject *d = g.find("adminLogDetails"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("admin-log-details"));
        g.close("adminLogDetails");
        state.router()->back();
        state.router()->push(QStringLiteral("/settings/server"));
        ok &= shown("adminKrogerClientId") && g.shoot(QStringLiteral("admin-settings"));
        state.router()->back();
        state.router()->push(QStringLiteral("/settings/users"));
        ok &= shown("adminUser0") && g.shoot(QStringLiteral("admin-users"));
        state.router()->back();

        // Home automation: a key in the list, the sheet that makes one, and the new key shown once.
        waitTask(api::apiKeyCreate(state.apiClient(), ApiKeyDraft{QStringLiteral("Kitchen display"), {}, QStringLiteral("Europe/London")}));
        state.router()->push(QStringLiteral("/settings/home-automation"));
        ok &= shown("homeAutomationKey0") && g.shoot(QStringLiteral("home-automation"));
        g.click("homeAutomationMake");
        ok &= g.waitFor([&] { QObject *d = g.find("homeAutomationCreate"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("home-automation-create"));
        g.click("homeAutomationCreateKey");
        ok &= g.waitFor([&] { QObject *d = g.find("homeAutomationNewKey"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("home-automation-new-key"));
        g.click("homeAutomationNewKeyDone");
        // The result of this wait is not folded into ok: it only lets the new-key dialog close
        // before the page is left.
        g.waitFor([&] { QObject *d = g.find("homeAutomationNewKey"); return d && !d->property("visible").toBool(); });
        state.router()->back();

        // The lock: turned on, then five minutes away; the prompt is cancelled on return.
        waitTask(state.appLock()->setEnabled(true));
        // Every prompt is now answered with a cancel, so returning to the app leaves the lock page
        // with its error.
        auth->confirm = false;
        // 301 seconds ago, just over five minutes.
        const QDateTime away = QDateTime::currentDateTimeUtc().addSecs(-301);
        // The lock reads its clock when the app pauses, so the pause is recorded as that long ago;
        // the real clock is back before the app resumes.
        state.appLock()->clock = [away] { return away; };
        emit state.paused();
        state.appLock()->clock = [] { return QDateTime::currentDateTimeUtc(); };
        emit state.resumed();
        ok &= g.waitFor([&] { QObject *e = g.find("lockError"); return e && e->property("visible").toBool(); })
              && g.shoot(QStringLiteral("locked"));
        // The desktop's own password prompt over it.
        auto asked = state.passwordPrompt()->ask(QStringLiteral("Unlock Kettlewise"), QStringLiteral("ada"));
        ok &= g.waitFor([&] { QObject *d = g.find("passwordDialog"); return d && d->property("opened").toBool(); })
              && g.shoot(QStringLiteral("locked-password"));
        state.passwordPrompt()->cancel();
        waitTask(std::move(asked));
        // Prompts are confirmed again, the lock is opened and switched off, so no later page meets
        // it.
        auth->confirm = true;
        waitTask(state.appLock()->unlock());
        waitTask(state.appLock()->setEnabled(false));

        // Olga, alone in hers, disbands it: a library of her own and no household.
        auto olga = waitTask(api::login(ApiClient::create(server.url()), QString::fromLatin1(TestServer::otherHouseEmail),
                                        QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        // The other household's account leaves its household through its own client before the app
        // signs in as it.
        waitTask(api::householdLeave(ApiClient::create(server.url(), olga.token)));
        waitTask(state.session()->signIn(server.url(), olga.token, olga.user));
        state.router()->push(QStringLiteral("/settings/household"));
        // Passing the owner's page model makes sure the picture is of the new page showing no
        // household.
        ok &= householdShown(false, ownersPage) && g.shoot(QStringLiteral("household-none"));
        state.router()->selectTab(state.router()->currentTab()); // back to the library for what follows
    }

    // A server that fails every call.
    ScriptedPeer failing;
    failing.listen();
    for (int i = 0; i < 20; ++i)
        failing.push({500, "text/html", "<h1>Internal error</h1>", false, 0});
    // The session moves to the failing peer with a short token, so the plan tab's load fails and
    // shows planError.
    waitTask(state.session()->signIn(failing.url(), QStringLiteral("t"), std::nullopt));
    state.router()->selectTab(1);
    ok &= g.waitFor([&] { QObject *e = g.find("planError"); return e && e->property("visible").toBool(); })
          && g.shoot(QStringLiteral("plan-failed"));

    // A planner that takes its time: the dialog it stands under, with sale prices being checked.
    ScriptedPeer slow;
    slow.listen();
    slow.answerSiteApart();
    // Requests whose target contains "auto" get an empty JSON object; a plan GET gets an empty
    // entry list so the week draws; everything else gets a 500.
    slow.setHandler([](const ScriptedPeer::Request &r) -> ScriptedPeer::Reply {
        if (r.target.contains("auto"))
            return {200, "application/json", "{}", true, 0, false};
        if (r.method == "GET" && (r.target.contains("r=plan&") || r.target.endsWith("r=plan")))
            return {200, "application/json", R"({"entries": []})", false, 0, false};
        return {500, "text/html", "<h1>Internal error</h1>", false, 0, false};
    });
    waitTask(state.session()->signIn(slow.url(), QStringLiteral("t"), std::nullopt));
    state.router()->selectTab(1);
    ok &= g.waitFor([&] { QObject *d = g.find("day0"); return d && d->property("visible").toBool(); });
    g.click("autoPlanAction");
    ok &= g.waitFor([&] { QObject *o = g.find("autoPlanSheet"); return o && o->property("opened").toBool(); });
    // Sale prices are switched on before suggesting, so the progress dialog shows them being
    // checked.
    g.find("autoPlanModel")->setProperty("sales", true);
    g.click("autoSuggest");
    ok &= g.waitFor([&] { QObject *o = g.find("autoPlanProgress"); return o && o->property("opened").toBool(); })
          && g.shoot(QStringLiteral("plan-auto-progress"));

    // The global instance is cleared before the state on the stack is destroyed, so nothing is
    // left pointing at it.
    AppState::setInstance(nullptr);
    return ok ? 0 : 1;
}

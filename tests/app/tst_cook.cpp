// Cooking progress and the cook page: the stored form and its holder's storage and timing rules,
// which ingredients a step names, and the cook and recipe pages against the real server.
#include "api/hub_api.h"
#include "api/recipe_api.h"
#include "core/router.h"
#include "state/cook_state.h"
#include "state/recipe_by_id.h"
#include "util/hub_nudge.h"

#include "signed_in.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Builds an ingredient from a bare name for tests that only care about names; the fields not set
// here keep their defaults.
Ingredient item(const char *name)
{
    Ingredient i;
    i.item = QString::fromUtf8(name);
    // The raw text is given the same value as the item, so both fields agree for every ingredient
    // this helper makes.
    i.raw = i.item;
    return i;
}

} // namespace

// Qt Test runs these private slots in the order they are declared, with initTestCase first; each
// server-facing test builds its own SignedIn page, so no screen state passes from one test to the
// next.
class CookTest : public QObject
{
    Q_OBJECT

private slots:
    // The QML warning guard is installed once, before any page loads, so that the
    // takeQmlWarnings() checks at the end of the page tests see every warning raised while they
    // ran.
    void initTestCase() { installQmlWarningGuard(); }

    // Each row gives the stored text, whether CookState::fromJson should return a value at all,
    // and the ingredient list, step list and factor expected when it does.
    void storedFormIsReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("ingredients");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<double>("factor");
        QTest::newRow("all keys") << QByteArray(R"({"i":[2,0],"s":[1],"f":1.5})") << true << QList<int>{2, 0} << QList<int>{1} << 1.5;
        // An empty object is still valid: both lists come back empty and the factor falls back to
        // 1.0.
        QTest::newRow("missing keys") << QByteArray(R"({})") << true << QList<int>{} << QList<int>{} << 1.0;
        // A list mixing a fraction, a string, null and 2 is expected to read as just {2}, and the
        // absent factor still reads as 1.0.
        QTest::newRow("fractions cut") << QByteArray(R"({"i":[2.7,"x",null,2]})") << true << QList<int>{2} << QList<int>{} << 1.0;
        // fromJson is not given the recipe, so positions past a recipe's end (40 and 99 here) are
        // kept as they are rather than dropped.
        QTest::newRow("stale positions kept") << QByteArray(R"({"i":[40],"s":[99]})") << true << QList<int>{40} << QList<int>{99} << 1.0;
        // Text that is not JSON, and JSON that is not an object, give an empty optional rather
        // than a default state.
        QTest::newRow("not json") << QByteArray("i=1") << false << QList<int>{} << QList<int>{} << 1.0;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << QList<int>{} << QList<int>{} << 1.0;
    }
    // Invalid rows stop after the has_value check, so the field checks and the round trip only run
    // on a state that actually parsed.
    void storedFormIsReadTolerantly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const auto s = CookState::fromJson(json);
        QCOMPARE(s.has_value(), valid);
        if (!s)
            return;
        QTEST(s->ingredients, "ingredients");
        QTEST(s->steps, "steps");
        QTEST(s->factor, "factor");
        // Writing the parsed state with toJson and reading it again must give an equal optional,
        // which ties toJson's output to fromJson's input for every valid row.
        QCOMPARE(CookState::fromJson(s->toJson()), s); // the stored form reads back the same
    }

    // Every change is stored at once; the empty state never is; the same factor is no change.
    void holderStoresEveryChange()
    {
        // The in-memory store keeps the current values and a log of operations, so the test can
        // count writes and see removals; cook.42 is the key the holder for recipe 42 uses.
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        CookStateNotifier cook(42, prefs);
        QSignalSpy changed(&cook, &CookStateNotifier::changed);
        const QString key = QStringLiteral("cook.42");

        // Changing the factor from 1.0 to 1.5 writes at once, and the stored text parses back to
        // the same factor.
        cook.setFactor(1.5);
        QCOMPARE(CookState::fromJson(prefs->values.value(key).toString().toUtf8())->factor, 1.5);
        // Setting the factor it already has emits nothing and writes nothing, so changed and the
        // log both still hold one entry.
        cook.setFactor(1.5);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(prefs->log.size(), 1);
        // Going back to 1.0 with both lists empty makes the state empty, so the key is removed
        // rather than written, and the log records the removal.
        cook.setFactor(1.0);
        QVERIFY(!prefs->values.contains(key));
        QCOMPARE(prefs->log.last(), QStringLiteral("remove cook.42"));

        // Ticks are kept in the order they were made, so 3 then 1 gives {3, 1}, not a sorted list.
        cook.toggleIngredient(3);
        cook.toggleIngredient(1);
        QCOMPARE(cook.state().ingredients, (QList<int>{3, 1}));
        // setStepDone only adds and adding twice leaves one entry, while toggleStep removes a step
        // that is present.
        cook.setStepDone(2);
        cook.setStepDone(2); // never removes
        QCOMPARE(cook.state().steps, QList<int>{2});
        cook.toggleStep(2);
        QVERIFY(cook.state().steps.isEmpty());
        // Toggling an already ticked ingredient unticks it; with both lists empty and the factor
        // at 1.0 the state is empty and its key is gone from the store again.
        cook.toggleIngredient(3);
        cook.toggleIngredient(1);
        QVERIFY(cook.state().isEmpty());
        QVERIFY(!prefs->values.contains(key));

        // A store that refuses writes leaves the state in memory authoritative.
        prefs->failWrites = true;
        // With writes refused the change still applies in memory; the test expects no error to
        // reach the caller.
        cook.toggleIngredient(0);
        QCOMPARE(cook.state().ingredients, QList<int>{0});
    }

    // The holder reads its stored copy after construction, so a new holder starts empty and only
    // picks the stored state up later.
    void holderLoadsUnlessTheUserWasFaster()
    {
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        prefs->values.insert(QStringLiteral("cook.7"), QStringLiteral(R"({"i":[1],"s":[0],"f":2})"));
        prefs->values.insert(QStringLiteral("cook.8"), QStringLiteral(R"({"i":[1],"s":[0],"f":2})"));
        prefs->values.insert(QStringLiteral("cook.9"), QStringLiteral("{broken"));

        CookStateNotifier adopted(7, prefs);
        QVERIFY(adopted.state().isEmpty()); // read after creation, not during it
        // QTRY_COMPARE polls while the event loop runs, which gives the deferred read time to
        // finish and replace the empty state.
        QTRY_COMPARE(adopted.state().factor, 2.0);
        QCOMPARE(adopted.state().ingredients, QList<int>{1});

        // A change made before the read completes wins outright: after waiting, the ingredients
        // are only {4} and the factor is still 1.0, so nothing from the stored {1} and 2 is merged
        // in.
        CookStateNotifier raced(8, prefs);
        raced.toggleIngredient(4);
        QTest::qWait(20);
        QCOMPARE(raced.state().ingredients, QList<int>{4});
        QCOMPARE(raced.state().factor, 1.0);

        // A stored value that cannot be parsed leaves the state empty instead of failing.
        CookStateNotifier broken(9, prefs);
        QTest::qWait(20);
        QVERIFY(broken.state().isEmpty());

        // When reads fail, even key 7, which parsed fine above, is not adopted, and the holder
        // stays empty.
        prefs->failReads = true;
        CookStateNotifier unreadable(7, prefs);
        QTest::qWait(20);
        QVERIFY(unreadable.state().isEmpty());
    }

    // Each row gives a step's text, the ingredient names in recipe order, and the positions of the
    // ingredients the step is expected to name.
    void stepsNameTheirIngredients_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("found");
        const QStringList pantry{QStringLiteral("tomatoes"), QStringLiteral("olive oil"), QStringLiteral("eggs"),
                                 QStringLiteral("butter"), QStringLiteral("all-purpose flour")};
        // "tomato" in the step matches "tomatoes", so a plural ingredient is found through its
        // singular form.
        QTest::newRow("plural stem") << QStringLiteral("Add the tomato paste.") << pantry << QList<int>{0};
        // "olives" finds "olive oil" through "olive", while the rows below expect "oil" and "eggs"
        // on their own to find nothing.
        QTest::newRow("word start only") << QStringLiteral("Drizzle with olives.") << pantry << QList<int>{1};
        QTest::newRow("short words never") << QStringLiteral("Heat the oil, beat the eggs.") << pantry << QList<int>{};
        QTest::newRow("longer word") << QStringLiteral("Whisk in the buttermilk.") << pantry << QList<int>{3};
        // Neither "all" nor "purpose" by itself is enough to name "all-purpose flour", but "FLOUR"
        // in the next row is, regardless of case.
        QTest::newRow("filler words never") << QStringLiteral("Use all-purpose, not bread purpose.") << pantry << QList<int>{};
        QTest::newRow("through flour") << QStringLiteral("Sift the FLOUR!") << pantry << QList<int>{4};
        // "tomatoes" at the start of a word counts and "untomato" does not; the next row checks
        // that "untomato" alone finds nothing.
        QTest::newRow("not inside a word") << QStringLiteral("Add sundried tomatoes... no: untomato") << pantry << QList<int>{0};
        QTest::newRow("inside only") << QStringLiteral("Add the untomato.") << pantry << QList<int>{};
        // The result follows ingredient order, not the order of mention, and butter named twice
        // appears once: {0, 3}.
        QTest::newRow("ingredient order, once") << QStringLiteral("Butter, then tomatoes, then more butter.") << pantry << QList<int>{0, 3};
        QTest::newRow("es ending") << QStringLiteral("Dice the potato.") << QStringList{QStringLiteral("potatoes")} << QList<int>{0};
        QTest::newRow("after a hyphen") << QStringLiteral("Make a half-tomato sauce.") << pantry << QList<int>{0};
        // The row expects no match for a name with letters outside a to z, even though the step
        // contains it word for word.
        QTest::newRow("letters beyond a-z") << QStringLiteral("Ajoutez les crème fraîche") << QStringList{QStringLiteral("crème fraîche")} << QList<int>{};
        // An empty name at position 0 never matches, and emoji around "tomato" do not stop
        // position 1 from being found.
        QTest::newRow("emoji and empty") << QStringLiteral("🍅🍅 tomato 🍅") << QStringList{QString(), QStringLiteral("tomatoes")} << QList<int>{1};
    }
    // Names go through UTF-8 and back into item(), so the emoji and accented rows reach
    // ingredientsMentioned intact.
    void stepsNameTheirIngredients()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, items);
        QList<Ingredient> ingredients;
        for (const QString &name : items)
            ingredients.append(item(name.toUtf8().constData()));
        QTEST(ingredientsMentioned(step, ingredients), "found");
    }

    // Cooking the curry from its page: scale carried over, keys and buttons, timers, reading
    // aloud, the closing page, and the display kept awake only while cooking.
    void cookingAgainstTheServer()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        FakePlatform &platform = page.platform;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        // The recipe id is looked up by title from the signed-in account, so the test does not
        // depend on the ids the server gave its seed recipes.
        const qint64 curry = idOf(page, QStringLiteral("Chickpea and Spinach Curry"));

        openRecipe(page, QStringLiteral("Chickpea and Spinach Curry"));
        QTRY_VERIFY_WITH_TIMEOUT(find("scaleMore"), 10000);
        // The scale button is first scrolled into view; clickItem clicks at the item's position,
        // and a click on an off-screen button would not land.
        QMetaObject::invokeMethod(find("recipeView"), "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("scaleMore"))));
        clickItem(&view, find("scaleMore"));
        // One press of scaleMore takes the factor from 1.0 to 1.25, and the cook page then shows 5
        // servings; cookFewer later brings it down to 4.
        QTRY_COMPARE(state.cookState(curry)->state().factor, 1.25);
        QCOMPARE(find("cookAction")->property("text").toString(), QStringLiteral("Cook"));
        // The display is kept awake only while the cook page is open; the recipe page leaves it
        // off.
        QVERIFY(!platform.keepAwake->awake);

        clickItem(&view, find("cookAction"));
        QTRY_VERIFY_WITH_TIMEOUT(find("cookServings"), 10000);
        QVERIFY(platform.keepAwake->awake);
        QCOMPARE(find("cookServings")->property("text").toString(), QStringLiteral("5 servings"));
        // The counter reads ticked lines over the recipe's 13 ingredients, the same count the mise
        // en place page announces in the reading test.
        QCOMPARE(find("cookTickCount")->property("text").toString(), QStringLiteral("0/13"));
        QVERIFY(!find("cookBack")->isEnabled());
        // The page view must hold keyboard focus before the key presses below, or Space would go
        // to whichever control has it.
        QTRY_VERIFY(find("cookPages")->hasActiveFocus());

        // Space ticks the next line; the tick is the recipe page's too.
        QTest::keyClick(&view, Qt::Key_Space);
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(find("cookTickCount")->property("text").toString(), QStringLiteral("2/13"));
        // The two Space presses tick ingredients 0 and 1 in the shared cook state, which the
        // recipe page reads too.
        QCOMPARE(state.cookState(curry)->state().ingredients, (QList<int>{0, 1}));
        clickItem(&view, find("cookFewer"));
        QTRY_COMPARE(find("cookServings")->property("text").toString(), QStringLiteral("4 servings"));

        // The arrow moves a page; step 1 names no time, so T offers the minutes.
        QTest::keyClick(&view, Qt::Key_Right);
        // Page 0 is mise en place, so the first step sits on page 1 and is titled "Step 1 of 4".
        QTRY_COMPARE(findByName(view.rootObject(), QStringLiteral("cookModel"))->property("pageTitle").toString(), QStringLiteral("Step 1 of 4"));
        QCOMPARE(view.activeFocusItem(), find("cookPages")); // not the button left on the first page
        QVERIFY(find("cookBack")->isEnabled());
        QCOMPARE(find("cookNextStep")->property("text").toString(), QStringLiteral("Next step"));
        // Step 1 gives no time of its own, so T opens a choice of minutes instead of starting a
        // timer.
        QTest::keyClick(&view, Qt::Key_T);
        QTRY_VERIFY(find("minutes5"));
        clickItem(&view, find("minutes5"));
        QTRY_COMPARE(state.timers()->count(), 1);
        QTRY_VERIFY(focusWithin(find("cookPages"))); // the keyboard is back on the pages
        // The timer label is the step title plus the chosen minutes, and the timer carries the
        // recipe's id.
        QCOMPARE(state.timers()->timers().first().label, QStringLiteral("Step 1 · 5 min"));
        QCOMPARE(state.timers()->timers().first().recipeId, curry);
        QTRY_VERIFY(find("timersBar"));

        // "Next step" marks the step done and moves on; T starts the step's own time.
        clickItem(&view, find("cookNextStep"));
        // "Next step" marks step index 0 done and moves to page 2; step indices start at 0 while
        // titles start at 1.
        QTRY_COMPARE(findByName(view.rootObject(), QStringLiteral("cookModel"))->property("page").toInt(), 2);
        QCOMPARE(state.cookState(curry)->state().steps, QList<int>{0});
        // Step 2 names its own time, so T starts an 8-minute timer without asking, making two
        // timers in all.
        QTest::keyClick(&view, Qt::Key_T);
        QTRY_COMPARE(state.timers()->count(), 2);
        QCOMPARE(state.timers()->timers().last().label, QStringLiteral("Step 2 · 8 min"));
        // R reads the current page's title aloud through the platform's speech, and the narration
        // bar appears while it does.
        QTest::keyClick(&view, Qt::Key_R);
        QTRY_VERIFY(!platform.speech->spoken.isEmpty());
        QCOMPARE(platform.speech->spoken.last(), QStringLiteral("Step 2 of 4."));
        QVERIFY(find("narrationBar"));
        // Space on a step marks it done, and again undoes it.
        QTest::keyClick(&view, Qt::Key_Space);
        // Space adds step index 1 and a second Space removes it, leaving only step 0.
        QCOMPARE(state.cookState(curry)->state().steps, (QList<int>{0, 1}));
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(state.cookState(curry)->state().steps, QList<int>{0});

        // The last page: "Next" is off; F1 shows the keys.
        QTest::keyClick(&view, Qt::Key_End);
        // End jumps to the closing page, where the forward button is disabled and the middle text
        // changes.
        QTRY_COMPARE(findByName(view.rootObject(), QStringLiteral("cookModel"))->property("pageTitle").toString(), QStringLiteral("All done"));
        QVERIFY(!find("cookNext")->isEnabled());
        QCOMPARE(find("cookMiddle")->property("text").toString(), QStringLiteral("Enjoy!"));
        QTest::keyClick(&view, Qt::Key_F1);
        QObject *keys = findByName(view.rootObject(), QStringLiteral("keysDialog"));
        QTRY_VERIFY(keys->property("opened").toBool());
        // Escape with the keys dialog open closes only the dialog; the cook page stays.
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!keys->property("visible").toBool());
        QVERIFY(find("cookScreen")); // Escape closed the dialog, not the page

        // Back on the recipe page: cooking goes on from where it was.
        clickItem(&view, find("closingBack"));
        QTRY_VERIFY(find("recipeScreen") && !find("cookScreen"));
        QVERIFY(!platform.keepAwake->awake);
        QVERIFY(!state.narration()->speaking());
        QCOMPARE(find("cookAction")->property("text").toString(), QStringLiteral("Continue cooking"));
        QCOMPARE(find("scaleLabel")->property("text").toString(), QStringLiteral("4 servings"));

        // Start over from the cook page's menu clears it all, and the stored copy with it.
        clickItem(&view, find("cookAction"));
        QTRY_VERIFY_WITH_TIMEOUT(find("cookMoreAction"), 10000);
        // The stored copy is confirmed present first, so the check after "Start over" shows that
        // it removed it.
        QVERIFY(platform.prefs->values.contains(QStringLiteral("cook.%1").arg(curry)));
        clickItem(&view, find("cookMoreAction"));
        QTRY_VERIFY(find("menuStartOver"));
        clickItem(&view, find("menuStartOver"));
        QTRY_VERIFY(state.cookState(curry)->state().isEmpty());
        QVERIFY(!platform.prefs->values.contains(QStringLiteral("cook.%1").arg(curry)));
        // Escape with no dialog open leaves the cook page, and the empty state turns the button
        // back to "Cook".
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(find("recipeScreen") && !find("cookScreen"));
        QCOMPARE(find("cookAction")->property("text").toString(), QStringLiteral("Cook"));
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    // With reading on: the first page once it shows, each page reached, finished timers.
    void readingAloudWhileCooking()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        FakePlatform &platform = page.platform;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        // Reading is turned on before the page opens, so the first page is read as soon as it
        // shows.
        state.narration()->setAutoRead(true);

        // Adding "/cook" to the recipe's route opens the cook page directly, skipping the recipe
        // page.
        openRecipe(page, QStringLiteral("Chickpea and Spinach Curry"), QStringLiteral("/cook"));
        QTRY_VERIFY_WITH_TIMEOUT(!platform.speech->spoken.isEmpty(), 10000);
        QCOMPARE(platform.speech->spoken.first(), QStringLiteral("Mise en place. 13 ingredients."));
        // After a short wait the opening line must still have been spoken exactly once, so showing
        // the first page does not read it twice.
        QTest::qWait(100);
        QCOMPARE(platform.speech->spoken.count(QStringLiteral("Mise en place. 13 ingredients.")), 1);

        QTest::keyClick(&view, Qt::Key_PageDown);
        QTRY_COMPARE(platform.speech->spoken.last(), QStringLiteral("Step 1 of 4."));
        QCOMPARE(state.narration()->label(), QStringLiteral("Step 1"));

        // Two timers ending together: each announced, the later one replacing the first.
        const qint64 curry = idOf(page, QStringLiteral("Chickpea and Spinach Curry"));
        // Both timers end after one second; in the spoken text the label's middle dot reads as a
        // comma, and the narration label switches to "Timer".
        state.timers()->start(std::chrono::seconds(1), QStringLiteral("Step 2 · 8 min"), curry, QString());
        state.timers()->start(std::chrono::seconds(1), QStringLiteral("Step 3 · 15 min"), curry, QString());
        QTRY_VERIFY_WITH_TIMEOUT(platform.speech->spoken.contains(QStringLiteral("Timer done: Step 3 , 15 min.")), 5000);
        QCOMPARE(state.narration()->label(), QStringLiteral("Timer"));
        // Announcing a timer whose label names step 2 does not read step 2's page title.
        QVERIFY(!platform.speech->spoken.contains(QStringLiteral("Step 2 of 4.")));

        // Turned off from the title bar: no more reading as pages change.
        clickItem(&view, find("autoReadAction"));
        QVERIFY(!state.narration()->autoRead());
        // The spoken count is taken after reading was turned off, so any speech caused by the page
        // change would make it grow.
        const qsizetype said = platform.speech->spoken.size();
        QTest::keyClick(&view, Qt::Key_Right);
        QTRY_COMPARE(findByName(view.rootObject(), QStringLiteral("cookModel"))->property("page").toInt(), 2);
        // The wait gives a late reading a chance to happen before the count is compared.
        QTest::qWait(50);
        QCOMPARE(platform.speech->spoken.size(), said);
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    // The nudge's stored list keeps the first 200 ids and then this one.
    void nudgedListKeepsTheFirst200()
    {
        QStringList ids;
        for (int i = 1; i <= 200; ++i)
            ids << QString::number(i);
        // With 200 ids the new one is appended, giving 201.
        const QStringList after = hub_nudge::withNudged(ids, QStringLiteral("500"));
        QCOMPARE(after.size(), 201);
        QCOMPARE(after.last(), QStringLiteral("500"));
        // From 201 ids the first 200 are kept and the last is replaced, so "500" is gone and "600"
        // ends the list; an empty list just gains the one id.
        const QStringList next = hub_nudge::withNudged(after, QStringLiteral("600"));
        QCOMPARE(next.size(), 201);
        QCOMPARE(next.mid(0, 200), ids);
        QCOMPARE(next.last(), QStringLiteral("600"));
        QCOMPARE(hub_nudge::withNudged({}, QStringLiteral("7")), QStringList{QStringLiteral("7")});
    }

    // "Share to recipe hub": sharing, sharing again with a photo, withdrawing, and a recipe a
    // housemate already shares.
    void shareToHubFromTheRecipeMenu()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        // The toast check returns an empty string when no toast exists, so it can be polled while
        // toasts come and go.
        auto toast = [&] { return find("toastMessage") ? find("toastMessage")->property("text").toString() : QString(); };
        auto client = state.apiClient();
        const qint64 pancakes = idOf(page, QStringLiteral("Buttermilk Pancakes"));
        QVERIFY(pancakes > 0);
        // Visibility is read from the object itself, so a dialog that still exists but is hidden
        // counts as gone.
        auto shown = [&](const char *name) { return findByName(view.rootObject(), QString::fromLatin1(name))->property("visible").toBool(); };
        auto progressShown = [&] { return shown("hubShareProgress"); };
        // Each choice waits for the previous progress, dialog and photo sheet to disappear, then
        // opens the menu row, checks the dialog title and clicks the given button.
        auto choose = [&](const char *button) {
            // The last dialog and sheet have gone, fading included: a click meanwhile lands on them.
            QTRY_VERIFY(!progressShown() && !shown("hubShareDialog") && !shown("hubPhotoSheet"));
            QVERIFY(chooseFromRecipeMenu(page, "menuShareHub"));
            QTRY_VERIFY(find(button));
            QCOMPARE(findByName(view.rootObject(), QStringLiteral("hubShareDialog"))->property("title").toString(), QStringLiteral("Recipe hub"));
            clickItem(&view, find(button));
        };
        openRecipe(page, QStringLiteral("Buttermilk Pancakes"));
        QTRY_VERIFY_WITH_TIMEOUT(find("recipeMoreAction"), 10000);

        choose("hubShare");
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("Shared to the hub as user31416."), 10000);
        QTRY_VERIFY(find("toastAction"));
        QCOMPARE(find("toastAction")->property("text").toString(), QStringLiteral("Open hub"));
        // The recipe fetched from the server reports it is shared, not only the toast.
        QVERIFY(waitTask(api::getRecipe(client, pancakes)).hubShared);
        QTRY_VERIFY(find("recipeMoreAction")->hasActiveFocus());
        // The hub entry is found by title among the user's own shares, and each call asks the
        // server again so it reflects the latest update.
        auto shareOf = [&]() -> std::optional<HubEntry> {
            for (const HubEntry &e : waitTask(api::hubMine(client)).recipes)
                if (e.title == QLatin1String("Buttermilk Pancakes"))
                    return e;
            return std::nullopt;
        };
        // A recipe shared without a photo still has an image on its hub entry.
        QVERIFY(shareOf() && shareOf()->image); // the server's own drawing of a typed-in recipe

        // Again with a photo from the gallery: the keyboard picks the row, the share updates.
        QTemporaryDir dir;
        QImage picture(2400, 1200, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        const QString file = dir.filePath(QStringLiteral("stack.png"));
        // A real PNG is written to a temporary directory, and files->next makes the fake file
        // picker return it on its next use.
        QVERIFY(picture.save(file));
        page.platform.files->next = {file};
        const QString before = *shareOf()->image;
        // Toasts are cleared so that the wait below sees the new toast, not the earlier one with
        // the same text.
        state.toasts()->clear();
        choose("hubShareWithPhoto");
        QTRY_VERIFY(find("hubPhotoGallery") && find("hubPhotoGallery")->hasActiveFocus());
        // The camera row is disabled, so focus sits on the gallery row and Return chooses it.
        QVERIFY(!find("hubPhotoCamera")->isEnabled());
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("Shared to the hub as user31416."), 10000);
        QVERIFY(shareOf()->image != before);
        QTRY_VERIFY(find("recipeMoreAction")->hasActiveFocus()); // the keyboard is back where it started
        // Sharing the same recipe again updates its entry: the user's hub list still holds two
        // recipes.
        QCOMPARE(waitTask(api::hubMine(client)).recipes.size(), 2); // the cake and this one: updated, not added

        // Picking nothing shares nothing.
        page.platform.files->next = {};
        state.toasts()->clear();
        choose("hubShareWithPhoto");
        QTRY_VERIFY(find("hubPhotoGallery"));
        clickItem(&view, find("hubPhotoGallery"));
        QTest::qWait(300);
        QCOMPARE(toast(), QString());

        // "Open hub" goes to the hub.
        choose("hubShare");
        // The wait also covers the progress hiding, so the toast's action is clicked only once the
        // share has finished.
        QTRY_VERIFY_WITH_TIMEOUT(find("toastAction") && !progressShown(), 10000);
        clickItem(&view, find("toastAction"));
        QTRY_COMPARE(state.router()->location(), QStringLiteral("/hub"));
        // The router is sent back to the recipe by its route, which reopens the page for the
        // withdrawal steps.
        state.router()->go(QStringLiteral("/recipe/%1").arg(pancakes));
        QTRY_VERIFY_WITH_TIMEOUT(find("recipeMoreAction"), 10000);

        choose("hubUnshare");
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("Removed from the hub."), 10000);
        QVERIFY(!waitTask(api::getRecipe(client, pancakes)).hubShared);
        // Withdrawing a recipe that is no longer shared does not fail silently; the server's
        // answer shows as a toast.
        choose("hubUnshare");
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("This recipe was not on the hub."), 10000);

        // Milo already shares the shakshuka: the server's reason shows.
        openRecipe(page, QStringLiteral("Shakshuka"));
        QTRY_VERIFY_WITH_TIMEOUT(find("recipeTitle") && find("recipeTitle")->property("text").toString() == QLatin1String("Shakshuka"), 10000);
        // The share is refused because another household member already shares this recipe; the
        // server's reason is the toast, and the progress indicator still closes.
        choose("hubShare");
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("Someone in your household already shares this recipe."), 10000);
        QTRY_VERIFY(!progressShown());
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    // The menu's notes, versions, clearing and delete rows, and a recipe without steps.
    void recipeMenuRows()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        FakePlatform &platform = page.platform;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        const qint64 soup = idOf(page, QStringLiteral("Roasted Red Pepper Soup"));
        auto client = state.apiClient();

        openRecipe(page, QStringLiteral("Roasted Red Pepper Soup"));
        QTRY_VERIFY_WITH_TIMEOUT(find("recipeMoreAction"), 10000);
        // Each menu choice goes through chooseFromRecipeMenu and fails the test if the row cannot
        // be chosen.
        auto menu = [&](const char *row) { QVERIFY(chooseFromRecipeMenu(page, row)); };

        // Nothing to clear yet; a tick brings the row.
        clickItem(&view, find("recipeMoreAction"));
        QTRY_VERIFY(find("menuNotes"));
        // The clear-progress row is absent while the recipe has no cooking progress.
        QVERIFY(!find("menuClearCook"));
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(find("recipeScreen")); // Escape closed the menu, not the page
        // One ticked ingredient is enough to make the row appear, and choosing it empties the
        // state.
        state.cookState(soup)->toggleIngredient(0);
        menu("menuClearCook");
        QTRY_VERIFY(state.cookState(soup)->state().isEmpty());

        // Notes: blank and trailing tag pieces are dropped; the course is set.
        QMetaObject::invokeMethod(find("recipeView"), "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("notesCard"))));
        clickItem(&view, find("notesCard"));
        QTRY_VERIFY(find("notesField"));
        find("notesField")->setProperty("text", QStringLiteral("Less salt next time."));
        // The tag text "dinner, , kids," is saved as {dinner, kids}: blank pieces and the trailing
        // empty one are dropped.
        find("tagsField")->setProperty("text", QStringLiteral("dinner, , kids,"));
        find("courseBox")->setProperty("currentIndex", 2); // Side
        clickItem(&view, find("notesSave"));
        QTRY_COMPARE(find("toastMessage") ? find("toastMessage")->property("text").toString() : QString(), QStringLiteral("Saved."));
        Recipe saved = waitTask(api::getRecipe(client, soup));
        QCOMPARE(saved.tags, (QList<QString>{QStringLiteral("dinner"), QStringLiteral("kids")}));
        QCOMPARE(saved.notes, QStringLiteral("Less salt next time."));
        // Combo index 2 is saved as the course "side", and courseSet records that a course was
        // chosen.
        QCOMPARE(saved.course, QStringLiteral("side"));
        QVERIFY(saved.courseSet);
        QTRY_COMPARE(find("notesText")->property("text").toString(), QStringLiteral("Less salt next time."));

        // Versions: an edit keeps one; restoring it brings the old title back.
        waitTask(api::updateRecipe(client, soup, QJsonObject{{QStringLiteral("title"), QStringLiteral("Pepper Soup")}}));
        state.invalidateLibrary(soup);
        QTRY_COMPARE(find("recipeTitle")->property("text").toString(), QStringLiteral("Pepper Soup"));
        menu("menuVersions");
        QTRY_VERIFY(find("versionRow"));
        // The versions note starts with "Current: ", and the single version row comes from the
        // edit above.
        QVERIFY(find("versionsNote")->property("text").toString().startsWith(QStringLiteral("Current: ")));
        clickItem(&view, find("versionRow"));
        QTRY_VERIFY(find("restoreConfirm"));
        clickItem(&view, find("restoreConfirm"));
        QTRY_COMPARE_WITH_TIMEOUT(find("recipeTitle")->property("text").toString(), QStringLiteral("Roasted Red Pepper Soup"), 10000);

        // After restoring, both the version rows and the confirmation are gone.
        QTRY_VERIFY(!find("versionRow") && !find("restoreConfirm"));

        // Printing from the title bar with no printer here: the program's own dialog offers
        // saving; "Share as PDF" offers saving at once. Both write the PDF where asked.
        QTemporaryDir out;
        // Each save waits for the path field, types a path in the temporary directory, accepts,
        // and checks that the written file starts with the PDF header bytes.
        const auto saveTo = [&](const QString &file) {
            QTRY_VERIFY_WITH_TIMEOUT(find("savePath"), 15000);
            find("savePath")->setProperty("text", out.filePath(file));
            clickItem(&view, find("saveAccept"));
            QTRY_VERIFY(QFile::exists(out.filePath(file)));
            QFile pdf(out.filePath(file));
            QVERIFY(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-");
        };
        // With no printer available the print dialog offers saving instead, which leads to the
        // same save dialog as "Share as PDF".
        clickItem(&view, find("printAction"));
        QTRY_VERIFY_WITH_TIMEOUT(find("printSaveInstead"), 15000);
        clickItem(&view, find("printSaveInstead"));
        saveTo(QStringLiteral("printed.pdf"));
        QTRY_VERIFY(!find("saveAccept"));
        menu("menuSharePdf");
        saveTo(QStringLiteral("shared.pdf"));
        QTRY_VERIFY(!find("saveAccept"));

        // Delete: the recipe and its cooking progress go; the library shows.
        state.cookState(soup)->toggleStep(0);
        QVERIFY(platform.prefs->values.contains(QStringLiteral("cook.%1").arg(soup)));
        menu("menuDelete");
        QTRY_VERIFY(find("deleteConfirm"));
        clickItem(&view, find("deleteConfirm"));
        QTRY_VERIFY_WITH_TIMEOUT(find("libraryScreen") && !find("recipeScreen"), 10000);
        QVERIFY(!platform.prefs->values.contains(QStringLiteral("cook.%1").arg(soup)));
        // idOf returns 0 once the title no longer appears in the library.
        QTRY_COMPARE(idOf(page, QStringLiteral("Roasted Red Pepper Soup")), 0);
        // The wait lets any late fetch of the deleted recipe fail; no toast must report it.
        QTest::qWait(200);
        QVERIFY(!find("toastMessage")); // nothing says the deleted recipe is missing

        // No steps: no cook button; cooking it has only mise en place and the end.
        Recipe bare;
        bare.title = QStringLiteral("Just a list");
        bare.ingredients = {item("apples"), item("pears")};
        // A recipe with ingredients and no steps is saved through the API, and its id comes from
        // the saved recipe in the reply.
        const qint64 bareId = *waitTask(api::saveRecipe(client, bare)).recipe.id;
        state.router()->go(QStringLiteral("/recipe/%1").arg(bareId));
        QTRY_VERIFY_WITH_TIMEOUT(find("recipeTitle") && find("recipeTitle")->property("text").toString() == bare.title, 10000);
        // A recipe without steps has no cook button.
        QVERIFY(!find("cookAction"));
        state.router()->go(QStringLiteral("/recipe/%1/cook").arg(bareId));
        QTRY_VERIFY_WITH_TIMEOUT(find("cookNext"), 10000);
        // Opened by route anyway, cooking it has two pages, mise en place and the closing page,
        // and the middle text reports 0 steps.
        QCOMPARE(findByName(view.rootObject(), QStringLiteral("cookModel"))->property("pageCount").toInt(), 2);
        QCOMPARE(find("cookMiddle")->property("text").toString(), QStringLiteral("2 ingredients · 0 steps"));
        clickItem(&view, find("cookNext"));
        QTRY_COMPARE(findByName(view.rootObject(), QStringLiteral("cookModel"))->property("pageTitle").toString(), QStringLiteral("All done"));
        QVERIFY(takeQmlWarnings().isEmpty());
    }
};

// QTEST_MAIN builds the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(CookTest)
#include "tst_cook.moc"

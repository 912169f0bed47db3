// The recipe view's texts and rules, and the recipe page against the real kettlewise-server:
// opened from the library, scaled, ticked, its nutrition estimated.
#include "api/recipe_api.h"
#include "api/session_api.h"
#include "app.h"
#include "core/router.h"
#include "core/theme.h"
#include "models/cook_log.h"
#include "screens/recipe_view_model.h"
#include "state/library_list.h"
#include "core/session.h"

#include "fake_platform.h"
#include "qml_test_util.h"
#include "signed_in.h"
#include "test_server.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {

// Turns a JSON literal into a Recipe through Recipe::fromJson. Text that is not valid JSON gives
// an empty object rather than an error, so a broken literal would quietly produce a blank recipe.
Recipe recipeFrom(const char *json)
{
    return Recipe::fromJson(QJsonDocument::fromJson(json).object());
}

// Returns row i of a view-model row list as a key/value map. i must be within the list.
QVariantMap row(const QVariantList &rows, int i) { return rows.at(i).toMap(); }

// Collects the non-empty "heading" values in row order, skipping item rows. A test can then
// compare just the sequence of section headings.
QStringList headings(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &r : rows)
        if (!r.toMap().value(QStringLiteral("heading")).toString().isEmpty())
            out.append(r.toMap().value(QStringLiteral("heading")).toString());
    return out;
}

} // namespace

class RecipeViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all test functions, so the two page tests can end by requiring that
    // takeQmlWarnings() returns nothing.
    void initTestCase() { installQmlWarningGuard(); }

    // The rows cover the three label forms the test expects. At factor 1 the yield text shows
    // unchanged. Otherwise the servings count is multiplied by the factor. When the recipe gives
    // no servings, a bare multiplier shows.
    void scaleLabelFollowsTheServings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("label");
        QTest::newRow("yield at 1") << QByteArray(R"({"servings":4,"yield_text":"24 cookies"})") << 1.0 << QStringLiteral("24 cookies");
        QTest::newRow("servings at 1") << QByteArray(R"({"servings":4})") << 1.0 << QStringLiteral("4 servings");
        // 4 servings × 1.25 gives 5, shown as a whole count.
        QTest::newRow("after more") << QByteArray(R"({"servings":4})") << 1.25 << QStringLiteral("5 servings");
        // 4 × 0.25 gives exactly 1, which takes the singular "serving".
        QTest::newRow("one serving") << QByteArray(R"({"servings":4})") << 0.25 << QStringLiteral("1 serving");
        // 4 × 0.125 gives 0.5, expected as the glyph "½" and still with the plural.
        QTest::newRow("half a serving") << QByteArray(R"({"servings":4})") << 0.125 << QStringLiteral("½ servings");
        // With no servings the factor itself shows: 1.5 becomes "1 ½×", and 1.0 becomes plain
        // "1×".
        QTest::newRow("no servings") << QByteArray(R"({})") << 1.5 << QStringLiteral("1 ½×");
        QTest::newRow("no servings at 1") << QByteArray(R"({})") << 1.0 << QStringLiteral("1×");
    }
    void scaleLabelFollowsTheServings()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, factor);
        QFETCH(QString, label);
        QCOMPARE(scaleLabel(recipeFrom(json), factor), label);
    }

    // The expected labels drop a trailing "Content" and split camel case into capitalised words,
    // so saturatedFatContent reads "Saturated Fat". A key that is only "Content" stays whole
    // rather than becoming empty.
    void nutritionKeysReadable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("fat") << QStringLiteral("fatContent") << QStringLiteral("Fat");
        QTest::newRow("saturated") << QStringLiteral("saturatedFatContent") << QStringLiteral("Saturated Fat");
        QTest::newRow("calories") << QStringLiteral("calories") << QStringLiteral("Calories");
        QTest::newRow("only Content") << QStringLiteral("Content") << QStringLiteral("Content");
    }
    void nutritionKeysReadable()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(nutritionKeyLabel(key), label);
    }

    // Headings only when some item has a section; the unsectioned first half gets one too.
    void groupingAndFacts()
    {
        // The first ingredient has no section and the second has "For the rice". The expected
        // headings are therefore "INGREDIENTS" for the unsectioned part, then the section name in
        // capitals.
        RecipeViewModel m;
        m.setRecipe(recipeFrom(R"({"id":1,"title":"T","prep_min":0,"cook_min":20,
            "ingredients":[{"raw":"salt","item":"salt"},{"raw":"1 cup rice","item":"rice","qty":1,"unit":"cup","section":"For the rice"}],
            "steps":[{"text":"Boil."},{"text":"Rest."}],
            "extra":{"nutrition":{"servingSize":"1 bowl"}}})"));
        QCOMPARE(headings(m.ingredientRows()), (QStringList{QStringLiteral("INGREDIENTS"), QStringLiteral("FOR THE RICE")}));
        // No step has a section, so the steps get no headings. Steps are still numbered from 1, so
        // row index 1 carries number 2.
        QVERIFY(headings(m.stepRows()).isEmpty());
        QCOMPARE(row(m.stepRows(), 1).value(QStringLiteral("number")).toInt(), 2);
        // Prep of 0 is present: its label shows with an empty value.
        QCOMPARE(row(m.facts(), 0).value(QStringLiteral("label")).toString(), QStringLiteral("PREP"));
        QCOMPARE(row(m.facts(), 0).value(QStringLiteral("value")).toString(), QString());
        // Facts row 1 holds the cook time: cook_min 20 becomes "20 min".
        QCOMPARE(row(m.facts(), 1).value(QStringLiteral("value")).toString(), QStringLiteral("20 min"));
        // A panel with only the serving size: shown, with no entries.
        QVERIFY(m.hasNutritionPanel());
        // The panel title puts the servingSize text after "per".
        QCOMPARE(m.nutritionTitle(), QStringLiteral("Nutrition · per 1 bowl"));
        QVERIFY(m.nutritionEntries().isEmpty());
        // An empty nutrition object gives no panel. The serving-size-only object above, by
        // contrast, gives a panel with no entries.
        m.setRecipe(recipeFrom(R"({"id":2,"title":"U","extra":{"nutrition":{}}})"));
        QVERIFY(!m.hasNutritionPanel());
    }

    // Whole servings come back to exactly 1 (Reset goes); 2.5 servings never do.
    void scalingAndReset()
    {
        RecipeViewModel m;
        // The spy stays connected across both recipes. The final count of 5 matches the five
        // more/fewer/reset calls, and the last emission carries 1.0.
        QSignalSpy edited(&m, &RecipeViewModel::factorEdited);
        m.setRecipe(recipeFrom(R"({"id":1,"title":"T","servings":4})"));
        // With 4 servings, one more followed by one fewer must land exactly on 1.0. Only then does
        // factor() compare equal and Reset disappear.
        m.more();
        QVERIFY(m.showReset());
        m.fewer();
        QCOMPARE(m.factor(), 1.0);
        QVERIFY(!m.showReset());
        // For 2.5 servings, fewer shows "2 servings" and more then shows "3 servings". The steps
        // land on whole servings and never pass back through 2.5, so Reset stays offered.
        m.setRecipe(recipeFrom(R"({"id":2,"title":"U","servings":2.5})"));
        m.fewer();
        QCOMPARE(m.scaleLabelText(), QStringLiteral("2 servings"));
        m.more();
        QCOMPARE(m.scaleLabelText(), QStringLiteral("3 servings"));
        QVERIFY(m.showReset());
        m.reset();
        QCOMPARE(m.factor(), 1.0);
        QCOMPARE(edited.count(), 5);
        QCOMPARE(edited.last().at(0).toDouble(), 1.0);
    }

    // Without caller sets the view keeps its own ticks, dropped for another recipe; with them a
    // tap asks the caller and shows its answer; the caller's factor is adopted.
    void ticksAndFactorOwnership()
    {
        RecipeViewModel m;
        const char *json = R"({"id":1,"title":"T","ingredients":[{"raw":"a","item":"a"},{"raw":"b","item":"b"}],"steps":[{"text":"s"}]})";
        // With no setTickedIngredients call, this model keeps its own ticks for ingredient 1 and
        // step 0.
        m.setRecipe(recipeFrom(json));
        m.toggleIngredient(1);
        m.toggleStep(0);
        QVERIFY(m.ingredientTicked(1) && m.stepDone(0));
        // Loading a recipe with another id clears the model's own ticks, even though the
        // ingredient list is identical.
        m.setRecipe(recipeFrom(R"({"id":9,"title":"Other","ingredients":[{"raw":"a","item":"a"},{"raw":"b","item":"b"}]})"));
        QVERIFY(!m.ingredientTicked(1));

        // Calling setTickedIngredients before setRecipe hands tick state to the caller. A toggle
        // then only emits ingredientToggleRequested. The row shows ticked only after the caller
        // passes the position back.
        RecipeViewModel driven;
        QSignalSpy asked(&driven, &RecipeViewModel::ingredientToggleRequested);
        driven.setTickedIngredients(QVariantList{});
        driven.setRecipe(recipeFrom(json));
        driven.toggleIngredient(0);
        QCOMPARE(asked.count(), 1);
        QVERIFY(!driven.ingredientTicked(0));
        driven.setTickedIngredients(QVariantList{0});
        QVERIFY(driven.ingredientTicked(0));
        // tickedPositions reports the list the caller gave, not a local copy of taps.
        QCOMPARE(driven.tickedPositions(), QVariantList{0});
        // A caller-driven model takes setFactorInput as its factor.
        driven.setFactorInput(2.0);
        QCOMPARE(driven.factor(), 2.0);
        // A preview keeps the reader's own factor for the same recipe.
        m.setFactorInput(3.0);
        // Model m still shows recipe id 9 at factor 1.0, so the input of 3.0 is expected to leave
        // factor() unchanged.
        QCOMPARE(m.factor(), 1.0);
    }

    // The page as a person uses it: from the library card to the recipe, scale, tick, and the
    // nutrition strip's estimate, both answers.
    void recipePageAgainstTheServer()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        FakePlatform &platform = page.platform;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        // Scrolls the recipe page to an item before a click, as a person would.
        const auto reveal = [&](QQuickItem *item) {
            // Calls the QML function ensureVisible on the recipeView item, passing the target
            // wrapped in a QVariant. The item is returned so the call can be nested straight
            // inside clickItem.
            QMetaObject::invokeMethod(find("recipeView"), "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(item)));
            return item;
        };

        // openRecipe goes from the library to the named recipe. The 10-second wait on the title
        // allows for loading the recipe from the server.
        openRecipe(page, QStringLiteral("Chickpea and Spinach Curry"));
        QTRY_VERIFY_WITH_TIMEOUT(find("recipeTitle") && find("recipeTitle")->property("text").toString()
                                     == QStringLiteral("Chickpea and Spinach Curry"), 10000);
        // The page starts at 4 servings. One tap on more shows 5, and the Reset control appears.
        QCOMPARE(find("scaleLabel")->property("text").toString(), QStringLiteral("4 servings"));
        clickItem(&view, reveal(find("scaleMore")));
        QTRY_COMPARE(find("scaleLabel")->property("text").toString(), QStringLiteral("5 servings"));
        QVERIFY(find("scaleReset"));

        // A click ticks a line and strikes it through; Space, with the keyboard on it, unticks.
        QQuickItem *first = find("ingredientRow");
        QVERIFY(first);
        clickItem(&view, reveal(first));
        QTRY_VERIFY(find("ingredientRow")->property("ticked").toBool());
        // After the click the row holds active focus. That focus is what lets the Space key below
        // reach the same row.
        QVERIFY(find("ingredientRow")->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Space);
        QTRY_VERIFY(!find("ingredientRow")->property("ticked").toBool());
        clickItem(&view, reveal(find("stepRow")));
        QTRY_VERIFY(find("stepRow")->property("done").toBool());
        // This recipe starts with no nutrition text. The estimate is checked only on its first
        // eight characters, the calorie figure, so the remaining entries may vary.
        QCOMPARE(find("nutritionText")->property("text").toString(), QStringLiteral("No nutrition info"));
        clickItem(&view, reveal(find("nutritionEstimate")));
        QTRY_COMPARE_WITH_TIMEOUT(find("nutritionText")->property("text").toString().left(8), QStringLiteral("430 kcal"), 10000);
        QVERIFY(!find("nutritionEstimateAgain")); // taken from the page: nothing to estimate again

        // The menu: the ingredient list at the scale shown goes to the clipboard.
        QVERIFY(chooseFromRecipeMenu(page, "menuCopyList"));
        // The clipboard's first line must be the title. The coconut milk line is checked at the
        // 5-serving scale set above, not at the recipe's base amount.
        QTRY_COMPARE(platform.clipboard->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Chickpea and Spinach Curry"));
        QVERIFY(platform.clipboard->text().contains(QStringLiteral("- 1 ¼ cans coconut milk")));
        QTRY_COMPARE(find("toastMessage")->property("text").toString(), QStringLiteral("Ingredient list copied."));

        // Read aloud: the title first, then the ingredients; the bar shows while it reads.
        QVERIFY(chooseFromRecipeMenu(page, "menuReadAloud"));
        QTRY_VERIFY(state.narration()->speaking());
        // The menu closing is checked separately from narration starting, because the two are
        // expected to happen independently.
        QTRY_VERIFY(!find("menuReadAloud")); // the menu has gone

        // Back to the library, then a recipe whose page gave no facts.
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(find("libraryScreen"));
        // For this recipe the estimate is expected to fail with a toast about a missing key. The
        // estimate button must still be there afterwards so the reader can try again.
        openRecipe(page, QStringLiteral("Roasted Red Pepper Soup"));
        QTRY_VERIFY_WITH_TIMEOUT(find("nutritionEstimate"), 10000);
        clickItem(&view, reveal(find("nutritionEstimate")));
        // The toast item may not exist yet while polling, so a missing item reads as an empty
        // string instead of dereferencing null.
        QTRY_COMPARE_WITH_TIMEOUT(find("toastMessage") ? find("toastMessage")->property("text").toString() : QString(),
                                  QStringLiteral("Needs the smart clean-up key (Settings → Server settings)."), 10000);
        QVERIFY(find("nutritionEstimate"));
        // Any QML warning raised during the whole run fails this test.
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    // Made it: five stars and a note are logged, the strip counts it, the log lists it and a
    // removal takes it back. Star 3 twice leaves no rating.
    void madeItAndTheCookLog()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        QQuickView &view = page.view;
        auto *root = view.rootObject();
        auto find = [&](const char *name) { return page.find(name); };
        // Looks up the soup's id in the loaded library. The id is optional, so it is dereferenced
        // only for the matching title, and the check requires that one was found.
        qint64 soup = 0;
        for (const Recipe &rec : state.library()->recipes())
            if (rec.title == QLatin1String("Roasted Red Pepper Soup"))
                soup = *rec.id;
        QVERIFY(soup > 0);
        // The starting count is read from the server. That way the test holds however many cooks
        // earlier runs logged, and later checks compare against before and before + 1.
        const qint64 before = waitTask(api::getRecipe(state.apiClient(), soup)).cookedCount.value_or(0);
        // Opens the recipe by route instead of through the library card.
        state.router()->go(QStringLiteral("/recipe/") + QString::number(soup));
        QTRY_VERIFY_WITH_TIMEOUT(find("madeItButton"), 10000);
        const QString line = find("cookLogOpen")->property("text").toString();
        QVERIFY(line.contains(QStringLiteral("made %1×").arg(before)));

        clickItem(&view, find("madeItButton"));
        QTRY_VERIFY(findByName(view.rootObject(), QStringLiteral("madeItSheet"))->property("opened").toBool());
        clickItem(&view, find("madeItStar3"));
        QTRY_COMPARE(find("madeItWord")->property("text").toString(), QStringLiteral("Good"));
        // Tapping the already chosen star 3 again clears the rating, and the prompt text returns.
        clickItem(&view, find("madeItStar3"));
        QTRY_COMPARE(find("madeItWord")->property("text").toString(), QStringLiteral("Tap a star to rate (optional)"));
        clickItem(&view, find("madeItStar5"));
        QCOMPARE(find("madeItWord")->property("text").toString(), QStringLiteral("A keeper!"));
        // The day field defaults to "Today".
        QCOMPARE(find("madeItDay")->property("text").toString(), QStringLiteral("Today"));
        clickItem(&view, find("madeItNote"));
        // Types the note one byte at a time. The QByteArray covers only the characters, without
        // the terminating null.
        for (const char c : QByteArray("Smokier next time"))
            QTest::keyClick(&view, c);
        shot(view, "made-it");
        clickItem(&view, find("madeItLog"));
        QTRY_COMPARE_WITH_TIMEOUT(find("toastMessage") ? find("toastMessage")->property("text").toString() : QString(),
                                  QStringLiteral("Logged — ★★★★★. Enjoy!"), 10000);
        // The strip's count is expected to rise by one only after the server has recorded the
        // cook.
        QTRY_VERIFY_WITH_TIMEOUT(find("cookLogOpen")->property("text").toString().contains(QStringLiteral("made %1×").arg(before + 1)), 10000);

        // A five-star cook of a recipe not on the hub offers sharing it, once the logged message was
        // shown; "Share" publishes it under the user's handle.
        QTest::qWait(500);
        // Half a second after logging, the logged toast must still be showing. The share offer is
        // expected to follow it, not replace it at once.
        QCOMPARE(find("toastMessage")->property("text").toString(), QStringLiteral("Logged — ★★★★★. Enjoy!"));
        QTRY_COMPARE_WITH_TIMEOUT(find("toastMessage")->property("text").toString(),
                                  QStringLiteral("This one's a keeper — share it to the Hub?"), 5000);
        // After the offer, the hub_nudged preference holds exactly the soup's id as text.
        QCOMPARE(page.platform.prefs->values.value(QStringLiteral("hub_nudged")).toStringList(), QStringList{QString::number(soup)});
        QTRY_VERIFY(find("toastAction"));
        QCOMPARE(find("toastAction")->property("text").toString(), QStringLiteral("Share"));
        clickItem(&view, find("toastAction"));
        QTRY_COMPARE_WITH_TIMEOUT(find("toastMessage") ? find("toastMessage")->property("text").toString() : QString(),
                                  QStringLiteral("Shared to the hub as user31416."), 10000);
        // The server itself must now report the recipe as shared, not just the toast.
        QVERIFY(waitTask(api::getRecipe(state.apiClient(), soup)).hubShared);

        QTRY_VERIFY(!findByName(root, QStringLiteral("madeItSheet"))->property("visible").toBool());
        clickItem(&view, find("cookLogOpen"));
        QTRY_VERIFY_WITH_TIMEOUT(find("cookLogEntry0"), 10000);
        // Exactly one visible item named cookLogEntry0 is expected. Matching only visible items
        // means a hidden copy does not count.
        QCOMPARE(visibleItemsNamed(root, QStringLiteral("cookLogEntry0")).size(), 1);
        shot(view, "cook-log");
        const auto log = waitTask(api::cookLog(state.apiClient(), soup));
        QCOMPARE(log.entries.size(), before + 1);
        // The first entry in the server's log must be the one just made, carrying the typed note
        // and five stars.
        QCOMPARE(log.entries.first().note.value_or(QString()), QStringLiteral("Smokier next time"));
        QCOMPARE(log.entries.first().rating.value_or(0), 5);
        clickItem(&view, find("cookLogRemove0"));
        // Each poll makes a fresh server request, until the removal brings the count back to
        // before.
        QTRY_VERIFY_WITH_TIMEOUT(waitTask(api::cookLog(state.apiClient(), soup)).entries.size() == before, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find("cookLogOpen")->property("text").toString().contains(QStringLiteral("made %1×").arg(before)), 10000);
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    void summaryTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("countLabel");
        QTest::addColumn<QString>("label");
        // Count 0 gives the same "Not made yet" text from both label methods, and no rating part.
        QTest::newRow("never") << QByteArray(R"({"cooked_count":0})") << QStringLiteral("Not made yet") << QStringLiteral("Not made yet");
        // The count arrives as text and is still read. The last cook date is five days before the
        // fixed today below, giving "last 5 d ago". label() puts the rating in front.
        QTest::newRow("made, rated") << QByteArray(R"({"cooked_count":"3","rating":4.5,"last_cooked":"2026-12-11"})")
                                     << QStringLiteral("made 3× · last 5 d ago") << QStringLiteral("★ 4.5 · made 3× · last 5 d ago");
        // A rating that cannot be read as a number adds no star part.
        QTest::newRow("made, unrated") << QByteArray(R"({"cooked_count":1,"rating":"x"})") << QStringLiteral("made 1×") << QStringLiteral("made 1×");
    }
    void summaryTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, countLabel);
        QFETCH(QString, label);
        const auto s = CookLogSummary::fromJson(QJsonDocument::fromJson(json).object());
        // A fixed today keeps the "d ago" text stable from run to run.
        const QDate today(2026, 12, 16);
        QCOMPARE(s.countLabel(today), countLabel);
        QCOMPARE(s.label(today), label);
    }

    void starsByQuarters_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QList<double>>("fills");
        // The rows probe the fourth star's share of the rating: 0.8 fills it, 0.3 half-fills it,
        // and 0.2 leaves it empty.
        QTest::newRow("3.8") << 3.8 << QList<double>{1, 1, 1, 1, 0};
        QTest::newRow("3.3") << 3.3 << QList<double>{1, 1, 1, 0.5, 0};
        QTest::newRow("3.2") << 3.2 << QList<double>{1, 1, 1, 0, 0};
        QTest::newRow("none") << 0.0 << QList<double>{0, 0, 0, 0, 0};
    }
    void starsByQuarters()
    {
        QFETCH(double, rating);
        QFETCH(QList<double>, fills);
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(starFill(rating > 0 ? std::optional<double>(rating) : std::nullopt, i), fills[i - 1]);
    }
};

// QTEST_MAIN builds a GUI application object, which the QQuickView page tests need.
QTEST_MAIN(RecipeViewTest)
#include "tst_recipe_view.moc"

// Reading aloud: the speech text rules, the narration queue against a speech engine the test
// drives (order, replacement, stop, failures, the stored auto-read choice), the inert voice holder
// and the bar that shows what is read.
#include "app.h"
#include "models/recipe.h"
#include "state/narration.h"
#include "state/voice.h"
#include "util/speech_text.h"

#include "fake_platform.h"
#include "qml_test_util.h"
#include "services/linux_services.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using OptText = std::optional<QString>;
using OptReal = std::optional<double>;

// Builds an Ingredient for the table rows. raw defaults to the item name unless a raw line is
// given, which is how the "name from the raw line" row gets an empty item with a non-empty raw.
Ingredient ingredient(OptReal qty, OptReal high, OptText unit, const QString &item, OptText note = std::nullopt,
                      const QString &raw = {})
{
    Ingredient i;
    i.raw = raw.isEmpty() ? item : raw;
    i.item = item;
    i.qty = qty;
    i.qtyHigh = high;
    i.unit = unit;
    i.note = note;
    return i;
}


// The notifier is built from the fake platform's speech engine and preference store, so platform
// must be declared first. Members are destroyed in reverse, the notifier before the platform.
struct Narration
{
    FakePlatform platform;
    NarrationNotifier notifier{platform.speech, platform.prefs};
    // Gives each case the fake engine's recorded calls (settings, spoken, stops) and its finish
    // and failure switches.
    FakeTextToSpeech &engine() { return *platform.speech; }
};

} // namespace

// Each private slot is one case. Each _data slot fills a table, and QTest runs the matching slot
// once per row.
class NarrationTest : public QObject
{
    Q_OBJECT

private slots:
    // The QML warning guard is installed once, before any case loads QML.
    void initTestCase() { installQmlWarningGuard(); }

    void speakText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("fahrenheit") << "Preheat to 350°F" << "Preheat to 350 degrees Fahrenheit";
        QTest::newRow("celsius, spaced") << "180 °C" << "180 degrees Celsius";
        QTest::newRow("ordinal sign, celsius") << "200º C" << "200 degrees Celsius";
        QTest::newRow("ordinal sign, fahrenheit") << "Bake at 425 ºF for 20 min" << "Bake at 425 degrees Fahrenheit for 20 minutes";
        QTest::newRow("bare degrees") << "turn it 90°" << "turn it 90 degrees";
        QTest::newRow("no-break space before the sign") << "350\u00A0°F oven" << "350 degrees Fahrenheit oven";
        // The degree sign is still spoken, but an F that begins a longer word is not read as the
        // scale, and no space is put before the rest of that word.
        QTest::newRow("F starting a word is not a scale") << "heat to 70°Fine" << "heat to 70 degreesFine";
        QTest::newRow("digit and fraction") << "1½" << "1 and a half";
        QTest::newRow("digit, space, fraction") << "1 ½ cups" << "1 and a half cups";
        QTest::newRow("fraction alone") << "½ cup" << "a half cup";
        QTest::newRow("three quarters alone") << "¾ cup" << "three quarters cup";
        QTest::newRow("whole and thirds") << "2⅔ cups" << "2 and two thirds cups";
        QTest::newRow("every fraction character") << "½ ⅓ ⅔ ¼ ¾ ⅛ ⅜ ⅝ ⅞ ⅙ ⅚ ⅕ ⅖ ⅗ ⅘"
                                                  << "a half a third two thirds a quarter three quarters an eighth "
                                                     "three eighths five eighths seven eighths a sixth five sixths "
                                                     "a fifth two fifths three fifths four fifths";
        // ASCII fractions after a whole number are spoken without "and", unlike the single
        // fraction characters: "1 1/2" gives "1 a half", not "1 and a half".
        QTest::newRow("ascii half, no and") << "1 1/2 cups" << "1 a half cups";
        QTest::newRow("ascii fractions") << "1/4 and 1/3 and 2/3" << "a quarter and a third and two thirds";
        QTest::newRow("ascii three quarters") << "3/4 cup" << "three quarters cup";
        // A slash fraction is rewritten only when it stands alone. "11/2" has two digits before
        // the slash and "1/25" has two after, so both stay as written.
        QTest::newRow("not a fraction inside a number") << "11/2 or 1/25" << "11/2 or 1/25";
        QTest::newRow("tablespoons") << "2 tbsp" << "2 tablespoons";
        QTest::newRow("tablespoons, any case, plural") << "3 Tbsps" << "3 tablespoons";
        // Abbreviations in free text expand to the plural even after 1, so "1 tsp" reads "1
        // teaspoons". Only speakUnit chooses singular or plural by amount.
        QTest::newRow("teaspoons always plural") << "1 tsp" << "1 teaspoons";
        QTest::newRow("teaspoons, glued") << "2TSP" << "2 teaspoons";
        QTest::newRow("minutes") << "25 mins" << "25 minutes";
        QTest::newRow("hours") << "2 hrs or 1 hr" << "2 hours or 1 hours";
        QTest::newRow("pounds") << "2 lbs" << "2 pounds";
        QTest::newRow("pounds, capitals") << "2 LBS" << "2 pounds";
        QTest::newRow("one pound") << "1 lb" << "1 pounds";
        QTest::newRow("ounces, glued") << "8oz" << "8 ounces";
        QTest::newRow("ounces, capitals") << "16 OZ can" << "16 ounces can";
        // Once "1½" has become "1 and a half", "hrs" no longer follows a number, so it is left as
        // written.
        QTest::newRow("unit after a fraction word stays") << "1½ hrs" << "1 and a half hrs";
        // An abbreviation expands only as a whole word, so "mint", "ozone" and "hrsx" keep their
        // letters.
        QTest::newRow("words that start like units") << "2 mint leaves, 3 ozone, 4 hrsx" << "2 mint leaves, 3 ozone, 4 hrsx";
        // Runs of spaces and tabs, and a doubled line break, collapse to one space, and the ends
        // are trimmed. A single line break survives.
        QTest::newRow("spaces collapse and trim") << "  Stir \t  well  \n\n then  rest " << "Stir well then rest";
        QTest::newRow("spaces left by a rule") << "1  ½   cups" << "1 and a half cups";
        QTest::newRow("single line break stays") << "Mix.\nServe." << "Mix.\nServe.";
        QTest::newRow("empty") << "" << "";
    }
    void speakText()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(::speakText(text), spoken);
    }

    void speakQty_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("spoken");
        // Amounts near a common fraction are spoken as that fraction. 0.15 is 0.0167 from a sixth
        // and snaps to it, and 1.99 is 0.01 from 2 and snaps. 1.98, at 0.02, and 0.3, at 0.033
        // from a third, stay as decimals, so the allowed distance lies between 0.0167 and 0.02.
        QTest::newRow("whole and half") << 1.5 << "1 and a half";
        QTest::newRow("fraction alone") << 0.75 << "three quarters";
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("near no fraction") << 0.3 << "0.3";
        QTest::newRow("two decimals") << 0.45 << "0.45";
        QTest::newRow("a third") << 0.333 << "a third";
        QTest::newRow("whole and two thirds") << 2.66 << "2 and two thirds";
        QTest::newRow("nearest is a sixth") << 0.15 << "a sixth";
        QTest::newRow("whole and a quarter") << 1.25 << "1 and a quarter";
        QTest::newRow("close to whole") << 1.99 << "2";
        QTest::newRow("not close enough to whole") << 1.98 << "1.98";
        // 0.01 rounds to a whole 0 and is spoken as "0", while exactly zero or a negative amount
        // gives an empty string.
        QTest::newRow("tiny") << 0.01 << "0";
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("negative") << -1.0 << "";
    }
    void speakQty()
    {
        QFETCH(double, amount);
        QFETCH(QString, spoken);
        QCOMPARE(::speakQty(amount), spoken);
    }

    void speakUnit_data()
    {
        QTest::addColumn<OptText>("unit");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("spoken");
        // The singular is used at an amount of one or less (0.5 tbsp is "tablespoon") and the
        // plural above one (1.25 lb is "pounds"). Irregular plurals such as pinches, leaves and
        // inches are spelled out, and size words never change.
        QTest::newRow("teaspoon") << OptText("tsp") << 1.0 << "teaspoon";
        QTest::newRow("teaspoons") << OptText("tsp") << 2.0 << "teaspoons";
        QTest::newRow("tablespoon below one") << OptText("tbsp") << 0.5 << "tablespoon";
        QTest::newRow("fluid ounces") << OptText("fl oz") << 2.0 << "fluid ounces";
        QTest::newRow("ounce") << OptText("oz") << 1.0 << "ounce";
        QTest::newRow("pounds") << OptText("lb") << 1.25 << "pounds";
        QTest::newRow("grams") << OptText("g") << 200.0 << "grams";
        QTest::newRow("kilogram") << OptText("kg") << 1.0 << "kilogram";
        QTest::newRow("milligrams") << OptText("mg") << 5.0 << "milligrams";
        QTest::newRow("millilitres") << OptText("ml") << 250.0 << "millilitres";
        QTest::newRow("litre") << OptText("l") << 1.0 << "litre";
        QTest::newRow("centimetres") << OptText("cm") << 2.0 << "centimetres";
        QTest::newRow("inches") << OptText("inch") << 3.0 << "inches";
        QTest::newRow("cups, by the label rule") << OptText("cup") << 2.0 << "cups";
        QTest::newRow("cup at one") << OptText("cup") << 1.0 << "cup";
        QTest::newRow("pinches") << OptText("pinch") << 2.0 << "pinches";
        QTest::newRow("leaves") << OptText("leaf") << 4.0 << "leaves";
        QTest::newRow("size words never change") << OptText("large") << 3.0 << "large";
        // A missing unit and an empty unit both give an empty string.
        QTest::newRow("no unit") << OptText() << 2.0 << "";
        QTest::newRow("empty unit") << OptText("") << 2.0 << "";
    }
    void speakUnit()
    {
        QFETCH(OptText, unit);
        QFETCH(double, amount);
        QFETCH(QString, spoken);
        QCOMPARE(::speakUnit(unit, amount), spoken);
    }

    void speakIngredient_data()
    {
        QTest::addColumn<Ingredient>("line");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("spoken");
        const OptReal none;
        const OptText noUnit;
        // A whole line joins amount, unit, "of" and name, then adds the note after a comma. factor
        // multiplies the amount before it is spoken, so 1 cup at factor 2 is "2 cups" and 1 tbsp
        // at 0.5 is "a half tablespoon".
        QTest::newRow("amount, unit and note") << ingredient(1.5, none, "cup", "flour", "sifted") << 1.0
                                               << "1 and a half cups of flour, sifted";
        QTest::newRow("tablespoons") << ingredient(2, none, "tbsp", "butter") << 1.0 << "2 tablespoons of butter";
        QTest::newRow("half a teaspoon") << ingredient(0.5, none, "tsp", "salt") << 1.0 << "a half teaspoon of salt";
        QTest::newRow("one gram") << ingredient(1, none, "g", "saffron") << 1.0 << "1 gram of saffron";
        // Without a unit there is no "of": "3 eggs".
        QTest::newRow("a count") << ingredient(3, none, noUnit, "eggs") << 1.0 << "3 eggs";
        QTest::newRow("range") << ingredient(2, 3.0, "clove", "garlic", "minced") << 1.0 << "2 to 3 cloves of garlic, minced";
        QTest::newRow("no amount") << ingredient(none, none, noUnit, "salt", "to taste") << 1.0 << "salt, to taste";
        // A size word takes no "of" and stays as written.
        QTest::newRow("size word takes no of") << ingredient(0.25, none, "large", "onion") << 1.0 << "a quarter large onion";
        QTest::newRow("fluid ounces") << ingredient(2, none, "fl oz", "cream") << 1.0 << "2 fluid ounces of cream";
        QTest::newRow("pounds") << ingredient(1.25, none, "lb", "beef") << 1.0 << "1 and a quarter pounds of beef";
        // A range takes singular or plural from its upper end: 1 to 2 is plural, while 0.5 to 1
        // stays singular.
        QTest::newRow("range plural from its upper end") << ingredient(1, 2.0, "cup", "milk") << 1.0 << "1 to 2 cups of milk";
        QTest::newRow("range within one stays singular") << ingredient(0.5, 1.0, "cup", "milk") << 1.0 << "a half to 1 cup of milk";
        QTest::newRow("scaled") << ingredient(1, none, "cup", "rice") << 2.0 << "2 cups of rice";
        QTest::newRow("scaled into a fraction") << ingredient(1, none, "tbsp", "oil") << 0.5 << "a half tablespoon of oil";
        // An amount of zero is dropped together with its unit, leaving only the name.
        QTest::newRow("a zero amount is no amount") << ingredient(0, none, "cup", "water") << 1.0 << "water";
        // A unit outside the known measures is still made plural, but no "of" follows it.
        QTest::newRow("unit outside the measure words") << ingredient(2, none, "fillet", "salmon") << 1.0 << "2 fillets salmon";
        QTest::newRow("name from the raw line") << ingredient(none, none, noUnit, "", std::nullopt, "a knob of butter") << 1.0
                                                << "a knob of butter";
        QTest::newRow("empty note left out") << ingredient(1, none, noUnit, "lemon", "") << 1.0 << "1 lemon";
        // Name and note also pass through speakText, so "14 oz" and "½" are expanded inside them.
        QTest::newRow("name and note through the text rules") << ingredient(1, none, "can", "tomatoes (14 oz)", "drained, ½ reserved")
                                                              << 1.0 << "1 can of tomatoes (14 ounces), drained, a half reserved";
    }
    void speakIngredient()
    {
        QFETCH(Ingredient, line);
        QFETCH(double, factor);
        QFETCH(QString, spoken);
        QCOMPARE(::speakIngredient(line, factor), spoken);
    }

    // Utterances are spoken one by one, trimmed, blanks skipped; the engine is set up once, before
    // the first; the bar's state follows the sequence.
    void sequenceIsSpokenInOrder()
    {
        // The changed signal fires when reading starts and when it ends, not once per utterance,
        // so this run emits two in all.
        Narration n;
        QSignalSpy changed(&n.notifier, &NarrationNotifier::changed);
        n.notifier.speakSequence({QStringLiteral("Ingredients"), QStringLiteral("  2 cups of flour "), QStringLiteral("   "),
                                  QStringLiteral("Step 1")},
                                 QStringLiteral("Pancakes"));
        // The fake engine records each setting call as text, and language, rate and pitch are all
        // set before the first utterance.
        QCOMPARE(n.engine().settings, (QStringList{"language en-US", "rate 0.5", "pitch 1"}));
        QVERIFY(n.notifier.speaking());
        QCOMPARE(n.notifier.label(), QStringLiteral("Pancakes"));
        QCOMPARE(n.notifier.barText(), QStringLiteral("Reading: Pancakes"));
        // Only the first utterance is handed over. Each finishUtterance() completes the current
        // one and lets the notifier pass on the next, skipping the blank entry and trimming the
        // spaces around the second.
        QCOMPARE(n.engine().spoken, QStringList{"Ingredients"});
        n.engine().finishUtterance();
        QCOMPARE(n.engine().spoken, (QStringList{"Ingredients", "2 cups of flour"}));
        QVERIFY(n.notifier.speaking());
        n.engine().finishUtterance();
        QCOMPARE(n.engine().spoken, (QStringList{"Ingredients", "2 cups of flour", "Step 1"}));
        n.engine().finishUtterance();
        QVERIFY(!n.notifier.speaking());
        QCOMPARE(n.notifier.label(), QString());
        // With nothing being read, the label is empty and the bar falls back to "Reading…".
        QCOMPARE(n.notifier.barText(), QStringLiteral("Reading…"));
        QCOMPARE(changed.count(), 2);

        // Configured once for the whole run.
        n.notifier.speakSequence({QStringLiteral("Done")}, QStringLiteral("Done"));
        QCOMPARE(n.engine().settings.size(), 3);
        QCOMPARE(n.engine().spoken.last(), QStringLiteral("Done"));
    }

    // Only blanks: the bar shows and clears, nothing reaches the engine.
    void blankSequenceClearsAtOnce()
    {
        Narration n;
        QSignalSpy changed(&n.notifier, &NarrationNotifier::changed);
        // Both entries are blank, so the sequence starts and ends without handing anything to the
        // engine. The two changed signals are that start and end.
        n.notifier.speakSequence({QString(), QStringLiteral(" \n ")}, QStringLiteral("Step 2"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!n.notifier.speaking());
        QCOMPARE(n.notifier.label(), QString());
        QVERIFY(n.engine().spoken.isEmpty());
    }

    // A new sequence stops the engine and takes over; the old one never speaks again nor touches
    // the state, however its last utterance ends.
    void newSequenceReplacesTheOld()
    {
        Narration n;
        n.notifier.speakSequence({QStringLiteral("a1"), QStringLiteral("a2")}, QStringLiteral("Soup"));
        // Starting a second sequence stops the engine once and speaks the new first utterance, so
        // "a2" never reaches the engine.
        const int stopsBefore = n.engine().stops;
        n.notifier.speakSequence({QStringLiteral("b1"), QStringLiteral("b2")}, QStringLiteral("Timer"));
        QCOMPARE(n.engine().stops, stopsBefore + 1);
        QCOMPARE(n.engine().spoken, (QStringList{"a1", "b1"}));
        QCOMPARE(n.notifier.label(), QStringLiteral("Timer"));
        // The stopped "a1" reports from the event loop; it must not end "Timer".
        QTest::qWait(20);
        QVERIFY(n.notifier.speaking());
        QCOMPARE(n.notifier.label(), QStringLiteral("Timer"));
        // The fake engine is still busy with "b1", so the late report from "a1" did not finish it.
        QVERIFY(n.engine().busy());
        // The first finish ends "b1" and brings "b2"; the second ends "b2" and with it the
        // sequence.
        n.engine().finishUtterance();
        n.engine().finishUtterance();
        QCOMPARE(n.engine().spoken, (QStringList{"a1", "b1", "b2"}));
        QVERIFY(!n.notifier.speaking());
    }

    // An old sequence whose engine reports its utterance as spoken after the switch still ends.
    void replacedSequenceEndsAtItsNextUtterance()
    {
        // An engine that lets an utterance finish even though it was told to stop.
        struct LateEngine : FakeTextToSpeech
        {
            // Keeps only the first completion callback, the one for "a1". Later callbacks are
            // dropped, so nothing ever finishes them.
            std::function<void(bool)> held;
            void speak(const QString &text, std::function<void(bool)> onDone) override
            {
                spoken.append(text);
                if (!held)
                    held = std::move(onDone);
            }
            // stop() only counts and does not report the held utterance as ended.
            void stop() override { ++stops; }
        };
        auto engine = std::make_shared<LateEngine>();
        // No preference store is passed, and the notifier still speaks without one.
        NarrationNotifier notifier(engine, nullptr);
        notifier.speakSequence({QStringLiteral("a1"), QStringLiteral("a2")}, QStringLiteral("A"));
        notifier.speakSequence({QStringLiteral("b1")}, QStringLiteral("B"));
        QSignalSpy changed(&notifier, &NarrationNotifier::changed);
        // The callback is taken out of held before it is called, so held is empty while it runs.
        // Answering "a1" as spoken must neither start "a2" nor emit changed, and "B" keeps the
        // label.
        std::exchange(engine->held, {})(true); // "a1" was spoken after all
        QCOMPARE(engine->spoken, (QStringList{"a1", "b1"}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(notifier.label(), QStringLiteral("B"));
    }

    void stopEndsReading()
    {
        Narration n;
        n.notifier.speakSequence({QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("Step 1"));
        QSignalSpy changed(&n.notifier, &NarrationNotifier::changed);
        // stop() ends the sequence at once with one changed signal. A finish that arrives
        // afterwards for "one" does not lead on to "two".
        n.notifier.stop();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!n.notifier.speaking());
        QCOMPARE(n.notifier.label(), QString());
        QTest::qWait(20);
        n.engine().finishUtterance();
        QCOMPARE(n.engine().spoken, QStringList{"one"});
        QCOMPARE(changed.count(), 1);

        // Also when nothing is read; an engine that fails to stop is ignored.
        n.engine().failStop = true;
        // stop() emits changed even when nothing is being read. An engine whose stop fails does
        // not keep the notifier from speaking the next sequence.
        n.notifier.stop();
        QCOMPARE(changed.count(), 2);
        QVERIFY(!n.notifier.speaking());
        n.notifier.speakSequence({QStringLiteral("again")}, QStringLiteral("Step 2"));
        QVERIFY(n.notifier.speaking());
        QCOMPARE(n.engine().spoken.last(), QStringLiteral("again"));
    }

    // A failing utterance ends the sequence and clears the bar; the next sequence speaks again.
    void failingEngineEndsTheSequence()
    {
        Narration n;
        n.notifier.speakSequence({QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("Pie"));
        // A finish that reports failure ends the whole sequence, and "two" is never sent.
        n.engine().finishUtterance(false);
        QVERIFY(!n.notifier.speaking());
        QCOMPARE(n.notifier.label(), QString());
        QCOMPARE(n.engine().spoken, QStringList{"one"});

        n.engine().failSpeech = true;
        // With speech failing, the sequence still starts speaking. The failure arrives later and
        // ends it, and only "three" was attempted.
        n.notifier.speakSequence({QStringLiteral("three"), QStringLiteral("four")}, QStringLiteral("Pie"));
        QVERIFY(n.notifier.speaking());
        QTRY_VERIFY(!n.notifier.speaking());
        QCOMPARE(n.engine().spoken.last(), QStringLiteral("three"));

        n.engine().failSpeech = false;
        // Clearing the failure lets the next sequence speak normally.
        n.notifier.speakSequence({QStringLiteral("five")}, QStringLiteral("Pie"));
        QCOMPARE(n.engine().spoken.last(), QStringLiteral("five"));
        QVERIFY(n.notifier.speaking());
    }

    // An engine that cannot be set up drops the sequence without a trace and is tried again at
    // the next one; without any engine nothing happens at all.
    void unconfiguredEngineDropsTheSequence()
    {
        Narration n;
        n.engine().failSettings = true;
        QSignalSpy changed(&n.notifier, &NarrationNotifier::changed);
        // If the settings cannot be applied, the sequence is dropped before any change is
        // announced: nothing is spoken and the engine is not stopped.
        n.notifier.speakSequence({QStringLiteral("one")}, QStringLiteral("Stew"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(n.engine().spoken.isEmpty());
        QCOMPARE(n.engine().stops, 0);

        n.engine().failSettings = false;
        // Clearing the recorded settings shows that the setup is tried again on the next sequence,
        // and this time it succeeds.
        n.engine().settings.clear();
        n.notifier.speakSequence({QStringLiteral("one")}, QStringLiteral("Stew"));
        QCOMPARE(n.engine().settings, (QStringList{"language en-US", "rate 0.5", "pitch 1"}));
        QCOMPARE(n.engine().spoken, QStringList{"one"});

        // With no engine, speakSequence does nothing at all, while stop() still emits changed
        // once.
        NarrationNotifier mute(nullptr, nullptr);
        QSignalSpy muteChanged(&mute, &NarrationNotifier::changed);
        mute.speakSequence({QStringLiteral("one")}, QStringLiteral("Stew"));
        mute.stop();
        QCOMPARE(muteChanged.count(), 1); // the stop only
        QVERIFY(!mute.speaking());
    }

    // The choice is stored and read back at the next start; turning it off stops reading, turning
    // it on reads nothing by itself.
    void autoReadIsStoredAndRestored()
    {
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        auto engine = std::make_shared<FakeTextToSpeech>();
        {
            NarrationNotifier first(engine, prefs);
            // The choice starts off when nothing is stored. Setting it writes the value under
            // autoReadKey without starting any reading.
            QVERIFY(!first.autoRead());
            first.setAutoRead(true);
            QVERIFY(first.autoRead());
            QCOMPARE(prefs->values.value(NarrationNotifier::autoReadKey), QVariant(true));
            QVERIFY(engine->spoken.isEmpty());
            QVERIFY(!first.speaking());

            first.speakSequence({QStringLiteral("Step 1")}, QStringLiteral("Step 1"));
            // Turning auto-read off while a sequence is being read stops that sequence.
            first.setAutoRead(false);
            QVERIFY(!first.speaking());
            QCOMPARE(prefs->values.value(NarrationNotifier::autoReadKey), QVariant(false));
            first.setAutoRead(true);
        }
        // A new notifier on the same store reads the stored true back when it is constructed.
        NarrationNotifier again(engine, prefs);
        QVERIFY(again.autoRead());
        QVERIFY(!again.speaking());

        // A store that refuses to write keeps the choice for this run; one that cannot be read
        // leaves it off.
        prefs->failWrites = true;
        // With writes failing, the in-memory choice still changes, while the store keeps its old
        // true.
        again.setAutoRead(false);
        QVERIFY(!again.autoRead());
        QCOMPARE(prefs->values.value(NarrationNotifier::autoReadKey), QVariant(true));
        prefs->failReads = true;
        // With reads failing, a new notifier falls back to off even though true is stored.
        NarrationNotifier unreadable(engine, prefs);
        QVERIFY(!unreadable.autoRead());
    }

    // Through the desktop's store, where a flag comes back as text.
    void autoReadSurvivesTheDesktopStore()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
        auto engine = std::make_shared<FakeTextToSpeech>();
        // Each notifier here is a temporary, built and destroyed within its statement on a fresh
        // store over the same ini file. Every read therefore comes from the file rather than from
        // memory.
        NarrationNotifier(engine, std::make_shared<SettingsPreferenceStore>(ini)).setAutoRead(true);
        QVERIFY(NarrationNotifier(engine, std::make_shared<SettingsPreferenceStore>(ini)).autoRead());
        NarrationNotifier(engine, std::make_shared<SettingsPreferenceStore>(ini)).setAutoRead(false);
        QVERIFY(!NarrationNotifier(engine, std::make_shared<SettingsPreferenceStore>(ini)).autoRead());
    }

    // The owner going away stops the engine; an utterance ending afterwards finds nobody.
    void goingAwayStopsTheEngine()
    {
        FakePlatform platform;
        struct Holding : FakeTextToSpeech
        {
            std::function<void(bool)> held;
            // This engine never finishes on its own; it only keeps the callback.
            void speak(const QString &, std::function<void(bool)> onDone) override { held = std::move(onDone); }
        };
        auto engine = std::make_shared<Holding>();
        auto *notifier = new NarrationNotifier(engine, platform.prefs);
        notifier->speakSequence({QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("Cake"));
        const int stops = engine->stops;
        // Deleting the notifier stops the engine once.
        delete notifier;
        QCOMPARE(engine->stops, stops + 1);
        // The held callback runs after the notifier is gone, and the case passes if that call
        // reaches nothing.
        engine->held(true);
    }

    // One holder for the process, made on first use with the platform's engine.
    void stateContainerHoldsOne()
    {
        FakePlatform platform;
        // The stored choice is in the preferences before AppState is built, so the narration
        // holder picks it up when it is created.
        platform.prefs->values.insert(NarrationNotifier::autoReadKey, true);
        AppState state(platform.services());
        NarrationNotifier *n = state.narration();
        // Repeated calls return the same pointer, and its speech goes to the fake platform's
        // engine.
        QCOMPARE(state.narration(), n);
        QVERIFY(n->autoRead());
        n->speakSequence({QStringLiteral("hello")}, QStringLiteral("Soup"));
        QCOMPARE(platform.speech->spoken, QStringList{"hello"});
    }

    // The desktop engine is made on first use and reports every utterance as over, also where
    // it cannot play (no sound server here: it must not leave the bar up for ever).
    void desktopEngineAlwaysReportsTheEnd()
    {
        // PULSE_SERVER points at a socket that does not exist, so the PulseAudio client finds no
        // sound server.
        qputenv("PULSE_SERVER", "unix:/nonexistent/kettlewise-test");
        const PlatformServices services = registerLinuxServices();
        TextToSpeech &tts = *services.textToSpeech;
        // Calling stop() before any engine has been made must be harmless.
        tts.stop(); // before any engine exists
        if (!tts.available())
            QSKIP("No speech engine plug-in initialises on this machine.");
        QVERIFY(tts.setLanguage(QStringLiteral("en-US")));
        QVERIFY(tts.setRate(0.5));
        QVERIFY(tts.setPitch(1.0));
        std::optional<bool> first, second;
        tts.speak(QStringLiteral("Preheat the oven."), [&](bool ok) { first = ok; });
        QVERIFY(!first); // never from inside speak()
        // Whatever the outcome, the first utterance must be reported within 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(first.has_value(), 15000);
        tts.speak(QStringLiteral("Stir."), [&](bool ok) { second = ok; });
        // Stopping right after the second speak() must still report that utterance, and report it
        // as not spoken.
        tts.stop();
        QTRY_VERIFY(second.has_value());
        QVERIFY(!*second);
    }

    void voiceIsInert()
    {
        auto recognizer = std::make_shared<FakeSpeechRecognition>();
        {
            VoiceNotifier voice(recognizer);
            // Enabling is refused: enabled and listening stay false, and the recognizer is not
            // stopped.
            voice.setEnabled(true);
            QVERIFY(!voice.enabled());
            QVERIFY(!voice.listening());
            QCOMPARE(recognizer->stops, 0);
        }
        // Destroying the notifier stops the recognizer exactly once.
        QCOMPARE(recognizer->stops, 1);
    }

    // The bar shows while reading, says what is read, and stops by mouse and by keyboard.
    void barShowsAndStops()
    {
        FakePlatform platform;
        AppState state(platform.services());
        // The state is the app-wide instance while the QML host loads, and it is unregistered
        // before it goes out of scope.
        AppState::setInstance(&state);
        QTemporaryDir dir;
        QFile host(dir.filePath(QStringLiteral("BarHost.qml")));
        QVERIFY(host.open(QIODevice::WriteOnly));
        // A minimal host page places only the narration bar, bound to App.narration, at the bottom
        // of a themed rectangle.
        host.write("import QtQuick\nimport Kettlewise\nRectangle {\n  color: Theme.surface\n"
                   "  NarrationBar { narration: App.narration; width: parent.width; anchors.bottom: parent.bottom }\n}\n");
        host.close();
        QQuickView view;
        // The view is 420 pixels wide, so the long label below cannot fit on one line.
        QVERIFY(showAppFrame(view, QSize(420, 160), QUrl::fromLocalFile(host.fileName())));
        auto *root = view.rootObject();
        auto *bar = qobject_cast<QQuickItem *>(findByName(root, QStringLiteral("narrationBar")));
        auto *text = findByName(root, QStringLiteral("narrationText"));
        auto *stop = qobject_cast<QQuickItem *>(findByName(root, QStringLiteral("narrationStop")));
        QVERIFY(bar && text && stop);
        QVERIFY(!bar->isVisible());

        NarrationNotifier *n = state.narration();
        // The text property must hold the full label even though the visible line is truncated.
        n->speakSequence({QStringLiteral("Preheat the oven.")}, QStringLiteral("A very long recipe title that cannot fit "
                                                                              "on one line of a narrow bar at all"));
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("Reading: A very long recipe title that cannot fit on one line of a narrow bar at all"));
        QVERIFY(text->property("truncated").toBool());
        shot(view, "narration-bar");
        QCOMPARE(stop->property("text").toString(), QStringLiteral("Stop"));

        clickItem(&view, stop);
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(!n->speaking());
        // There are two stops: starting a sequence stops the engine first, and the Stop button
        // stops it again.
        QCOMPARE(platform.speech->stops, 2); // the start's and the button's

        // No label: "Reading…". The keyboard reaches the button and Space and Enter both stop.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            n->speakSequence({QStringLiteral("Simmer.")}, QString());
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(text->property("text").toString(), QStringLiteral("Reading…"));
            // The window is activated so that key events are delivered. Tab moves focus to the
            // Stop button, and each of Space and Return must stop reading and hide the bar.
            view.requestActivate();
            QTest::keyClick(&view, Qt::Key_Tab);
            QTRY_VERIFY(stop->hasActiveFocus());
            QTest::keyClick(&view, key);
            QTRY_VERIFY(!bar->isVisible());
            QVERIFY(!n->speaking());
        }

        // Any QML warning collected during the case fails it, and the failure lists each warning.
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }
};

// The test class is declared in this .cpp, so the moc output included after it supplies the
// meta-object. QTEST_MAIN creates the application and runs each case and its table rows.
QTEST_MAIN(NarrationTest)
#include "tst_narration.moc"

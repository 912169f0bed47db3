// Kitchen text for parsed amounts: printing amounts, unit words, the ingredient phrases, the
// copied list, the scale steps, and the amount stepper with its control.
#include "app.h"
#include "core/theme.h"
#include "models/recipe.h"
#include "util/quantities.h"

#include "fake_platform.h"
#include "qml_test_util.h"

#include <QQuickItem>
#include <QQuickView>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Builds an Ingredient for table rows. The item text fills both raw and item, so a phrase that
// falls back to the raw text still shows the name. Every other field is passed through as given
// and defaults to absent.
Ingredient line(std::optional<double> qty, std::optional<QString> unit, QString item,
                std::optional<QString> note = std::nullopt, std::optional<double> high = std::nullopt,
                std::optional<QString> section = std::nullopt)
{
    Ingredient i;
    i.raw = item;
    i.item = item;
    i.qty = qty;
    i.qtyHigh = high;
    i.unit = unit;
    i.note = note;
    i.section = section;
    return i;
}

// Shorthand for an absent unit or note in rows. u() wraps a UTF-8 literal as a present value, so
// u("") is a present but empty unit, which the "empty" unit row tells apart from none.
const std::optional<QString> none = std::nullopt;
std::optional<QString> u(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Registered so QTest::addColumn and QFETCH can carry optional amounts and whole ingredients
// through data rows.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Ingredient)

class QuantitiesTest : public QObject
{
    Q_OBJECT

private slots:
    // Installed once before any test, so QML warnings raised while the stepper control loads are
    // collected; stepperControl requires there be none.
    void initTestCase() { installQmlWarningGuard(); }

    // Rows are named by the value printed with %g. Common fractions print as glyphs, and whole
    // parts stand before them with a space. Zero, negatives, absent, NaN and infinity print as
    // empty.
    void fmtQtyPrintsKitchenAmounts_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("text");
        const auto row = [](double v, const char *t) {
            QTest::addRow("%g", v) << std::optional<double>(v) << QString::fromUtf8(t);
        };
        row(0.5, "½");
        row(1.5, "1 ½");
        row(2, "2");
        row(0.333, "⅓");
        row(2.66, "2 ⅔");
        row(3.75, "3 ¾");
        // 0.15, 0.35 and 0.38 snap to ⅙, ⅓ and ⅜. In contrast, 0.3, 0.7 and 0.45 fall between
        // glyphs and keep their decimals.
        row(0.15, "⅙");
        row(0.35, "⅓");
        row(0.38, "⅜");
        row(0.6, "⅗");
        row(0.3, "0.3");
        row(0.7, "0.7");
        row(0.45, "0.45");
        // 1/16 has no glyph here, so it prints as two decimals, 0.06.
        row(0.0625, "0.06");
        row(1.98, "1.98");
        // Within a hundredth of a whole number the value rounds to it: 1.99 and 2.01 print "2",
        // while 1.98 and 2.02 keep their decimals.
        row(1.99, "2");
        row(2.01, "2");
        row(2.02, "2.02");
        // A tiny positive amount prints "0" rather than empty; only the zero and negative rows
        // print as nothing.
        row(0.01, "0");
        row(0.99, "1");
        row(3.015, "3");
        row(0.125, "⅛");
        row(1234567.5, "1234567 ½"); // huge amounts print whole, never with an exponent
        // A billion still prints in plain notation, with its decimal.
        row(1e9 + 0.3, "1000000000.3");
        row(0, "");
        row(-1, "");
        // Rows without a finite number cannot go through the row lambda, so they are added by
        // name.
        QTest::addRow("absent") << std::optional<double>() << QString();
        QTest::addRow("not a number") << std::optional<double>(std::nan("")) << QString();
        QTest::addRow("infinite") << std::optional<double>(INFINITY) << QString();
    }
    void fmtQtyPrintsKitchenAmounts()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, text);
        QCOMPARE(fmtQty(value), text);
    }

    // A unit stays singular at 1 or below (½ cup) and takes its plural above. Abbreviations and
    // "whole" never change. Pinch, box, bunch, dash and inch take "es", and leaf becomes "leaves".
    void unitLabelAgreesWithTheAmount_data()
    {
        QTest::addColumn<std::optional<QString>>("unit");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("cup at 1") << u("cup") << 1.0 << QStringLiteral("cup");
        QTest::newRow("cup at ½") << u("cup") << 0.5 << QStringLiteral("cup");
        QTest::newRow("cup at 1.5") << u("cup") << 1.5 << QStringLiteral("cups");
        QTest::newRow("tbsp at 3") << u("tbsp") << 3.0 << QStringLiteral("tbsp");
        QTest::newRow("fl oz at 8") << u("fl oz") << 8.0 << QStringLiteral("fl oz");
        QTest::newRow("whole at 2") << u("whole") << 2.0 << QStringLiteral("whole");
        QTest::newRow("pinch at 2") << u("pinch") << 2.0 << QStringLiteral("pinches");
        QTest::newRow("box at 2") << u("box") << 2.0 << QStringLiteral("boxes");
        QTest::newRow("bunch at 3") << u("bunch") << 3.0 << QStringLiteral("bunches");
        QTest::newRow("dash at 2") << u("dash") << 2.0 << QStringLiteral("dashes");
        QTest::newRow("leaf at 4") << u("leaf") << 4.0 << QStringLiteral("leaves");
        QTest::newRow("inch at 2") << u("inch") << 2.0 << QStringLiteral("inches");
        QTest::newRow("clove at 3") << u("clove") << 3.0 << QStringLiteral("cloves");
        // An absent unit and an empty one both give an empty label.
        QTest::newRow("absent") << none << 3.0 << QString();
        QTest::newRow("empty") << u("") << 3.0 << QString();
    }
    void unitLabelAgreesWithTheAmount()
    {
        QFETCH(std::optional<QString>, unit);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(unitLabel(unit, amount), text);
    }

    // Every form of the phrase for one set of lines: plain, ranged, scaled, without an amount.
    void phrasesInEachForm_data()
    {
        // Five renderings of one line are checked together: the copied list line, the cook amount,
        // the printed amount, the tidy line and the view lead. All but the tidy line apply the
        // factor; "range from ½" and "scaled count" show the tidy line unscaled.
        QTest::addColumn<Ingredient>("ing");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("cook");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("tidy");
        QTest::addColumn<QString>("viewLead");
        // The note sits in parentheses before the item in the list line and after it in the tidy
        // line. The cook, print and view amounts leave it out.
        QTest::newRow("with note") << line(1.5, u("cup"), QStringLiteral("flour"), u("sifted")) << 1.0
                                   << QStringLiteral("- 1 ½ cups (sifted) flour") << QStringLiteral("1 ½ cups")
                                   << QStringLiteral("1 ½ cups") << QStringLiteral("1 ½ cups flour (sifted)")
                                   << QStringLiteral("1 ½ cups ");
        // Ranges join with an en dash in every form except the printed amount, which uses a plain
        // hyphen.
        QTest::newRow("range") << line(2, u("clove"), QStringLiteral("garlic"), none, 3.0) << 1.0
                               << QStringLiteral("- 2–3 cloves garlic") << QStringLiteral("2–3 cloves")
                               << QStringLiteral("2-3 cloves") << QStringLiteral("2–3 cloves garlic")
                               << QStringLiteral("2–3 cloves ");
        // The plural comes from the upper end, also when the lower is 1 or less.
        QTest::newRow("range from ½") << line(0.5, u("cup"), QStringLiteral("milk"), none, 1.0) << 2.0
                                      << QStringLiteral("- 1–2 cups milk") << QStringLiteral("1–2 cups")
                                      << QStringLiteral("1-2 cups") << QStringLiteral("½–1 cup milk")
                                      << QStringLiteral("1–2 cups ");
        // With no unit the amount stands alone: 3 eggs at factor 0.5 gives 1.5, printed "1 ½". The
        // view lead keeps the trailing space before the name.
        QTest::newRow("scaled count") << line(3, none, QStringLiteral("eggs")) << 0.5
                                      << QStringLiteral("- 1 ½ eggs") << QStringLiteral("1 ½") << QStringLiteral("1 ½")
                                      << QStringLiteral("3 eggs") << QStringLiteral("1 ½ ");
        // Without an amount every amount form is empty and the list line starts with the note; the
        // factor of 2 changes nothing.
        QTest::newRow("no amount, note") << line(std::nullopt, none, QStringLiteral("salt"), u("to taste")) << 2.0
                                         << QStringLiteral("- (to taste) salt") << QString() << QString()
                                         << QStringLiteral("salt (to taste)") << QString();
        // An amount of 0 prints as nothing and takes its unit with it, leaving only the item.
        QTest::newRow("zero amount") << line(0, u("cup"), QStringLiteral("water")) << 1.0
                                     << QStringLiteral("- water") << QString() << QString() << QStringLiteral("water")
                                     << QString();
        // An upper end that prints as nothing is no range ("2–" would be a fault).
        QTest::newRow("zero upper end") << line(2, u("cup"), QStringLiteral("rice"), none, 0.0) << 1.0
                                        << QStringLiteral("- 2 cups rice") << QStringLiteral("2 cups")
                                        << QStringLiteral("2 cups") << QStringLiteral("2 cups rice")
                                        << QStringLiteral("2 cups ");
    }
    void phrasesInEachForm()
    {
        QFETCH(Ingredient, ing);
        QFETCH(double, factor);
        QFETCH(QString, list);
        QFETCH(QString, cook);
        QFETCH(QString, print);
        QFETCH(QString, tidy);
        QFETCH(QString, viewLead);
        QCOMPARE(listLine(ing, factor), list);
        QCOMPARE(cookAmount(ing, factor), cook);
        QCOMPARE(printAmount(ing, factor), print);
        QCOMPARE(tidyLine(ing), tidy);
        QCOMPARE(viewPhrase(ing, factor).lead, viewLead);
    }

    // The view puts the note before the name after an amount, after it without one.
    void viewPhrasePlacesTheNote()
    {
        // With an amount, the note carries a trailing space and comes before the name. Without
        // one, it carries a leading space and goes after.
        const ViewPhrase with = viewPhrase(line(1, u("cup"), QStringLiteral("flour"), u("sifted")), 1);
        QCOMPARE(with.note, QStringLiteral("(sifted) "));
        QVERIFY(!with.noteAfterName);
        const ViewPhrase without = viewPhrase(line(std::nullopt, none, QStringLiteral("salt"), u("to taste")), 1);
        QCOMPARE(without.name, QStringLiteral("salt"));
        QCOMPARE(without.note, QStringLiteral(" (to taste)"));
        QVERIFY(without.noteAfterName);
        // With an empty item, the view name falls back to the raw text.
        Ingredient rawOnly = line(std::nullopt, none, QString());
        rawOnly.raw = QStringLiteral("a little oil");
        QCOMPARE(viewPhrase(rawOnly, 1).name, QStringLiteral("a little oil"));
    }

    // The text starts with the recipe title. A run of lines under a section gets a blank line and
    // a "Section:" heading. Unsectioned lines after a section get an "Ingredients:" heading, while
    // those before any section get none.
    void ingredientListTextWritesSections_data()
    {
        QTest::addColumn<QList<Ingredient>>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("no sections") << QList<Ingredient>{line(1.5, u("cup"), QStringLiteral("flour"), u("sifted")),
                                                          line(std::nullopt, none, QStringLiteral("salt"), u("to taste"))}
                                     << QStringLiteral("Cake\n- 1 ½ cups (sifted) flour\n- (to taste) salt");
        QTest::newRow("sections later") << QList<Ingredient>{line(2, none, QStringLiteral("eggs")),
                                                             line(1, u("cup"), QStringLiteral("sugar"), none, std::nullopt, u("For the sauce")),
                                                             line(1, u("tbsp"), QStringLiteral("butter"), none, std::nullopt, u("For the sauce")),
                                                             line(1, u("pinch"), QStringLiteral("salt"))}
                                        << QStringLiteral("Cake\n- 2 eggs\n\nFor the sauce:\n- 1 cup sugar\n- 1 tbsp butter\n\nIngredients:\n- 1 pinch salt");
        QTest::newRow("empty") << QList<Ingredient>{} << QStringLiteral("Cake");
    }
    void ingredientListTextWritesSections()
    {
        QFETCH(QList<Ingredient>, lines);
        QFETCH(QString, text);
        Recipe r;
        r.title = QStringLiteral("Cake");
        r.ingredients = lines;
        // Factor 1.0 keeps every amount as written.
        QCOMPARE(ingredientListText(r, 1.0), text);
    }

    // With servings known, a step moves one serving, which for 4 servings is 0.25 of the factor:
    // 1.0 goes to 1.25 or 0.75. From 2.5 servings (0.625) it lands on the whole servings 2 or 3.
    // Below one serving it steps to half a serving (0.125) and stops there.
    void stepScaleMoves_data()
    {
        QTest::addColumn<std::optional<double>>("servings");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("next");
        const std::optional<double> four = 4.0, noServings;
        QTest::newRow("4, more") << four << 1.0 << 1 << 1.25;
        QTest::newRow("4, fewer") << four << 1.0 << -1 << 0.75;
        QTest::newRow("2.5 shown, fewer") << four << 0.625 << -1 << 0.5;
        QTest::newRow("2.5 shown, more") << four << 0.625 << 1 << 0.75;
        QTest::newRow("1 shown, fewer: half") << four << 0.25 << -1 << 0.125;
        QTest::newRow("half shown, fewer: stays") << four << 0.125 << -1 << 0.125;
        QTest::newRow("half shown, more: 1") << four << 0.125 << 1 << 0.25;
        // No upper cap: 25 goes up by one serving to 25.25.
        QTest::newRow("no upper limit") << four << 25.0 << 1 << 25.25;
        // 2/3 × 3 is 2 only up to float noise; "Fewer" must still reach 1 serving.
        QTest::newRow("thirds") << std::optional<double>(3.0) << 2.0 / 3 << -1 << 1.0 / 3;
        // Without servings, or with 0, the factor moves along a fixed ladder. 1 goes to 1.5 and 6
        // to 8, while 8 at the top and 0.25 at the bottom stay put. An off-ladder 1.25 moves as if
        // from 1, to 1.5 or 0.75.
        QTest::newRow("ladder more") << noServings << 1.0 << 1 << 1.5;
        QTest::newRow("ladder 6 more") << noServings << 6.0 << 1 << 8.0;
        QTest::newRow("ladder top stays") << noServings << 8.0 << 1 << 8.0;
        QTest::newRow("ladder bottom stays") << noServings << 0.25 << -1 << 0.25;
        QTest::newRow("off the ladder counts as 1") << noServings << 1.25 << 1 << 1.5;
        QTest::newRow("off the ladder, fewer") << noServings << 1.25 << -1 << 0.75;
        QTest::newRow("zero servings uses the ladder") << std::optional<double>(0.0) << 2.0 << -1 << 1.5;
    }
    // QCOMPARE on doubles compares fuzzily, so the "thirds" row passes when the result is 1/3 up
    // to rounding.
    void stepScaleMoves()
    {
        QFETCH(std::optional<double>, servings);
        QFETCH(double, factor);
        QFETCH(int, direction);
        QFETCH(double, next);
        QCOMPARE(stepScale(servings, factor, direction), next);
    }

    // Amounts with a unit step by 0.25 and counts by 1. An invalid QVariant means there is no step
    // that way. "More" is refused once the value reaches 999, though 998.5 still steps to 999.5.
    void stepperSteps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("allowZero");
        QTest::addColumn<QVariant>("fewer");
        QTest::addColumn<QVariant>("more");
        QTest::addColumn<QString>("label");
        // Without allowZero, 0.25 kg is the floor, since a quarter step down would reach 0.
        QTest::newRow("unit at 0.25, no zero") << 0.25 << QStringLiteral("kg") << false << QVariant() << QVariant(0.5) << QStringLiteral("0.25 kg");
        // From 0.1, a step down with zero allowed stops at 0 rather than going negative. A step up
        // adds 0.25 without snapping, giving 0.35.
        QTest::newRow("unit at 0.1, zero") << 0.1 << QStringLiteral("kg") << true << QVariant(0.0) << QVariant(0.35) << QStringLiteral("0.1 kg");
        QTest::newRow("count at 1, no zero") << 1.0 << QString() << false << QVariant() << QVariant(2.0) << QStringLiteral("1");
        QTest::newRow("count at 1, zero") << 1.0 << QString() << true << QVariant(0.0) << QVariant(2.0) << QStringLiteral("1");
        // At 0 there is nothing lower, even with zero allowed.
        QTest::newRow("at 0 with zero: nothing lower") << 0.0 << QStringLiteral("kg") << true << QVariant() << QVariant(0.25) << QStringLiteral("0 kg");
        QTest::newRow("998.5 still steps") << 998.5 << QString() << false << QVariant(997.5) << QVariant(999.5) << QStringLiteral("998.5");
        QTest::newRow("at 999 no more") << 999.0 << QString() << false << QVariant(998.0) << QVariant() << QStringLiteral("999");
        QTest::newRow("0.75 kg") << 0.75 << QStringLiteral("kg") << false << QVariant(0.5) << QVariant(1.0) << QStringLiteral("0.75 kg");
    }
    // The label prints decimals rather than glyphs ("0.25 kg", not "¼ kg") and joins amount and
    // unit with a space. A count has no unit.
    void stepperSteps()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(bool, allowZero);
        QFETCH(QVariant, fewer);
        QFETCH(QVariant, more);
        QFETCH(QString, label);
        Quantities q;
        QCOMPARE(q.stepperFewer(value, unit, allowZero), fewer);
        QCOMPARE(q.stepperMore(value, unit), more);
        QCOMPARE(q.stepperLabel(value, unit), label);
    }

    // Quarter steps, a hundred times up and down, land on exact quarters.
    void stepperNeverDrifts()
    {
        // Each call's optional result is dereferenced. The loops stay between 0.25 and 25.25,
        // where the table shows steps exist both ways.
        double v = 0.25;
        for (int i = 0; i < 100; ++i)
            v = *qty_stepper::more(v, true);
        QCOMPARE(v, 25.25);
        for (int i = 0; i < 100; ++i)
            v = *qty_stepper::fewer(v, true, false);
        QCOMPARE(v, 0.25);
    }

    // The control: "Fewer" is off at its floor, and a click hands the owner the new value.
    void stepperControl()
    {
        // The file gets a .qml suffix so the engine loads it as QML. Its root records the value
        // the stepper emits and writes it back as the new value, as an owner would.
        QTemporaryFile qml(QDir::tempPath() + QStringLiteral("/stepperXXXXXX.qml"));
        QVERIFY(qml.open());
        qml.write("import QtQuick\nimport Kettlewise\nItem {\n width: 300; height: 80\n"
                  " property real got: -1\n"
                  " QtyStepper { objectName: \"stepper\"; value: 0.5; unit: \"kg\"; onChanged: (v) => { parent.got = v; value = v } }\n}\n");
        qml.close();
        // The app state, built on fake platform services, is set as the instance and its theme
        // animations are turned off before the view is shown.
        FakePlatform platform;
        AppState state(platform.services());
        AppState::setInstance(&state);
        state.theme()->setAnimated(false);
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(300, 80), QUrl::fromLocalFile(qml.fileName())));
        auto *fewer = qobject_cast<QQuickItem *>(findByName(view.rootObject(), QStringLiteral("stepperFewer")));
        auto *amount = findByName(view.rootObject(), QStringLiteral("stepperAmount"));
        QVERIFY(fewer && amount);
        QCOMPARE(amount->property("text").toString(), QStringLiteral("0.5 kg"));
        // Clicking "Fewer" at 0.5 kg emits 0.25, which the root stores and feeds back. "Fewer"
        // then disables, matching stepperFewer returning nothing at 0.25 kg without allowZero.
        clickItem(&view, fewer);
        QTRY_COMPARE(view.rootObject()->property("got").toDouble(), 0.25);
        QCOMPARE(amount->property("text").toString(), QStringLiteral("0.25 kg"));
        QVERIFY(!fewer->isEnabled());
        // Any QML warning collected since the guard was installed fails the test.
        QVERIFY(takeQmlWarnings().isEmpty());
    }
};

// QTEST_MAIN rather than a GUI-less main, because stepperControl needs a GUI application for its
// QQuickView.
QTEST_MAIN(QuantitiesTest)

#include "tst_quantities.moc"

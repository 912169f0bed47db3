// The plan's day rules, its records read from loose JSON, their texts, the planner request and
// the add sheet's servings steps.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "api/plan_api.h"
#include "app.h"
#include "models/json_read.h"
#include "models/plan.h"
#include "sheets/plan_add_model.h"
#include "util/plan_days.h"

#include <ctime>

namespace {
// Parses the literal as JSON and returns its top-level object. Qt gives an empty object when the
// text is not valid JSON or is not an object, so a typo in a literal shows up as a test of the
// `{}` case, not as a parse error.
QJsonObject obj(const char *text) { return QJsonDocument::fromJson(text).object(); }
} // namespace

// Qt Test case. Its private slots run in declaration order, `initTestCase` runs once before all of
// them, and each `_data` slot feeds its rows to the slot of the same name without the suffix.
class TestPlan : public QObject
{
    Q_OBJECT
private slots:
    // Sets the zone before any test builds a local `QDateTime`, so every week and day computation
    // below runs in a zone that has daylight-saving jumps.
    void initTestCase()
    {
        // A zone with clock changes: day arithmetic must not notice them.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C runtime reread `TZ` now. Without it, the process could keep the zone it
        // started with, and the clock-change rows would not cover what they claim to.
        tzset();
    }

    // Three dash-separated parts are read leniently and let overflow roll over; anything else
    // gives back the fallback date that `dayKeys` passes in.
    void dayKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("date");
        // Must equal the fallback passed to `parseYmd` in `dayKeys`, because the rows that are not
        // three parts expect exactly this value.
        const QDate today = QDate(2026, 6, 15);
        QTest::newRow("padded") << "2026-01-05" << QDate(2026, 1, 5);
        QTest::newRow("unpadded") << "2026-1-5" << QDate(2026, 1, 5);
        // Month 13 counts on past December, so it becomes January of the next year.
        QTest::newRow("month 13") << "2026-13-01" << QDate(2027, 1, 1);
        // February of a 28-day year: day 30 is two days past its end, so the result is the 2nd of
        // March.
        QTest::newRow("30 February") << "2026-02-30" << QDate(2026, 3, 2);
        // Day 0 is read as the day before the 1st, which is the last day of the previous month.
        QTest::newRow("day 0") << "2026-03-00" << QDate(2026, 2, 28);
        // Unreadable parts still give a date, not the fallback; only the part count decides when
        // the fallback is used.
        QTest::newRow("bad parts") << "x-y-z" << QDate(2000, 1, 1);
        // Only the month is unreadable here, and it reads as 1 while the year and day keep their
        // values.
        QTest::newRow("bad month only") << "2026-x-09" << QDate(2026, 1, 9);
        // One part, four parts and the empty string all give the fallback.
        QTest::newRow("one letter") << "a" << today;
        QTest::newRow("four parts") << "2026-01-05-1" << today;
        QTest::newRow("empty") << "" << today;
    }
    void dayKeys()
    {
        QFETCH(QString, key);
        QFETCH(QDate, date);
        QCOMPARE(plan::parseYmd(key, QDate(2026, 6, 15)), date);
    }

    void keysAndLabels()
    {
        // Keys are zero-padded to four-digit years and two-digit months and days, so the
        // three-digit year 987 becomes 0987.
        QCOMPARE(plan::ymd(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
        QCOMPARE(plan::ymd(QDate(987, 3, 7)), QStringLiteral("0987-03-07"));
        // Short weekday, unpadded day, short month.
        QCOMPARE(plan::dayLabel(QDate(2026, 2, 3)), QStringLiteral("Tue 3 Feb"));
        // Monday to Sunday of one month names that month once, and the year appears only at the
        // end.
        QCOMPARE(plan::weekLabel(QDate(2026, 2, 2)), QStringLiteral("2 – 8 Feb 2026"));
        // A week crossing the year end names both months and only the end's year.
        QCOMPARE(plan::weekLabel(QDate(2025, 12, 29)), QStringLiteral("29 Dec – 4 Jan 2026"));
        QCOMPARE(plan::weekLabel(QDate(2026, 3, 30)), QStringLiteral("30 Mar – 5 Apr 2026"));
        // The key of the Sunday six days after the given Monday, even when that Sunday falls in
        // the next year.
        QCOMPARE(plan::weekEndKey(QDate(2025, 12, 29)), QStringLiteral("2026-01-04"));
        // The first letter is upper-cased. An empty slot stays empty and is not turned into a
        // label.
        QCOMPARE(plan::slotLabel(QStringLiteral("dinner")), QStringLiteral("Dinner"));
        QCOMPARE(plan::slotLabel(QString()), QString());
        // ISO weekday numbering, where 7 is Sunday.
        QCOMPARE(plan::longWeekday(7), QStringLiteral("Sunday"));
    }

    // Each moment must map to the Monday of its own ISO week.
    void weekStarts_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDate>("monday");
        QTest::newRow("sunday") << QDateTime(QDate(2026, 2, 8), QTime(12, 0)) << QDate(2026, 2, 2);
        // The last and first minutes of a Monday both stay in that Monday's week and do not slip
        // into a neighbouring one.
        QTest::newRow("monday 23:59") << QDateTime(QDate(2026, 2, 2), QTime(23, 59)) << QDate(2026, 2, 2);
        QTest::newRow("monday 00:00") << QDateTime(QDate(2026, 2, 2), QTime(0, 0)) << QDate(2026, 2, 2);
        // A Thursday on the 1st of January belongs to the week that started on the previous year's
        // last Monday.
        QTest::newRow("new year") << QDateTime(QDate(2026, 1, 1), QTime(8, 0)) << QDate(2025, 12, 29);
        // The clocks go forward at 02:00 on Sunday 29 March and back at 03:00 on 25 October.
        QTest::newRow("spring sunday") << QDateTime(QDate(2026, 3, 29), QTime(3, 30)) << QDate(2026, 3, 23);
        // The spring moment is just after the skipped hour and the autumn one is inside the
        // repeated hour. Both must still give the Monday six days before.
        QTest::newRow("autumn sunday") << QDateTime(QDate(2026, 10, 25), QTime(2, 30)) << QDate(2026, 10, 19);
    }
    void weekStarts()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QDate, monday);
        QCOMPARE(plan::weekStartOf(moment), monday);
    }

    // A week holding a clock change still has seven days, and the next starts the Monday after.
    void weeksAcrossClockChanges()
    {
        // The two Mondays whose weeks hold the spring and autumn clock changes.
        for (const QDate &monday : {QDate(2026, 3, 23), QDate(2026, 10, 19)}) {
            QStringList keys;
            for (int i = 0; i < 7; ++i) {
                // Goes through `ymd` and the one-argument `parseYmd` first, so key formatting and
                // parsing are checked across the change as well as the day stepping.
                const QDate d = plan::parseYmd(plan::ymd(monday)).addDays(i);
                keys.append(plan::ymd(d));
                // Checks the first and last minute of every day, the two ends where a 23- or
                // 25-hour day would push a moment into the wrong week.
                QCOMPARE(plan::weekStartOf(QDateTime(d, QTime(0, 0))), monday);
                QCOMPARE(plan::weekStartOf(QDateTime(d, QTime(23, 59))), monday);
            }
            // If a step produced the same day twice, removing duplicates would leave fewer than 7
            // keys.
            keys.removeDuplicates();
            QCOMPARE(keys.size(), 7);
            QCOMPARE(plan::shortWeekday(plan::parseYmd(keys.last())), QStringLiteral("Sun"));
            // `PlanDays::addDays` works on string keys. Seven days on must agree with
            // `QDate::addDays` and land on a Monday (`dayOfWeek` 1).
            QCOMPARE(PlanDays::addDays(plan::ymd(monday), 7), plan::ymd(monday.addDays(7)));
            QCOMPARE(plan::parseYmd(PlanDays::addDays(plan::ymd(monday), 7)).dayOfWeek(), 1);
        }
    }

    // The reader accepts loosely typed fields. A fractional id is truncated (7.9 becomes 7),
    // numeric strings become numbers, 45.5 minutes becomes 45, a missing slot reads as dinner and
    // an empty note reads as no note.
    void entriesReadLoosely()
    {
        const PlanEntry e = PlanEntry::fromJson(obj(R"({"id": 7.9, "day": "2026-02-03", "recipe_id": "12",
            "title": "Chili", "servings": "6", "recipe_servings": 4, "total_min": 45.5, "note": "",
            "leftover_of": null, "cook": {"id": 3, "name": "Sam"}, "nutrition": 5})"));
        QCOMPARE(e.id, 7);
        QCOMPARE(e.slot, QStringLiteral("dinner"));
        QCOMPARE(e.recipeId, std::optional<qint64>(12));
        QCOMPARE(e.servings, std::optional<double>(6));
        QCOMPARE(e.totalMin, std::optional<qint64>(45));
        QVERIFY(!e.note);
        QVERIFY(!e.isLeftovers());
        QCOMPARE(e.cookName, std::optional<QString>(QStringLiteral("Sam")));
        // Servings over recipe servings: 6 / 4 = 1.5.
        QCOMPARE(e.groceryFactor(), 1.5);
        // Slot label, servings, minutes and cook, joined with " · ".
        QCOMPARE(e.subtitle(), QStringLiteral("Dinner · 6 servings · 45 min · 👤 Sam"));

        // The cook is given as a bare string rather than an object, and is read as no cook at all.
        // With no servings key, the 4 recipe servings are shown.
        const PlanEntry leftovers = PlanEntry::fromJson(obj(R"({"title": "Chili", "slot": "lunch", "recipe_id": 12,
            "leftover_of": 7, "total_min": 45, "recipe_servings": 4, "note": "from Tuesday", "cook": "Sam"})"));
        QVERIFY(leftovers.isLeftovers());
        QVERIFY(!leftovers.cookId && !leftovers.cookName);
        // This leftovers subtitle leaves out the entry's 45 minutes and ends with the note.
        QCOMPARE(leftovers.subtitle(), QStringLiteral("Lunch · 4 servings · from Tuesday"));

        // With no recipe id the entry is not a recipe, and its factor stays 1.0 despite 6
        // servings, since there are no recipe servings to divide by.
        const PlanEntry bare = PlanEntry::fromJson(obj(R"({"title": "Eat out", "servings": 6})"));
        QVERIFY(!bare.isRecipe());
        QCOMPARE(bare.groceryFactor(), 1.0);
        // Nothing is known in `{}`. With only recipe servings, those 4 become the effective
        // servings.
        QVERIFY(!PlanEntry::fromJson(obj(R"({})")).effectiveServings());
        QCOMPARE(PlanEntry::fromJson(obj(R"({"recipe_servings": 4})")).effectiveServings(), std::optional<double>(4));
    }

    void peopleAndNutrition()
    {
        // Day counts come as a string, an unreadable string and a fraction, next to a numeric
        // default.
        const PlanPeople p = PlanPeople::fromJson(obj(R"({"default": 2, "days": {"2026-02-03": "3",
            "2026-02-04": "many", "2026-02-05": 5.8}})"));
        QCOMPARE(p.forDay(QStringLiteral("2026-02-03")), std::optional<qint64>(3));
        // An unreadable string gives 0, not the default.
        QCOMPARE(p.forDay(QStringLiteral("2026-02-04")), std::optional<qint64>(0));
        // 5.8 is truncated to 5.
        QCOMPARE(p.forDay(QStringLiteral("2026-02-05")), std::optional<qint64>(5));
        // A day that is not listed falls back to the default of 2.
        QCOMPARE(p.forDay(QStringLiteral("2026-02-06")), std::optional<qint64>(2));
        // `days` as an array and no default leave every day with no count.
        QVERIFY(!PlanPeople::fromJson(obj(R"({"days": [1]})")).forDay(QStringLiteral("2026-02-06")));

        const DayNutrition n = DayNutrition::fromJson(obj(R"({"calories": 1840.7, "protein_g": 72.5, "known": 2, "unknown": 1})"));
        // Calories are truncated (1840.7 gives 1840) while protein is rounded (72.5 gives 73). The
        // unknown count picks "meal" or "meals".
        QCOMPARE(n.tip(), QStringLiteral("1840 kcal · 73 g protein per person (1 meal without data)"));
        QCOMPARE(DayNutrition::fromJson(obj(R"({"calories": 600, "protein_g": 20, "unknown": 2})")).tip(),
                 QStringLiteral("600 kcal · 20 g protein per person (2 meals without data)"));
    }

    void pickMeta_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("meta");
        // A zero time adds no part, and no cooked count reads as "never made".
        QTest::newRow("nothing") << R"({"total_min": 0})" << "never made";
        QTest::newRow("everything")
            << R"({"total_min": 95, "rating": 4.25, "cooked_count": 3, "last_cooked": "2026-06-10", "in_season": true, "on_sale": true})"
            << "1 hr 35 min · ★ 4.3 · made 3× · last 5 d ago · 🌱 in season · 💲 on sale";
        // A cooked count given as a string is still read. The flags are shown only for JSON
        // `true`; 1 and "true" are dropped.
        QTest::newRow("flags must be true") << R"({"cooked_count": "1", "in_season": 1, "on_sale": "true"})" << "made 1×";
    }
    void pickMeta()
    {
        QFETCH(QString, json);
        QFETCH(QString, meta);
        QCOMPARE(PlanPick::fromJson(obj(json.toUtf8())).meta(QDate(2026, 6, 15)), meta);
    }

    void autoPlanMessages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message");
        // One option with a recipe, spliced into the first proposal so that the second proposal
        // has none.
        const char *option = R"({"recipe": {"id": 1, "title": "A"}})";
        QTest::newRow("suggested")
            << QStringLiteral(R"({"dry_run": true, "mains": 1, "skipped": 1, "proposals": [{"options": [%1]}, {"options": []}]})").arg(QLatin1String(option))
            << "Suggested 2 meals from 1 main (1 slot left empty).";
        QTest::newRow("planned one")
            << R"({"mains": 5, "added": [{"id": 1}]})" << "Planned 1 meal from 5 mains.";
        // With no mains, that message wins over an empty pool and skipped slots.
        QTest::newRow("no mains wins") << R"({"dry_run": true, "mains": 0, "pool": 0, "skipped": 4})"
                                       << "No recipes are marked as mains yet — open a recipe → Notes & tags → Course, or Settings → Sort recipes into courses.";
        // Mains exist but the pool is empty.
        QTest::newRow("nothing fits") << R"({"dry_run": true, "mains": 3, "pool": 0})"
                                      << "Nothing fits — loosen the time limit or cookbook filter, or add recipes.";
        // The pool has recipes but no proposals came back and slots were skipped.
        QTest::newRow("slots empty") << R"({"dry_run": true, "mains": 3, "pool": 4, "skipped": 2})"
                                     << "Nothing fits the empty slots — loosen the limits or allow repeats.";
        // A `proposals` value that is not an array reads as none. With nothing skipped, the week
        // counts as full.
        QTest::newRow("full") << R"({"mains": 3, "pool": 4, "proposals": "none"})"
                              << "The week is already full. Tick “replace what’s planned” to redo it.";
    }
    void autoPlanMessages()
    {
        QFETCH(QString, json);
        QFETCH(QString, message);
        QCOMPARE(AutoPlanResult::fromJson(obj(json.toUtf8())).message(), message);
    }

    void optionWithoutRecipeFailsTheRead()
    {
        // An option that lacks `recipe` fails the whole read with `JsonShapeError`, not just that
        // option.
        QVERIFY_THROWS_EXCEPTION(json::JsonShapeError,
                                 AutoPlanResult::fromJson(obj(R"({"proposals": [{"options": [{"side": {"id": 2}}]}]})")));
        const AutoPlanResult r = AutoPlanResult::fromJson(
            obj(R"({"proposals": [7, {"day": "2026-02-03", "options": [{"recipe": {"id": 2}, "side": 5, "leftover_next": true}]}]})"));
        QCOMPARE(r.proposals.size(), 1);
        QCOMPARE(r.proposals[0].slot, QStringLiteral("dinner"));
        QVERIFY(!r.proposals[0].options[0].side);
        QVERIFY(r.proposals[0].options[0].leftoverNext);
    }

    void rulesGoBackWithoutLabels()
    {
        // The weekday comes as a string and the value as a number, and both are converted on read.
        const PlanRule r = PlanRule::fromJson(obj(R"({"weekday": "2", "kind": "collection", "value": 9, "label": "📖 Tacos"})"));
        QCOMPARE(r.weekday, 2);
        QCOMPARE(r.slot, QStringLiteral("dinner"));
        QCOMPARE(r.value, QStringLiteral("9"));
        // The whole objects are compared, so `toJson` must write the weekday as a number and the
        // value as a string, add the default slot and leave out the label.
        QCOMPARE(r.toJson(), obj(R"({"weekday": 2, "slot": "dinner", "kind": "collection", "value": "9"})"));
    }

    // Keys sent only when they say something: days, fresh promos from 0, a budget above 0.
    void plannerRequestBody()
    {
        api::AutoPlanRequest r;
        r.from = QStringLiteral("2026-02-02");
        r.to = QStringLiteral("2026-02-08");
        r.slotKeys = {QStringLiteral("lunch"), QStringLiteral("dinner")};
        QJsonObject b = r.body();
        QVERIFY(!b.contains(QStringLiteral("days")));
        QVERIFY(!b.contains(QStringLiteral("max_fresh_promos")));
        QVERIFY(!b.contains(QStringLiteral("budget")));
        // Defaults sent every time: a dry run, 14 avoid days, one alternative, and sides.
        QCOMPARE(b.value(QStringLiteral("dry_run")), QJsonValue(true));
        QCOMPARE(b.value(QStringLiteral("avoid_days")).toInt(), 14);
        QCOMPARE(b.value(QStringLiteral("alternatives")).toInt(), 1);
        QCOMPARE(b.value(QStringLiteral("sides")), QJsonValue(true));

        r.days = QStringList{QStringLiteral("2026-02-03")};
        // 0 is a real limit, so it must be sent, unlike an unset value.
        r.maxFreshPromos = 0;
        r.budget = 120;
        r.excludeIds = {4, 9};
        b = r.body();
        QCOMPARE(b.value(QStringLiteral("days")).toArray().size(), 1);
        // The default of -1 makes a missing key fail here instead of passing as 0.
        QCOMPARE(b.value(QStringLiteral("max_fresh_promos")).toInt(-1), 0);
        QCOMPARE(b.value(QStringLiteral("budget")).toDouble(), 120.0);
        QCOMPARE(b.value(QStringLiteral("exclude_ids")).toArray().size(), 2);
    }

    // The sheet's servings: whole steps from 4 up, halves below; "−" stops above one step.
    void addSheetServings()
    {
        PlanAddModel m;
        // Starts at 4 servings, equal to the recipe's own, so there is no scale line to show.
        m.setup(5, QStringLiteral("Chili"), 4, QString(), QString());
        QVERIFY(m.scaleLine().isEmpty());
        // From 4 a step is a whole serving, so the count goes to 3.
        m.fewer();
        QCOMPARE(m.servingsText(), QStringLiteral("3"));
        // The line appears once the servings differ from the recipe's 4.
        QCOMPARE(m.scaleLine(), QStringLiteral("Recipe makes 4 — the grocery list scales to 3."));
        // Below 4 the steps are halves, so 3 goes to 2 ½.
        m.fewer();
        QCOMPARE(m.servingsText(), QStringLiteral("2 ½"));
        m.more();
        m.more();
        QCOMPARE(m.servingsText(), QStringLiteral("3 ½"));
        // Reaching 4 again removes the scale line.
        m.more();
        QCOMPARE(m.servingsText(), QStringLiteral("4"));
        QVERIFY(m.scaleLine().isEmpty());
        // Half steps all the way from 3 down to 1.
        for (const char *expected : {"3", "2 ½", "2", "1 ½", "1"}) {
            m.fewer();
            QCOMPARE(m.servingsText(), QString::fromUtf8(expected));
        }
        QVERIFY(m.canLower());
        // From 1 the count can still go to ½, but not past one step above zero.
        m.fewer();
        QCOMPARE(m.servingsText(), QStringLiteral("½"));
        QVERIFY(!m.canLower());

        // With -1 in the servings position the sheet shows a dash and cannot go lower. The first
        // "more" gives ½.
        m.setup(5, QStringLiteral("Stew"), -1, QString(), QString());
        QCOMPARE(m.servingsText(), QStringLiteral("–"));
        QVERIFY(!m.canLower());
        m.more();
        QCOMPARE(m.servingsText(), QStringLiteral("½"));
    }

    void addSheetDays()
    {
        PlanAddModel m;
        // Uses the real current date, so the labels checked below depend on the day the test runs.
        const QDate today = QDate::currentDate();
        // Set up with only the fourth argument, which becomes the subject.
        m.setup(0, QString(), -1, QStringLiteral("Eat out"), QString());
        QCOMPARE(m.subject(), QStringLiteral("Eat out"));
        // The day starts as today, in the dinner slot.
        QCOMPARE(m.dayKey(), plan::ymd(today));
        QCOMPARE(m.dayChips().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Today"));
        QCOMPARE(m.otherLabel(), QStringLiteral("Other date…"));
        QCOMPARE(m.addLabel(), QStringLiteral("Add to dinner · today"));
        // Ten days ahead is not one of the chips, so the other-day label takes that date and no
        // chip stays selected.
        m.chooseDay(plan::ymd(today.addDays(10)));
        QVERIFY(m.otherDay());
        QCOMPARE(m.otherLabel(), plan::dayLabel(today.addDays(10)));
        for (const QVariant &chip : m.dayChips())
            QVERIFY(!chip.toMap().value(QStringLiteral("selected")).toBool());
        // Only the slot part of the button text changes; the chosen day stays.
        m.setSlot(QStringLiteral("breakfast"));
        QCOMPARE(m.addLabel(), QStringLiteral("Add to breakfast · ") + plan::dayLabel(today.addDays(10)));
    }
};

QTEST_MAIN(TestPlan)
#include "tst_plan.moc"

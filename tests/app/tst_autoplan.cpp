// The auto-planner's sheet, its preview of the suggested week and the weekly themes: their rules
// by tables, and the whole flow from the plan page against the real server.
#include "api/plan_api.h"
#include "screens/auto_plan_preview_model.h"
#include "sheets/auto_plan_model.h"
#include "sheets/themes_model.h"
#include "util/plan_days.h"

#include "signed_in.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Parses JSON text into an object. Malformed text gives an empty object, so a typo in a table row
// shows up as a wrong result rather than an error.
QJsonObject obj(const char *text) { return QJsonDocument::fromJson(text).object(); }

// Three rows (a dinner with a side and leftovers, a dinner alone, a lunch with a side) and a
// proposal without options, which makes no row.
const char *weekAnswer = R"({"dry_run": true, "mains": 6, "sides": 4, "proposals": [
    {"day": "2026-02-02", "slot": "dinner", "options": [
        {"recipe": {"id": 11, "title": "Curry"}, "side": {"id": 21, "title": "Naan"}, "leftover_next": true},
        {"recipe": {"id": 19, "title": "Second best"}}]},
    {"day": "2026-02-03", "slot": "dinner", "options": [{"recipe": {"id": 12, "title": "Tacos"}}]},
    {"day": "2026-02-05", "slot": "dinner", "options": []},
    {"day": "2026-02-04", "slot": "lunch", "options": [
        {"recipe": {"id": 13, "title": "Soup"}, "side": {"id": 23, "title": "Bread"}}]}]})";

// A Monday-to-Sunday week with lunch and dinner. Every other field keeps its AutoPlanRequest
// default, and rowCards shows that the defaults ask for sides.
api::AutoPlanRequest weekRequest()
{
    api::AutoPlanRequest q;
    q.from = QStringLiteral("2026-02-02");
    q.to = QStringLiteral("2026-02-08");
    q.slotKeys = {QStringLiteral("lunch"), QStringLiteral("dinner")};
    return q;
}

// The preview model needs both the answer and the request that produced it, because summary,
// canAddSide and swapRequest read the wishes from the request.
AutoPlanProposal proposalOf(const char *answer, const api::AutoPlanRequest &request = weekRequest())
{
    return {AutoPlanResult::fromJson(obj(answer)), request};
}

// A row's identity as plain values, with side 0 when the row has none.
struct RowIds
{
    qint64 main;
    qint64 side;
    bool leftover;
};

RowIds idsOf(const AutoPlanPreviewModel &m, int row)
{
    // Reads the row through the model's own rows list, as the UI does.
    const PreviewRow &r = m.rows()->rows().at(row);
    return {r.main.id, r.side ? r.side->id : 0, r.leftover};
}

// "skip 0", "undo 1", "noside 2", "nothanks 0".
void act(AutoPlanPreviewModel &m, const QString &action)
{
    // An action is a verb and a row number, as in "skip 0".
    const QStringList parts = action.split(QLatin1Char(' '));
    // A missing or non-numeric number reads as row 0.
    const int row = parts.value(1).toInt();
    if (parts[0] == QLatin1String("skip"))
        m.skip(row);
    else if (parts[0] == QLatin1String("undo"))
        m.undo(row);
    else if (parts[0] == QLatin1String("noside"))
        m.dropSide(row);
    else if (parts[0] == QLatin1String("nothanks"))
        m.dropLeftover(row);
    else
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
}

QVariant role(const QAbstractItemModel *model, int row, const char *name)
{
    // The role is found by its name, so the test follows the names QML uses. An unknown name makes
    // key() return 0, the display role.
    const auto roles = model->roleNames();
    return model->data(model->index(row, 0), roles.key(name));
}

// Rules are compared as JSON arrays, so only what toJson writes takes part in the comparison.
QJsonArray rulesJson(const QList<PlanRule> &rules)
{
    QJsonArray a;
    for (const PlanRule &r : rules)
        a.append(r.toJson());
    return a;
}

// Every rule made here carries the label "shown only". themeRules compares such rules with a newly
// chosen rule whose label is empty and still passes, so toJson leaves the label out.
PlanRule rule(int weekday, const char *slot, const char *kind, const char *value)
{
    PlanRule r;
    r.weekday = weekday;
    r.slot = QString::fromLatin1(slot);
    r.kind = QString::fromLatin1(kind);
    r.value = QString::fromLatin1(value);
    r.label = QStringLiteral("shown only");
    return r;
}

} // namespace

class AutoPlanTest : public QObject
{
    Q_OBJECT

private slots:
    // Collects QML warnings so that each UI test can end by requiring takeQmlWarnings() to be
    // empty.
    void initTestCase() { installQmlWarningGuard(); }

    void summaryLine_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sides");
        QTest::addColumn<double>("overlap");
        QTest::addColumn<QString>("summary");
        // one and two are proposal lists spliced into each answer through %1. Each proposal has an
        // option, so they count as one and two slots.
        const QString one = QStringLiteral(R"("proposals": [{"day": "2026-02-02", "options": [{"recipe": {"id": 1}}]}])");
        const QString two = QStringLiteral(R"("proposals": [{"day": "2026-02-02", "options": [{"recipe": {"id": 1}}]},
                                                            {"day": "2026-02-03", "options": [{"recipe": {"id": 2}}]}])");
        // With sides off the side count is left out, and a count of 1 takes the singular: "1
        // slot", "1 main".
        QTest::newRow("one of each, sides off") << QStringLiteral(R"({"mains": 1, "sides": 1, %1})").arg(one) << false << 0.0
                                               << "1 slot from 1 main";
        // Asking for sides adds "and N side(s)". The slot count comes from the two proposals, the
        // main count from "mains".
        QTest::newRow("sides on") << QStringLiteral(R"({"mains": 5, "sides": 1, %1})").arg(two) << true << 0.0
                                  << "2 slots from 5 mains and 1 side";
        // skipped adds "· N left empty" and distinct_items adds "· ≈ N grocery items". A side
        // count of zero is still plural.
        QTest::newRow("left empty, grocery items")
            << QStringLiteral(R"({"mains": 5, "sides": 0, "skipped": 1, "distinct_items": 14, %1})").arg(one) << true << 0.0
            << "1 slot from 5 mains and 0 sides · 1 left empty · ≈ 14 grocery items";
        // A cost is shown only when the answer also gives a budget, and a budget only with a cost;
        // either one alone adds nothing.
        QTest::newRow("cost without a budget") << QStringLiteral(R"({"mains": 2, "estimated_cost": 80, %1})").arg(one) << false << 0.0
                                               << "1 slot from 2 mains";
        QTest::newRow("budget without a cost") << QStringLiteral(R"({"mains": 2, "budget": 100, %1})").arg(one) << false << 0.0
                                               << "1 slot from 2 mains";
        // 84.6 rounds to $85 and the budget becomes the target. The request's overlap of 0.3 adds
        // "(fewer groceries 30%)" after them.
        QTest::newRow("cost and budget, then overlap")
            << QStringLiteral(R"({"mains": 2, "estimated_cost": 84.6, "budget": 100, "distinct_items": 1, %1})").arg(one) << false << 0.3
            << "1 slot from 2 mains · ≈ 1 grocery items · ≈ $85 new groceries (target $100) (fewer groceries 30%)";
        // A proposal without options is not a slot, so one proposal still reads "0 slots", and
        // pool does not appear in the line.
        QTest::newRow("options all empty")
            << QStringLiteral(R"({"dry_run": true, "mains": 2, "pool": 3, "skipped": 2,
                                  "proposals": [{"day": "2026-02-02", "options": []}]})")
            << false << 0.0 << "0 slots from 2 mains · 2 left empty";
    }
    void summaryLine()
    {
        QFETCH(QString, answer);
        QFETCH(bool, sides);
        QFETCH(double, overlap);
        api::AutoPlanRequest q = weekRequest();
        // sides and overlap come from the request, not the answer, so they are set on it before
        // the proposal is built.
        q.sides = sides;
        q.overlap = overlap;
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(answer.toUtf8().constData(), q));
        QTEST(m.summary(), "summary");
    }

    // No rows: the answer's own explanation, and nothing to add.
    void emptyPreview()
    {
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(R"({"dry_run": true, "mains": 2, "pool": 3, "skipped": 2,
                                     "proposals": [{"day": "2026-02-02", "options": []}]})"));
        // No rows, since the only proposal has no options.
        QCOMPARE(m.rows()->rowCount(), 0);
        // The answer counts its proposals, empty or not.
        QCOMPARE(m.emptyMessage(), QStringLiteral("Suggested 1 meal from 2 mains (2 slots left empty)."));
        // With no rows the button still shows its label, plural for 0, and is disabled.
        QCOMPARE(m.addLabel(), QStringLiteral("Add 0 meals to the plan"));
        QVERIFY(!m.canAdd());
        m.setProposal(proposalOf(weekAnswer));
        // A proposal with rows clears the empty message, so setProposal recomputes it each time.
        QVERIFY(m.emptyMessage().isEmpty());
    }

    void addButton_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        // weekAnswer gives three rows: Curry with Naan and leftovers, Tacos alone, and Soup with
        // Bread. A meal is a main or a side, so as proposed 3 mains + 2 sides = 5.
        QTest::newRow("as proposed: sides count") << QStringList{} << "Add 5 meals to the plan" << true;
        // Dropping the leftovers keeps 5, because leftover days are not counted as meals.
        QTest::newRow("leftovers do not count") << QStringList{"nothanks 0"} << "Add 5 meals to the plan" << true;
        // Skipping row 0 removes both Curry and Naan: 5 - 2 = 3.
        QTest::newRow("skipping takes its side too") << QStringList{"skip 0"} << "Add 3 meals to the plan" << true;
        QTest::newRow("no side") << QStringList{"noside 2"} << "Add 4 meals to the plan" << true;
        // Only Tacos is left, giving 1 and the singular "meal".
        QTest::newRow("one meal") << QStringList{"skip 0", "skip 2"} << "Add 1 meal to the plan" << true;
        // With nothing left to add, the button is disabled.
        QTest::newRow("all skipped") << QStringList{"skip 0", "skip 1", "skip 2"} << "Add 0 meals to the plan" << false;
        // Undoing row 2 brings back Soup and its Bread: 2.
        QTest::newRow("undo brings one back") << QStringList{"skip 0", "skip 1", "skip 2", "undo 2"}
                                              << "Add 2 meals to the plan" << true;
    }
    void addButton()
    {
        QFETCH(QStringList, actions);
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(weekAnswer));
        // There are three rows because the proposal for 2026-02-05 has no options. Each row takes
        // only its proposal's first option.
        QCOMPARE(m.rows()->rowCount(), 3);
        for (const QString &a : actions)
            act(m, a);
        QTEST(m.addLabel(), "label");
        QTEST(m.canAdd(), "enabled");
    }

    // What each row card is told, as it changes.
    void rowCards()
    {
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(weekAnswer));
        AutoPlanRows *rows = m.rows();
        // The tester watches the rows model for the whole test and fails it on any inconsistent
        // change signal.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The heading joins the proposal's day and slot. Row 2 is Wednesday's lunch because the
        // empty Thursday proposal made no row.
        QCOMPARE(role(rows, 0, "heading").toString(), QStringLiteral("Mon 2 Feb · Dinner"));
        QCOMPARE(role(rows, 2, "heading").toString(), QStringLiteral("Wed 4 Feb · Lunch"));
        QCOMPARE(role(rows, 0, "sideTitle").toString(), QStringLiteral("+ Naan"));
        // The answer gives Curry nothing beyond its id and title, and its meta reads "never made".
        QCOMPARE(role(rows, 0, "meta").toString(), QStringLiteral("never made"));
        QVERIFY(role(rows, 0, "leftover").toBool());
        // A row that has a side offers no other. Tacos, without one, offers a side while sides are
        // asked for.
        QVERIFY(!role(rows, 0, "canAddSide").toBool());
        QVERIFY(role(rows, 1, "canAddSide").toBool());
        m.skip(0);
        m.skip(1);
        // A skipped row reports no leftovers and no side to add, whatever its option said.
        QVERIFY(role(rows, 0, "skipped").toBool());
        QVERIFY(!role(rows, 0, "leftover").toBool()); // no leftovers line on a skipped day
        QVERIFY(!role(rows, 1, "canAddSide").toBool());

        // Without sides asked for, a row without one offers none.
        api::AutoPlanRequest noSides = weekRequest();
        noSides.sides = false;
        // rows is read again after setProposal, so the model keeps the same AutoPlanRows object
        // and refills it. The side the answer brought still shows.
        m.setProposal(proposalOf(weekAnswer, noSides));
        QVERIFY(!role(rows, 1, "canAddSide").toBool());
        QCOMPARE(role(rows, 0, "sideTitle").toString(), QStringLiteral("+ Naan"));
    }

    // The swap asks for this one slot with the kept wishes, and excludes everything in the preview.
    void swapRequest()
    {
        // Every wish is set away from its default, so the expected body shows which wishes the
        // swap carries over.
        api::AutoPlanRequest q = weekRequest();
        q.sales = true;
        q.seasonal = false;
        q.overlap = 0.3;
        q.maxMin = 30;
        q.weekendMaxMin = 90;
        q.collectionIds = {4};
        q.pantry = true;
        q.favoritesOnly = true;
        q.avoidDays = 7;
        q.batch = true;
        q.budget = 120;
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(weekAnswer, q));
        // replace starts from the request's value, which is false here.
        QVERIFY(!m.replace());
        // Row 1 is skipped before asking, yet its Tacos (12) is still excluded below.
        m.skip(1);
        m.setReplace(true);
        const QJsonObject expected = obj(R"({
            "from": "2026-02-02", "to": "2026-02-08", "slots": ["lunch"], "days": ["2026-02-04"],
            "max_min": 30, "weekend_max_min": 90, "collection_ids": [4], "pantry": true, "favorites_only": true,
            "avoid_days": 7, "replace": true, "sides": true, "dry_run": true, "alternatives": 1,
            "exclude_ids": [11, 21, 12, 13, 23], "ignore_taken": true, "max_fresh_promos": 0, "overlap": 0.3,
            "batch": true, "seasonal": false, "sales": true, "budget": 120})");
        // Swapping row 2 narrows slots and days to that row's lunch on 2026-02-04 and asks a dry
        // run for one alternative, with ignore_taken set and max_fresh_promos 0. It excludes every
        // main and side in the preview, in row order: 11 and 21, 12, 13 and 23. The unused option
        // 19 is not excluded.
        QCOMPARE(m.swapRequest(2).body(), expected);

        // The options sheet's replace only sets where the switch starts.
        q.replace = true;
        // With replace true in the request the switch starts on, and setReplace then decides what
        // the swap sends.
        m.setProposal(proposalOf(weekAnswer, q));
        QVERIFY(m.replace());
        m.setReplace(false);
        m.dropSide(0);
        const QJsonObject body = m.swapRequest(0).body();
        QCOMPARE(body.value(QStringLiteral("replace")), QJsonValue(false));
        // The dropped Naan (21) leaves the exclusions, so only what the preview still holds is
        // excluded.
        QCOMPARE(body.value(QStringLiteral("exclude_ids")).toArray(), (QJsonArray{11, 12, 13, 23}));
        QCOMPARE(body.value(QStringLiteral("days")).toArray(), QJsonArray{QStringLiteral("2026-02-02")});
        QCOMPARE(body.value(QStringLiteral("slots")).toArray(), QJsonArray{QStringLiteral("dinner")});
    }

    void swapAnswers_data()
    {
        QTest::addColumn<bool>("sideOnly");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("main");
        QTest::addColumn<qint64>("side");
        QTest::addColumn<bool>("leftover");
        // Each answer puts the option under test first and an option with id 99 after it. The
        // expected ids show that only the first option is taken.
        auto option = [](const char *o) {
            return QStringLiteral(R"({"proposals": [{"day": "2026-02-02", "options": [%1, {"recipe": {"id": 99}}]}]})")
                .arg(QLatin1String(o));
        };
        // A new main brings the option's side with it. Its leftover_next, false when absent,
        // replaces row 0's leftovers.
        QTest::newRow("main with its side") << false << option(R"({"recipe": {"id": 31}, "side": {"id": 41}})") << ""
                                            << qint64(31) << qint64(41) << false;
        // A main without a side clears the row's Naan.
        QTest::newRow("main alone drops the side") << false << option(R"({"recipe": {"id": 32}})") << "" << qint64(32)
                                                   << qint64(0) << false;
        QTest::newRow("main with leftovers") << false << option(R"({"recipe": {"id": 33}, "leftover_next": true})") << ""
                                             << qint64(33) << qint64(0) << true;
        // A side-only swap keeps main 11 and the leftovers and takes the option's side, 44.
        QTest::newRow("side from the option's side") << true << option(R"({"recipe": {"id": 34}, "side": {"id": 44}})")
                                                     << "" << qint64(11) << qint64(44) << true;
        // When the option has no side, its main (35) becomes the side.
        QTest::newRow("side from the option's main") << true << option(R"({"recipe": {"id": 35}})") << "" << qint64(11)
                                                     << qint64(35) << true;
        // An answer without proposals returns this message and leaves row 0 as proposed: 11, 21
        // and leftovers.
        QTest::newRow("no main fits") << false << QStringLiteral(R"({"proposals": []})")
                                      << "Nothing else fits this day — loosen the limits." << qint64(11) << qint64(21) << true;
        // A proposal without options is the side-only case, with its own message.
        QTest::newRow("no side fits") << true << QStringLiteral(R"({"proposals": [{"options": []}]})")
                                      << "No other side fits." << qint64(11) << qint64(21) << true;
    }
    void swapAnswers()
    {
        QFETCH(bool, sideOnly);
        QFETCH(QString, answer);
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(weekAnswer));
        // takeSwap returns the message to show, which is empty when the swap was taken.
        QTEST(m.takeSwap(0, sideOnly, AutoPlanResult::fromJson(obj(answer.toUtf8().constData()))), "message");
        const RowIds ids = idsOf(m, 0);
        QTEST(ids.main, "main");
        QTEST(ids.side, "side");
        QTEST(ids.leftover, "leftover");
        // Only the swapped row changes.
        QCOMPARE(idsOf(m, 1).main, qint64(12)); // other rows untouched
    }

    void appliedEntries()
    {
        AutoPlanPreviewModel m;
        m.setProposal(proposalOf(weekAnswer));
        // Row 1 is skipped and row 2 loses its Bread, so two entries remain, in row order.
        m.skip(1);
        m.dropSide(2);
        const QList<api::AppliedEntry> entries = m.appliedEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].day, QStringLiteral("2026-02-02"));
        QCOMPARE(entries[0].slot, QStringLiteral("dinner"));
        QCOMPARE(entries[0].recipeId, qint64(11));
        QCOMPARE(entries[0].sideId, qint64(21));
        // leftover is set on every entry: true where the option asked for leftovers, false where
        // it did not, never left empty.
        QCOMPARE(entries[0].leftover, std::optional<bool>(true));
        QCOMPARE(entries[1].day, QStringLiteral("2026-02-04"));
        QCOMPARE(entries[1].slot, QStringLiteral("lunch"));
        QCOMPARE(entries[1].recipeId, qint64(13));
        QCOMPARE(entries[1].sideId, qint64(0));
        QCOMPARE(entries[1].leftover, std::optional<bool>(false));
    }

    // The sheet starts from its first values each time, with the four stored preferences over
    // them, and stores those four when it asks.
    void sheetWishes()
    {
        // FakePlatform gives AppState a memory preference store. Values put in it before the model
        // reads them act as stored preferences.
        FakePlatform platform;
        AppState state(platform.services());
        auto &prefs = platform.prefs->values;
        // The stored values have mixed types: overlap and sales as strings, seasonal as a bool,
        // budget as a double. The request below shows each read as its own type.
        prefs.insert(AutoPlanPrefs::overlapKey, QStringLiteral("0.4"));
        prefs.insert(AutoPlanPrefs::seasonalKey, false);
        prefs.insert(AutoPlanPrefs::salesKey, QStringLiteral("true"));
        prefs.insert(AutoPlanPrefs::budgetKey, 450.0);
        AutoPlanModel m;
        m.setAppState(&state);
        // Any day picks its week: 2026-02-05, a Thursday, gives Monday 2026-02-02 to Sunday
        // 2026-02-08.
        m.reset(QStringLiteral("2026-02-05"));
        const QJsonObject first = obj(R"({
            "from": "2026-02-02", "to": "2026-02-08", "slots": ["dinner"], "max_min": 45, "weekend_max_min": 0,
            "collection_ids": [], "pantry": false, "favorites_only": false, "avoid_days": 14, "replace": false,
            "sides": true, "dry_run": true, "alternatives": 1, "exclude_ids": [], "ignore_taken": false,
            "overlap": 0.4, "batch": false, "seasonal": false, "sales": true, "budget": 450})");
        // Apart from the four stored values, the body holds the sheet's first values: dinner only,
        // max_min 45, weekend_max_min 0, avoid_days 14, sides on, and a dry run with one
        // alternative.
        QCOMPARE(m.request().body(), first);
        // The slider stops at 300 while the stored 450 is sent and named in the word. The value
        // text follows the slider.
        QCOMPARE(m.budgetSlider(), 300.0); // beyond the slider's end, sent as stored
        QCOMPARE(m.budgetWord(), QStringLiteral("$450"));
        QCOMPARE(m.budgetValue(), QStringLiteral("$300"));

        // Slots go in the order they are always offered; with none there is nothing to ask.
        m.toggleSlot(QStringLiteral("snack"));
        m.toggleSlot(QStringLiteral("breakfast"));
        // Slots toggled on in any order come out in the offered order: breakfast, dinner, snack.
        QCOMPARE(m.slotKeys(), (QStringList{"breakfast", "dinner", "snack"}));
        // Toggling each key off leaves no slot, and canSuggest is false without one.
        for (const QString &s : m.slotKeys())
            m.toggleSlot(s);
        QVERIFY(!m.canSuggest());

        // pantry and sales are set through their properties.
        m.setProperty("pantry", true);
        m.setWeekendLimit(120);
        // The slider's floating value 0.7000000000000001 is stored as 0.7.
        m.setOverlap(0.7000000000000001);
        m.setBudget(0);
        m.setProperty("sales", false);
        m.toggleSlot(QStringLiteral("lunch"));
        QVERIFY(m.canSuggest());
        // Suggesting while signed out stores the four preferences and sends nothing, so asking()
        // stays false.
        m.suggest(); // signed out: stored, and nothing asked
        QVERIFY(!m.asking());
        QCOMPARE(prefs.value(AutoPlanPrefs::overlapKey).toDouble(), 0.7);
        QCOMPARE(prefs.value(AutoPlanPrefs::budgetKey).toDouble(), 0.0);
        QCOMPARE(prefs.value(AutoPlanPrefs::salesKey).toBool(), false);
        QCOMPARE(prefs.value(AutoPlanPrefs::seasonalKey).toBool(), false);

        // Opening again: the first values, the stored four.
        m.reset(QStringLiteral("2026-02-09"));
        QJsonObject again = first;
        again.insert(QStringLiteral("from"), QStringLiteral("2026-02-09"));
        again.insert(QStringLiteral("to"), QStringLiteral("2026-02-15"));
        again.insert(QStringLiteral("overlap"), 0.7);
        again.insert(QStringLiteral("sales"), false);
        again.remove(QStringLiteral("budget"));
        QCOMPARE(m.request().body(), again);
    }

    void sheetWords_data()
    {
        QTest::addColumn<double>("overlap");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("value");
        // Across these rows, 0 is off, 0.1 to 0.3 read "A little", 0.4 to 0.79 "Quite a lot", and
        // 0.8 and above "As much as possible". The value is the rounded percentage.
        QTest::newRow("off") << 0.0 << "Off — most variety" << "off";
        QTest::newRow("a tenth") << 0.1 << "A little" << "10%";
        // 0.30000000000000004 prints as "30%".
        QTest::newRow("slider's three tenths") << 0.30000000000000004 << "A little" << "30%";
        QTest::newRow("0.4") << 0.4 << "Quite a lot" << "40%";
        QTest::newRow("just under 0.8") << 0.79 << "Quite a lot" << "79%";
        QTest::newRow("0.8") << 0.8 << "As much as possible" << "80%";
        QTest::newRow("all") << 1.0 << "As much as possible" << "100%";
    }
    void sheetWords()
    {
        QFETCH(double, overlap);
        AutoPlanModel m;
        m.setOverlap(overlap);
        QTEST(m.overlapWord(), "word");
        QTEST(m.overlapValue(), "value");
        // A budget of 0 reads Off, and 120.4 is shown rounded, as $120, in both texts.
        m.setBudget(0);
        QCOMPARE(m.budgetWord(), QStringLiteral("Off"));
        QCOMPARE(m.budgetValue(), QStringLiteral("off"));
        m.setBudget(120.4);
        QCOMPARE(m.budgetWord(), QStringLiteral("$120"));
        QCOMPARE(m.budgetValue(), QStringLiteral("$120"));
    }

    // Dinner themes only: other slots' rules, and choices the library no longer offers, go back
    // as they came.
    void themeRules()
    {
        ThemesModel m;
        // Monday has two dinner rules, and Wednesday and Saturday have rules for other slots.
        // Friday's cookbook 99 is not in the library, the tag "old" is not offered, and weekday 9
        // does not exist.
        const QList<PlanRule> stored{rule(1, "dinner", "tag", "old"),   rule(3, "lunch", "tag", "soup"),
                                     rule(2, "dinner", "tag", "mexican"), rule(5, "dinner", "collection", "99"),
                                     rule(1, "dinner", "collection", "7"), rule(6, "breakfast", "collection", "7"),
                                     rule(9, "dinner", "tag", "nonsense")};
        Collection weeknight;
        weeknight.id = 7;
        weeknight.name = QStringLiteral("Weeknight");
        // The library offers one cookbook, 7, and the tags mexican and quick.
        m.setUp(stored, {weeknight}, {TagCount{QStringLiteral("mexican"), 3}, TagCount{QStringLiteral("quick"), 5}});

        QStringList labels;
        for (const QVariant &o : m.options())
            labels << o.toMap().value(QStringLiteral("label")).toString();
        // Options run "Anything", then cookbooks with the book mark, then tags with #, in the
        // order given.
        QCOMPARE(labels, (QStringList{"Anything", "📖 Weeknight", "#mexican", "#quick"}));
        // There is one choice per weekday, Monday first: "c:" plus a cookbook id, "t:" plus a tag,
        // or "" for none. Of Monday's two rules only c:7 remains, and Friday keeps c:99 though it
        // is not offered. Wednesday and Saturday are "" because their rules are not for dinner.
        QCOMPARE(m.choices(), (QStringList{"c:7", "t:mexican", "", "", "c:99", "", ""}));
        // These are indexes into options: c:7 is 1 and t:mexican is 2. A choice that is not
        // offered shows as 0, "Anything".
        QCOMPARE(m.shownIndexes(), (QVariantList{1, 2, 0, 0, 0, 0, 0})); // Friday's cookbook is gone

        const QList<PlanRule> unchanged{rule(3, "lunch", "tag", "soup"), rule(6, "breakfast", "collection", "7"),
                                        rule(1, "dinner", "collection", "7"), rule(2, "dinner", "tag", "mexican"),
                                        rule(5, "dinner", "collection", "99")};
        // Untouched, the rules go back with the non-dinner ones first in stored order, then the
        // dinner rules by weekday. Monday's "old" tag and weekday 9 are gone.
        QCOMPARE(rulesJson(m.rulesToSend()), rulesJson(unchanged));

        // Weekdays count from 1. Option 0 for day 2 clears Tuesday, option 3 gives Sunday #quick,
        // and day 8 is ignored.
        m.choose(2, 0);
        m.choose(7, 3);
        m.choose(8, 1); // no such day
        const QList<PlanRule> sent = m.rulesToSend();
        QCOMPARE(rulesJson(sent), rulesJson({rule(3, "lunch", "tag", "soup"), rule(6, "breakfast", "collection", "7"),
                                              rule(1, "dinner", "collection", "7"), rule(5, "dinner", "collection", "99"),
                                              rule(7, "dinner", "tag", "quick")}));
        // A rule made by choosing has no label.
        QVERIFY(sent.last().label.isEmpty());
        // Only dinner rules count as themed days, so Monday, Friday and Sunday make 3.
        QCOMPARE(ThemesModel::savedMessage(sent), QStringLiteral("Themes saved for 3 days."));
    }

    void themeMessages()
    {
        // With no rules at all the text says so. Rules for other slots alone count 0 days instead,
        // and one dinner rule takes the singular.
        QCOMPARE(ThemesModel::savedMessage({}), QStringLiteral("No themes — the planner picks from everything."));
        QCOMPARE(ThemesModel::savedMessage({rule(3, "lunch", "tag", "soup")}), QStringLiteral("Themes saved for 0 days."));
        QCOMPARE(ThemesModel::savedMessage({rule(3, "lunch", "tag", "soup"), rule(4, "dinner", "tag", "x")}),
                 QStringLiteral("Themes saved for 1 day."));
    }

    // From the plan page: the sheet, a dry run, the preview with a day skipped, adding the rest,
    // and the new meals on the page; then a full week answers with its message instead.
    void suggestAndAddAWeek()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        // Tab 1 is the plan page, and its week must be loaded before the entries are counted.
        state.router()->selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(find("day0") && !find("planLoading"), 10000);
        const QString week = state.plan()->shownWeekKey();
        // The number of entries in the shown week before planning, compared with the count after
        // adding.
        const qsizetype before = state.plan()->week(week).plan.value.size();

        clickItem(&view, find("autoPlanAction"));
        QObject *sheet = findByName(view.contentItem(), QStringLiteral("autoPlanSheet"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The sheet opens with keyboard focus on its first slot chip.
        QTRY_VERIFY(find("autoSlot_breakfast") && find("autoSlot_breakfast")->hasActiveFocus());
        QVERIFY(find("autoSlot_dinner")->property("chosen").toBool());
        // These chosen chips agree with the sheet's first values, max_min 45 and avoid_days 14.
        QVERIFY(find("autoWeekday_45")->property("chosen").toBool());
        QVERIFY(find("autoAvoid_14")->property("chosen").toBool());
        QCOMPARE(find("overlapWord")->property("text").toString(), QStringLiteral("Off — most variety"));
        QCOMPARE(find("budgetValue")->property("text").toString(), QStringLiteral("off"));
        // Cookbook chips appear once the library has loaded.
        QTRY_VERIFY(find("autoCookbook0")); // the demo library has cookbooks

        // Without a slot there is nothing to ask for.
        clickItem(&view, find("autoSlot_dinner"));
        // Clearing the only slot disables Suggest.
        QVERIFY(!find("autoSuggest")->isEnabled());
        QTest::keyClick(&view, Qt::Key_Space); // the chip clicked has the keyboard
        QTRY_VERIFY(find("autoSuggest")->isEnabled());
        // autoWeekday_0 is clicked before asking, and the later runs click it too, so all three
        // runs ask with the same wishes.
        clickItem(&view, find("autoWeekday_0"));
        // ensureVisible scrolls the sheet so that the button is on screen where clickItem clicks.
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoSuggest"))));
        clickItem(&view, find("autoSuggest"));

        QTRY_VERIFY_WITH_TIMEOUT(find("autoPlanPreviewScreen"), 15000);
        QObject *progress = findByName(view.contentItem(), QStringLiteral("autoPlanProgress"));
        // The preview appears, the progress overlay goes, the sheet closes, and focus lands on the
        // replace switch.
        QTRY_VERIFY(!progress->property("visible").toBool());
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_VERIFY(find("previewReplace")->hasActiveFocus());
        auto *preview = qobject_cast<AutoPlanPreviewModel *>(findByName(view.contentItem(), QStringLiteral("autoPlanPreviewModel")));
        QVERIFY(preview);
        const int rows = preview->rows()->rowCount();
        QVERIFY2(rows >= 2, qPrintable(preview->summary())); // the demo week has three free dinners
        // With at least two rows, the summary begins with the plural "N slots from".
        QVERIFY(find("previewSummary")->property("text").toString().startsWith(QString::number(rows) + QStringLiteral(" slots from ")));

        // Tab walks from the switch into the first row's buttons.
        QTest::keyClick(&view, Qt::Key_Tab);
        QTRY_VERIFY(find("previewAnother0")->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(find("previewSkip0")->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Space);
        // Skipping puts Undo in place of Skip on the same row and moves focus to it, and the
        // skipped row is dimmed to 0.45.
        QTRY_VERIFY(find("previewUndo0") && find("previewUndo0")->hasActiveFocus()); // the keyboard stays on the day
        QCOMPARE(find("previewRow0")->opacity(), 0.45);
        const QList<api::AppliedEntry> entries = preview->appliedEntries();
        // The skipped row drops out of appliedEntries.
        QCOMPARE(entries.size(), rows - 1);
        // mealCount counts mains and sides as the button does, with the singular for one.
        const int meals = preview->mealCount();
        QCOMPARE(find("previewAdd")->property("text").toString(),
                 QStringLiteral("Add %1 meal%2 to the plan").arg(meals).arg(meals == 1 ? "" : "s"));

        // Another main for the second row: a different recipe, or the reason there is none.
        const qint64 oldMain = preview->rows()->rows().at(1).main.id;
        find("previewAnother1")->forceActiveFocus();
        // While a swap is under way, swapping() names the row, its Another button is disabled and
        // a swapping indicator shows. The value drops below 0 once the answer is in.
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(preview->swapping(), 1);
        QVERIFY(!find("previewAnother1")->isEnabled());
        QVERIFY(find("previewSwapping1"));
        QTRY_VERIFY_WITH_TIMEOUT(preview->swapping() < 0, 15000);
        const qint64 newMain = preview->rows()->rows().at(1).main.id;
        // The server may have nothing else to offer; then the toast explains and the main stays.
        QVERIFY2(newMain != oldMain || state.toasts()->message() == QStringLiteral("Nothing else fits this day — loosen the limits."),
                 qPrintable(state.toasts()->message()));

        // The titles of the days kept, to look for on the plan page afterwards.
        QStringList titles;
        for (const PreviewRow &r : preview->rows()->rows())
            if (!r.skipped)
                titles << r.main.title;
        // Leftovers are not meals on the button, but the toast and the week's growth count
        // mealCount plus one for each kept row with leftovers.
        const int added = preview->mealCount() + [&] {
            int n = 0;
            for (const PreviewRow &r : preview->rows()->rows())
                n += !r.skipped && r.leftover;
            return n;
        }();
        clickItem(&view, find("previewAdd"));
        QTRY_VERIFY_WITH_TIMEOUT(!find("autoPlanPreviewScreen") && find("planScreen"), 15000);
        QCOMPARE(state.toasts()->message(), QStringLiteral("Added %1 meal%2 to the plan.").arg(added).arg(added == 1 ? "" : "s"));
        // The plan reloads to before + added entries.
        QTRY_COMPARE_WITH_TIMEOUT(state.plan()->week(week).plan.value.size(), before + added, 10000);
        QStringList shown;
        const QVariantList days = findByName(view.contentItem(), QStringLiteral("planModel"))->property("days").toList();
        for (const QVariant &d : days)
            for (const QVariant &e : d.toMap().value(QStringLiteral("entries")).toList())
                shown << e.toMap().value(QStringLiteral("plainTitle")).toString();
        // Each kept main's title must appear among the plan page's entries.
        for (const QString &t : titles)
            QVERIFY2(shown.contains(t), qPrintable(t));

        // The same wishes again (from the menu): the free dinners left are fewer, the day skipped
        // among them; filling it too leaves a full week, which answers with its message.
        clickItem(&view, find("planMore"));
        QTRY_VERIFY(find("menuAutoPlan"));
        clickItem(&view, find("menuAutoPlan"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoWeekday_0"))));
        clickItem(&view, find("autoWeekday_0"));
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoSuggest"))));
        clickItem(&view, find("autoSuggest"));
        QTRY_VERIFY_WITH_TIMEOUT(find("autoPlanPreviewScreen"), 15000);
        preview = qobject_cast<AutoPlanPreviewModel *>(findByName(view.contentItem(), QStringLiteral("autoPlanPreviewModel")));
        QVERIFY(preview && preview->canAdd());
        QTRY_VERIFY(!progress->property("visible").toBool()); // its dimming takes clicks until gone
        clickItem(&view, find("previewAdd"));
        QTRY_VERIFY_WITH_TIMEOUT(!find("autoPlanPreviewScreen"), 15000);

        // After the second run no dinner is free, so the third request only gets the toast. No
        // preview opens and the plan page stays.
        clickItem(&view, find("autoPlanAction"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoWeekday_0"))));
        clickItem(&view, find("autoWeekday_0"));
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoSuggest"))));
        clickItem(&view, find("autoSuggest"));
        QTRY_COMPARE_WITH_TIMEOUT(state.toasts()->message(),
                                  QStringLiteral("The week is already full. Tick “replace what’s planned” to redo it."), 15000);
        QTRY_VERIFY(!progress->property("visible").toBool());
        QVERIFY(!find("autoPlanPreviewScreen"));
        QVERIFY(find("planScreen"));
        // Any QML warning raised during the flow fails the test.
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    // Cancel and Escape leave the preview without storing anything; Escape closes the sheet.
    void leavingStoresNothing()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        state.router()->selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(find("day0") && !find("planLoading"), 10000);
        const QString week = state.plan()->shownWeekKey();
        const qsizetype before = state.plan()->week(week).plan.value.size();
        QObject *sheet = findByName(view.contentItem(), QStringLiteral("autoPlanSheet"));

        // Escape on the sheet closes it without leaving the plan page.
        clickItem(&view, find("autoPlanAction"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(find("planScreen"));

        // The preview is left once by Cancel and once by Escape, and each way returns to the plan
        // page.
        for (const bool byEscape : {false, true}) {
            clickItem(&view, find("autoPlanAction"));
            QTRY_VERIFY(sheet->property("opened").toBool());
            QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoSuggest"))));
            clickItem(&view, find("autoSuggest"));
            QTRY_VERIFY_WITH_TIMEOUT(find("previewAdd"), 15000);
            QTRY_VERIFY(!findByName(view.contentItem(), QStringLiteral("autoPlanProgress"))->property("visible").toBool());
            if (byEscape)
                QTest::keyClick(&view, Qt::Key_Escape);
            else
                clickItem(&view, find("previewCancel"));
            QTRY_VERIFY(!find("autoPlanPreviewScreen") && find("planScreen"));
        }
        // The server's own plan for the shown week, from its first day to its week end, must hold
        // as many entries as before, because a preview stores nothing until Add.
        const QList<PlanEntry> stored = waitTask(api::planList(state.apiClient(), week, plan::weekEndKey(plan::parseYmd(week))));
        QCOMPARE(stored.size(), before);
        QVERIFY(takeQmlWarnings().isEmpty());
    }

    // The themes sheet from the auto-plan sheet: the stored taco Tuesday shows, a Sunday theme is
    // added by keyboard, and both are stored.
    void weeklyThemes()
    {
        SignedIn page;
        QVERIFY(page.start());
        AppState &state = *page.state;
        QQuickView &view = page.view;
        auto find = [&](const char *name) { return page.find(name); };
        state.router()->selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(find("day0") && !find("planLoading"), 10000);
        // The themes options come from the cookbooks and tags, so both must be loaded before the
        // sheet opens.
        QTRY_VERIFY_WITH_TIMEOUT(state.cookbooks()->count() > 0 && !state.tags()->tags().isEmpty(), 10000);

        clickItem(&view, find("autoPlanAction"));
        QObject *sheet = findByName(view.contentItem(), QStringLiteral("autoPlanSheet"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QMetaObject::invokeMethod(sheet, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("autoThemes"))));
        clickItem(&view, find("autoThemes"));
        QObject *themes = findByName(view.contentItem(), QStringLiteral("themesSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(themes->property("opened").toBool(), 10000);
        // Focus lands on Monday's choice. Tuesday shows the stored #mexican theme, and Sunday has
        // none.
        QTRY_VERIFY(find("themeChoice1")->hasActiveFocus());
        QCOMPARE(find("themeChoice2")->property("displayText").toString(), QStringLiteral("#mexican"));
        QCOMPARE(find("themeChoice7")->property("displayText").toString(), QStringLiteral("Anything"));

        find("themeChoice7")->forceActiveFocus();
        // Down moves Sunday from option 0 to option 1, the first cookbook, which is named with the
        // book mark.
        QTest::keyClick(&view, Qt::Key_Down);
        const QString sunday = find("themeChoice7")->property("displayText").toString();
        QVERIFY(sunday.startsWith(QStringLiteral("📖 ")));
        QMetaObject::invokeMethod(themes, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(find("themesSave"))));
        clickItem(&view, find("themesSave"));
        // Tuesday kept and Sunday added make 2 themed days.
        QTRY_COMPARE_WITH_TIMEOUT(state.toasts()->message(), QStringLiteral("Themes saved for 2 days."), 10000);

        const QList<PlanRule> stored = waitTask(api::planRules(state.apiClient()));
        // The server returns the two rules ordered by weekday. Sunday's value is a cookbook id
        // whose name matches what the choice showed.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].weekday, 2);
        QCOMPARE(stored[0].value, QStringLiteral("mexican"));
        QCOMPARE(stored[1].weekday, 7);
        QCOMPARE(stored[1].kind, QStringLiteral("collection"));
        QCOMPARE(QStringLiteral("📖 ") + state.cookbooks()->find(stored[1].value.toLongLong()).value_or(Collection{}).name, sunday);
        QVERIFY(takeQmlWarnings().isEmpty());
    }
};

// QTEST_MAIN supplies main and the application object that the QML views and the server calls run
// in.
QTEST_MAIN(AutoPlanTest)
#include "tst_autoplan.moc"

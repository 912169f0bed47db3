// The plan page in the real window against a real server: the week, adding by keyboard and
// mouse, each meal's menu, drag, people, tonight, suggestions, the conductor, failures, and
// when the held weeks reload.
#include "api/plan_api.h"
#include "api/recipe_api.h"
#include "scripted_peer.h"
#include "signed_in.h"
#include "state/plan.h"
#include "util/plan_days.h"

#include <QSignalSpy>

namespace {

// Recipe the server's plan is expected to hold on Monday, with its leftovers on Tuesday.
const QString curry = QStringLiteral("Chickpea and Spinach Curry");

// Selects the plan tab and waits up to 10 s for the Sunday card, the model in its view 2 and the
// shown week finished loading. It returns false on timeout, so callers can `QVERIFY` it.
bool openPlan(SignedIn &page)
{
    page.state->router()->selectTab(1);
    return QTest::qWaitFor([&] {
        QObject *m = findByName(page.view.contentItem(), QStringLiteral("planModel"));
        return page.find("day6") && m && m->property("view").toInt() == 2 // List
            && !page.state->plan()->week(page.state->plan()->shownWeekKey()).plan.loading;
    }, 10000);
}

// Searched by object name on every call, so it finds whatever model instance is current.
QObject *planModel(SignedIn &page) { return findByName(page.view.contentItem(), QStringLiteral("planModel")); }

// One entry per day, Monday at index 0, matching the `day0`–`day6` cards.
QVariantList days(SignedIn &page) { return planModel(page)->property("days").toList(); }

// `QList::value` gives an empty `QVariant` for an index out of range, so a missing day yields an
// empty list.
QVariantList entriesOf(SignedIn &page, int day) { return days(page).value(day).toMap().value(QStringLiteral("entries")).toList(); }

// Matches `plainTitle`, because `title` can carry a ♻ prefix for leftovers. It returns the first
// match, or an empty map.
QVariantMap entryTitled(SignedIn &page, int day, const QString &title)
{
    for (const QVariant &e : entriesOf(page, day))
        if (e.toMap().value(QStringLiteral("plainTitle")).toString() == title)
            return e.toMap();
    return {};
}

// ISO `dayOfWeek` runs 1–7, shifted here to the 0–6 index used by `days` and the card names.
int todayIndex() { return QDate::currentDate().dayOfWeek() - 1; }

// Returns the first visible item with that name inside the day's card, or null when the card or
// the item is missing.
QQuickItem *inDay(SignedIn &page, int day, const char *name)
{
    // Scrolled into view first, as a person would.
    if (QQuickItem *card = page.find(qPrintable(QStringLiteral("day%1").arg(day))))
        QMetaObject::invokeMethod(page.find("planScroller"), "show", Q_ARG(QVariant, QVariant::fromValue(card)));
    // The card is looked up again after the scroll request.
    QQuickItem *card = page.find(qPrintable(QStringLiteral("day%1").arg(day)));
    const auto items = card ? visibleItemsNamed(card, QString::fromLatin1(name)) : QList<QQuickItem *>();
    return items.isEmpty() ? nullptr : items.first();
}

// Opens a meal's menu with the keyboard: the week, walked to the meal, then the Menu key.
bool openMenuOf(SignedIn &page, int day, const QString &title)
{
    const QVariantList entries = entriesOf(page, day);
    int index = -1;
    // There is no break, so with two meals of the same title the last one's index is kept.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toMap().value(QStringLiteral("plainTitle")).toString() == title)
            index = i;
    if (index < 0)
        return false;
    QQuickItem *screen = page.find("planScreen");
    // The keyboard selection is set directly on the screen. The Menu key then acts on that day and
    // meal once the week has focus.
    screen->setProperty("kbDay", day);
    screen->setProperty("kbIndex", index);
    page.find("planWeek")->forceActiveFocus();
    QTest::keyClick(&page.view, Qt::Key_Menu);
    return opened(page, "planEntryMenu");
}

// Clicks a menu row and waits for the entry menu to close. It is false when the row is missing, so
// callers check presence and effect in one assertion.
bool choose(SignedIn &page, const char *row)
{
    QQuickItem *item = page.find(row);
    if (!item)
        return false;
    clickItem(&page.view, item);
    return closed(page, "planEntryMenu");
}

// The toast currently shown. An earlier toast is gone once replaced, which is why
// `tonightSuggestionsAndConductor` also uses `ToastLog`.
QString toast(SignedIn &page) { return page.state->toasts()->message(); }

} // namespace

class TestPlanPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    void weekShowsAndMoves()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        // Uses the `QDate` overload, for the current week's Monday.
        const QDate monday = plan::weekStartOf(QDate::currentDate());
        QCOMPARE(page.find("weekLabel")->property("text").toString(), plan::weekLabel(monday));
        // The jump-back button exists only when another week is shown.
        QVERIFY(!page.find("thisWeek"));
        // Only today's card says so.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(inDay(page, i, "todayBadge") != nullptr, i == todayIndex());
        QVERIFY(!entryTitled(page, 0, curry).isEmpty());
        // Tuesday's copy of the curry is leftovers: its display title gets the ♻ prefix while
        // `plainTitle` stays the same.
        QVERIFY(entryTitled(page, 1, curry).value(QStringLiteral("title")).toString().startsWith(QStringLiteral("♻ ")));
        shot(page.view, "plan-page");

        clickItem(&page.view, page.find("nextWeek"));
        QTRY_COMPARE(page.find("weekLabel")->property("text").toString(), plan::weekLabel(monday.addDays(7)));
        QTRY_VERIFY(page.find("thisWeek"));
        // The next week is empty on the server, so all seven cards show the placeholder and none
        // has the today badge.
        QTRY_COMPARE(visibleItemsNamed(page.view.contentItem(), QStringLiteral("nothingPlanned")).size(), 7);
        QVERIFY(!page.find("todayBadge"));
        clickItem(&page.view, page.find("thisWeek"));
        QTRY_COMPARE(page.find("weekLabel")->property("text").toString(), plan::weekLabel(monday));
        QTRY_VERIFY(!page.find("thisWeek"));
        QTRY_VERIFY(!entryTitled(page, 0, curry).isEmpty());
    }

    // Enter on a day opens the picker; typing, the arrows and Return plan a recipe; Delete removes it.
    void addAndRemoveByKeyboard()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        // Sunday's count before the add; the deletion at the end must bring it back.
        const int before = entriesOf(page, 6).size();
        // Selects Sunday for the keyboard before Return opens the picker for that day.
        page.find("planScreen")->setProperty("kbDay", 6);
        page.find("planWeek")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "recipePicker"));
        QTRY_VERIFY(page.find("pickerSearch")->hasActiveFocus());
        type(page, QStringLiteral("risotto"));
        // The search must narrow to the one risotto before Down moves focus into the results.
        QTRY_COMPARE(findByName(page.view.contentItem(), QStringLiteral("recipePickerModel"))->property("results").toList().size(), 1);
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTRY_VERIFY(page.find("pickerResult0") && page.find("pickerResult0")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(opened(page, "planAddSheet"));
        QTRY_VERIFY(page.find("planAddButton")->hasActiveFocus());
        QVERIFY(page.find("planAddButton")->property("text").toString().startsWith(QStringLiteral("Add to dinner · ")));
        // The sheet opened from the picker keeps the keyboard: Space adds.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(closed(page, "planAddSheet"));
        // Expected label of this week's Sunday, for the toast text.
        const QString sunday = plan::dayLabel(plan::weekStartOf(QDate::currentDate()).addDays(6));
        QTRY_COMPARE(toast(page), QStringLiteral("Planned for ") + sunday + QStringLiteral(" (dinner)."));
        QTRY_COMPARE(entriesOf(page, 6).size(), before + 1);
        QVERIFY(!entryTitled(page, 6, QStringLiteral("Mushroom Risotto")).isEmpty());

        // S suggests for the day with the keyboard, P sets its people.
        page.find("planWeek")->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_S);
        QVERIFY(opened(page, "quickPickSheet"));
        // The title uses the same today-or-date wording as `PlanDays::todayOrLabel` for Sunday's
        // key.
        QCOMPARE(page.find("quickPickTitle")->property("text").toString(),
                 QStringLiteral("Suggest for ") + PlanDays::todayOrLabel(days(page).value(6).toMap().value(QStringLiteral("key")).toString()));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "quickPickSheet"));
        // Escape hands focus back to the week, which the P key below needs.
        QTRY_VERIFY(page.find("planWeek")->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_P);
        QVERIFY(opened(page, "peopleSheet"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "peopleSheet"));

        // Down walks from the day to its meals; Delete takes the one with the keyboard.
        page.find("planWeek")->forceActiveFocus();
        // The first Down steps from the day onto its first meal and each further press moves one
        // meal on. `before` + 1 presses are expected to stop on index `before`, the newly added
        // risotto.
        for (int i = 0; i <= before; ++i)
            QTest::keyClick(&page.view, Qt::Key_Down);
        QCOMPARE(page.find("planScreen")->property("kbIndex").toInt(), before);
        QTest::keyClick(&page.view, Qt::Key_Delete);
        QTRY_VERIFY(entryTitled(page, 6, QStringLiteral("Mushroom Risotto")).isEmpty());
        QCOMPARE(entriesOf(page, 6).size(), before);
    }

    // A note by mouse, its menu without the recipe rows, a new slot, a drag to another day.
    void noteMenuAndDrag()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        // Wednesday's add button, used with the mouse this time.
        clickItem(&page.view, inDay(page, 2, "dayAdd"));
        QVERIFY(opened(page, "recipePicker"));
        clickItem(&page.view, page.find("pickerNote"));
        // Typed with spaces around it; the subject below shows them trimmed.
        type(page, QStringLiteral("  Eat out  "));
        clickItem(&page.view, page.find("pickerAddNote"));
        QVERIFY(opened(page, "planAddSheet"));
        QCOMPARE(page.find("planAddSubject")->property("text").toString(), QStringLiteral("Eat out"));
        // A note has no servings control.
        QVERIFY(!page.find("servingsValue"));
        clickItem(&page.view, page.find("slotChip_lunch"));
        clickItem(&page.view, page.find("planAddButton"));
        QVERIFY(closed(page, "planAddSheet"));
        QTRY_VERIFY(!entryTitled(page, 2, QStringLiteral("Eat out")).isEmpty());
        QVariantMap note = entryTitled(page, 2, QStringLiteral("Eat out"));
        QCOMPARE(note.value(QStringLiteral("slot")).toString(), QStringLiteral("lunch"));
        QVERIFY(!note.value(QStringLiteral("isRecipe")).toBool());

        // A click on a note opens its menu; the recipe rows are not there.
        QTRY_VERIFY(page.find(qPrintable(QStringLiteral("meal_%1").arg(note.value(QStringLiteral("id")).toLongLong()))));
        clickItem(&page.view, page.find(qPrintable(QStringLiteral("meal_%1").arg(note.value(QStringLiteral("id")).toLongLong()))));
        QVERIFY(opened(page, "planEntryMenu"));
        // Rows that only apply to recipes must be absent for a note.
        for (const char *row : {"menuOpenRecipe", "menuServings", "menuLeftovers", "menuConduct"})
            QVERIFY2(!page.find(row), row);
        QVERIFY(choose(page, "menuSlot"));
        QVERIFY(opened(page, "slotSheet"));
        clickItem(&page.view, page.find("slotRow_snack"));
        QVERIFY(closed(page, "slotSheet"));
        QTRY_COMPARE(entryTitled(page, 2, QStringLiteral("Eat out")).value(QStringLiteral("slot")).toString(), QStringLiteral("snack"));

        // Dragged onto Thursday's card it moves there, keeping its slot.
        QQuickItem *row = page.find(qPrintable(QStringLiteral("meal_%1").arg(note.value(QStringLiteral("id")).toLongLong())));
        QQuickItem *target = page.find("day3");
        QVERIFY(row && target);
        auto *scroller = qobject_cast<QQuickItem *>(page.find("planScroller"));
        // Both in view: the note at the top, Thursday below it.
        scroller->setProperty("contentY", row->mapToItem(page.find("planWeek"), QPointF(0, 0)).y() - 10);
        QTest::qWait(50);
        // Press and release positions in scene coordinates.
        const QPoint from = row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint();
        const QPoint to = target->mapToScene(QPointF(target->width() / 2, 20)).toPoint();
        // The target point must lie above the bottom 80 px of the window.
        QVERIFY(to.y() < page.view.height() - 80);
        QTest::mousePress(&page.view, Qt::LeftButton, {}, from);
        // Twelve moves 16 ms apart make a gradual drag. At i = 12 the point is exactly `to`.
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(&page.view, from + (to - from) * i / 12);
            QTest::qWait(16);
        }
        QTest::mouseRelease(&page.view, Qt::LeftButton, {}, to);
        QTRY_VERIFY(!entryTitled(page, 3, QStringLiteral("Eat out")).isEmpty());
        // The move keeps the snack slot set above.
        QCOMPARE(entryTitled(page, 3, QStringLiteral("Eat out")).value(QStringLiteral("slot")).toString(), QStringLiteral("snack"));
        QVERIFY(entryTitled(page, 2, QStringLiteral("Eat out")).isEmpty());
    }

    // Servings, leftovers, the cook, and how many are eating.
    void servingsLeftoversCookPeople()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        QVERIFY(openMenuOf(page, 0, curry));
        QVERIFY(choose(page, "menuServings"));
        QVERIFY(opened(page, "servingsDialog"));
        QTRY_VERIFY(page.find("servingsField")->hasActiveFocus());
        // Emptied first, so the typed text replaces the current value rather than being added to
        // it.
        page.find("servingsField")->setProperty("text", QString());
        // A comma as the decimal mark. The subtitle must then read 6 ½.
        type(page, QStringLiteral("6,5"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(entryTitled(page, 0, curry).value(QStringLiteral("subtitle")).toString().contains(QStringLiteral("6 ½ servings")));

        // Tuesday has the curry's leftovers already: two more days make one new entry.
        QVERIFY(openMenuOf(page, 0, curry));
        QVERIFY(choose(page, "menuLeftovers"));
        QVERIFY(opened(page, "leftoversSheet"));
        // Tuesday already has these leftovers, so of the two days asked for only Wednesday is new,
        // hence "1 day".
        clickItem(&page.view, page.find("leftovers2"));
        QVERIFY(closed(page, "leftoversSheet"));
        QTRY_COMPARE(toast(page), QStringLiteral("Leftovers planned for 1 day."));
        QTRY_VERIFY(!entryTitled(page, 2, curry).isEmpty());
        QVERIFY(openMenuOf(page, 0, curry));
        QVERIFY(choose(page, "menuLeftovers"));
        QVERIFY(opened(page, "leftoversSheet"));
        // Asking for one day only covers Tuesday, which already has it, so nothing is added.
        clickItem(&page.view, page.find("leftovers1"));
        QVERIFY(closed(page, "leftoversSheet"));
        QTRY_COMPARE(toast(page), QStringLiteral("Those days already have it."));
        // A leftovers entry's menu has no leftovers, grocery or conductor rows.
        QVERIFY(openMenuOf(page, 2, curry));
        QVERIFY(!page.find("menuLeftovers") && !page.find("menuConduct"));
        QVERIFY(page.find("menuOpenRecipe"));
        // Cleared so that later toast checks do not see this message.
        page.state->toasts()->clear();
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(closed(page, "planEntryMenu"));

        // The demo's curry has a cook; nobody takes it off.
        QVERIFY(entryTitled(page, 0, curry).value(QStringLiteral("cookName")).toString() != QString());
        QVERIFY(openMenuOf(page, 0, curry));
        QVERIFY(page.find("menuCook")->property("text").toString().startsWith(QStringLiteral("Cook: ")));
        QVERIFY(choose(page, "menuCook"));
        QVERIFY(opened(page, "cookPicker"));
        // At least two cooks are listed, plus a row for nobody.
        QTRY_VERIFY(page.find("cookRow0") && page.find("cookRow1"));
        QVERIFY(page.find("cookNobody"));
        clickItem(&page.view, page.find("cookNobody"));
        QVERIFY(closed(page, "cookPicker"));
        QTRY_COMPARE(entryTitled(page, 0, curry).value(QStringLiteral("cookName")).toString(), QString());
        QVERIFY(!entryTitled(page, 0, curry).value(QStringLiteral("subtitle")).toString().contains(QStringLiteral("👤")));

        // One day's people: the day's meals rescale.
        clickItem(&page.view, inDay(page, 0, "dayPeople"));
        QVERIFY(opened(page, "peopleSheet"));
        QVERIFY(page.find("peopleTitle")->property("text").toString().startsWith(QStringLiteral("People on Mon ")));
        clickItem(&page.view, page.find("peopleMore"));
        clickItem(&page.view, page.find("peopleMore"));
        // Two presses are expected to reach 6.
        QCOMPARE(page.find("peopleCount")->property("text").toString(), QStringLiteral("6"));
        clickItem(&page.view, page.find("peopleSetDay"));
        QVERIFY(closed(page, "peopleSheet"));
        QTRY_COMPARE(inDay(page, 0, "dayPeople")->property("text").toString(), QStringLiteral("👥 6"));
        // Setting the day's people rescales its meals, replacing the 6 ½ servings set above.
        QTRY_VERIFY(entryTitled(page, 0, curry).value(QStringLiteral("subtitle")).toString().contains(QStringLiteral("6 servings")));

        // The household default, from the menu, within 1 to 50.
        clickItem(&page.view, page.find("planMore"));
        QTRY_VERIFY(page.find("menuPeople"));
        clickItem(&page.view, page.find("menuPeople"));
        QVERIFY(opened(page, "peopleSheet"));
        // Five presses bring the count down to the lower bound of 1, where Fewer is disabled.
        for (int i = 0; i < 5; ++i)
            clickItem(&page.view, page.find("peopleFewer"));
        QCOMPARE(page.find("peopleCount")->property("text").toString(), QStringLiteral("1"));
        QVERIFY(!page.find("peopleFewer")->isEnabled());
        clickItem(&page.view, page.find("peopleMore"));
        // One press back up to 2, saved as the household default.
        clickItem(&page.view, page.find("peopleDefault"));
        QTRY_COMPARE(toast(page), QStringLiteral("Default set to 2."));
        // Sunday follows the new default, while Monday keeps its own count of 6.
        QTRY_COMPARE(inDay(page, 6, "dayPeople")->property("text").toString(), QStringLiteral("👥 2"));
        QCOMPARE(inDay(page, 0, "dayPeople")->property("text").toString(), QStringLiteral("👥 6"));
    }

    // Tonight's dinner lands on today's card; a suggestion for Sunday too; the conductor runs a day.
    void tonightSuggestionsAndConductor()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        // Records every toast shown, so the tonight message can be read even after another
        // replaces it.
        ToastLog log(page);
        clickItem(&page.view, page.find("tonightAction"));
        QVERIFY(opened(page, "tonightSheet"));
        QTRY_VERIFY(page.find("tonightPlan0"));
        QObject *tonight = findByName(page.view.contentItem(), QStringLiteral("tonightModel"));
        clickItem(&page.view, page.find("tonightLimit30"));
        QTRY_VERIFY(!tonight->property("loading").toBool());
        // The 30-minute limit may leave nothing. If so, the empty text must match.
        if (page.find("tonightEmpty"))
            QCOMPARE(page.find("tonightEmpty")->property("text").toString(),
                     QStringLiteral("Nothing fits ≤ 30 min that you haven’t had recently — try a longer time."));
        // The 90-minute limit is expected to offer at least one option.
        clickItem(&page.view, page.find("tonightLimit90"));
        QTRY_VERIFY(!tonight->property("loading").toBool() && page.find("tonightPlan0"));
        // Collected before the click, to check that the title in the toast is one of the options
        // offered.
        QStringList titles;
        for (const QVariant &o : tonight->property("options").toList())
            titles.append(o.toMap().value(QStringLiteral("title")).toString());
        clickItem(&page.view, page.find("tonightPlan0"));
        QVERIFY(closed(page, "tonightSheet"));
        const QString tail = QStringLiteral(" is on tonight’s plan.");
        QTRY_VERIFY(!log.seen.isEmpty() && log.seen.last().endsWith(tail));
        // The title is what remains once the fixed tail is cut off the message.
        const QString title = log.seen.last().chopped(tail.size());
        QVERIFY2(titles.contains(title), qPrintable(title));
        QTRY_VERIFY(!entryTitled(page, todayIndex(), title).isEmpty());

        clickItem(&page.view, inDay(page, 6, "daySuggest"));
        QVERIFY(opened(page, "quickPickSheet"));
        QTRY_VERIFY(page.find("quickAdd0"));
        // The first option is read before clicking it, since the sheet closes afterwards.
        const QVariantMap first = findByName(page.view.contentItem(), QStringLiteral("quickPickModel"))
                                      ->property("options").toList().first().toMap();
        clickItem(&page.view, page.find("quickAdd0"));
        QVERIFY(closed(page, "quickPickSheet"));
        QTRY_VERIFY(toast(page).startsWith(QStringLiteral("Planned ") + first.value(QStringLiteral("title")).toString()));
        QTRY_VERIFY(!entryTitled(page, 6, first.value(QStringLiteral("title")).toString()).isEmpty());

        QVERIFY(openMenuOf(page, 0, curry));
        QVERIFY(choose(page, "menuConduct"));
        QTRY_VERIFY(page.find("conductorStart"));
        QVERIFY(page.find("conductorHeadlineText")->property("text").toString().startsWith(QStringLiteral("About ")));
        QVERIFY(page.find("conductorStep0"));
        clickItem(&page.view, page.find("conductorStart"));
        // Starting the conductor turns on the platform's keep-awake. The start button disappears
        // and the headline switches from "About" to "Started".
        QTRY_VERIFY(page.platform.keepAwake->awake);
        QVERIFY(!page.find("conductorStart"));
        QCOMPARE(toast(page), QStringLiteral("Screen stays awake while you cook."));
        QVERIFY(page.find("conductorHeadlineText")->property("text").toString().startsWith(QStringLiteral("Started ")));
        // Leaving the conductor page turns keep-awake off again.
        page.state->router()->back();
        QTRY_VERIFY(!page.platform.keepAwake->awake);
    }

    // From a recipe's menu, a day further than a week ahead; "View" shows that week.
    void addFromRecipePage()
    {
        SignedIn page;
        QVERIFY(page.start());
        openRecipe(page, QStringLiteral("Mushroom Risotto"));
        QTRY_VERIFY(page.find("recipeMoreAction"));
        QVERIFY(chooseFromRecipeMenu(page, "menuPlan"));
        QVERIFY(opened(page, "planAddSheet"));
        QCOMPARE(page.find("planAddSubject")->property("text").toString(), QStringLiteral("Mushroom Risotto"));
        const QDate later = QDate::currentDate().addDays(10);
        QObject *model = findByName(page.view.contentItem(), QStringLiteral("planAddModel"));
        // Sets the day on the model directly, bypassing any date picker. Ten days ahead is not a
        // chip, so the other-day chip shows its label.
        model->setProperty("dayKey", plan::ymd(later));
        QCOMPARE(page.find("otherDayChip")->property("text").toString(), plan::dayLabel(later));
        clickItem(&page.view, page.find("planAddButton"));
        QVERIFY(closed(page, "planAddSheet"));
        QTRY_COMPARE(toast(page), QStringLiteral("Planned for ") + plan::dayLabel(later) + QStringLiteral(" (dinner)."));
        QCOMPARE(page.state->toasts()->actionLabel(), QStringLiteral("View"));
        // The toast's View action opens the plan on the week that holds the new day.
        page.state->toasts()->triggerAction();
        QTRY_VERIFY(page.find("planScreen"));
        QCOMPARE(page.state->plan()->shownWeek(), plan::weekStartOf(later));
        // `dayOfWeek() - 1` turns the ISO weekday into the card index.
        QTRY_VERIFY(!entryTitled(page, later.dayOfWeek() - 1, QStringLiteral("Mushroom Risotto")).isEmpty());
    }

    // A day with only leftovers and notes has nothing to conduct; no schedule is asked for.
    void conductorWithNothingToCook()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        // Tuesday's key. In the week shown, its only meal is leftovers.
        const QString tuesday = days(page).value(1).toMap().value(QStringLiteral("key")).toString();
        page.state->router()->push(QStringLiteral("/conduct/") + tuesday);
        QTRY_VERIFY(page.find("conductorMessage"));
        QCOMPARE(page.find("conductorMessage")->property("text").toString(),
                 QStringLiteral("Nothing planned for this day yet — add a main (and a side) first."));
        // No schedule was built, so there is nothing to start.
        QVERIFY(!page.find("conductorStart"));
        // Escape goes back to the plan; one page deeper, the back arrow goes back one page.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_VERIFY(page.find("planScreen") && !page.find("conductorScreen"));
        page.state->router()->push(QStringLiteral("/conduct/") + tuesday);
        QTRY_VERIFY(page.find("conductorScreen"));
        // A recipe pushed on top of the conductor, so that back must return one level, not to the
        // plan.
        page.state->router()->push(QStringLiteral("/recipe/") + QString::number(idOf(page, curry)));
        QTRY_VERIFY(page.find("recipeMoreAction"));
        clickItem(&page.view, page.find("backButton"));
        QTRY_VERIFY(page.find("conductorScreen"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_VERIFY(page.find("planScreen") && !page.find("conductorScreen"));
    }

    // A failed add stays in its sheet with the message; the week is unchanged.
    void failuresStayInTheSheet()
    {
        SignedIn page;
        QVERIFY(page.start());
        QVERIFY(openPlan(page));
        // Saturday's entries before the failed add, compared again at the end.
        const auto before = entriesOf(page, 5);
        clickItem(&page.view, inDay(page, 5, "dayAdd"));
        QVERIFY(opened(page, "recipePicker"));
        QTRY_VERIFY(page.find("pickerResult0"));
        const QVariantMap pick = findByName(page.view.contentItem(), QStringLiteral("recipePickerModel"))
                                     ->property("results").toList().first().toMap();
        clickItem(&page.view, page.find("pickerResult0"));
        QVERIFY(opened(page, "planAddSheet"));
        waitTask(api::deleteRecipe(page.state->apiClient(), qint64(pick.value(QStringLiteral("id")).toDouble())));
        clickItem(&page.view, page.find("planAddButton"));
        QTRY_VERIFY(page.find("planAddError"));
        QVERIFY(!page.find("planAddError")->property("text").toString().isEmpty());
        QVERIFY(findByName(page.view.contentItem(), QStringLiteral("planAddSheet"))->property("opened").toBool());
        // The sheet stays open with its button enabled, so the add can be tried again.
        QVERIFY(page.find("planAddButton")->isEnabled());
        QCOMPARE(entriesOf(page, 5), before);
    }

    void failedWeekOffersRetry()
    {
        SignedIn page;
        QVERIFY(page.start());
        // A local peer with 30 queued replies of HTTP 500 with an HTML body.
        ScriptedPeer failing;
        failing.listen();
        for (int i = 0; i < 30; ++i)
            failing.push({500, "text/html", "<h1>Internal error</h1>", false, 0});
        // Signs in against the failing peer, so the plan requests that follow get those replies.
        waitTask(page.state->session()->signIn(failing.url(), QStringLiteral("t"), std::nullopt));
        page.state->router()->selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(page.find("planError"), 10000);
        // On failure the page shows its error and no day cards.
        QVERIFY(!page.find("day0"));
        shot(page.view, "plan-failed");
    }

    // Which weeks reload: all held ones, one by key (only when held), and all on a new sign-in.
    void heldWeeksReload()
    {
        SignedIn page;
        QVERIFY(page.start());
        PlanNotifier *plan = page.state->plan();
        const QString thisWeek = plan->shownWeekKey();
        const QString nextWeek = PlanDays::addDays(thisWeek, 7);
        // Both held weeks have finished loading and this week's meta has arrived.
        auto settled = [&] {
            return !plan->week(thisWeek).plan.loading && !plan->week(nextWeek).plan.loading
                && plan->week(thisWeek).metaLoaded;
        };
        QTRY_VERIFY(settled());
        // The server's household default, read through the meta of the shown week.
        QCOMPARE(plan->week(thisWeek).meta.value.people.defaultCount, std::optional<qint64>(4));
        QSignalSpy spy(plan, &PlanNotifier::weekChanged);
        // True if any `weekChanged` emission so far carried this week key as its first argument.
        auto reloaded = [&](const QString &key) {
            for (const auto &args : spy)
                if (args.at(0).toString() == key)
                    return true;
            return false;
        };
        // Invalidating one held week reloads only that week.
        plan->invalidate(nextWeek);
        QTRY_VERIFY(settled());
        QVERIFY(reloaded(nextWeek) && !reloaded(thisWeek));
        spy.clear();
        // A week that is not held is ignored. The spy is checked at once, without waiting.
        plan->invalidate(PlanDays::addDays(thisWeek, 70)); // not held: nothing happens
        QVERIFY(!plan->isHeld(PlanDays::addDays(thisWeek, 70)));
        QVERIFY(spy.isEmpty());
        // Adds to the next week on the server directly, so only a reload can show it.
        waitTask(api::planAdd(page.state->apiClient(), nextWeek, std::nullopt, QStringLiteral("dinner"),
                              QStringLiteral("Pizza night"), std::nullopt));
        // With no key, every held week reloads.
        plan->invalidate();
        QTRY_VERIFY(reloaded(thisWeek) && reloaded(nextWeek));
        QTRY_VERIFY(settled());
        // The next week was empty, so after the reload it holds just the added note.
        QCOMPARE(plan->week(nextWeek).plan.value.size(), 1);

        // Signed out: every held week is an empty, loaded week.
        waitTask(page.state->session()->signOut());
        QTRY_VERIFY(plan->week(nextWeek).plan.value.isEmpty());
        QVERIFY(!plan->week(nextWeek).plan.error);
    }
};

QTEST_MAIN(TestPlanPage)
#include "tst_plan_page.moc"

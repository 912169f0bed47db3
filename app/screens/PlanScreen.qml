pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The Plan tab: one week, Monday to Sunday, as day cards (seven columns on a wide window).
// Meals are added, suggested, moved (menu or drag), repeated as leftovers, given a cook and
// removed. Keyboard: arrows walk the days and meals, Enter adds to a day or opens a meal,
// Delete removes the meal with the keyboard, the Menu key opens its menu, S suggests a meal and
// P sets the people for the day; Ctrl+PgUp and Ctrl+PgDown change the week.
ScreenPage {
    id: screen
    objectName: "planScreen"
    routeName: "/plan"
    initialFocus: week

    PlanScreenModel {
        id: planModel
        objectName: "planModel"
        appState: App
        onDaysChanged: screen.keepKeyboardInRange()
    }

    // Where the keyboard is in the week: a day (0 to 6) and -1 for the day itself or a meal's index.
    property int kbDay: 0
    property int kbIndex: -1
    readonly property bool wide: width >= 1100

    function dayAt(i) { return planModel.days[i] ?? ({ entries: [] }) }
    function keepKeyboardInRange() {
        const n = dayAt(kbDay).entries.length
        if (kbIndex >= n)
            kbIndex = n - 1
    }
    function moveKeyboard(day, index) {
        kbDay = Math.max(0, Math.min(6, day))
        kbIndex = Math.max(-1, Math.min(dayAt(kbDay).entries.length - 1, index))
        const card = dayCards.itemAt(kbDay)
        if (card)
            scroller.show(card)
    }
    function keyboardEntry() { return kbIndex >= 0 ? dayAt(kbDay).entries[kbIndex] : null }

    function addTo(dayKey) {
        if (!planModel.signedIn)
            return
        recipePicker.dayKey = dayKey
        recipePicker.openWith("Plan " + PlanDays.todayOrLabel(dayKey))
    }
    function openEntry(e) {
        if (e.isRecipe)
            App.router.push("/recipe/" + e.recipeId)
        else
            screen.openMenu(e)
    }
    function autoPlan() {
        if (planModel.signedIn)
            autoPlanSheet.openFor(planModel.weekKey)
    }
    function openMenu(e) {
        if (planModel.signedIn)
            entryMenu.openFor(e)
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: planModel.refresh()
    }
    Shortcut {
        sequences: ["Ctrl+PgUp"]
        enabled: screen.visible
        onActivated: planModel.previousWeek()
    }
    Shortcut {
        sequences: ["Ctrl+PgDown"]
        enabled: screen.visible
        onActivated: planModel.nextWeek()
    }

    header: PageHeader {
        objectName: "planHeader"
        title: "Meal plan"
        showBack: false
        flickable: scroller
        IconButton {
            objectName: "thisWeek"
            visible: !planModel.isCurrentWeek
            icon.name: "today"
            tip: "This week"
            onClicked: planModel.thisWeek()
        }
        IconButton {
            objectName: "tonightAction"
            icon.name: "moon"
            tip: "What should we have tonight?"
            onClicked: if (planModel.signedIn) tonightSheet.show()
        }
        IconButton {
            objectName: "autoPlanAction"
            icon.name: "sparkle"
            tip: "Auto-plan this week"
            onClicked: screen.autoPlan()
        }
        IconButton {
            objectName: "weekToGrocery"
            icon.name: "basket"
            tip: "Add this week to grocery list"
            enabled: !groceryAdd.busy
            onClicked: if (planModel.signedIn) groceryAdd.addPlan(planModel.weekKey, PlanDays.addDays(planModel.weekKey, 6))
        }
        IconButton {
            objectName: "planMore"
            icon.name: "more"
            tip: "More"
            onClicked: weekMenu.open()
            Menu {
                id: weekMenu
                objectName: "planWeekMenu"
                y: parent.height
                MenuItem {
                    objectName: "menuAutoPlan"
                    icon.name: "sparkle"
                    text: "Auto-plan this week"
                    onTriggered: screen.autoPlan()
                }
                MenuItem {
                    objectName: "menuPeople"
                    icon.name: "group"
                    text: "How many are eating…"
                    onTriggered: if (planModel.signedIn) peopleSheet.openDefault(planModel.defaultPeople)
                }
                MenuItem {
                    objectName: "menuUseItUp"
                    icon.name: "use-up"
                    text: "Use it up (from the pantry)"
                    onTriggered: App.router.push("/use-it-up")
                }
                MenuItem {
                    objectName: "menuClearWeek"
                    icon.name: "clear-week"
                    text: "Clear this week"
                    onTriggered: clearDialog.open()
                }
            }
        }
    }

    // The week's name between its arrows.
    RowLayout {
        id: weekRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        height: 48
        IconButton {
            objectName: "previousWeek"
            icon.name: "chevron-left"
            tip: "Previous week"
            onClicked: planModel.previousWeek()
        }
        Label {
            objectName: "weekLabel"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: planModel.weekLabel
            font: Theme.titleMedium
            Accessible.role: Accessible.Heading
        }
        IconButton {
            objectName: "nextWeek"
            icon.name: "chevron-right"
            tip: "Next week"
            onClicked: planModel.nextWeek()
        }
    }

    Flickable {
        id: scroller
        objectName: "planScroller"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: weekRow.bottom
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: grid.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        visible: planModel.view === PlanScreenModel.List
        T.ScrollBar.vertical: ScrollBar {}

        function show(item) {
            const p = item.mapToItem(grid, 0, 0)
            if (p.y < contentY)
                contentY = Math.max(0, p.y - 8)
            else if (p.y + item.height > contentY + height)
                contentY = Math.min(contentHeight - height, p.y + item.height - height + 8)
        }

        FocusScope {
            id: week
            objectName: "planWeek"
            width: scroller.width
            height: grid.implicitHeight
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Week of " + planModel.weekLabel

            Keys.onPressed: (event) => {
                const e = screen.keyboardEntry()
                const n = screen.dayAt(screen.kbDay).entries.length
                if (event.key === Qt.Key_Right) {
                    screen.moveKeyboard(screen.kbDay + 1, -1)
                } else if (event.key === Qt.Key_Left) {
                    screen.moveKeyboard(screen.kbDay - 1, -1)
                } else if (event.key === Qt.Key_Down) {
                    if (screen.kbIndex + 1 < n)
                        screen.moveKeyboard(screen.kbDay, screen.kbIndex + 1)
                    else if (screen.kbDay < 6)
                        screen.moveKeyboard(screen.kbDay + 1, -1)
                } else if (event.key === Qt.Key_Up) {
                    if (screen.kbIndex >= 0)
                        screen.moveKeyboard(screen.kbDay, screen.kbIndex - 1)
                    else if (screen.kbDay > 0)
                        screen.moveKeyboard(screen.kbDay - 1, screen.dayAt(screen.kbDay - 1).entries.length - 1)
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (e)
                        screen.openEntry(e)
                    else
                        screen.addTo(screen.dayAt(screen.kbDay).key)
                } else if (event.key === Qt.Key_S && event.modifiers === Qt.NoModifier) {
                    if (planModel.signedIn)
                        quickPick.openFor(screen.dayAt(screen.kbDay).key)
                } else if (event.key === Qt.Key_P && event.modifiers === Qt.NoModifier) {
                    const d = screen.dayAt(screen.kbDay)
                    if (planModel.signedIn)
                        peopleSheet.openDay(d.key, d.dayLabel, planModel.dayMeta[screen.kbDay]?.peopleCount ?? 0)
                } else if (event.key === Qt.Key_Delete && e) {
                    planModel.remove(e.id)
                } else if ((event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) && e) {
                    screen.openMenu(e)
                } else {
                    return
                }
                event.accepted = true
            }

            GridLayout {
                id: grid
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                columns: screen.wide ? 7 : 1
                columnSpacing: 8
                rowSpacing: 10

                Repeater {
                    id: dayCards
                    model: planModel.days
                    PlanDayCard {
                        required property var modelData
                        required property int index
                        objectName: "day" + index
                        day: modelData
                        meta: planModel.dayMeta[index] ?? ({})
                        compact: screen.wide
                        Layout.fillWidth: true
                        // Equal columns: the same preferred width for every card.
                        Layout.preferredWidth: screen.wide ? (grid.width - 6 * grid.columnSpacing) / 7 : grid.width
                        Layout.alignment: Qt.AlignTop
                        Layout.minimumHeight: screen.wide ? 160 : 0
                        keyboardIndex: week.activeFocus && screen.kbDay === index ? screen.kbIndex : -2
                        onAddRequested: screen.addTo(modelData.key)
                        onSuggestRequested: if (planModel.signedIn) quickPick.openFor(modelData.key)
                        onPeopleRequested: if (planModel.signedIn) peopleSheet.openDay(modelData.key, modelData.dayLabel, meta.peopleCount ?? 0)
                        onMenuRequested: (entry) => screen.openMenu(entry)
                        onMoveRequested: (entry, dayKey, slot) => planModel.moveTo(entry.id, dayKey, slot)
                    }
                }
            }
        }
    }

    BusyIndicator {
        objectName: "planLoading"
        anchors.centerIn: parent
        running: visible
        visible: planModel.view === PlanScreenModel.Loading
    }

    FailureState {
        objectName: "planError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: planModel.view === PlanScreenModel.Failed
        text: planModel.error
        onRetry: planModel.retry()
    }

    TonightSheet { id: tonightSheet }
    AutoPlanSheet {
        id: autoPlanSheet
        onThemesRequested: themesSheet.show()
    }
    ThemesSheet { id: themesSheet }

    RecipePickerSheet {
        id: recipePicker
        property string dayKey
        onPickedRecipe: (r) => planAdd.openFor(r.id, r.title, r.servings, "", dayKey)
        onPickedNote: (note) => planAdd.openFor(0, "", -1, note, dayKey)
    }
    PlanAddSheet {
        id: planAdd
        onAdded: (entry) => planModel.announcePlanned(entry.day, entry.slot)
    }
    QuickPickSheet {
        id: quickPick
        onPlanned: (message) => App.toasts.showMessage(message)
    }
    PeopleSheet {
        id: peopleSheet
        onChosen: (people, rescale) => {
            if (dayKey === "")
                planModel.setDefaultPeople(people, rescale)
            else
                planModel.setDayPeople(dayKey, people)
        }
    }
    GroceryAddFlow {
        id: groceryAdd
        objectName: "planGroceryAdd"
        appState: App
        onAskConfirm: bigAmounts.ask(groceryAdd)
    }
    BigAmountsDialog {
        id: bigAmounts
        objectName: "planBigAmounts"
    }
    PlanEntryMenu {
        id: entryMenu
        onChosen: (key, e) => {
            if (key === "open")
                planModel.openRecipe(e.recipeId)
            else if (key === "servings")
                servingsDialog.openFor(e)
            else if (key === "slot")
                slotSheet.openFor(e)
            else if (key === "move")
                movePicker.openFor(e)
            else if (key === "leftovers")
                leftoversSheet.openFor(e)
            else if (key === "cook")
                cookPicker.openForEntry(e)
            else if (key === "grocery")
                groceryAdd.addRecipe(e.recipeId, e.groceryFactor)
            else if (key === "conduct")
                planModel.conduct(e.day)
            else if (key === "remove")
                planModel.remove(e.id)
        }
    }

    // "Change meal": the four slots, the meal's own marked.
    Sheet {
        id: slotSheet
        objectName: "slotSheet"
        property var entry: ({})
        function openFor(e) {
            entry = e
            open()
        }
        onOpened: (slotRows.itemAt(0) as Item)?.forceActiveFocus()
        Repeater {
            id: slotRows
            model: PlanDays.slotKeys()
            ListItem {
                required property string modelData
                objectName: "slotRow_" + modelData
                Layout.fillWidth: true
                arrowKeys: true
                mark: "radio"
                checked: slotSheet.entry.slot === modelData
                text: PlanDays.slotLabel(modelData)
                onClicked: {
                    slotSheet.close()
                    planModel.setSlot(slotSheet.entry.id, modelData)
                }
            }
        }
    }

    DatePicker {
        id: movePicker
        property var entry: ({})
        earliest: new Date(today.getFullYear(), today.getMonth(), today.getDate() - 365)
        latest: new Date(today.getFullYear(), today.getMonth(), today.getDate() + 365)
        function openFor(e) {
            entry = e
            openAt(PlanDays.dateOf(e.day))
        }
        onPicked: (d) => planModel.moveToDay(entry.id, PlanDays.keyOf(d))
    }

    LeftoversSheet {
        id: leftoversSheet
        property var entry: ({})
        function openFor(e) {
            entry = e
            mealTitle = e.plainTitle
            open()
        }
        onPicked: (days) => planModel.makeLeftovers(entry.id, days)
    }

    CookPickerSheet {
        id: cookPicker
        property var entry: ({})
        function openForEntry(e) {
            entry = e
            openFor(e.cookId)
        }
        onPicked: (cookId) => planModel.setCook(entry.id, cookId)
    }

    Dialog {
        id: servingsDialog
        objectName: "servingsDialog"
        property var entry: ({})
        title: "Servings to cook"
        function openFor(e) {
            entry = e
            servingsField.text = e.servingsText
            open()
        }
        onOpened: {
            servingsField.forceActiveFocus()
            servingsField.selectAll()
        }
        function save() {
            servingsDialog.close()
            planModel.setServings(servingsDialog.entry.id, servingsField.text)
        }
        TextField {
            id: servingsField
            objectName: "servingsField"
            width: parent.width
            placeholderText: servingsDialog.entry.recipeServingsText ? "Recipe makes " + servingsDialog.entry.recipeServingsText : "e.g. 4"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*[.,]?[0-9]*/ }
            onAccepted: servingsDialog.save()
        }
        buttons: [
            Button { kind: "text"; text: "Cancel"; onClicked: servingsDialog.close() },
            Button { objectName: "servingsSave"; kind: "text"; text: "Save"; onClicked: servingsDialog.save() }
        ]
    }

    Dialog {
        id: clearDialog
        objectName: "clearWeekDialog"
        title: "Clear this week?"
        Label {
            width: parent.width
            text: "Every meal planned for this week will be removed. Your recipes and grocery list stay."
            wrapMode: Text.Wrap
        }
        buttons: [
            Button { kind: "text"; text: "Cancel"; onClicked: clearDialog.close() },
            Button {
                objectName: "clearWeekConfirm"
                kind: "text"
                danger: true
                text: "Clear"
                onClicked: {
                    clearDialog.close()
                    planModel.clearWeek()
                }
            }
        ]
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The auto-planner's wishes for the shown week. "Suggest a week" closes the sheet and asks for a
// dry run under a dialog that cannot be dismissed; the preview page shows what comes back.
Sheet {
    id: sheet
    objectName: "autoPlanSheet"
    sideMargin: 24
    spacing: 8
    height: parent ? Math.min(implicitHeight, Math.round(parent.height * 0.9)) : implicitHeight
    signal themesRequested()
    readonly property var chosenSlots: wishes.slotKeys
    readonly property var chosenCookbooks: wishes.chosenCookbooks

    function openFor(weekKey) {
        wishes.reset(weekKey)
        open()
    }
    onOpened: (slotChips.itemAt(0) as Item)?.forceActiveFocus()
    // What follows once the sheet has gone ("suggest" or "themes"), so that its closing does not
    // take the keyboard back from what comes next.
    property string next: ""
    onAboutToShow: next = ""
    onClosed: {
        const what = next
        next = ""
        if (what === "suggest")
            wishes.suggest()
        else if (what === "themes")
            themesRequested()
    }

    AutoPlanModel {
        id: wishes
        objectName: "autoPlanModel"
        appState: App
        onAskingChanged: {
            if (wishes.asking)
                progress.open()
            else
                progress.close()
        }
    }

    Label {
        Layout.fillWidth: true
        text: "Auto-plan the week"
        font: Theme.titleLarge
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        text: "Mains only in dinner and lunch — what you haven’t made in a while and what’s rated well, never the same recipe twice. You review the week before anything is added."
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }

    component Heading: Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        font: Theme.titleSmall
        wrapMode: Text.Wrap
    }
    component Note: Label {
        Layout.fillWidth: true
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }

    Heading { text: "Meals" }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            id: slotChips
            model: PlanDays.slotKeys()
            Chip {
                required property string modelData
                objectName: "autoSlot_" + modelData
                kind: "filter"
                text: PlanDays.slotLabel(modelData)
                chosen: sheet.chosenSlots.includes(modelData)
                onClicked: wishes.toggleSlot(modelData)
            }
        }
    }

    Heading { text: "Weekdays, total time" }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: [0, 30, 45, 60, 90]
            Chip {
                required property int modelData
                objectName: "autoWeekday_" + modelData
                text: modelData === 0 ? "Any" : "≤ " + modelData + " min"
                chosen: wishes.weekdayLimit === modelData
                onClicked: wishes.weekdayLimit = modelData
            }
        }
    }

    Heading { text: "Weekends, total time" }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: [0, 60, 90, 120, 180]
            Chip {
                required property int modelData
                objectName: "autoWeekend_" + modelData
                text: modelData === 0 ? "Any" : "≤ " + modelData + " min"
                chosen: wishes.weekendLimit === modelData
                onClicked: wishes.weekendLimit = modelData
            }
        }
    }

    Heading {
        text: "Only from these cookbooks"
        visible: App.cookbooks.count > 0
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        visible: App.cookbooks.count > 0
        Repeater {
            model: wishes.cookbookOptions
            Chip {
                required property var modelData
                required property int index
                objectName: "autoCookbook" + index
                kind: "filter"
                text: modelData.label
                chosen: sheet.chosenCookbooks.includes(modelData.id)
                onClicked: wishes.toggleCookbook(modelData.id)
            }
        }
    }

    Heading { text: "Don’t repeat anything from the last" }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: [{ days: 7, label: "week" }, { days: 14, label: "2 weeks" },
                    { days: 30, label: "month" }, { days: 0, label: "allow repeats" }]
            Chip {
                required property var modelData
                objectName: "autoAvoid_" + modelData.days
                text: modelData.label
                chosen: wishes.avoidDays === modelData.days
                onClicked: wishes.avoidDays = modelData.days
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: "Fewer groceries"
            font: Theme.titleSmall
        }
        Label {
            objectName: "overlapWord"
            text: wishes.overlapWord
            font: Theme.labelLarge
            color: Theme.primary
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Slider {
            objectName: "overlapSlider"
            Layout.fillWidth: true
            from: 0
            to: 1
            stepSize: 0.1
            snapMode: T.Slider.SnapAlways
            value: wishes.overlap
            onMoved: wishes.overlap = value
            Accessible.name: "Fewer groceries"
        }
        Label {
            objectName: "overlapValue"
            Layout.minimumWidth: 48
            horizontalAlignment: Text.AlignRight
            text: wishes.overlapValue
            font: Theme.labelLarge
        }
    }
    Note { text: "Prefers meals that share ingredients already in the week, so the shopping list gets shorter. Slide right for fewer items, left for more variety." }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: "Weekly budget"
            font: Theme.titleSmall
        }
        Label {
            objectName: "budgetWord"
            text: wishes.budgetWord
            font: Theme.labelLarge
            color: Theme.primary
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Slider {
            objectName: "budgetSlider"
            Layout.fillWidth: true
            from: 0
            to: 300
            stepSize: 10
            snapMode: T.Slider.SnapAlways
            value: wishes.budgetSlider
            onMoved: wishes.budget = value
            Accessible.name: "Weekly budget"
        }
        Label {
            objectName: "budgetValue"
            Layout.minimumWidth: 48
            horizontalAlignment: Text.AlignRight
            text: wishes.budgetValue
            font: Theme.labelLarge
        }
    }
    Note { text: "Steers the picks so the new groceries the week needs stay near the target, using cached Fred Meyer prices." }

    Item { implicitHeight: 4 }
    SwitchRow {
        objectName: "autoSides"
        Layout.fillWidth: true
        text: "Add a side to each main"
        detail: "Vegetables, salads, breads from your library"
        on: wishes.sides
        onFlipped: (on) => wishes.sides = on
    }
    SwitchRow {
        objectName: "autoSeasonal"
        Layout.fillWidth: true
        text: "Prefer in-season produce"
        detail: "A small nudge towards what’s good right now"
        on: wishes.seasonal
        onFlipped: (on) => wishes.seasonal = on
    }
    SwitchRow {
        objectName: "autoSales"
        Layout.fillWidth: true
        text: "Prefer what’s on sale at Fred Meyer"
        detail: "Checks promo prices for each candidate’s key ingredients (first run takes a little longer)"
        on: wishes.sales
        onFlipped: (on) => wishes.sales = on
    }
    SwitchRow {
        objectName: "autoBatch"
        Layout.fillWidth: true
        text: "Big batches feed two nights"
        detail: "A 6+ serving main gets a ♻ leftovers entry the next day — nothing to cook or buy"
        on: wishes.batch
        onFlipped: (on) => wishes.batch = on
    }
    SwitchRow {
        objectName: "autoPantry"
        Layout.fillWidth: true
        text: "Prefer what I have in the pantry"
        on: wishes.pantry
        onFlipped: (on) => wishes.pantry = on
    }
    SwitchRow {
        objectName: "autoFavourites"
        Layout.fillWidth: true
        text: "Favourites only"
        on: wishes.favoritesOnly
        onFlipped: (on) => wishes.favoritesOnly = on
    }
    SwitchRow {
        objectName: "autoReplace"
        Layout.fillWidth: true
        text: "Replace what’s already planned"
        detail: "Off: only empty slots are filled"
        on: wishes.replace
        onFlipped: (on) => wishes.replace = on
    }

    Button {
        objectName: "autoSuggest"
        Layout.fillWidth: true
        Layout.topMargin: 8
        kind: "filled"
        icon.name: "sparkle"
        text: "Suggest a week"
        enabled: wishes.canSuggest
        onClicked: {
            sheet.next = "suggest"
            sheet.close()
        }
    }
    Button {
        objectName: "autoThemes"
        Layout.alignment: Qt.AlignHCenter
        kind: "text"
        text: "Weekly themes (Taco Tuesday…)"
        onClicked: {
            sheet.next = "themes"
            sheet.close()
        }
    }

    // While the planner works; it closes itself when the answer (or a failure) is in.
    Dialog {
        id: progress
        objectName: "autoPlanProgress"
        closePolicy: T.Popup.NoAutoClose
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 16
            BusyIndicator {
                Layout.alignment: Qt.AlignTop
                running: progress.visible
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "autoPlanProgressText"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 40
                    verticalAlignment: Text.AlignVCenter
                    text: "Suggesting a week…"
                    font: Theme.titleMedium
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "autoPlanProgressSales"
                    Layout.fillWidth: true
                    visible: wishes.askingSales
                    text: "Checking sale prices at Fred Meyer. The first run is the slow one — prices are cached for 24 hours after that."
                    font: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Add to meal plan": the day, the meal and (for a recipe) the servings. `added` carries the
// new meal; a failure stays in the sheet.
Sheet {
    id: sheet
    objectName: "planAddSheet"
    signal added(var entry)
    sideMargin: 24
    spacing: 12

    // A recipe (id above 0) or a note; the first day as a key ("" for today).
    function openFor(recipeId, title, servings, note, dayKey) {
        addModel.setup(recipeId, title, servings, note, dayKey)
        open()
    }
    onOpened: addButton.forceActiveFocus()

    PlanAddModel {
        id: addModel
        objectName: "planAddModel"
        appState: App
        onAdded: (entry) => {
            sheet.close()
            sheet.added(entry)
        }
    }

    Label { text: "Add to meal plan"; font: Theme.titleLarge; Accessible.role: Accessible.Heading }
    Label {
        objectName: "planAddSubject"
        Layout.fillWidth: true
        text: addModel.subject
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Label { text: "Day"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: addModel.dayChips
            Chip {
                required property var modelData
                objectName: "dayChip_" + modelData.key
                text: modelData.label
                chosen: modelData.selected
                onClicked: addModel.dayKey = modelData.key
            }
        }
        Chip {
            objectName: "otherDayChip"
            kind: "action"
            icon.name: "calendar"
            text: addModel.otherLabel
            chosen: addModel.otherDay
            onClicked: picker.openAt(PlanDays.dateOf(addModel.dayKey))
        }
    }
    Label { text: "Meal"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: PlanDays.slotKeys()
            Chip {
                required property string modelData
                objectName: "slotChip_" + modelData
                text: PlanDays.slotLabel(modelData)
                chosen: addModel.slot === modelData
                onClicked: addModel.slot = modelData
            }
        }
    }
    Label { visible: addModel.hasRecipe; text: "Servings"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
    RowLayout {
        visible: addModel.hasRecipe
        spacing: 8
        IconButton {
            objectName: "servingsFewer"
            icon.name: "minus-circle"
            tip: "Fewer servings"
            enabled: addModel.canLower
            onClicked: addModel.fewer()
        }
        Label {
            objectName: "servingsValue"
            Layout.minimumWidth: 40
            horizontalAlignment: Text.AlignHCenter
            text: addModel.servingsText
            font: Theme.titleMedium
        }
        IconButton {
            objectName: "servingsMore"
            icon.name: "plus-circle"
            tip: "More servings"
            onClicked: addModel.more()
        }
    }
    Label {
        objectName: "scaleLine"
        visible: text !== ""
        Layout.fillWidth: true
        text: addModel.scaleLine
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    ErrorLine {
        objectName: "planAddError"
        Layout.fillWidth: true
        visible: addModel.error !== ""
        text: addModel.error
    }
    Button {
        id: addButton
        objectName: "planAddButton"
        Layout.alignment: Qt.AlignRight
        kind: "filled"
        icon.name: "event"
        text: addModel.addLabel
        enabled: !addModel.busy
        onClicked: addModel.add()
    }

    DatePicker {
        id: picker
        earliest: new Date(today.getFullYear(), today.getMonth(), today.getDate() - 365)
        latest: new Date(today.getFullYear(), today.getMonth(), today.getDate() + 365)
        onPicked: (d) => addModel.dayKey = PlanDays.keyOf(d)
    }
}

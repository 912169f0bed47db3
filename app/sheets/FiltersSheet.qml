pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The filters sheet: starts from the current query and changes nothing until "Apply".
Sheet {
    id: sheet
    objectName: "filtersSheet"
    required property LibraryScreenModel screenModel
    sideMargin: 24
    spacing: 14

    FiltersDraft {
        id: draft
        objectName: "filtersDraft"
        appState: App
    }

    function openFromQuery() {
        draft.reset()
        open()
    }
    onOpened: ingredientsField.forceActiveFocus()

    function apply() {
        draft.apply()
        sheet.close()
    }

    // Enter applies from anywhere in the sheet.
    handlesEnter: true
    onEnterPressed: sheet.apply()

    Label { text: "Filters"; font: Theme.titleLarge; Accessible.role: Accessible.Heading }

    Label { objectName: "ingredientsLabel"; text: "With ingredients"; font: Theme.titleSmall }
    EditField {
        id: ingredientsField
        objectName: "filterIngredients"
        Layout.fillWidth: true
        label: "With ingredients"
        escapeClears: false
        placeholderText: "chicken thighs, rice — all must appear"
        icon: "egg"
        text: draft.ingredients
        onTextEdited: draft.ingredients = text
    }

    Label { text: "Total time"; font: Theme.titleSmall }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: [0, 15, 30, 45, 60, 90]
            Chip {
                required property int modelData
                objectName: "time_" + modelData
                text: modelData === 0 ? "Any" : "≤ " + modelData + " min"
                chosen: draft.maxMin === modelData
                onClicked: draft.maxMin = modelData
            }
        }
    }

    Label { text: "Course"; font: Theme.titleSmall }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Chip {
            text: "Any"
            chosen: draft.course === ""
            onClicked: draft.course = ""
        }
        Repeater {
            model: sheet.screenModel.courseOptions
            Chip {
                required property var modelData
                objectName: "course_" + modelData.key
                text: modelData.label
                chosen: draft.course === modelData.key
                onClicked: draft.course = modelData.key
            }
        }
    }

    Label { text: "Rating"; font: Theme.titleSmall }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: [0, 3, 4, 4.5, 5]
            Chip {
                required property real modelData
                text: modelData === 0 ? "Any" : "★ " + modelData + "+"
                chosen: draft.minRating === modelData
                onClicked: draft.minRating = modelData
            }
        }
    }

    Label { text: "Cookbook"; font: Theme.titleSmall; visible: App.cookbooks.count > 0 }
    ComboBox {
        objectName: "filterCookbook"
        visible: App.cookbooks.count > 0
        Layout.fillWidth: true
        model: sheet.screenModel.cookbookOptions
        textRole: "label"
        currentIndex: sheet.screenModel.cookbookIndex(draft.cookbookId)
        onActivated: (index) => draft.cookbookId = sheet.screenModel.cookbookOptions[index].id
        Accessible.name: "Cookbook"
    }

    // The switch and its two lines as one row: a click anywhere toggles it.
    ListItem {
        objectName: "filterPantryRow"
        Layout.fillWidth: true
        padding: 0
        leftPadding: 0
        rightPadding: 0
        focusPolicy: Qt.NoFocus
        onClicked: draft.pantry = !draft.pantry
        contentItem: RowLayout {
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: "Uses what I have"; Layout.fillWidth: true }
                Label {
                    text: "Ranked by how much of each recipe is in your pantry"
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Switch {
                objectName: "filterPantry"
                checked: draft.pantry
                onToggled: draft.pantry = checked
                Accessible.name: "Uses what I have"
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        Button {
            objectName: "filtersClear"
            text: "Clear"
            kind: "text"
            onClicked: { draft.clear(); sheet.close() }
        }
        Button {
            objectName: "filtersApply"
            text: "Apply"
            kind: "filled"
            onClicked: sheet.apply()
        }
    }
}

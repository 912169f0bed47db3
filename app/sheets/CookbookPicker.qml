pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The cookbooks of one recipe: tick, create, save. Open with show(recipeId).
Sheet {
    id: sheet
    objectName: "cookbookPicker"
    sideMargin: 24
    spacing: 10

    readonly property alias model: picker

    function show(recipeId) {
        picker.openRecipe(recipeId)
        open()
    }

    CookbookPickerModel {
        id: picker
        objectName: "cookbookPickerModel"
        appState: App
        onSaved: sheet.close()
    }

    ColumnLayout {
        spacing: 2
        Label { text: "Cookbooks"; font: Theme.titleLarge; Accessible.role: Accessible.Heading }
        Label {
            objectName: "pickerRecipeTitle"
            Layout.fillWidth: true
            text: picker.recipeTitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.onSurfaceVariant
        }
    }

    BusyIndicator {
        objectName: "pickerLoading"
        Layout.alignment: Qt.AlignHCenter
        visible: picker.listView === CookbookPickerModel.Loading
        running: visible
    }
    FailureState {
        objectName: "pickerListError"
        Layout.fillWidth: true
        visible: picker.listView === CookbookPickerModel.Failed
        text: picker.listError
        onRetry: App.cookbooks.reload()
    }
    Label {
        objectName: "pickerEmpty"
        visible: picker.listView === CookbookPickerModel.Empty
        text: "No cookbooks yet — make one below."
        color: Theme.onSurfaceVariant
    }

    Repeater {
        model: picker.rows
        ListItem {
            required property var cookbookId
            required property string label
            required subtitle
            required property bool ticked
            required property int index
            objectName: "pickerRow" + index
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.leftMargin: -sheet.sideMargin
            Layout.rightMargin: -sheet.sideMargin
            leftPadding: sheet.sideMargin
            rightPadding: sheet.sideMargin
            enabled: !picker.busy
            // The model owns the tick: a click asks it, the binding shows its answer.
            mark: "check"
            checkable: false
            checked: ticked
            text: label
            onClicked: picker.setChosen(cookbookId, !ticked)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        EditField {
            id: newField
            objectName: "pickerNewName"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            label: "New cookbook…"
            icon: "plus"
            enabled: !picker.busy
            maximumLength: 80
            text: picker.newName
            onTextEdited: picker.newName = text
            onAccepted: picker.create()
        }
        Button {
            objectName: "pickerCreate"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: "Create"
            enabled: !picker.busy
            onClicked: picker.create()
        }
    }

    ErrorLine {
        objectName: "pickerError"
        Layout.fillWidth: true
        text: picker.error
    }

    Button {
        objectName: "pickerSave"
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
        Layout.alignment: Qt.AlignRight
        text: "Save"
        kind: "filled"
        enabled: !picker.busy && picker.recipeId > 0
        icon.name: "check"
        onClicked: picker.save()
    }
}

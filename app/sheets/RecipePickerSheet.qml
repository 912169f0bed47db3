pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// Choose a recipe of the library, or write a meal as a short note. `pickedRecipe` or
// `pickedNote` says which.
Sheet {
    id: sheet
    objectName: "recipePicker"
    property string title
    signal pickedRecipe(var recipe)
    signal pickedNote(string note)
    height: parent ? Math.round(parent.height * 0.85) : implicitHeight

    function openWith(t) {
        title = t
        search.text = ""
        noteField.text = ""
        open()
        picker.start()
    }
    onOpened: search.forceActiveFocus()

    RecipePickerModel {
        id: picker
        objectName: "recipePickerModel"
        appState: App
        query: search.text
    }

    function addNote() {
        const note = noteField.text.trim()
        if (note === "")
            return
        sheet.close()
        sheet.pickedNote(note)
    }

    Label {
        Layout.leftMargin: 24
        text: sheet.title
        font: Theme.titleLarge
        Accessible.role: Accessible.Heading
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 16
        TextField {
            id: search
            objectName: "pickerSearch"
            Layout.fillWidth: true
            icon: "search"
            placeholderText: "Search your library…"
            Keys.onDownPressed: (resultList.itemAt(0) as Item)?.forceActiveFocus()
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape && text !== "")
            Keys.onEscapePressed: text = ""
        }
        IconButton {
            objectName: "pickerClear"
            visible: search.text !== ""
            icon.name: "close"
            tip: "Clear"
            onClicked: { search.text = ""; search.forceActiveFocus() }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 16
        TextField {
            id: noteField
            objectName: "pickerNote"
            Layout.fillWidth: true
            placeholderText: "…or just a note: Leftovers, Eat out"
            maximumLength: 200
            onAccepted: sheet.addNote()
        }
        Button {
            objectName: "pickerAddNote"
            kind: "tonal"
            text: "Add note"
            onClicked: sheet.addNote()
        }
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        running: visible
        visible: picker.loading && !picker.searched
    }
    ErrorLine {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        visible: picker.error !== ""
        text: picker.error
    }
    Label {
        objectName: "pickerEmpty"
        Layout.leftMargin: 24
        visible: picker.searched && !picker.loading && picker.error === "" && picker.results.length === 0
        text: "No recipes match."
        color: Theme.onSurfaceVariant
    }
    Repeater {
        id: resultList
        model: picker.results
        ListItem {
            id: resultRow
            required property var modelData
            required property int index
            objectName: "pickerResult" + index
            Layout.fillWidth: true
            arrowKeys: true
            text: modelData.title
            subtitle: modelData.line
            Accessible.name: modelData.title
            contentItem: RowLayout {
                spacing: 12
                MealThumb { size: 44; imageUrl: resultRow.modelData.imageUrl }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        Layout.fillWidth: true
                        text: resultRow.modelData.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: resultRow.modelData.line
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                    }
                }
            }
            onClicked: {
                sheet.close()
                sheet.pickedRecipe(resultRow.modelData)
            }
        }
    }
}

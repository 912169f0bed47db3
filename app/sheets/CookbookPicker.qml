pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The cookbooks of one recipe: tick, create, save. Open with show(recipeId).
Drawer {
    id: sheet
    objectName: "cookbookPicker"
    edge: Qt.BottomEdge
    // Across the window (so the whole window dims); its content at most 640 wide and centred.
    width: parent ? parent.width : 800
    height: Math.min(content.implicitHeight + 48, (parent ? parent.height : 700) * 0.9)
    modal: true
    // Popups sit above the frame, outside its colours.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surfaceLow
    Material.foreground: Theme.onSurface
    font.family: Theme.bodyFamily
    Material.accent: Theme.primary
    Material.primary: Theme.primary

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

    ScrollView {
        id: scroller
        width: Math.min(parent.width, 640) - 48
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.horizontalCenter: parent.horizontalCenter
        contentWidth: availableWidth

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 10

            ColumnLayout {
                spacing: 2
                Label { text: "Cookbooks"; font.pixelSize: 22; font.bold: true }
                Label {
                    objectName: "pickerRecipeTitle"
                    Layout.fillWidth: true
                    text: picker.recipeTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    opacity: 0.65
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
                opacity: 0.7
            }

            Repeater {
                model: picker.rows
                CheckDelegate {
                    id: row
                    required property var cookbookId
                    required property string label
                    required property string subtitle
                    required property bool ticked
                    required property int index
                    objectName: "pickerRow" + index
                    Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                    Layout.fillWidth: true
                    enabled: !picker.busy
                    // The model owns the tick: a click asks it, the binding shows its answer.
                    checkable: false
                    checked: ticked
                    text: label
                    Accessible.name: label
                    Accessible.description: subtitle
                    Accessible.checkable: true
                    Accessible.checked: ticked
                    onClicked: picker.setChosen(cookbookId, !ticked)
                    contentItem: ColumnLayout {
                        spacing: 0
                        Label { text: row.label; Layout.fillWidth: true; elide: Text.ElideRight; rightPadding: row.indicator.width }
                        Label { text: row.subtitle; font.pixelSize: 12; opacity: 0.65 }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                IconField {
                    id: newField
                    objectName: "pickerNewName"
                    Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                    Layout.fillWidth: true
                    label: "New cookbook…"
                    icon: "qrc:/Kettlewise/assets/plus.svg"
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
                    Accessible.name: text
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
                highlighted: true
                enabled: !picker.busy && picker.recipeId > 0
                icon.source: "qrc:/Kettlewise/assets/check.svg"
                icon.color: Theme.onPrimary
                Accessible.name: text
                onClicked: picker.save()
            }
        }
    }
}

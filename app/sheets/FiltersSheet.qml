pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The filters sheet: starts from the current query and changes nothing until "Apply".
Drawer {
    id: sheet
    objectName: "filtersSheet"
    required property LibraryScreenModel screenModel
    edge: Qt.BottomEdge
    // Across the window (so the whole window dims); its content at most 640 wide and centred.
    width: parent ? parent.width : 640
    height: Math.min(content.implicitHeight + 48, (parent ? parent.height : 700) * 0.9)
    modal: true
    // Popups sit above the frame, outside its colours.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surfaceLow
    Material.foreground: Theme.onSurface
    font.family: Theme.bodyFamily
    Material.accent: Theme.primary
    Material.primary: Theme.primary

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

    ScrollView {
        id: scroller
        width: Math.min(parent.width, 640) - 48
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.horizontalCenter: parent.horizontalCenter
        contentWidth: availableWidth
        // Enter applies from anywhere in the sheet.
        Keys.onReturnPressed: sheet.apply()
        Keys.onEnterPressed: sheet.apply()

        ColumnLayout {
            id: content
            width: scroller.availableWidth
            spacing: 14

            Label { text: "Filters"; font.pixelSize: 22; font.bold: true; Accessible.role: Accessible.Heading }

            Label { objectName: "ingredientsLabel"; text: "With ingredients"; font.bold: true }
            IconField {
                id: ingredientsField
                objectName: "filterIngredients"
                Layout.fillWidth: true
                label: "With ingredients"
                escapeClears: false
                placeholderText: "chicken thighs, rice — all must appear"
                icon: "qrc:/Kettlewise/assets/egg.svg"
                text: draft.ingredients
                onTextEdited: draft.ingredients = text
            }

            Label { text: "Total time"; font.bold: true }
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

            Label { text: "Course"; font.bold: true }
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

            Label { text: "Rating"; font.bold: true }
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

            Label { text: "Cookbook"; font.bold: true; visible: App.cookbooks.count > 0 }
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
            ItemDelegate {
                objectName: "filterPantryRow"
                Layout.fillWidth: true
                padding: 0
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
                            opacity: 0.65
                            font.pixelSize: 12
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
                    flat: true
                    onClicked: { draft.clear(); sheet.close() }
                }
                Button {
                    objectName: "filtersApply"
                    text: "Apply"
                    highlighted: true
                    onClicked: sheet.apply()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The filters sheet: starts from the current query and changes nothing until "Apply".
Drawer {
    id: sheet
    objectName: "filtersSheet"
    required property var screenModel
    edge: Qt.BottomEdge
    width: parent ? parent.width : 800
    height: Math.min(content.implicitHeight + 48, (parent ? parent.height : 700) * 0.9)
    modal: true
    // Popups sit above the frame, outside its colours.
    Material.theme: App.systemDark ? Material.Dark : Material.Light
    Material.accent: "#2e7d5b"
    Material.primary: "#2e7d5b"

    property string ingredients: ""
    property int maxMin: 0
    property string course: ""
    property real minRating: 0
    property int cookbookIndex: 0
    property bool pantry: false

    function openFromQuery() {
        const q = App.libraryQuery
        ingredients = q.ingredients
        maxMin = q.maxMin
        course = q.course
        minRating = q.minRating
        cookbookIndex = screenModel.cookbookIndex(q.collectionId)
        pantry = q.pantry
        open()
    }

    ScrollView {
        anchors.fill: parent
        anchors.margins: 24
        contentWidth: availableWidth

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 14

            Label { text: "Filters"; font.pixelSize: 22; font.bold: true }

            IconField {
                objectName: "filterIngredients"
                Layout.fillWidth: true
                label: "With ingredients"
                placeholderText: "chicken thighs, rice — all must appear"
                icon: "qrc:/Kettlewise/assets/egg.svg"
                text: sheet.ingredients
                onTextEdited: sheet.ingredients = text
            }

            Label { text: "Total time"; font.bold: true }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [0, 15, 30, 45, 60, 90]
                    Button {
                        required property int modelData
                        text: modelData === 0 ? "Any" : "≤ " + modelData + " min"
                        highlighted: sheet.maxMin === modelData
                        flat: !highlighted
                        onClicked: sheet.maxMin = modelData
                    }
                }
            }

            Label { text: "Course"; font.bold: true }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    text: "Any"
                    highlighted: sheet.course === ""
                    flat: !highlighted
                    onClicked: sheet.course = ""
                }
                Repeater {
                    model: sheet.screenModel.courseOptions
                    Button {
                        required property var modelData
                        objectName: "course_" + modelData.key
                        text: modelData.label
                        highlighted: sheet.course === modelData.key
                        flat: !highlighted
                        onClicked: sheet.course = modelData.key
                    }
                }
            }

            Label { text: "Rating"; font.bold: true }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [0, 3, 4, 4.5, 5]
                    Button {
                        required property real modelData
                        text: modelData === 0 ? "Any" : "★ " + modelData + "+"
                        highlighted: sheet.minRating === modelData
                        flat: !highlighted
                        onClicked: sheet.minRating = modelData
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
                currentIndex: sheet.cookbookIndex
                onActivated: (index) => sheet.cookbookIndex = index
                Accessible.name: "Cookbook"
            }

            SwitchDelegate {
                objectName: "filterPantry"
                Layout.fillWidth: true
                checked: sheet.pantry
                onToggled: sheet.pantry = checked
                contentItem: ColumnLayout {
                    Label { text: "Uses what I have" }
                    Label { text: "Ranked by how much of each recipe is in your pantry"; opacity: 0.65; font.pixelSize: 12 }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "filtersClear"
                    text: "Clear"
                    flat: true
                    onClicked: { App.libraryQuery.clearFilters(); sheet.close() }
                }
                Button {
                    objectName: "filtersApply"
                    text: "Apply"
                    highlighted: true
                    onClicked: {
                        const book = sheet.screenModel.cookbookOptions[sheet.cookbookIndex]
                        App.libraryQuery.applyFilters(sheet.ingredients, sheet.maxMin, sheet.pantry,
                                                      book ? book.id : 0, sheet.minRating, sheet.course)
                        sheet.close()
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Use it up": recipes the pantry nearly covers, fewest missing things first. The course and
// how many missing things are allowed are chosen above; a card opens its recipe, "Plan it" puts
// it on the plan.
ScreenPage {
    id: screen
    objectName: "useItUpScreen"
    routeName: "/use-it-up"
    initialFocus: courseRow

    UseItUpModel {
        id: useUp
        objectName: "useItUpModel"
        appState: App
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: useUp.reload()
    }

    header: PageHeader {
        objectName: "useItUpHeader"
        title: "Use it up"
        flickable: list
    }

    ColumnLayout {
        id: choices
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: "What your pantry already covers — fewest missing items first."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Flow {
            id: courseRow
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [["main", "Main"], ["side", "Side"], ["breakfast", "Breakfast"], ["dessert", "Dessert"], ["any", "Any course"]]
                Chip {
                    id: courseChip
                    required property var modelData
                    objectName: "course_" + modelData[0]
                    text: modelData[1]
                    chosen: useUp.course === courseChip.modelData[0]
                    onClicked: useUp.course = courseChip.modelData[0]
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [0, 1, 2, 3, 5]
                Chip {
                    id: missingChip
                    required property int modelData
                    objectName: "missing_" + modelData
                    text: modelData === 0 ? "Nothing missing" : "Missing ≤ " + modelData
                    chosen: useUp.maxMissing === missingChip.modelData
                    onClicked: useUp.maxMissing = missingChip.modelData
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "useItUpList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: choices.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        clip: true
        visible: useUp.view === UseItUpModel.List
        model: useUp.items
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        T.ScrollBar.vertical: ScrollBar {}
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        bottomMargin: 32
        function currentRecipe() { return currentIndex >= 0 && currentIndex < count ? useUp.items[currentIndex] : null }
        Keys.onReturnPressed: if (currentRecipe()) App.router.push("/recipe/" + currentRecipe().id)
        Keys.onEnterPressed: if (currentRecipe()) App.router.push("/recipe/" + currentRecipe().id)
        Keys.onPressed: (event) => {
            if (currentRecipe() && event.key === Qt.Key_P) {
                screen.planIt(currentRecipe())
                event.accepted = true
            }
        }

        // qmllint disable unqualified
        delegate: T.ItemDelegate {
            id: card
            required property var modelData
            required property int index
            objectName: "useItUpCard" + index
            x: 16
            width: list.width - 32
            implicitHeight: cardRow.implicitHeight + 24
            padding: 12
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            Accessible.name: modelData.title
            Accessible.description: modelData.coverage
            onClicked: { list.currentIndex = index; App.router.push("/recipe/" + modelData.id) }
            background: Rectangle {
                radius: 12
                color: Theme.surfaceLow
                border.color: Theme.outlineVariant
                StateLayer { radius: 12; hovered: card.hovered; pressed: card.down }
                FocusRing { shown: card.ListView.isCurrentItem && list.activeFocus }
            }
            // qmllint disable deferred-property-id
            contentItem: RowLayout {
                id: cardRow
                spacing: 12
                MealThumb {
                    Layout.alignment: Qt.AlignTop
                    size: 56
                    imageUrl: card.modelData.image
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "useItUpTitle"
                        Layout.fillWidth: true
                        text: card.modelData.title
                        font.bold: true
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "useItUpCoverage"
                        text: card.modelData.coverage
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        visible: card.modelData.missing.length > 0
                        Repeater {
                            model: card.modelData.missing
                            Rectangle {
                                id: missingTag
                                required property string modelData
                                width: missingText.implicitWidth + 16
                                height: 24
                                radius: 12
                                color: Theme.surfaceHigh
                                Label {
                                    id: missingText
                                    anchors.centerIn: parent
                                    text: missingTag.modelData
                                    font: Theme.labelMedium
                                }
                            }
                        }
                    }
                    Label {
                        visible: card.modelData.missing.length === 0
                        text: "Everything’s in the pantry"
                        color: Theme.primary
                        font: Theme.bodySmall
                    }
                }
                Button {
                    objectName: "planIt"
                    kind: "tonal"
                    icon.name: "calendar"
                    text: "Plan it"
                    onClicked: screen.planIt(card.modelData)
                }
            }
            // qmllint enable deferred-property-id
        }
        // qmllint enable unqualified
    }

    function planIt(recipe) {
        planAdd.openFor(recipe.id, recipe.title, recipe.servings > 0 ? recipe.servings : -1, "", "")
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: useUp.view === UseItUpModel.Loading
    }
    Label {
        objectName: "useItUpError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: useUp.view === UseItUpModel.Failed
        text: useUp.error
    }
    EmptyState {
        objectName: "useItUpEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: choices.bottom
        anchors.topMargin: 32
        visible: useUp.view === UseItUpModel.Empty
        symbol: "🫙"
        title: "Nothing close enough"
        text: "Add what you have to the pantry (or scan a shelf), or allow a few more missing items."
        Button {
            objectName: "openPantryButton"
            text: "Open the pantry"
            icon.name: "kitchen"
            onClicked: App.router.go("/pantry")
        }
    }

    PlanAddSheet {
        id: planAdd
        onAdded: (entry) => useUp.announcePlanned(entry.day, entry.slot)
    }
}

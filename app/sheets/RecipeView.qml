pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// One recipe as a scrolling page: picture, title, facts, chips, the ingredients with the
// scaler, the steps and the nutrition panel. Lines keep a readable width; on wide windows the
// ingredients stand beside the steps.
Flickable {
    id: view
    property alias model: viewModel
    property alias recipe: viewModel.recipe
    property alias header: headerSlot.data
    property alias footer: footerSlot.data
    property real sidePadding: 16
    property real bottomPadding: 24
    readonly property bool twoColumns: width >= 1000
    signal sourceClicked()

    contentHeight: column.implicitHeight + bottomPadding
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    T.ScrollBar.vertical: ScrollBar {}

    RecipeViewModel { id: viewModel; objectName: "recipeViewModel" }

    // The keyboard's place in the page scrolls into view.
    function ensureVisible(item) {
        const p = item.mapToItem(column, 0, 0)
        if (p.y < contentY)
            contentY = p.y
        else if (p.y + item.height > contentY + height)
            contentY = Math.min(p.y + item.height - height, contentHeight - height)
    }

    ColumnLayout {
        id: column
        width: Math.min(view.width - 2 * view.sidePadding, view.twoColumns ? 1160 : 760)
        x: (view.width - width) / 2
        spacing: 12

        // The picture at 16:9: a plain panel while it loads, the Part's mark when it fails.
        Rectangle {
            objectName: "recipePicture"
            visible: viewModel.imageUrl !== ""
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(width * 9 / 16, 360)
            Layout.topMargin: 8
            radius: Theme.cardRadius
            color: Theme.secondaryContainer
            clip: true
            Image {
                id: picture
                anchors.fill: parent
                source: parent.width > 0 ? viewModel.imageUrl : ""
                sourceSize.width: width * Screen.devicePixelRatio
                sourceSize.height: height * Screen.devicePixelRatio
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
            Text {
                anchors.centerIn: parent
                visible: picture.status === Image.Error
                text: "🥘"
                font.pixelSize: 64
                Accessible.ignored: true
            }
        }

        ColumnLayout {
            id: headerSlot
            Layout.fillWidth: true
            spacing: 8
        }

        Label {
            objectName: "recipeTitle"
            Layout.fillWidth: true
            text: viewModel.title
            font: Theme.headlineMedium
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }

        Flow {
            Layout.fillWidth: true
            spacing: 0
            visible: viewModel.sourceLabel !== "" || viewModel.byline !== ""
            T.AbstractButton {
                id: sourceLink
                objectName: "sourceLink"
                visible: viewModel.sourceLabel !== ""
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Link
                Accessible.name: viewModel.sourceLabel
                onClicked: view.sourceClicked()
                contentItem: Text {
                    text: viewModel.sourceLabel
                    font.family: Theme.bodyFamily
                    font.pixelSize: Theme.bodyMedium.pixelSize
                    font.underline: true
                    color: Theme.primary
                }
                background: Item { FocusRing { shown: sourceLink.visualFocus; baseRadius: 2 } }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            Label {
                text: viewModel.byline
                visible: text !== ""
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text !== ""
            text: viewModel.description
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
        }

        // The facts: small capitals over their values.
        RowLayout {
            objectName: "recipeFacts"
            visible: viewModel.facts.length > 0
            spacing: 28
            Repeater {
                model: viewModel.facts
                ColumnLayout {
                    required property var modelData
                    spacing: 2
                    Label { text: parent.modelData.label; font: Theme.labelSmall; color: Theme.onSurfaceVariant }
                    Label { text: parent.modelData.value; font: Theme.titleSmall }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            visible: viewModel.chips.length > 0
            Repeater {
                model: viewModel.chips
                Rectangle {
                    required property string modelData
                    width: chipText.implicitWidth + 20
                    height: chipText.implicitHeight + 10
                    radius: 8
                    color: Theme.surfaceContainer
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: parent.modelData
                        font: Theme.labelMedium
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            columns: view.twoColumns ? 2 : 1
            columnSpacing: 40
            rowSpacing: 16

            // Ingredients, with the scaler at the heading's right.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: view.twoColumns ? 2 : 1
                Layout.alignment: Qt.AlignTop
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: "Ingredients"
                        font: Theme.titleLarge
                        Layout.fillWidth: true
                        Accessible.role: Accessible.Heading
                    }
                    Button {
                        objectName: "scaleReset"
                        visible: viewModel.showReset
                        kind: "text"
                        text: "Reset"
                        onClicked: viewModel.reset()
                    }
                    Rectangle {
                        implicitWidth: scaler.implicitWidth + 8
                        implicitHeight: scaler.implicitHeight + 4
                        radius: height / 2
                        color: Theme.surfaceContainer
                        Row {
                            id: scaler
                            anchors.centerIn: parent
                            IconButton {
                                objectName: "scaleFewer"
                                icon.name: "minus-circle"
                                tip: "Fewer"
                                onClicked: viewModel.fewer()
                            }
                            Label {
                                objectName: "scaleLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                leftPadding: 4
                                rightPadding: 4
                                text: viewModel.scaleLabel
                                font: Theme.labelLarge
                            }
                            IconButton {
                                objectName: "scaleMore"
                                icon.name: "plus-circle"
                                tip: "More"
                                onClicked: viewModel.more()
                            }
                        }
                    }
                }
                Label {
                    visible: viewModel.ingredientRows.length === 0
                    text: "No ingredients were found."
                    color: Theme.onSurfaceVariant
                }
                Repeater {
                    model: viewModel.ingredientRows
                    delegate: ColumnLayout {
                        id: ingredientSlot
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 0
                        SectionHeading {
                            visible: ingredientSlot.modelData.heading !== ""
                            text: ingredientSlot.modelData.heading
                        }
                        IngredientRow {
                            id: ingredientLine
                            visible: ingredientSlot.modelData.heading === ""
                            Layout.fillWidth: true
                            row: ingredientSlot.modelData
                            marked: viewModel.tickedPositions
                            onToggled: viewModel.toggleIngredient(ingredientSlot.modelData.position)
                            onActiveFocusChanged: if (activeFocus) view.ensureVisible(ingredientLine)
                        }
                    }
                }
            }

            // The steps, numbered from 1 across groups.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: view.twoColumns ? 3 : 1
                Layout.alignment: Qt.AlignTop
                spacing: 4
                Label {
                    text: "Instructions"
                    font: Theme.titleLarge
                    Accessible.role: Accessible.Heading
                }
                Label {
                    visible: viewModel.stepRows.length === 0
                    text: "No instructions were found."
                    color: Theme.onSurfaceVariant
                }
                Repeater {
                    model: viewModel.stepRows
                    delegate: ColumnLayout {
                        id: stepSlot
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 0
                        SectionHeading {
                            visible: stepSlot.modelData.heading !== ""
                            text: stepSlot.modelData.heading
                        }
                        StepRow {
                            id: stepLine
                            visible: stepSlot.modelData.heading === ""
                            Layout.fillWidth: true
                            row: stepSlot.modelData
                            marked: viewModel.donePositions
                            onToggled: viewModel.toggleStep(stepSlot.modelData.position)
                            onActiveFocusChanged: if (activeFocus) view.ensureVisible(stepLine)
                        }
                    }
                }
            }
        }

        // The nutrition the recipe's page gave, folded away.
        ColumnLayout {
            objectName: "nutritionPanel"
            visible: viewModel.hasNutritionPanel
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 6
            property bool open: false
            ListItem {
                id: nutritionToggle
                objectName: "nutritionPanelToggle"
                Layout.fillWidth: true
                leftPadding: 0
                text: viewModel.nutritionTitle
                icon.name: parent.open ? "chevron-down" : "chevron-right"
                Accessible.role: Accessible.Button
                onClicked: parent.open = !parent.open
            }
            Flow {
                Layout.fillWidth: true
                visible: parent.open
                spacing: 20
                Repeater {
                    model: viewModel.nutritionEntries
                    ColumnLayout {
                        required property var modelData
                        spacing: 0
                        Label { text: parent.modelData.label; font: Theme.labelSmall; color: Theme.onSurfaceVariant }
                        Label { text: parent.modelData.value; font: Theme.bodyMedium }
                    }
                }
            }
        }

        ColumnLayout {
            id: footerSlot
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
        }
    }
}

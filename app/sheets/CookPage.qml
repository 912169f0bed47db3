pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// One page of the cook screen: mise en place (index 0), a step, or the closing page. Lines stay
// at a readable width on wide windows; the page scrolls when it is longer than the window.
Flickable {
    id: page
    objectName: "cookPage" + index
    required property int index
    required property CookScreenModel cook
    // What the page asks its screen to do.
    signal startCooking()
    signal nextStep()
    signal customTimer(int step)
    signal madeIt()
    signal backToRecipe()
    signal startOver()

    readonly property string kind: index === 0 ? "mise" : index > cook.stepCount ? "closing" : "step"
    readonly property var step: kind === "step" ? cook.stepPages[index - 1] ?? null : null
    readonly property var doneSteps: cook.doneSteps
    readonly property bool stepDone: kind === "step" && doneSteps.indexOf(index - 1) >= 0
    // The page's first timer, for the T key: [seconds, label], or none.
    readonly property var firstTimer: kind === "mise"
        ? (cook.recipeTimers.length > 0 ? [cook.recipeTimers[0].seconds, cook.recipeTimers[0].label] : null)
        : kind === "step" && step !== null && step.timers.length > 0 ? [step.timers[0].seconds, step.timers[0].label] : null

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    clip: true
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: ScrollBar {}

    // Keeps a focused line in view as Tab walks the page.
    function reveal(item) {
        const p = item.mapToItem(column, 0, 0)
        const top = p.y + column.y
        if (top < contentY)
            contentY = Math.max(0, top - 16)
        else if (top + item.height > contentY + height)
            contentY = Math.min(contentHeight - height, top + item.height - height + 16)
    }

    ColumnLayout {
        id: column
        width: Math.min(page.width - 48, 760)
        x: (page.width - width) / 2
        y: 24
        spacing: 14

        // --- Mise en place ---
        ColumnLayout {
            visible: page.kind === "mise"
            Layout.fillWidth: true
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: page.cook.title
                font: Theme.headlineSmall
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            Label {
                Layout.fillWidth: true
                text: "Get everything out, measured and prepped. Tick as you go."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                IconButton {
                    objectName: "cookFewer"
                    icon.name: "minus-circle"
                    tip: "Fewer"
                    onClicked: page.cook.fewer()
                }
                Label {
                    objectName: "cookServings"
                    text: page.cook.servingsLabel
                    font: Theme.titleMedium
                }
                IconButton {
                    objectName: "cookMore"
                    icon.name: "plus-circle"
                    tip: "More"
                    onClicked: page.cook.more()
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "cookReadList"
                    icon.name: "speaker"
                    tip: "Read the list aloud"
                    onClicked: page.cook.readPage(0)
                }
                Label {
                    objectName: "cookTickCount"
                    text: page.cook.tickCount
                    font: Theme.labelLarge
                    color: Theme.onSurfaceVariant
                }
            }
            Label {
                visible: page.cook.recipeTimers.length > 0
                Layout.topMargin: 4
                text: "TIMERS IN THIS RECIPE"
                font: Theme.labelMedium
                color: Theme.primary
                Accessible.role: Accessible.Heading
            }
            Flow {
                visible: page.cook.recipeTimers.length > 0
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: page.kind === "mise" ? page.cook.recipeTimers : []
                    delegate: Chip {
                        required property var modelData
                        objectName: "recipeTimerChip"
                        icon.name: "timer"
                        text: modelData.label
                        onClicked: page.cook.startTimer(modelData.seconds, modelData.label)
                        onActiveFocusChanged: if (activeFocus) page.reveal(this)
                    }
                }
            }
            Repeater {
                model: page.kind === "mise" ? page.cook.ingredientLines : []
                delegate: ColumnLayout {
                    id: lineBlock
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        visible: lineBlock.modelData.heading !== ""
                        Layout.topMargin: 8
                        text: lineBlock.modelData.heading
                        font: Theme.labelMedium
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                    }
                    IngredientRow {
                        Layout.fillWidth: true
                        row: lineBlock.modelData
                        marked: page.cook.tickedIngredients
                        onToggled: page.cook.toggleIngredient(lineBlock.modelData.position)
                        onActiveFocusChanged: if (activeFocus) page.reveal(this)
                    }
                }
            }
            Button {
                objectName: "startCooking"
                Layout.topMargin: 8
                kind: "filled"
                icon.name: "play"
                text: page.cook.startLabel
                onClicked: page.startCooking()
                onActiveFocusChanged: if (activeFocus) page.reveal(this)
            }
        }

        // --- One step ---
        ColumnLayout {
            visible: page.kind === "step" && page.step !== null
            Layout.fillWidth: true
            spacing: 14
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: Theme.primary
                    Label {
                        anchors.centerIn: parent
                        text: page.index
                        font: Theme.titleMedium
                        color: Theme.onPrimary
                    }
                }
                Label {
                    visible: page.step !== null && page.step.section !== ""
                    text: page.step !== null ? page.step.section : ""
                    font: Theme.labelLarge
                    color: Theme.primary
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "cookReadStep"
                    icon.name: "speaker"
                    tip: "Read this step aloud"
                    onClicked: page.cook.readPage(page.index)
                }
                Button {
                    objectName: "cookMarkDone"
                    kind: "text"
                    icon.name: page.stepDone ? "check-circle" : "circle"
                    text: page.stepDone ? "Done" : "Mark done"
                    onClicked: page.cook.toggleStep(page.index - 1)
                }
            }
            Label {
                objectName: "cookStepText"
                Layout.fillWidth: true
                text: page.step !== null ? page.step.text : ""
                font.family: Theme.bodyFamily
                font.pixelSize: Math.round(Theme.bodyLarge.pixelSize * 1.45)
                lineHeight: 1.45
                wrapMode: Text.Wrap
                color: page.stepDone ? Theme.onSurfaceVariant : Theme.onSurface
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: page.step !== null ? page.step.timers : []
                    delegate: Chip {
                        required property var modelData
                        objectName: "stepTimerChip"
                        icon.name: "timer"
                        text: modelData.text
                        onClicked: page.cook.startTimer(modelData.seconds, modelData.label)
                    }
                }
                Chip {
                    objectName: "customTimerChip"
                    icon.name: "alarm"
                    text: page.step !== null && page.step.timers.length > 0 ? "Custom…" : "Timer…"
                    onClicked: page.customTimer(page.index)
                }
            }
            Label {
                visible: page.step !== null && page.step.mentioned.length > 0
                Layout.topMargin: 6
                text: "FOR THIS STEP"
                font: Theme.labelMedium
                color: Theme.primary
                Accessible.role: Accessible.Heading
            }
            Repeater {
                model: page.step !== null ? page.step.mentioned : []
                delegate: Text {
                    required property var modelData
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    font.family: Theme.bodyFamily
                    font.pixelSize: Theme.bodyLarge.pixelSize
                    color: Theme.onSurface
                    text: (modelData.amount !== "" ? "<b>" + page.esc(modelData.amount) + "</b> " : "") + page.esc(modelData.name)
                }
            }
        }

        // --- The end ---
        ColumnLayout {
            visible: page.kind === "closing"
            Layout.fillWidth: true
            Layout.topMargin: 32
            spacing: 14
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "🎉"
                font.pixelSize: 56
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.cook.title
                font: Theme.headlineSmall
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "All steps done. Plate up!"
                color: Theme.onSurfaceVariant
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: false
                Layout.preferredWidth: 320
                Layout.topMargin: 8
                spacing: 8
                Button {
                    objectName: "closingMadeIt"
                    Layout.fillWidth: true
                    kind: "filled"
                    icon.name: "star-outline"
                    text: "Made it — rate it"
                    onClicked: page.madeIt()
                }
                Button {
                    objectName: "closingBack"
                    Layout.fillWidth: true
                    kind: "tonal"
                    icon.name: "back"
                    text: "Back to the recipe"
                    onClicked: page.backToRecipe()
                }
                Button {
                    objectName: "closingStartOver"
                    Layout.fillWidth: true
                    kind: "text"
                    icon.name: "restart"
                    text: "Start over"
                    onClicked: page.startOver()
                }
            }
        }
    }

    function esc(s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}

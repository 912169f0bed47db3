pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Smart fix": the model's clean-up of one recipe, before against after, applied or kept as is.
// It opens for a queued proposal or for one recipe tidied on the spot.
ScreenPage {
    id: screen
    objectName: "tidyScreen"
    initialFocus: tidy.view === TidyModel.Proposal ? applyButton : tidy.view === TidyModel.Failed && retryButton.visible ? retryButton : null

    TidyModel {
        id: tidy
        objectName: "tidyModel"
        appState: App
        // The answer comes after the page took the keyboard: its main button takes it over.
        onChanged: settleFocus.restart()
    }
    Timer {
        id: settleFocus
        interval: 0
        onTriggered: {
            if (screen.activeFocus && screen.Window.activeFocusItem === screen && screen.initialFocus
                    && screen.initialFocus.visible && screen.initialFocus.enabled)
                screen.initialFocus.forceActiveFocus()
        }
    }
    Component.onCompleted: tidy.open(screen.routeName, screen.routeParams.id)
    onLeaving: tidy.leave()

    // The arrows and page keys read on through a long recipe from wherever the keyboard is.
    Keys.onPressed: (event) => {
        if (!body.visible)
            return
        const step = event.key === Qt.Key_Down ? 48 : event.key === Qt.Key_Up ? -48
                   : event.key === Qt.Key_PageDown ? body.height * 0.9 : event.key === Qt.Key_PageUp ? -body.height * 0.9 : 0
        if (step === 0)
            return
        const flick = body.contentItem as Flickable
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY + step))
        event.accepted = true
    }

    header: PageHeader {
        objectName: "tidyHeader"
        title: "Smart fix"
        flickable: body.contentItem as Flickable
    }

    ColumnLayout {
        objectName: "tidyWorking"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: tidy.view === TidyModel.Working
        spacing: 12
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Asking the model to tidy this recipe…"
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Usually 10–30 seconds."
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
    }

    ColumnLayout {
        objectName: "tidyFailed"
        anchors.centerIn: parent
        width: Math.min(440, parent.width - 32)
        visible: tidy.view === TidyModel.Failed
        spacing: 12
        // A wand, struck through.
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48
            implicitHeight: 48
            Icon { anchors.fill: parent; name: "sparkle"; size: 48 }
            Rectangle {
                anchors.centerIn: parent
                width: 60
                height: 4
                radius: 2
                rotation: -45
                color: Theme.onSurfaceVariant
                border.width: 1
                border.color: Theme.surface
            }
        }
        Label {
            objectName: "tidyError"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: tidy.errorText
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "tidyNeedsKey"
            Layout.fillWidth: true
            visible: tidy.notConfigured
            horizontalAlignment: Text.AlignHCenter
            text: "An admin adds the model key under Settings → Server settings → Smart clean-up."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Button {
            id: retryButton
            objectName: "tidyRetry"
            Layout.alignment: Qt.AlignHCenter
            visible: !tidy.notConfigured
            kind: "filled"
            icon.name: "refresh"
            text: "Try again"
            onClicked: tidy.retry()
        }
    }

    ScrollView {
        id: body
        objectName: "tidyBody"
        anchors.fill: parent
        visible: tidy.view === TidyModel.Proposal
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(720, body.availableWidth - 32)
            x: (body.availableWidth - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 4 }

            Card {
                objectName: "tidySummary"
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    Label {
                        objectName: "tidySummaryText"
                        Layout.fillWidth: true
                        text: tidy.summaryText
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: tidy.changeLines
                        delegate: Label {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            wrapMode: Text.Wrap
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Your notes, tags, cookbooks and favourite are untouched either way."
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            RowLayout {
                spacing: 8
                Chip {
                    objectName: "tidyBefore"
                    text: "Before"
                    chosen: tidy.side === "before"
                    onClicked: tidy.side = "before"
                }
                Chip {
                    objectName: "tidyAfter"
                    text: "After"
                    chosen: tidy.side === "after"
                    onClicked: tidy.side = "after"
                }
            }

            Label {
                Layout.topMargin: 4
                text: "Ingredients"
                font: Theme.titleMedium
                Accessible.role: Accessible.Heading
            }
            Repeater {
                model: tidy.ingredientLines
                delegate: ColumnLayout {
                    id: line
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.topMargin: line.index > 0 ? 8 : 0
                        visible: line.modelData.heading !== ""
                        text: line.modelData.heading
                        font: Theme.labelMedium
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                    }
                    Label {
                        objectName: "tidyIngredient" + line.index
                        Layout.fillWidth: true
                        text: line.modelData.text
                        wrapMode: Text.Wrap
                    }
                }
            }

            Label {
                Layout.topMargin: 8
                text: "Steps"
                font: Theme.titleMedium
                Accessible.role: Accessible.Heading
            }
            Repeater {
                model: tidy.stepLines
                delegate: Label {
                    required property string modelData
                    required property int index
                    objectName: "tidyStep" + index
                    Layout.fillWidth: true
                    Layout.bottomMargin: 4
                    text: modelData
                    wrapMode: Text.Wrap
                }
            }

            Item { Layout.preferredHeight: 12 }
        }
    }

    footer: Rectangle {
        objectName: "tidyBar"
        visible: tidy.view === TidyModel.Proposal
        implicitHeight: visible ? 64 : 0
        color: Theme.surfaceContainer
        // The buttons end where the text above them does.
        RowLayout {
            width: Math.min(720, parent.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            spacing: 12
            Item { Layout.fillWidth: true }
            Button {
                objectName: "tidyKeep"
                kind: "outlined"
                text: "Keep as is"
                enabled: !tidy.busy
                onClicked: tidy.keep()
            }
            BusyIndicator {
                objectName: "tidyApplying"
                implicitWidth: 20
                implicitHeight: 20
                visible: tidy.applying
                running: visible
            }
            Button {
                id: applyButton
                objectName: "tidyApply"
                kind: "filled"
                text: tidy.applying ? "Applying…" : "Apply the fix"
                enabled: !tidy.busy
                onClicked: tidy.apply()
            }
        }
    }
}

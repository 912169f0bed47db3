pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The dinner conductor: when to start each dish so that everything is ready together. Once
// started, the due step is highlighted and finished ones are struck through; a click (or
// Space) ticks a step off by hand.
ScreenPage {
    id: screen
    objectName: "conductorScreen"
    initialFocus: stepList

    ConductorScreenModel {
        id: conductor
        objectName: "conductorModel"
        appState: App
        day: screen.routeParams.day ?? ""
    }
    onLeaving: conductor.close()

    header: PageHeader {
        title: "Dinner conductor"
        flickable: stepList
    }

    Label {
        objectName: "conductorMessage"
        anchors.centerIn: parent
        width: Math.min(520, parent.width - 48)
        visible: conductor.message !== ""
        text: conductor.message
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: conductor.message === "" && conductor.loading
    }

    // The headline stays in view above the steps.
    Rectangle {
        id: headCard
        objectName: "conductorHeadline"
        visible: stepList.visible
        x: stepList.side
        y: 8
        width: screen.width - 2 * stepList.side
        height: headColumn.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.surfaceContainer
        ColumnLayout {
            id: headColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 6
            Label {
                objectName: "conductorHeadlineText"
                Layout.fillWidth: true
                text: conductor.headline
                font: Theme.titleMedium
                wrapMode: Text.Wrap
            }
            Repeater {
                model: conductor.trackLines
                Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    ListView {
        id: stepList
        objectName: "conductorSteps"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: headCard.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 0
        anchors.bottomMargin: startBar.visible ? startBar.height : 0
        visible: conductor.message === "" && !conductor.loading
        clip: true
        spacing: 8
        focus: true
        keyNavigationEnabled: true
        activeFocusOnTab: true
        model: conductor.steps
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar {}
        readonly property real side: Math.max(16, (width - 760) / 2)
        Keys.onSpacePressed: if (currentIndex >= 0) conductor.toggle(currentIndex)
        Keys.onReturnPressed: if (currentIndex >= 0) conductor.toggle(currentIndex)

        topMargin: 8
        bottomMargin: 16

        delegate: T.ItemDelegate {
            id: step
            required property var modelData
            required property int index
            objectName: "conductorStep" + index
            x: stepList.side
            width: stepList.width - 2 * stepList.side
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            padding: 12
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            Accessible.name: modelData.title + ". " + modelData.text
            Accessible.checkable: true
            Accessible.checked: modelData.over
            onClicked: {
                stepList.currentIndex = index
                conductor.toggle(index)
            }
            background: Rectangle {
                radius: Theme.cardRadius
                color: step.modelData.now ? Theme.primaryContainer : Theme.surfaceLow
                border.width: step.ListView.isCurrentItem && stepList.activeFocus ? 2 : 1
                border.color: step.ListView.isCurrentItem && stepList.activeFocus ? Theme.primary : Theme.outlineVariant
            }
            contentItem: RowLayout {
                spacing: 12
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: step.modelData.at
                        font: Theme.labelLarge
                        color: step.modelData.now ? Theme.onPrimaryContainer : Theme.onSurface
                    }
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: step.modelData.passive ? "clock" : "pot"
                        size: 20
                        color: step.modelData.now ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: step.modelData.title
                        font: Theme.labelLarge
                        color: step.modelData.now ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "conductorStepText"
                        Layout.fillWidth: true
                        text: step.modelData.text
                        font.strikeout: step.modelData.over
                        color: step.modelData.now ? Theme.onPrimaryContainer : Theme.onSurface
                        opacity: step.modelData.over ? 0.55 : 1
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    Rectangle {
        id: startBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        color: Theme.surface
        visible: conductor.message === "" && !conductor.loading && !conductor.started
        Button {
            objectName: "conductorStart"
            anchors.centerIn: parent
            kind: "filled"
            icon.name: "play"
            text: conductor.startLabel
            onClicked: conductor.start()
        }
    }
}

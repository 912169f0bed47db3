pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Suggest a meal" for one day: a few ideas for a slot, more on request, one click to plan.
Sheet {
    id: sheet
    objectName: "quickPickSheet"
    signal planned(string message)
    sideMargin: 24
    spacing: 10

    function openFor(dayKey) {
        pick.dayKey = dayKey
        pick.slot = "dinner"
        open()
        pick.load(false)
    }
    onOpened: moreButton.forceActiveFocus()

    QuickPickModel {
        id: pick
        objectName: "quickPickModel"
        appState: App
        onDone: (message) => {
            sheet.close()
            sheet.planned(message)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "quickPickTitle"
            Layout.fillWidth: true
            text: pick.title
            font: Theme.titleLarge
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        IconButton {
            objectName: "quickPickDifferent"
            icon.name: "refresh"
            tip: "Different suggestions"
            enabled: !pick.loading
            onClicked: pick.load(true)
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: PlanDays.slotKeys()
            Chip {
                required property string modelData
                objectName: "quickSlot_" + modelData
                text: PlanDays.slotLabel(modelData)
                chosen: pick.slot === modelData
                onClicked: pick.slot = modelData
            }
        }
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        running: visible
        visible: pick.loading
    }
    ErrorLine {
        objectName: "quickPickError"
        Layout.fillWidth: true
        visible: pick.error !== "" && !pick.loading
        text: pick.error
    }
    Label {
        objectName: "quickPickEmpty"
        Layout.fillWidth: true
        visible: !pick.loading && pick.error === "" && pick.options.length === 0
        text: pick.emptyText
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    Repeater {
        model: pick.loading ? [] : pick.options
        Card {
            id: option
            required property var modelData
            required property int index
            objectName: "quickOption" + index
            Layout.fillWidth: true
            padding: 10
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12
                MealThumb { size: 52; imageUrl: option.modelData.imageUrl }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: option.modelData.title
                        font: Theme.titleSmall
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: option.modelData.meta
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: option.modelData.side !== ""
                        text: "+ " + option.modelData.side
                        font: Theme.bodySmall
                        elide: Text.ElideRight
                    }
                }
                Button {
                    objectName: "quickAdd" + option.index
                    kind: "tonal"
                    text: "Add"
                    enabled: pick.adding < 0
                    Accessible.name: "Add " + option.modelData.title
                    onClicked: pick.add(option.index)
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        running: visible
                        visible: pick.adding === option.index
                    }
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            id: moreButton
            objectName: "quickPickMore"
            kind: "text"
            icon.name: "refresh"
            text: "Other ideas"
            enabled: !pick.loading
            onClicked: pick.load(true)
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: "Mains only · a side rides along"
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Kettlewise

// How many are eating: the household's default (with an offer to rescale the week) or one
// day's count. The number stays between 1 and 50.
Sheet {
    id: sheet
    objectName: "peopleSheet"
    // "" for the household default, else the day's key.
    property string dayKey: ""
    property string dayLabel: ""
    property int count: 4
    // people 0 means "back to the default".
    signal chosen(int people, bool rescale)
    sideMargin: 24
    spacing: 12

    function openDefault(n) {
        dayKey = ""
        count = Math.max(1, Math.min(50, n > 0 ? n : 4))
        open()
    }
    function openDay(key, label, n) {
        dayKey = key
        dayLabel = label
        count = Math.max(1, Math.min(50, n > 0 ? n : 4))
        open()
    }
    onOpened: plus.forceActiveFocus()

    Label {
        objectName: "peopleTitle"
        text: sheet.dayKey === "" ? "How many are eating?" : "People on " + sheet.dayLabel
        font: Theme.titleLarge
        Accessible.role: Accessible.Heading
    }
    Label {
        visible: sheet.dayKey === ""
        Layout.fillWidth: true
        text: "New meals are planned for this many servings; the grocery list scales to match. Tap 👥 on a day to change just that day."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 16
        IconButton {
            objectName: "peopleFewer"
            icon.name: "minus-circle"
            iconSize: 28
            tip: "Fewer"
            enabled: sheet.count > 1
            onClicked: sheet.count = Math.max(1, sheet.count - 1)
        }
        Label {
            objectName: "peopleCount"
            Layout.minimumWidth: 64
            horizontalAlignment: Text.AlignHCenter
            text: sheet.count
            font: Theme.displaySmall
            Accessible.name: sheet.count + " people"
        }
        IconButton {
            id: plus
            objectName: "peopleMore"
            icon.name: "plus-circle"
            iconSize: 28
            tip: "More"
            enabled: sheet.count < 50
            onClicked: sheet.count = Math.min(50, sheet.count + 1)
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button {
            objectName: "peopleDefault"
            visible: sheet.dayKey === ""
            kind: "filled"
            text: "Use as the default"
            onClicked: { sheet.close(); sheet.chosen(sheet.count, false) }
        }
        Button {
            objectName: "peopleRescale"
            visible: sheet.dayKey === ""
            kind: "tonal"
            text: "Default + rescale every meal this week"
            onClicked: { sheet.close(); sheet.chosen(sheet.count, true) }
        }
        Button {
            objectName: "peopleSetDay"
            visible: sheet.dayKey !== ""
            kind: "filled"
            text: "Set — meals that day rescale"
            onClicked: { sheet.close(); sheet.chosen(sheet.count, false) }
        }
        Button {
            objectName: "peopleBackToDefault"
            visible: sheet.dayKey !== ""
            kind: "tonal"
            text: "Back to the default"
            onClicked: { sheet.close(); sheet.chosen(0, false) }
        }
    }
}

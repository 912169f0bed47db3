pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// A month of days to pick one from, between earliest and latest (by default 1 January 2000 and
// today). Arrows move the month.
Dialog {
    id: dialog
    objectName: "datePicker"
    signal picked(date day)
    property date shown: new Date()
    property date chosen: new Date()
    readonly property date today: new Date()
    property date earliest: new Date(2000, 0, 1)
    property date latest: today
    readonly property date first: new Date(shown.getFullYear(), shown.getMonth(), 1)
    width: 340
    title: Qt.formatDate(shown, "MMMM yyyy")

    function openAt(d) {
        chosen = d
        shown = new Date(d.getFullYear(), d.getMonth(), 1)
        open()
    }
    function moveMonth(n) {
        const next = new Date(shown.getFullYear(), shown.getMonth() + n, 1)
        const lastOfNext = new Date(next.getFullYear(), next.getMonth() + 1, 0)
        if (lastOfNext < new Date(earliest.getFullYear(), earliest.getMonth(), earliest.getDate()) || next > latest)
            return
        shown = next
    }

    RowLayout {
        Layout.fillWidth: true
        IconButton { objectName: "monthBack"; icon.name: "chevron-left"; tip: "Previous month"; onClicked: dialog.moveMonth(-1) }
        Item { Layout.fillWidth: true }
        IconButton { objectName: "monthOn"; icon.name: "chevron-right"; tip: "Next month"; onClicked: dialog.moveMonth(1) }
    }
    GridLayout {
        columns: 7
        columnSpacing: 2
        rowSpacing: 2
        Repeater {
            model: ["S", "M", "T", "W", "T", "F", "S"]
            Label {
                required property string modelData
                Layout.preferredWidth: 40
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                font: Theme.labelSmall
                color: Theme.onSurfaceVariant
            }
        }
        Repeater {
            model: 42
            Button {
                id: cell
                required property int index
                readonly property date day: new Date(dialog.first.getFullYear(), dialog.first.getMonth(),
                                                     index - dialog.first.getDay() + 1)
                readonly property bool inMonth: day.getMonth() === dialog.first.getMonth()
                readonly property bool isChosen: day.toDateString() === dialog.chosen.toDateString()
                Layout.preferredWidth: 40
                Layout.preferredHeight: 36
                leftPadding: 0
                rightPadding: 0
                visible: inMonth
                enabled: day <= dialog.latest
                         && day >= new Date(dialog.earliest.getFullYear(), dialog.earliest.getMonth(), dialog.earliest.getDate())
                kind: isChosen ? "filled" : "text"
                text: day.getDate()
                Accessible.name: Qt.formatDate(day, "dddd d MMMM yyyy")
                onClicked: {
                    dialog.picked(cell.day)
                    dialog.close()
                }
            }
        }
    }
    buttons: [
        Button { kind: "text"; text: "Cancel"; onClicked: dialog.close() }
    ]
}

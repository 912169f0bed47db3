pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// One day of the week: its name and date, the day's metadata, "Suggest a meal", "Add a meal"
// and its meals. Meals dragged onto the card move to this day; onto a meal, to its slot too.
Rectangle {
    id: card
    required property var day
    // Energy and people of the day; empty until the week's metadata is in.
    property var meta: ({})
    property bool compact: false
    // The keyboard's place: -1 the day itself, otherwise a meal's index; -2 elsewhere.
    property int keyboardIndex: -2
    signal addRequested()
    signal suggestRequested()
    signal peopleRequested()
    signal menuRequested(var entry)
    signal moveRequested(var entry, string day, string slot)

    readonly property bool isToday: day.isToday === true
    radius: Theme.cardRadius
    color: Theme.surfaceLow
    border.width: isToday ? 2 : (keyboardIndex === -1 ? 2 : 1)
    border.color: keyboardIndex === -1 ? Theme.primary : isToday ? Theme.primary : Theme.outlineVariant
    implicitHeight: body.implicitHeight + 20
    Accessible.role: Accessible.Grouping
    Accessible.name: day.weekday + " " + day.dayMonth

    DropArea {
        anchors.fill: parent
        keys: ["kw-plan-entry"]
        readonly property string dayKey: card.day.key
        readonly property string slot: ""
        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            color: Theme.alpha(Theme.primary, 0.08)
            visible: parent.containsDrag
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 4

        // One row on a full-width card; on a narrow column, the name and "Today" over the date
        // and energy, then the day's buttons.
        GridLayout {
            Layout.fillWidth: true
            columnSpacing: 6
            rowSpacing: 0
            Label {
                objectName: "dayName"
                Layout.row: 0
                Layout.column: 0
                Layout.fillWidth: card.compact
                text: card.day.weekday
                elide: Text.ElideRight
                font.family: Theme.bodyFamily
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.Bold
                color: card.isToday ? Theme.primary : Theme.onSurface
            }
            Label {
                Layout.row: card.compact ? 1 : 0
                Layout.column: card.compact ? 0 : 1
                text: card.day.dayMonth
                color: Theme.onSurfaceVariant
            }
            Rectangle {
                objectName: "todayBadge"
                Layout.row: 0
                Layout.column: card.compact ? 1 : 2
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                visible: card.isToday
                implicitWidth: todayText.implicitWidth + 12
                implicitHeight: todayText.implicitHeight + 4
                radius: height / 2
                color: Theme.primary
                Label {
                    id: todayText
                    anchors.centerIn: parent
                    text: "Today"
                    font: Theme.labelSmall
                    color: Theme.onPrimary
                }
            }
            Item {
                Layout.row: 0
                Layout.column: 3
                Layout.fillWidth: true
                visible: !card.compact
                implicitHeight: 1
            }
            Label {
                objectName: "dayKcal"
                Layout.row: card.compact ? 1 : 0
                Layout.column: card.compact ? 1 : 4
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                visible: text !== ""
                text: card.meta.kcal ?? ""
                font: Theme.labelSmall
                color: Theme.onSurfaceVariant
                HoverHandler { id: kcalHover }
                ToolTip {
                    visible: kcalHover.hovered
                    text: (card.meta.kcalTip ?? "")
                }
            }
            RowLayout {
                Layout.row: card.compact ? 2 : 0
                Layout.column: card.compact ? 0 : 5
                Layout.columnSpan: card.compact ? 2 : 1
                Layout.fillWidth: card.compact
                spacing: 0
                Button {
                    objectName: "dayPeople"
                    kind: "text"
                    leftPadding: 6
                    rightPadding: 6
                    implicitHeight: 32
                    focusPolicy: Qt.NoFocus
                    text: "👥 " + (card.meta.people ?? "–")
                    Accessible.name: "People eating on " + card.day.weekday + ": " + (card.meta.people ?? "–")
                    onClicked: card.peopleRequested()
                }
                Item { Layout.fillWidth: true; visible: card.compact }
                IconButton {
                    objectName: "daySuggest"
                    implicitWidth: card.compact ? 34 : 40
                    implicitHeight: card.compact ? 34 : 40
                    icon.name: "bulb"
                    tip: "Suggest a meal (S)"
                    focusPolicy: Qt.NoFocus
                    onClicked: card.suggestRequested()
                }
                IconButton {
                    objectName: "dayAdd"
                    implicitWidth: card.compact ? 34 : 40
                    implicitHeight: card.compact ? 34 : 40
                    icon.name: "plus"
                    tip: "Add a meal (Enter)"
                    focusPolicy: Qt.NoFocus
                    onClicked: card.addRequested()
                }
            }
        }

        Label {
            objectName: "nothingPlanned"
            visible: card.day.entries.length === 0
            Layout.topMargin: 2
            Layout.bottomMargin: 4
            text: "Nothing planned"
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
        }

        Repeater {
            model: card.day.entries
            PlanEntryRow {
                id: mealRow
                required property var modelData
                required property int index
                objectName: "meal_" + modelData.id
                entry: modelData
                compact: card.compact
                Layout.fillWidth: true
                keyboardCurrent: card.keyboardIndex === index
                onMenuRequested: card.menuRequested(modelData)
                onDropped: (target) => card.moveRequested(modelData, target.dayKey, target.slot)

                // A meal dropped here takes this meal's day and slot.
                DropArea {
                    anchors.fill: parent
                    keys: ["kw-plan-entry"]
                    readonly property string dayKey: card.day.key
                    readonly property string slot: mealRow.modelData.slot
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.primary
                        visible: parent.containsDrag && parent.drag.source !== mealRow
                    }
                }
            }
        }
    }
}

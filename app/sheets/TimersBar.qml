pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The running kitchen timers at the foot of the recipe and cook pages: one card per timer in
// start order, a finished one in the error colours. Nothing shows while there are none.
Rectangle {
    id: bar
    objectName: "timersBar"
    property TimersNotifier timers: App.timers
    visible: timers !== null && timers.count > 0
    implicitHeight: visible ? 64 : 0
    color: Theme.surfaceContainer

    // Digits of the countdown each take the widest digit's room, so the text does not jitter
    // as it counts (tabular figures, which Qt 6.4 cannot ask the font for).
    component Countdown: Row {
        id: countdown
        property string text
        property font font
        property color color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        FontMetrics {
            id: metrics
            font: countdown.font
        }
        readonly property real digitWidth: "0123456789".split("").reduce((w, d) => Math.max(w, metrics.advanceWidth(d)), 0)
        // One cell per character, made again only when the length changes (not every second).
        Repeater {
            model: countdown.text.length
            delegate: Text {
                required property int index
                readonly property string character: countdown.text.charAt(index)
                width: character >= "0" && character <= "9" ? countdown.digitWidth : metrics.advanceWidth(character)
                horizontalAlignment: Text.AlignHCenter
                text: character
                font: countdown.font
                color: countdown.color
                Accessible.ignored: true
            }
        }
    }

    HorizontalRow {
        id: row
        objectName: "timersRow"
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacing
        model: bar.timers ? bar.timers.model : null

        delegate: Rectangle {
            id: card
            required property int index
            required property int timerId
            required property string label
            required property bool done
            required property string timeText
            readonly property color ink: done ? Theme.onErrorContainer : Theme.onSurface
            objectName: "timerCard" + index
            width: content.implicitWidth + 2 * Theme.spacing
            height: 56
            y: 4
            radius: Theme.cardRadius
            color: done ? Theme.errorContainer : Theme.surfaceHigh

            // A card reached by Tab scrolls into view.
            function reveal(focused: bool) {
                if (focused)
                    row.positionViewAtIndex(index, ListView.Contain)
            }

            RowLayout {
                id: content
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing + 4
                anchors.rightMargin: Theme.spacing
                spacing: Theme.spacing

                Icon {
                    objectName: "timerIcon"
                    name: card.done ? "alarm" : "timer"
                    size: 22
                    color: card.done ? Theme.onErrorContainer : Theme.primary
                }
                ColumnLayout {
                    spacing: 0
                    Countdown {
                        objectName: "timerTime"
                        text: card.timeText
                        font: Theme.titleLarge
                        color: card.ink
                    }
                    Label {
                        objectName: "timerLabel"
                        Layout.maximumWidth: 180
                        text: card.label
                        font: Theme.bodySmall
                        color: card.done ? Theme.onErrorContainer : Theme.onSurfaceVariant
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
                IconButton {
                    objectName: "timerExtend"
                    icon.name: "plus"
                    tip: "+1 min"
                    iconColor: card.ink
                    onClicked: bar.timers.extend(card.timerId)
                    onActiveFocusChanged: card.reveal(activeFocus)
                }
                IconButton {
                    objectName: "timerCancel"
                    icon.name: card.done ? "check" : "close"
                    tip: card.done ? "Dismiss" : "Cancel"
                    iconColor: card.ink
                    onClicked: bar.timers.cancel(card.timerId)
                    onActiveFocusChanged: card.reveal(activeFocus)
                }
            }
        }
    }
}

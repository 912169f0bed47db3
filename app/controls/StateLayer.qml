import QtQuick
import Kettlewise

// The tint over a control that the pointer is on or presses: the content colour, faintly.
Rectangle {
    property bool hovered: false
    property bool pressed: false
    property color tint: Theme.onSurface
    anchors.fill: parent
    color: tint
    opacity: pressed ? 0.12 : hovered ? 0.08 : 0
    Behavior on opacity { NumberAnimation { duration: Theme.shortDuration } }
}

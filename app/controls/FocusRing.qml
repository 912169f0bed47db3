import QtQuick
import Kettlewise

// The ring around the control that has the keyboard; drawn only for keyboard focus.
Rectangle {
    property bool shown: false
    property real gap: 2
    property real baseRadius: 0
    anchors.fill: parent
    anchors.margins: -gap - 1
    radius: baseRadius > 0 ? baseRadius + gap + 1 : 0
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    visible: shown
}

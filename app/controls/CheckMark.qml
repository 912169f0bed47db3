import QtQuick
import Kettlewise

// The square of a tick box, shared by the check box and list rows with a tick.
Rectangle {
    id: mark
    property bool checked: false
    property bool hovered: false
    property bool pressed: false
    property bool focusShown: false
    implicitWidth: 18
    implicitHeight: 18
    radius: 2
    color: checked ? (enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)) : "transparent"
    border.width: checked ? 0 : 2
    border.color: enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)
    Icon {
        anchors.centerIn: parent
        visible: mark.checked
        name: "check"
        size: 14
        color: Theme.onPrimary
    }
    Rectangle {
        anchors.centerIn: parent
        width: 36
        height: 36
        radius: 18
        color: mark.checked ? Theme.primary : Theme.onSurface
        opacity: mark.pressed ? 0.12 : mark.hovered ? 0.08 : 0
    }
    FocusRing { shown: mark.focusShown; baseRadius: 2 }
}

import QtQuick
import Kettlewise

// The ring of a single choice, filled for the chosen one.
Rectangle {
    id: mark
    property bool checked: false
    property bool focusShown: false
    implicitWidth: 20
    implicitHeight: 20
    radius: 10
    color: "transparent"
    border.width: 2
    border.color: !enabled ? Theme.alpha(Theme.onSurface, 0.38) : checked ? Theme.primary : Theme.onSurfaceVariant
    Rectangle {
        anchors.centerIn: parent
        width: 10
        height: 10
        radius: 5
        color: mark.border.color
        visible: mark.checked
    }
    FocusRing { shown: mark.focusShown; baseRadius: 10 }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// One tab of a TabBar.
T.TabButton {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    leftPadding: 16
    rightPadding: 16
    font: Theme.titleSmall
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: checked
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.checked ? Theme.primary : Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 48
        color: "transparent"
        StateLayer {
            tint: control.checked ? Theme.primary : Theme.onSurface
            hovered: control.hovered
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; gap: -3 }
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// An on/off switch; its text, when it has one, stands before it.
T.Switch {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    indicator: Rectangle {
        implicitWidth: 44
        implicitHeight: 24
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.12)
               : control.checked ? Theme.primary : Theme.surfaceHighest
        border.width: control.checked ? 0 : 2
        border.color: control.enabled ? Theme.outline : Theme.alpha(Theme.onSurface, 0.12)
        Rectangle {
            readonly property real size: control.checked || control.down ? 16 : 12
            width: size
            height: size
            radius: size / 2
            x: control.checked ? parent.width - width - 4 : 6
            y: (parent.height - height) / 2
            color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.38)
                   : control.checked ? Theme.onPrimary : Theme.outline
            Behavior on x { enabled: !control.down; NumberAnimation { duration: Theme.shortDuration } }
            StateLayer {
                anchors.fill: undefined
                anchors.centerIn: parent
                width: 32
                height: 32
                radius: 16
                tint: control.checked ? Theme.primary : Theme.onSurface
                hovered: control.hovered
                pressed: control.down
            }
        }
        FocusRing { shown: control.visualFocus; baseRadius: parent.radius }
    }
    contentItem: Text {
        rightPadding: control.text !== "" ? control.indicator.width + control.spacing : control.indicator.width
        text: control.text
        font: control.font
        color: control.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}

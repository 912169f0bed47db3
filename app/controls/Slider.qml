import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A horizontal slider: the track filled up to the handle.
T.Slider {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitHandleHeight + topPadding + bottomPadding)
    padding: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Item {
        implicitWidth: 200
        implicitHeight: 24
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: control.enabled ? Theme.secondaryContainer : Theme.alpha(Theme.onSurface, 0.12)
        }
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: control.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)
        StateLayer {
            anchors.fill: undefined
            anchors.centerIn: parent
            width: 36
            height: 36
            radius: 18
            tint: Theme.primary
            hovered: control.hovered
            pressed: control.pressed
        }
        FocusRing { shown: control.visualFocus; baseRadius: 10 }
    }
}

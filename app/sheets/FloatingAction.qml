import QtQuick
import QtQuick.Templates as T
import Kettlewise

// The page's main action, floating at the bottom right over its content: an icon and a label.
T.Button {
    id: control
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 20
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 20
    spacing: 10
    font: Theme.labelLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // Enter presses it as Space does, like the program's other buttons.
    Keys.onReturnPressed: (event) => { if (enabled && !event.isAutoRepeat) clicked(); event.accepted = true }
    Keys.onEnterPressed: (event) => { if (enabled && !event.isAutoRepeat) clicked(); event.accepted = true }

    contentItem: Row {
        spacing: control.spacing
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: control.icon.name
            size: 22
            color: Theme.onPrimaryContainer
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: Theme.onPrimaryContainer
        }
    }
    background: Rectangle {
        implicitWidth: 56
        implicitHeight: 56
        radius: Theme.buttonRadius < 0 ? 16 : Math.min(16, Theme.buttonRadius + 4)
        color: Theme.primaryContainer
        // A soft shadow under it: it floats over the page.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: parent.radius
            color: Theme.alpha(Theme.shadow, 0.25)
        }
        StateLayer {
            radius: parent.radius
            tint: Theme.onPrimaryContainer
            hovered: control.hovered
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; baseRadius: parent.radius }
    }
}

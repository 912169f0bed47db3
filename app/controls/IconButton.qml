import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A round button with an icon alone: its tip is its accessible name, and it may carry a badge.
T.Button {
    id: control
    property string tip
    property string badge: ""
    property bool dot: false
    // True while the button's own menu is open, so the tip does not cover it.
    property bool hideTip: false
    property color iconColor: enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)
    property int iconSize: 22
    property color containerColor: "transparent"
    property bool outlined: false
    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: tip
    // Enter presses the focused button as Space does, as on the desktop's own buttons.
    Keys.onReturnPressed: (event) => control.pressByKey(event)
    Keys.onEnterPressed: (event) => control.pressByKey(event)
    function pressByKey(event) {
        if (!control.enabled || event.isAutoRepeat)
            return
        if (control.checkable)
            control.toggle()
        control.clicked()
        event.accepted = true
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.icon.name
            size: control.iconSize
            color: control.iconColor
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.containerColor
        border.width: control.outlined ? 1 : 0
        border.color: Theme.outlineVariant
        StateLayer {
            radius: parent.radius
            tint: control.iconColor
            hovered: control.hovered && control.enabled
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; baseRadius: parent.radius; gap: 0 }
    }

    Rectangle {
        visible: control.badge !== "" || control.dot
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: control.dot ? 8 : 2
        width: control.dot ? 8 : Math.max(16, badgeText.implicitWidth + 8)
        height: control.dot ? 8 : 16
        radius: height / 2
        color: Theme.error
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: control.badge
            visible: !control.dot
            color: Theme.onError
            font: Theme.labelSmall
        }
    }

    ToolTip {
        visible: control.hovered && control.tip !== "" && !control.hideTip
        text: control.tip
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A push button in one of four kinds: "filled" for a page's main action, "tonal", "outlined",
// and "text" for the quiet ones. "danger" draws a destructive action in the error colour.
T.Button {
    id: control
    property string kind: "tonal"
    property bool danger: false
    readonly property bool solid: kind === "filled" || kind === "tonal"
    property color contentColor: !enabled ? Theme.alpha(Theme.onSurface, 0.38)
                                 : kind === "filled" ? (danger ? Theme.onError : Theme.onPrimary)
                                 : kind === "tonal" ? (danger ? Theme.onErrorContainer : Theme.onSecondaryContainer)
                                 : danger ? Theme.error : Theme.primary
    property color containerColor: !solid ? "transparent"
                                   : !enabled ? Theme.alpha(Theme.onSurface, 0.12)
                                   : kind === "filled" ? (danger ? Theme.error : Theme.primary)
                                   : danger ? Theme.errorContainer : Theme.secondaryContainer

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topPadding: 8
    bottomPadding: 8
    leftPadding: kind === "text" ? 12 : icon.name !== "" ? 16 : 24
    rightPadding: kind === "text" ? 12 : 24
    spacing: 8
    font: Theme.labelLarge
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
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: text

    // Built with the control and never replaced, so its ids cost nothing.
    // qmllint disable deferred-property-id
    contentItem: Item {
        id: content
        readonly property real iconRoom: control.icon.name !== "" ? 18 + (control.text !== "" ? control.spacing : 0) : 0
        implicitWidth: iconRoom + label.implicitWidth
        implicitHeight: Math.max(20, label.implicitHeight)
        Row {
            anchors.centerIn: parent
            spacing: control.spacing
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.icon.name !== ""
                name: control.icon.name
                size: 18
                color: control.contentColor
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                // Cut only when the button is given less room than its text needs.
                width: Math.min(implicitWidth, Math.max(0, control.availableWidth - content.iconRoom))
                text: control.text
                font: control.font
                color: control.contentColor
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: Theme.buttonRadius < 0 ? height / 2 : Theme.buttonRadius
        color: control.containerColor
        border.width: control.kind === "outlined" ? 1 : 0
        border.color: control.enabled ? (control.danger ? Theme.error : Theme.outline) : Theme.alpha(Theme.onSurface, 0.12)
        StateLayer {
            radius: parent.radius
            tint: control.contentColor
            hovered: control.hovered && control.enabled
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; baseRadius: parent.radius }
    }
}

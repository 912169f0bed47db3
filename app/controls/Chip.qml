import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A choice among others ("choice"), a filter that is on or off ("filter", with a tick when
// on), or an action ("action", with its icon); filled when chosen, and saying so to a screen reader.
T.Button {
    id: control
    // Not "selected": list delegates declare a required "selected" role of their own, which
    // would hide this one.
    property bool chosen: false
    property string kind: "choice"
    readonly property bool ticked: kind === "filter" && chosen
    readonly property color contentColor: !enabled ? Theme.alpha(Theme.onSurface, 0.38)
                                          : chosen ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: ticked || icon.name !== "" ? 8 : 16
    rightPadding: 16
    topPadding: 6
    bottomPadding: 6
    spacing: 6
    font: Theme.labelLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chosen

    contentItem: Row {
        spacing: control.spacing
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.ticked || control.icon.name !== ""
            name: control.ticked ? "check" : control.icon.name
            size: 18
            color: control.contentColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.contentColor
        }
    }
    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 34
        radius: Math.min(8, Theme.buttonRadius < 0 ? 8 : Theme.buttonRadius)
        color: control.chosen ? Theme.secondaryContainer : "transparent"
        border.width: control.chosen ? 0 : 1
        border.color: Theme.outline
        StateLayer {
            radius: parent.radius
            tint: control.contentColor
            hovered: control.hovered && control.enabled
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; baseRadius: parent.radius }
    }
}

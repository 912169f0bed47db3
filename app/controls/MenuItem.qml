import QtQuick
import QtQuick.Templates as T
import Kettlewise

// An entry of a menu. "mark" shows a single-choice ring ("radio") or a tick ("check") before
// its text, and tells a screen reader what it is; otherwise icon.name shows that icon there. A
// "subtitle" goes under the text, small. The entry is as wide as its text and subtitle.
T.MenuItem {
    id: control
    property string mark: ""
    property string subtitle: ""
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: mark !== "" || icon.name !== "" ? 48 : 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    hoverEnabled: true
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.role: mark === "radio" ? Accessible.RadioButton : mark === "check" ? Accessible.CheckBox : Accessible.MenuItem
    Accessible.checkable: mark !== ""
    Accessible.checked: checked

    // An item rather than a column: a column's children that take its width would leave it
    // no width of its own to report, and the menu would cut every entry short.
    // qmllint disable deferred-property-id
    contentItem: Item {
        implicitWidth: Math.max(title.implicitWidth, subtitleText.visible ? subtitleText.implicitWidth : 0)
        implicitHeight: title.implicitHeight + (subtitleText.visible ? subtitleText.implicitHeight : 0)
        Text {
            id: title
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: subtitleText.visible ? undefined : parent.verticalCenter
            text: control.text
            font: control.font
            color: control.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
            elide: Text.ElideRight
        }
        Text {
            id: subtitleText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: title.bottom
            visible: control.subtitle !== ""
            text: control.subtitle
            font: Theme.bodySmall
            color: control.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)
            elide: Text.ElideRight
        }
    }
    indicator: Item {
        visible: control.mark !== "" || control.icon.name !== ""
        x: 16
        y: (control.height - height) / 2
        width: 20
        height: 20
        RadioMark {
            visible: control.mark === "radio"
            anchors.centerIn: parent
            checked: control.checked
            enabled: control.enabled
        }
        Icon {
            visible: control.mark === "" && control.icon.name !== ""
            anchors.centerIn: parent
            name: control.icon.name
            size: 20
            color: control.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)
        }
        Icon {
            visible: control.mark === "check" && control.checked
            anchors.centerIn: parent
            name: "check"
            size: 18
            color: Theme.primary
        }
    }
    background: Rectangle {
        implicitWidth: 112
        implicitHeight: 40
        color: "transparent"
        StateLayer {
            hovered: control.hovered || control.highlighted
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; gap: -3 }
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// An outlined text field. Its label sits inside while the field is empty and moves onto the
// outline when the field has the keyboard or text; a leading icon is optional.
T.TextField {
    id: control
    property string label
    property string icon
    property bool error: false
    readonly property bool floated: activeFocus || text !== "" || preeditText !== ""

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, hint.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    leftPadding: icon !== "" ? 44 : 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    verticalAlignment: TextInput.AlignVCenter
    font: Theme.bodyLarge
    color: enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Theme.primary
    selectedTextColor: Theme.onPrimary
    selectByMouse: true
    hoverEnabled: true
    Accessible.name: label !== "" ? label : placeholderText

    Icon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: control.icon !== ""
        name: control.icon
        size: 20
    }

    // The label while the field is empty and idle; the hint once it has the keyboard.
    Text {
        id: hint
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.text !== "" || control.preeditText !== "" ? ""
              : control.floated || control.label === "" ? control.placeholderText : control.label
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        renderType: control.renderType
        Accessible.ignored: true
    }

    // Built with the control and never replaced, so its ids cost nothing.
    // qmllint disable deferred-property-id
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 48
        radius: Theme.fieldRadius
        color: "transparent"
        border.width: control.activeFocus ? 2 : 1
        border.color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.12)
                      : control.error ? Theme.error
                      : control.activeFocus ? Theme.primary
                      : control.hovered ? Theme.onSurface : Theme.outline

        // The label on the outline, over a gap in it of the surface the field sits on.
        Rectangle {
            visible: control.label !== "" && control.floated
            x: Math.max(10, parent.radius)
            y: -height / 2
            width: floatLabel.implicitWidth + 8
            height: floatLabel.implicitHeight
            color: control.palette.window
            Text {
                id: floatLabel
                anchors.centerIn: parent
                text: control.label
                font: Theme.bodySmall
                color: control.error ? Theme.error : control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
            }
        }
    }
}

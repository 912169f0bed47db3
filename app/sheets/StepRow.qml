import QtQuick
import QtQuick.Templates as T
import Kettlewise

// One step: its number in a round badge and its text. A click or Space marks it done; a done
// step is struck through.
T.AbstractButton {
    id: control
    objectName: "stepRow"
    required property var row
    // Whether the row's position is among the ticked ones (the rows stay while ticks change).
    property var marked: []
    readonly property bool done: row.position !== undefined && marked.indexOf(row.position) >= 0
    signal toggled()
    implicitWidth: 200
    implicitHeight: Math.max(badge.height, body.implicitHeight) + 16
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: done
    Accessible.name: "Step " + row.number + ": " + row.text
    onClicked: control.toggled()
    Keys.onReturnPressed: control.toggled()
    Keys.onEnterPressed: control.toggled()

    Rectangle {
        id: badge
        x: 4
        y: 8
        width: 28
        height: 28
        radius: 14
        color: control.done ? Theme.surfaceHigh : Theme.primary
        Text {
            anchors.centerIn: parent
            text: control.row.number
            font: Theme.labelLarge
            color: control.done ? Theme.onSurfaceVariant : Theme.onPrimary
        }
    }
    Text {
        id: body
        anchors.left: badge.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        y: 12
        text: control.row.text
        wrapMode: Text.Wrap
        font.family: Theme.bodyFamily
        font.pixelSize: Theme.bodyLarge.pixelSize
        font.strikeout: control.done
        lineHeight: 1.2
        color: Theme.onSurface
        opacity: control.done ? 0.45 : 1
    }
    background: Rectangle {
        color: "transparent"
        radius: 6
        StateLayer { radius: parent.radius; hovered: control.hovered; pressed: control.down }
        FocusRing { shown: control.visualFocus; baseRadius: 6; gap: 0 }
    }
}

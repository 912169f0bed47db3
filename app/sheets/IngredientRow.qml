import QtQuick
import QtQuick.Templates as T
import Kettlewise

// One ingredient line with its tick: amount and unit in bold, the note muted. A click or
// Space anywhere on the line toggles the tick; a ticked line is struck through.
T.AbstractButton {
    id: control
    objectName: "ingredientRow"
    required property var row
    // Whether the row's position is among the ticked ones (the rows stay while ticks change).
    property var marked: []
    readonly property bool ticked: row.position !== undefined && marked.indexOf(row.position) >= 0
    signal toggled()
    implicitWidth: 200
    implicitHeight: Math.max(36, line.implicitHeight + 12)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: ticked
    Accessible.name: row.lead + (row.noteAfterName ? row.name + row.note : row.note + row.name)
    onClicked: control.toggled()
    Keys.onReturnPressed: control.toggled()
    Keys.onEnterPressed: control.toggled()

    function esc(s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    readonly property string muted: String(Theme.onSurfaceVariant)

    CheckMark {
        id: mark
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        checked: control.ticked
        hovered: control.hovered
        pressed: control.down
    }
    Text {
        id: line
        anchors.left: mark.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font.family: Theme.bodyFamily
        font.pixelSize: Theme.bodyLarge.pixelSize
        font.strikeout: control.ticked
        color: Theme.onSurface
        opacity: control.ticked ? 0.45 : 1
        text: {
            const r = control.row
            const note = r.note !== "" ? "<font color=\"" + control.muted + "\">" + control.esc(r.note) + "</font>" : ""
            const lead = r.lead !== "" ? "<b>" + control.esc(r.lead) + "</b>" : ""
            return lead + (r.noteAfterName ? control.esc(r.name) + note : note + control.esc(r.name))
        }
    }
    background: Rectangle {
        color: "transparent"
        radius: 6
        StateLayer { radius: parent.radius; hovered: control.hovered; pressed: control.down }
        FocusRing { shown: control.visualFocus; baseRadius: 6; gap: 0 }
    }
}

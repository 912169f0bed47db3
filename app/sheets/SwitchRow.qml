import QtQuick
import QtQuick.Layouts
import Kettlewise

// A switch with its title and, when given, a muted line under it. A click anywhere on the row
// flips it; the keyboard reaches the switch itself.
ListItem {
    id: row
    property string detail
    property bool on
    signal flipped(bool on)
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 4
    bottomPadding: 4
    focusPolicy: Qt.NoFocus
    Accessible.ignored: true
    onClicked: row.flipped(!row.on)

    contentItem: RowLayout {
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.text
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                visible: row.detail !== ""
                text: row.detail
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                wrapMode: Text.Wrap
            }
        }
        Switch {
            objectName: row.objectName + "Switch"
            Layout.alignment: Qt.AlignVCenter
            checked: row.on
            onToggled: row.flipped(checked)
            Accessible.name: row.text
            Accessible.description: row.detail
        }
    }
}

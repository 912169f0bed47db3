import QtQuick
import Kettlewise

// A failure shown as a line of text, announced as an alert (a text item itself can only be
// static text to a screen reader).
Item {
    id: line
    property alias text: label.text
    property alias label: label
    visible: text !== ""
    implicitHeight: label.implicitHeight
    implicitWidth: label.implicitWidth
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Label {
        id: label
        width: parent.width
        wrapMode: Text.Wrap
        color: Theme.error
        Accessible.ignored: true
    }
}

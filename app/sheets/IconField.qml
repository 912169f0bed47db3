import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A text field with a leading icon; the label doubles as the accessible name.
EditField {
    id: field
    property string label
    property string icon
    placeholderText: label
    Accessible.name: label
    leftPadding: 40

    Image {
        source: field.icon
        width: 20
        height: 20
        sourceSize.width: 40
        sourceSize.height: 40
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        opacity: 0.6
        visible: field.icon !== ""
    }
}

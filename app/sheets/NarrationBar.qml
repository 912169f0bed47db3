import QtQuick
import QtQuick.Layouts
import Kettlewise

// The strip at the bottom of the recipe and cook screens while something is read aloud: what is
// being read, and "Stop".
Rectangle {
    id: bar
    objectName: "narrationBar"
    required property NarrationNotifier narration
    visible: narration.speaking
    implicitHeight: row.implicitHeight + 16
    implicitWidth: row.implicitWidth + Theme.margin + 8
    color: Theme.surfaceHigh
    Accessible.role: Accessible.StatusBar
    Accessible.name: narration.barText

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Theme.outlineVariant
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: 8
        spacing: 12

        Icon {
            name: "speaker"
            color: Theme.primary
        }
        Label {
            objectName: "narrationText"
            Layout.fillWidth: true
            text: bar.narration.barText
            font: Theme.bodyMedium
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Button {
            objectName: "narrationStop"
            text: "Stop"
            icon.name: "stop"
            kind: "tonal"
            onClicked: bar.narration.stop()
            Keys.onReturnPressed: bar.narration.stop()
            Keys.onEnterPressed: bar.narration.stop()
        }
    }
}

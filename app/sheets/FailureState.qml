import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// In place of a page's content when its load failed: what went wrong, and "Retry".
ColumnLayout {
    id: state
    property string text
    signal retry()
    spacing: 8

    Image {
        Layout.alignment: Qt.AlignHCenter
        source: "qrc:/Kettlewise/assets/cloud-off.svg"
        sourceSize.width: 96
        sourceSize.height: 96
        Layout.preferredWidth: 48
        Layout.preferredHeight: 48
        opacity: 0.6
    }
    ErrorLine {
        objectName: "failureText"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Math.min(label.implicitWidth, 480)
        text: state.text
        label.horizontalAlignment: Text.AlignHCenter
        label.color: palette.windowText
    }
    Button {
        objectName: "retryButton"
        Layout.alignment: Qt.AlignHCenter
        text: "Retry"
        onClicked: state.retry()
    }
}

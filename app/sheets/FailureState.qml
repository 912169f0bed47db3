import QtQuick
import QtQuick.Layouts
import Kettlewise

// In place of a page's content when its load failed: what went wrong, and "Retry".
ColumnLayout {
    id: state
    property string text
    signal retry()
    spacing: 12

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: "cloud-off"
        size: 48
    }
    ErrorLine {
        objectName: "failureText"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Math.min(label.implicitWidth, 480)
        text: state.text
        label.horizontalAlignment: Text.AlignHCenter
        label.color: Theme.onSurface
    }
    Button {
        objectName: "retryButton"
        Layout.alignment: Qt.AlignHCenter
        kind: "filled"
        icon.name: "refresh"
        text: "Retry"
        onClicked: state.retry()
    }
}

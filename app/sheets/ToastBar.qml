import QtQuick
import QtQuick.Layouts
import Kettlewise

// The message area at the bottom of the window: the newest toast only.
Item {
    id: bar
    required property var toasts
    height: visibleToast.height + 32
    visible: toasts.visible
    z: 1000

    Rectangle {
        id: visibleToast
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, 640)
        height: row.implicitHeight + 20
        radius: 4
        color: Theme.inverseSurface
        border.width: bar.toasts.persistent ? 2 : 0
        border.color: Theme.inversePrimary

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Label {
                objectName: "toastMessage"
                Layout.fillWidth: true
                text: bar.toasts.message
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.inverseOnSurface
            }
            Button {
                objectName: "toastAction"
                visible: bar.toasts.hasAction
                text: bar.toasts.actionLabel
                kind: "text"
                contentColor: Theme.inversePrimary
                onClicked: bar.toasts.triggerAction()
            }
        }
    }
}

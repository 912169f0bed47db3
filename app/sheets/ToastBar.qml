import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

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
        radius: 6
        color: Material.theme === Material.Dark ? "#e6e1d6" : "#2f3331"
        border.width: bar.toasts.persistent ? 2 : 0
        border.color: Material.accent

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
                color: Material.theme === Material.Dark ? "#1b1c1b" : "#f4f1ea"
            }
            Button {
                objectName: "toastAction"
                visible: bar.toasts.hasAction
                text: bar.toasts.actionLabel
                flat: true
                Material.foreground: "#8fd3b0"
                Accessible.name: text
                onClicked: bar.toasts.triggerAction()
            }
        }
    }
}

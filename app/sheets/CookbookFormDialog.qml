import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// A cookbook's name and description; Enter accepts, Escape cancels.
Dialog {
    id: dialog
    property string acceptText
    property string nameHint: ""
    property string descriptionLabel
    property alias nameText: nameField.text
    property alias descriptionText: descriptionField.text
    // Popups sit above the frame, outside its colours.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surfaceLow
    Material.foreground: Theme.onSurface
    font.family: Theme.bodyFamily
    Material.accent: Theme.primary
    Material.primary: Theme.primary

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 500) - 48)
    onOpened: nameField.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 4
        Label { text: "Name"; font.pixelSize: 12; opacity: 0.7 }
        TextField {
            id: nameField
            objectName: dialog.objectName + "Name"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            placeholderText: dialog.nameHint
            Accessible.name: "Name"
            maximumLength: 80
            selectByMouse: true
            onAccepted: dialog.accept()
        }
        Label { text: dialog.descriptionLabel; font.pixelSize: 12; opacity: 0.7; Layout.topMargin: 8 }
        TextField {
            id: descriptionField
            objectName: dialog.objectName + "Description"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Accessible.name: dialog.descriptionLabel
            maximumLength: 500
            selectByMouse: true
            onAccepted: dialog.accept()
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: dialog.objectName + "Cancel"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: "Cancel"
            flat: true
            Accessible.name: text
            onClicked: dialog.reject()
        }
        Button {
            objectName: dialog.objectName + "Accept"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: dialog.acceptText
            flat: true
            Accessible.name: text
            onClicked: dialog.accept()
        }
    }
}

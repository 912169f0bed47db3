import QtQuick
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
    onOpened: nameField.forceActiveFocus()

    TextField {
        id: nameField
        objectName: dialog.objectName + "Name"
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
        Layout.fillWidth: true
        Layout.topMargin: 8
        label: "Name"
        placeholderText: dialog.nameHint
        maximumLength: 80
        onAccepted: dialog.accept()
    }
    TextField {
        id: descriptionField
        objectName: dialog.objectName + "Description"
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
        Layout.fillWidth: true
        Layout.topMargin: 8
        label: dialog.descriptionLabel
        maximumLength: 500
        onAccepted: dialog.accept()
    }

    buttons: [
        Button {
            objectName: dialog.objectName + "Cancel"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: "Cancel"
            kind: "text"
            onClicked: dialog.reject()
        },
        Button {
            objectName: dialog.objectName + "Accept"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: dialog.acceptText
            kind: "filled"
            onClicked: dialog.accept()
        }
    ]
}

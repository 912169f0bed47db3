import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// Asks for the password of the account signed in to this computer, to confirm that its owner
// is at the keyboard. The password leaves the field as soon as it is handed over.
Dialog {
    id: dialog
    objectName: "passwordDialog"
    readonly property PasswordPrompt prompt: App.passwordPrompt
    title: prompt.reason
    closePolicy: T.Popup.CloseOnEscape
    property bool answered: false

    Connections {
        target: dialog.prompt
        function onChanged() {
            if (dialog.prompt.asking && !dialog.visible) {
                dialog.answered = false
                field.text = ""
                dialog.open()
            } else if (!dialog.prompt.asking && dialog.visible) {
                dialog.answered = true
                dialog.close()
            }
        }
    }
    onOpened: field.forceActiveFocus()
    // Escape, Cancel or closing the dialog any other way cancels the question.
    onClosed: {
        field.text = ""
        if (!answered)
            prompt.cancel()
    }
    function submit() {
        if (field.text === "")
            return
        const password = field.text
        field.text = ""
        answered = true
        prompt.answer(password)
        close()
    }

    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "Enter the password you sign in to this computer with."
        color: Theme.onSurfaceVariant
    }
    TextField {
        id: field
        objectName: "devicePasswordField"
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
        Layout.fillWidth: true
        Layout.topMargin: 8
        echoMode: TextInput.Password
        placeholderText: "Password for " + dialog.prompt.account
        Accessible.name: "Password for " + dialog.prompt.account
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        onAccepted: dialog.submit()
    }
    buttons: [
        Button {
            objectName: "passwordCancel"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: "Cancel"
            kind: "text"
            onClicked: dialog.close()
        },
        Button {
            objectName: "passwordContinue"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            text: "Continue"
            kind: "filled"
            enabled: field.text !== ""
            onClicked: dialog.submit()
        }
    ]
}

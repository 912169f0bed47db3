pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Your profile": name and e-mail, the password, two-factor sign-in on the website, and
// deleting the account.
ScreenPage {
    id: screen
    objectName: "profileScreen"
    routeName: "/settings/profile"
    initialFocus: nameField

    ProfileScreenModel {
        id: profile
        objectName: "profileModel"
        appState: App
        onPasswordChanged: {
            currentField.text = ""
            newField.text = ""
            againField.text = ""
        }
    }

    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "profileHeader"
        title: "Your profile"
        flickable: scroller.contentItem as Flickable
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(560, scroller.availableWidth - 40)
            x: (scroller.availableWidth - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 4 }

            EditField {
                id: nameField
                objectName: "profileName"
                Layout.fillWidth: true
                label: "Display name"
                icon: "person"
                // Filled in already: Escape leaves the page rather than wiping the name.
                escapeClears: false
                text: profile.startName
                enabled: !profile.busy
                onAccepted: profile.saveProfile(nameField.text, emailField.text)
            }
            EditField {
                id: emailField
                objectName: "profileEmail"
                Layout.fillWidth: true
                label: "Email"
                icon: "mail"
                escapeClears: false
                text: profile.startEmail
                enabled: !profile.busy
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onAccepted: profile.saveProfile(nameField.text, emailField.text)
            }
            Button {
                objectName: "profileSave"
                Layout.alignment: Qt.AlignRight
                text: "Save"
                kind: "filled"
                enabled: !profile.busy
                onClicked: profile.saveProfile(nameField.text, emailField.text)
            }

            Label { Layout.topMargin: 16; text: "Change password"; font: Theme.titleMedium; Accessible.role: Accessible.Heading }
            EditField {
                id: currentField
                objectName: "profileCurrentPassword"
                Layout.fillWidth: true
                label: "Current password"
                icon: "lock"
                echoMode: TextInput.Password
                enabled: !profile.busy
                Component.onCompleted: currentField.Accessible.name = label
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            EditField {
                id: newField
                objectName: "profileNewPassword"
                Layout.fillWidth: true
                label: "New password (8+ characters)"
                icon: "lock"
                echoMode: TextInput.Password
                enabled: !profile.busy
                Component.onCompleted: newField.Accessible.name = label
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            EditField {
                id: againField
                objectName: "profileAgainPassword"
                Layout.fillWidth: true
                label: "New password again"
                icon: "lock"
                echoMode: TextInput.Password
                enabled: !profile.busy
                Component.onCompleted: againField.Accessible.name = label
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onAccepted: profile.changePassword(currentField.text, newField.text, againField.text)
            }
            Label {
                Layout.fillWidth: true
                text: "Changing the password signs out every other device; this one stays signed in."
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "profileChangePassword"
                Layout.alignment: Qt.AlignRight
                text: "Change password"
                kind: "tonal"
                enabled: !profile.busy
                onClicked: profile.changePassword(currentField.text, newField.text, againField.text)
            }

            Label { Layout.topMargin: 16; text: "Two-factor sign-in"; font: Theme.titleMedium; Accessible.role: Accessible.Heading }
            Label {
                Layout.fillWidth: true
                text: "Asks for a 6-digit code from an authenticator app after your password, so a stolen password alone cannot get in. Set it up (or turn it off) on the website."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "profileTwoFactor"
                Layout.alignment: Qt.AlignRight
                text: "Two-factor settings"
                kind: "tonal"
                icon.name: "open-new"
                onClicked: profile.openTwoFactor()
            }

            Label {
                Layout.topMargin: 16
                text: "Delete account"
                font: Theme.titleMedium
                color: Theme.error
                Accessible.role: Accessible.Heading
            }
            Label {
                Layout.fillWidth: true
                text: "Permanently deletes your account and everything in it — recipes, plans, pantry, lists and hub shares."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Button {
                id: deleteButton
                objectName: "profileDelete"
                Layout.alignment: Qt.AlignRight
                Layout.bottomMargin: 24
                text: "Delete my account"
                kind: "outlined"
                danger: true
                enabled: !profile.busy
                onClicked: deleteDialog.open()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteAccountDialog"
        title: "Delete your account?"
        focusBefore: deleteButton
        onOpened: {
            deletePassword.text = ""
            deletePassword.forceActiveFocus()
        }
        onClosed: deletePassword.text = ""
        function confirm() {
            if (deletePassword.text === "")
                return
            profile.deleteAccount(deletePassword.text)
            close()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Icon { name: "bin"; color: Theme.error; size: 28; Layout.alignment: Qt.AlignTop }
            Label {
                Layout.fillWidth: true
                text: "Everything goes with it — recipes, plans, pantry, lists and hub shares. This cannot be undone."
                wrapMode: Text.Wrap
            }
        }
        TextField {
            id: deletePassword
            objectName: "deleteAccountPassword"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            placeholderText: "Your password"
            Accessible.name: "Your password"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: deleteDialog.confirm()
        }
        buttons: [
            Button {
                objectName: "deleteAccountCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: deleteDialog.close()
            },
            Button {
                objectName: "deleteAccountConfirm"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Delete forever"
                kind: "filled"
                danger: true
                enabled: deletePassword.text !== ""
                onClicked: deleteDialog.confirm()
            }
        ]
    }
}

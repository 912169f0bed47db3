import QtQuick
import QtQuick.Layouts
import Kettlewise

// Sign-in page.
ScreenPage {
    id: screen
    objectName: "loginScreen"

    // The first empty field takes the keyboard; Enter submits from anywhere on the page.
    function takeFocus() {
        var fields = model.codeMode ? [codeField] : [serverField, emailField, passwordField]
        for (var i = 0; i < fields.length; ++i) {
            if (fields[i].text === "") {
                fields[i].forceActiveFocus()
                return
            }
        }
        fields[fields.length - 1].forceActiveFocus()
    }
    Keys.onReturnPressed: screen.submitUnlessBusy()
    Keys.onEnterPressed: screen.submitUnlessBusy()

    LoginScreenModel {
        id: model
        objectName: "loginModel"
        appState: App
        onCodeRequested: codeField.forceActiveFocus()
    }

    function submitUnlessBusy() {
        if (!model.busy)
            model.submit()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(420, scroller.availableWidth - 48)
            x: (scroller.availableWidth - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 40 }

            // This page's pictures come from the assets provider: a file source would load
            // every image-format plug-in before the first frame.
            Image {
                objectName: "appIcon"
                Layout.alignment: Qt.AlignHCenter
                source: "image://assets/kettlewise.svg"
                sourceSize.width: 192
                sourceSize.height: 192
                Layout.preferredWidth: 96
                Layout.preferredHeight: 96
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Kettlewise"
                font: Theme.headlineLarge
                Accessible.role: Accessible.Heading
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Your kitchen assistant — save, plan, shop, cook."
                color: Theme.onSurfaceVariant
            }

            Item { Layout.preferredHeight: 8 }

            EditField {
                id: serverField
                objectName: "serverField"
                Layout.fillWidth: true
                label: "Server"
                icon: "server"
                text: model.serverUrl
                onTextEdited: model.serverUrl = text
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                Connections {
                    target: model
                    function onChanged() { if (serverField.text !== model.serverUrl) serverField.text = model.serverUrl }
                }
            }
            EditField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                label: "Email"
                icon: "mail"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: model.email = text
            }
            EditField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                label: "Password"
                icon: "lock"
                echoMode: TextInput.Password
                // The password echo mode clears the accessible name; name it again afterwards.
                Component.onCompleted: passwordField.Accessible.name = label
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onTextEdited: model.password = text
            }

            Label {
                objectName: "codeHint"
                visible: model.codeMode
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Two-factor sign-in is on — type the 6-digit code from your authenticator app (or a recovery code)."
            }
            EditField {
                id: codeField
                objectName: "codeField"
                visible: model.codeMode
                Layout.fillWidth: true
                label: "Code"
                icon: "pin"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                onTextEdited: model.code = text
                Connections {
                    target: model
                    function onCodeRequested() { codeField.text = "" }
                }
            }

            ErrorLine {
                objectName: "errorText"
                Layout.fillWidth: true
                text: model.errorText
            }

            Button {
                id: loginButton
                objectName: "loginButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                kind: "filled"
                enabled: !model.busy
                text: model.busy ? "" : "Log in"
                Accessible.name: "Log in"
                onClicked: model.submit()
                BusyIndicator {
                    objectName: "loginBusy"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    running: model.busy
                    visible: model.busy
                }
            }
            Button {
                objectName: "registerButton"
                Layout.alignment: Qt.AlignHCenter
                kind: "text"
                enabled: !model.busy
                text: "New here? Create an account"
                Accessible.name: text
                onClicked: model.openRegister()
            }
            Item { Layout.preferredHeight: 40 }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// Sign-in page.
Page {
    id: screen
    objectName: "loginScreen"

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

            Image {
                objectName: "appIcon"
                Layout.alignment: Qt.AlignHCenter
                source: "qrc:/Kettlewise/assets/kettlewise.svg"
                sourceSize: Qt.size(192, 192)
                Layout.preferredWidth: 96
                Layout.preferredHeight: 96
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Kettlewise"
                font.pixelSize: 32
                font.weight: Font.Black
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Your kitchen assistant — save, plan, shop, cook."
                opacity: 0.65
            }

            Item { Layout.preferredHeight: 8 }

            IconField {
                id: serverField
                objectName: "serverField"
                Layout.fillWidth: true
                label: "Server"
                icon: "qrc:/Kettlewise/assets/server.svg"
                text: model.serverUrl
                onTextEdited: model.serverUrl = text
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                Keys.onReturnPressed: emailField.forceActiveFocus()
                Keys.onEnterPressed: emailField.forceActiveFocus()
                Connections {
                    target: model
                    function onChanged() { if (serverField.text !== model.serverUrl) serverField.text = model.serverUrl }
                }
            }
            IconField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                label: "Email"
                icon: "qrc:/Kettlewise/assets/mail.svg"
                focus: true
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: model.email = text
                Keys.onReturnPressed: passwordField.forceActiveFocus()
                Keys.onEnterPressed: passwordField.forceActiveFocus()
            }
            IconField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                label: "Password"
                icon: "qrc:/Kettlewise/assets/lock.svg"
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onTextEdited: model.password = text
                Keys.onReturnPressed: screen.submitUnlessBusy()
                Keys.onEnterPressed: screen.submitUnlessBusy()
            }

            Label {
                objectName: "codeHint"
                visible: model.codeMode
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Two-factor sign-in is on — type the 6-digit code from your authenticator app (or a recovery code)."
            }
            IconField {
                id: codeField
                objectName: "codeField"
                visible: model.codeMode
                Layout.fillWidth: true
                label: "Code"
                icon: "qrc:/Kettlewise/assets/pin.svg"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                onTextEdited: model.code = text
                Keys.onReturnPressed: screen.submitUnlessBusy()
                Keys.onEnterPressed: screen.submitUnlessBusy()
                Connections {
                    target: model
                    function onCodeRequested() { codeField.text = "" }
                }
            }

            Label {
                objectName: "errorText"
                visible: model.errorText !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: model.errorText
                color: Material.color(Material.Red)
            }

            Button {
                id: loginButton
                objectName: "loginButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                highlighted: true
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
                flat: true
                enabled: !model.busy
                text: "New here? Create an account"
                Accessible.name: text
                onClicked: model.openRegister()
            }
            Item { Layout.preferredHeight: 40 }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// Shown while signed in until the navigation shell takes over.
Page {
    objectName: "signedInScreen"
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/Kettlewise/assets/kettlewise.svg"
            sourceSize: Qt.size(128, 128)
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
        }
        Label {
            objectName: "signedInAs"
            Layout.alignment: Qt.AlignHCenter
            text: "Signed in as " + (App.session.userName !== "" ? App.session.userName : "an unnamed user")
                  + (App.session.isAdmin ? " (administrator)" : "")
            font.pixelSize: 20
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: App.session.serverUrl
            opacity: 0.65
        }
        Button {
            objectName: "signOutButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Sign out"
            Accessible.name: text
            enabled: !App.signingOut
            onClicked: App.signOut()
        }
    }
}

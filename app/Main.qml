import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kettlewise

// The application frame: the page the session calls for, and the message area.
Pane {
    id: root
    objectName: "appFrame"
    padding: 0
    focus: true

    Material.theme: App.systemDark ? Material.Dark : Material.Light
    Material.primary: "#2e7d5b"
    Material.accent: "#2e7d5b"

    Behavior on Material.background { ColorAnimation { duration: 200 } }

    Loader {
        id: page
        objectName: "pageLoader"
        anchors.fill: parent
        focus: true
        sourceComponent: App.session.loggedIn ? signedInPage : loginPage
    }

    Component { id: loginPage; LoginScreen {} }
    Component { id: signedInPage; SignedInScreen {} }

    ToastBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        toasts: App.toasts
    }
}

import QtQuick
import QtQuick.Layouts
import Kettlewise

// The program is locked: the prompt opens by itself once the page is on screen, and the button
// asks again after a cancel or a wrong password.
ScreenPage {
    id: screen
    objectName: "lockScreen"
    initialFocus: unlockButton

    readonly property AppLockController lock: App.appLock

    // After the first frame, so that the prompt opens over the page rather than before it.
    Timer {
        interval: 0
        running: true
        onTriggered: if (screen.visible && screen.lock.locked && screen.lock.available) screen.lock.requestUnlock()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 48)
        spacing: 12

        Icon {
            objectName: "lockIcon"
            Layout.alignment: Qt.AlignHCenter
            name: "lock"
            size: 72
            color: Theme.primary
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Kettlewise is locked"
            font: Theme.headlineSmall
            Accessible.role: Accessible.Heading
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Use your fingerprint, face or device PIN to continue."
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "lockError"
            Layout.fillWidth: true
            visible: screen.lock.error !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.lock.error
            color: Theme.error
        }
        Button {
            id: unlockButton
            objectName: "unlockButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            kind: "filled"
            icon.name: "fingerprint"
            text: screen.lock.busy ? "Waiting…" : "Unlock"
            enabled: !screen.lock.busy
            onClicked: screen.lock.requestUnlock()
        }
        // Without a working check the user would be stuck here: signing in again proves them.
        Button {
            objectName: "lockSignOut"
            Layout.alignment: Qt.AlignHCenter
            visible: !screen.lock.available
            kind: "text"
            icon.name: "logout"
            text: "Sign out"
            onClicked: App.signOut()
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// The application frame: the sign-in page, or the shell; and the message area.
T.Pane {
    id: root
    objectName: "appFrame"
    padding: 0
    focus: true

    // Every colour comes from the theme, which moves them itself when the design changes.
    background: Rectangle { color: Theme.surface }
    // Text takes the design's body font; popups, outside the frame, set it themselves.
    font.family: Theme.bodyFamily
    font.pixelSize: Theme.bodyLarge.pixelSize
    // The surface fields sit on (their label cuts the outline in this colour).
    palette.window: Theme.surface

    // Files and links dropped anywhere a page does not take them itself.
    DropArea {
        objectName: "windowDrop"
        anchors.fill: parent
        onDropped: (drop) => {
            const items = drop.hasUrls ? drop.urls.map(u => String(u)) : drop.hasText ? [drop.text] : []
            if (items.length === 0)
                return
            App.shareIntake.hand(items)
            drop.accept()
        }
    }

    Loader {
        id: page
        objectName: "pageLoader"
        anchors.fill: parent
        focus: true
        sourceComponent: App.router.fullScreen === "/login" ? loginPage
                         : App.router.fullScreen === "" ? shell : lockedPage
        onLoaded: root.focusPage()
    }

    // Every top-level page says where its keyboard goes (takeFocus); the frame asks it.
    function focusPage() {
        const screen = page.item as ScreenPage
        const shell = page.item as AppShell
        if (screen)
            screen.takeFocus()
        else if (shell)
            shell.takeFocus()
        else
            root.forceActiveFocus()
    }

    Component { id: loginPage; LoginScreen {} }
    Component { id: shell; AppShell {} }
    Component { id: lockedPage; LockScreen { routeName: "/locked" } }
    // The desktop's device authentication asks for the account password here.
    PasswordDialog {}

    // The desktop's back action: Escape and the mouse's back button. Escape travels as a key
    // event so that an open dialog or sheet, holding the focus, closes first.
    Keys.onEscapePressed: App.router.back()
    // A new location takes the keyboard, so that Escape always reaches the frame through it.
    Connections {
        target: App.router
        function onLocationChanged() { root.focusPage() }
    }
    Shortcut {
        sequences: ["Alt+Left", "Back"]
        onActivated: App.router.back()
    }
    // Above every page: it takes only the back button, so other presses reach the pages.
    MouseArea {
        objectName: "mouseBack"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: App.router.back()
        z: 1000
    }

    ToastBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: App.router.fullScreen === "" && App.router.pageCount === 0 && App.router.tabBarVisible ? 76 : 0
        toasts: App.toasts
    }
}

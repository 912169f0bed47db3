import QtQuick
import Kettlewise

// Signing in at the store. The desktop has no embedded browser: the store's sign-in page opens
// in the system's, the store sends the grant to the household server, and this page watches the
// server until the sign-in has arrived, then goes back on its own.
ScreenPage {
    id: screen
    objectName: "krogerConnectScreen"
    routeName: "/kroger/connect"
    initialFocus: againButton
    readonly property string signInUrl: routeParams.url ?? ""

    KrogerPageModel {
        id: pageModel
        objectName: "krogerConnectModel"
        appState: App
        onSignedIn: {
            App.toasts.showMessage("Signed in to " + pageModel.chain + ".")
            if (screen.visible)
                App.router.back()
        }
    }
    Component.onCompleted: {
        pageModel.openInBrowser(screen.signInUrl)
        pageModel.watchSignIn()
    }

    header: PageHeader {
        objectName: "krogerConnectHeader"
        title: "Sign in to Fred Meyer"
        IconButton {
            objectName: "krogerConnectBrowser"
            icon.name: "open-new"
            tip: "Open in browser instead"
            onClicked: pageModel.openInBrowser(screen.signInUrl)
        }
    }

    ProgressBar {
        objectName: "krogerConnectProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        symbol: "🔑"
        title: "Finish signing in in your browser"
        text: "Kroger's sign-in page is open in your web browser. Sign in there with the account you use in the store app; this page notices when you're done and takes you back."
        Button {
            id: againButton
            objectName: "krogerConnectAgain"
            kind: "tonal"
            icon.name: "open-new"
            text: "Open in browser instead"
            onClicked: pageModel.openInBrowser(screen.signInUrl)
        }
    }
}

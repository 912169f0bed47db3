import QtQuick
import Kettlewise

// The store cart. The desktop has no embedded browser, so the cart opens in the system's.
ScreenPage {
    id: screen
    objectName: "krogerCartScreen"
    routeName: "/kroger/cart"
    initialFocus: openButton

    KrogerPageModel {
        id: pageModel
        objectName: "krogerCartModel"
        appState: App
        Component.onCompleted: load()
    }

    header: PageHeader {
        objectName: "krogerCartHeader"
        title: "Fred Meyer cart"
        IconButton {
            objectName: "krogerCartBrowser"
            icon.name: "open-new"
            tip: "Open in browser"
            onClicked: pageModel.openInBrowser(pageModel.cartUrl)
        }
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 32)
        symbol: "🛒"
        title: "Your cart is on the web"
        text: "The in-app cart needs Android or iOS. On this device, open it in your browser instead."
        Button {
            id: openButton
            objectName: "krogerCartOpen"
            kind: "filled"
            icon.name: "open-new"
            text: "Open Fred Meyer cart"
            onClicked: pageModel.openInBrowser(pageModel.cartUrl)
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Kettlewise

// Importing a website's saved recipes needs a browser inside the program, which the desktop
// program does not have: this page says so and points to what works here.
ScreenPage {
    id: screen
    objectName: "siteImportScreen"
    routeName: "/import/site"
    initialFocus: pasteButton

    header: PageHeader { title: "Import from a website" }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        symbol: "🌐"
        title: "Import from a website"
        text: "This importer needs the in-app browser, which is only available on Android and iOS. On Windows, paste recipe links into Import instead."
        Button {
            id: pasteButton
            objectName: "siteImportPasteLinks"
            kind: "tonal"
            text: "Paste links into Import"
            onClicked: App.router.go("/import")
        }
    }
}

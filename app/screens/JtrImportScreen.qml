import QtQuick
import QtQuick.Layouts
import Kettlewise

// JustTheRecipe's own sign-in runs in a browser inside the program on phones. The desktop has
// none, so here the way over is the service's PDF export, imported like any other file.
ScreenPage {
    id: screen
    objectName: "jtrImportScreen"
    routeName: "/import/jtr"
    initialFocus: backButton

    header: PageHeader { title: "JustTheRecipe" }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        symbol: "📄"
        title: "Bring your JustTheRecipe cookbook over"
        text: "Signing in to JustTheRecipe needs the in-app browser, which the desktop program doesn’t have. In JustTheRecipe, export your cookbook as a PDF, then choose that file under “From a file or pasted links” — every recipe link in it is imported, and ones you already have are skipped."
        Button {
            id: backButton
            objectName: "jtrChooseFile"
            kind: "filled"
            text: "Back to Import"
            onClicked: App.router.back()
        }
    }
}

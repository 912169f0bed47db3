import QtQuick
import QtQuick.Layouts
import Kettlewise

// The page for a route whose page is not built yet: it names the route.
ScreenPage {
    id: screen
    objectName: "notBuiltScreen"

    header: PageHeader { title: "" }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "🚧"
            font.pixelSize: 48
        }
        Label {
            objectName: "notBuiltRoute"
            Layout.alignment: Qt.AlignHCenter
            text: screen.routeName
            font: Theme.titleLarge
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "This page is not built yet."
            color: Theme.onSurfaceVariant
        }
    }
}

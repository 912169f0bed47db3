import QtQuick
import QtQuick.Layouts
import Kettlewise

// A location that no route matches.
ScreenPage {
    id: screen
    objectName: "unknownScreen"

    header: PageHeader { title: "" }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Label {
            objectName: "notFoundTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Page not found"
            font: Theme.titleLarge
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: screen.routeName
            color: Theme.onSurfaceVariant
        }
    }
}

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
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: screen.routeName
            opacity: 0.7
        }
    }
}

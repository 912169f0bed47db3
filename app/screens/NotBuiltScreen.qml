import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The page for a route whose page is not built yet: it names the route.
Page {
    id: screen
    objectName: "notBuiltScreen"
    property string routeName: ""
    property var routeParams: ({})

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        visible: App.router.pageCount > 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                icon.source: "qrc:/Kettlewise/assets/back.svg"
                tip: "Back"
                onClicked: App.router.back()
            }
            Item { Layout.fillWidth: true }
        }
    }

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
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "This page is not built yet."
            opacity: 0.7
        }
    }
}

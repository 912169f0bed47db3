import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The title bar of a full page: back arrow (when a page is open above the tabs), title, actions.
ToolBar {
    id: bar
    property string title
    default property alias actions: actionRow.data
    Material.background: "transparent"
    Material.elevation: 0
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: App.router.pageCount > 0 ? 4 : 16
        IconButton {
            objectName: "backButton"
            visible: App.router.pageCount > 0
            icon.source: "qrc:/Kettlewise/assets/back.svg"
            tip: "Back"
            onClicked: App.router.back()
        }
        Label {
            text: bar.title
            font: Theme.titleBar
            color: Theme.onSurface
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The title bar of a page: a back arrow when a page is open above the tabs, the title, and the
// page's actions. It rises a level only while content is scrolled under it.
T.ToolBar {
    id: bar
    property string title
    // The page's scrolling content, if any: the bar rises while it is scrolled.
    property Flickable flickable: null
    // Room at the left when there is no back arrow.
    property bool showBack: App.router.pageCount > 0
    readonly property bool raised: flickable !== null && flickable.contentY - flickable.originY > 0.5
    default property alias actions: actionRow.data
    implicitHeight: 56
    implicitWidth: 360

    background: Rectangle {
        color: bar.raised ? Theme.surfaceContainer : Theme.surface
        Behavior on color { ColorAnimation { duration: Theme.shortDuration } }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.rightMargin: 4
        spacing: 0
        IconButton {
            objectName: "backButton"
            visible: bar.showBack
            icon.name: "back"
            tip: "Back"
            onClicked: App.router.back()
        }
        Label {
            Layout.leftMargin: bar.showBack ? 8 : 0
            text: bar.title
            font: Theme.titleBar
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
    }
}

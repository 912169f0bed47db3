import QtQuick
import QtQuick.Layouts
import Kettlewise

// In place of a page's content when there is nothing to show yet: a mark, a title, a line of
// help and the page's own actions under them.
ColumnLayout {
    id: state
    property string symbol
    // An icon of the program's own in place of the symbol.
    property string iconName
    property string title
    property string text
    // The names tests and assistive tools find the title and the help by.
    property string titleName: "emptyTitle"
    property string textName: "emptyText"
    default property alias actions: actionColumn.data
    width: Math.min(480, parent ? parent.width - 48 : 480)
    spacing: 8

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: state.iconName
        size: 56
        visible: state.iconName !== ""
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: state.symbol
        font.pixelSize: 56
        visible: state.symbol !== ""
        Accessible.ignored: true
    }
    Label {
        objectName: state.titleName
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: state.title
        font: Theme.titleLarge
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
    }
    Label {
        objectName: state.textName
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: state.text
        visible: state.text !== ""
        color: Theme.onSurfaceVariant
    }
    ColumnLayout {
        id: actionColumn
        Layout.alignment: Qt.AlignHCenter
        spacing: 8
    }
}

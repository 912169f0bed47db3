import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A thin line between groups of entries, in menus and in sheets.
T.MenuSeparator {
    implicitWidth: 112
    implicitHeight: 17
    topPadding: 8
    bottomPadding: 8
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.outlineVariant
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A thin mark of where a view is scrolled, shown while it moves.
T.ScrollIndicator {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    contentItem: Rectangle {
        implicitWidth: 3
        implicitHeight: 3
        radius: 1.5
        color: Theme.onSurfaceVariant
        opacity: control.active && control.size < 1.0 ? 0.5 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A short tip over the control it belongs to, after the pointer rests on it.
T.ToolTip {
    id: control
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    margins: 6
    padding: 6
    leftPadding: 8
    rightPadding: 8
    delay: 500
    font: Theme.bodySmall
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent
    contentItem: Text {
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: Theme.inverseOnSurface
    }
    background: Rectangle {
        radius: 4
        color: Theme.inverseSurface
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A tick box with its text.
T.CheckBox {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    indicator: CheckMark {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        checked: control.checkState !== Qt.Unchecked
        enabled: control.enabled
        hovered: control.hovered
        pressed: control.down
        focusShown: control.visualFocus
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// One choice of several, with its text.
T.RadioButton {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    indicator: RadioMark {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        checked: control.checked
        enabled: control.enabled
        focusShown: control.visualFocus
        StateLayer {
            anchors.fill: undefined
            anchors.centerIn: parent
            width: 36
            height: 36
            radius: 18
            hovered: control.hovered
            pressed: control.down
        }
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

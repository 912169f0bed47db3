import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kettlewise

// A toolbar button with an icon, its tooltip as accessible name, and an optional badge.
ToolButton {
    id: button
    property string tip
    property string badge: ""
    property bool dot: false
    // True while the button's own menu is open, so the tip does not cover it.
    property bool hideTip: false
    icon.width: 22
    icon.height: 22
    icon.color: Material.foreground
    display: AbstractButton.IconOnly
    Accessible.name: tip
    ToolTip.visible: hovered && tip !== "" && !hideTip
    ToolTip.text: tip
    ToolTip.delay: 500

    Rectangle {
        visible: button.badge !== "" || button.dot
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        width: button.dot ? 8 : Math.max(16, badgeText.implicitWidth + 8)
        height: button.dot ? 8 : 16
        radius: height / 2
        color: Theme.error
        Label {
            id: badgeText
            anchors.centerIn: parent
            text: button.badge
            visible: !button.dot
            color: Theme.onError
            font.pixelSize: 10
            font.bold: true
        }
    }
}

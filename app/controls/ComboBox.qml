pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A drop-down choice, outlined like a text field; its list opens under it.
T.ComboBox {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 40
    font: Theme.bodyLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    // The program's drop-downs take lists: of texts, or of objects named by textRole.
    delegate: MenuItem {
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textRole ? modelData[control.textRole] : modelData
        font: control.font
        highlighted: control.highlightedIndex === index
        mark: "radio"
        checked: control.currentIndex === index
        hoverEnabled: control.hoverEnabled
    }

    indicator: Icon {
        x: control.width - width - 12
        y: (control.height - height) / 2
        name: "chevron-down"
        size: 18
        color: control.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)
        rotation: control.popup.visible ? 180 : 0
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 44
        radius: Theme.fieldRadius
        color: "transparent"
        border.width: control.visualFocus ? 2 : 1
        border.color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.12)
                      : control.visualFocus || control.popup.visible ? Theme.primary
                      : control.hovered ? Theme.onSurface : Theme.outline
        StateLayer {
            radius: parent.radius
            hovered: control.hovered && control.enabled
            pressed: control.pressed
        }
    }

    popup: T.Popup {
        y: control.height + 2
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        topMargin: 8
        bottomMargin: 8
        topPadding: 6
        bottomPadding: 6
        font: control.font
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: 4
            color: Theme.surfaceContainer
            border.width: 1
            border.color: Theme.outlineVariant
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Kettlewise

// An outlined field of several lines: it grows from minLines to maxLines and then scrolls.
// Tab moves on to the next control instead of typing a tab.
Flickable {
    id: root
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias textArea: area
    property int minLines: 3
    property int maxLines: 5
    readonly property real lineHeight: metrics.height
    implicitWidth: 240
    implicitHeight: Math.min(Math.max(area.contentHeight, minLines * lineHeight), maxLines * lineHeight)
                    + area.topPadding + area.bottomPadding
    contentWidth: width
    contentHeight: area.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    Accessible.ignored: true

    FontMetrics { id: metrics; font: Theme.bodyLarge }

    T.ScrollBar.vertical: ScrollBar {}

    T.TextArea.flickable: T.TextArea {
        id: area
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 12
        wrapMode: TextEdit.Wrap
        font: Theme.bodyLarge
        color: enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
        placeholderTextColor: Theme.onSurfaceVariant
        selectionColor: Theme.primary
        selectedTextColor: Theme.onPrimary
        selectByMouse: true
        hoverEnabled: true
        Accessible.name: placeholderText
        Keys.onTabPressed: (event) => {
            const next = area.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
        Keys.onBacktabPressed: (event) => {
            const prev = area.nextItemInFocusChain(false)
            if (prev)
                prev.forceActiveFocus(Qt.BacktabFocusReason)
        }

        background: Rectangle {
            implicitWidth: 200
            radius: Theme.fieldRadius
            color: "transparent"
            border.width: area.activeFocus ? 2 : 1
            border.color: !area.enabled ? Theme.alpha(Theme.onSurface, 0.12)
                          : area.activeFocus ? Theme.primary
                          : area.hovered ? Theme.onSurface : Theme.outline
        }
    }
}

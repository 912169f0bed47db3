import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// A sheet that rises from the bottom of the window: at most 640 wide and centred, scrolling
// when it does not fit, dimming the window, closing with Escape and keeping the keyboard in
// itself. Whatever has the keyboard inside it is scrolled into view.
T.Popup {
    id: control
    default property alias content: column.data
    // Space at the sides of the content; rows that reach the edges keep 0.
    property real sideMargin: 0
    readonly property alias scroller: scroller
    // With handlesEnter, Enter or Return anywhere in the sheet (unless a control takes it)
    // emits enterPressed.
    property bool handlesEnter: false
    signal enterPressed()
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, Theme.sheetMaxWidth) : Theme.sheetMaxWidth
    height: parent ? Math.min(implicitHeight, Math.round(parent.height * 0.9)) : implicitHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height : 0
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    topPadding: 20
    bottomPadding: 16
    leftPadding: 0
    rightPadding: 0
    spacing: 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    font.family: Theme.bodyFamily
    font.pixelSize: Theme.bodyLarge.pixelSize
    palette.window: Theme.surfaceLow

    function ensureVisible(item) {
        const p = item.mapToItem(column, 0, 0)
        if (p.y < scroller.contentY)
            scroller.contentY = p.y
        else if (p.y + item.height > scroller.contentY + scroller.height)
            scroller.contentY = p.y + item.height - scroller.height
    }
    function takeEnter(event) {
        if (handlesEnter)
            enterPressed()
        else
            event.accepted = false
    }
    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === column)
                return true
        }
        return false
    }
    readonly property Item keyboardItem: scroller.Window.activeFocusItem
    onKeyboardItemChanged: {
        if (opened && keyboardItem && holds(keyboardItem))
            ensureVisible(keyboardItem)
    }
    // The keyboard goes back where it was when this closes, unless something else (another
    // sheet, a new page) has taken it meanwhile: a key with nowhere to go is lost.
    property Item focusBefore: null
    onAboutToShow: {
        scroller.contentY = 0
        focusBefore = contentItem.Window.activeFocusItem
    }
    onClosed: focusReturn.start()
    // A sheet or dialog opened from this one's choice is showing: the keyboard belongs there.
    function otherPopupShown() {
        const overlay = control.parent
        const mine = control.contentItem.parent
        if (!overlay)
            return false
        for (let i = 0; i < overlay.children.length; ++i) {
            const item = overlay.children[i]
            if (item.visible && item !== mine)
                return true
        }
        return false
    }
    // After every closing handler has run, so that one that opened something else wins.
    Timer {
        id: focusReturn
        interval: 0
        onTriggered: {
            const now = control.contentItem.Window.activeFocusItem
            const idle = !now || now === control.contentItem.Window.contentItem
            if (control.focusBefore && control.focusBefore.visible && idle && !control.otherPopupShown())
                control.focusBefore.forceActiveFocus()
            control.focusBefore = null
        }
    }

    // Built with the control and never replaced, so its ids cost nothing.
    // qmllint disable deferred-property-id
    contentItem: Flickable {
        id: scroller
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: control.sideMargin
            width: scroller.width - 2 * control.sideMargin
            spacing: control.spacing
            Keys.onReturnPressed: (event) => control.takeEnter(event)
            Keys.onEnterPressed: (event) => control.takeEnter(event)
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.shortDuration }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.shortDuration }
    }

    background: Rectangle {
        color: Theme.surfaceLow
        radius: 24
        // Square at the bottom, where the sheet meets the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 32
            height: 4
            radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha(Theme.scrim, 0.4) }
    T.Overlay.modeless: Rectangle { color: Theme.alpha(Theme.scrim, 0.2) }
}

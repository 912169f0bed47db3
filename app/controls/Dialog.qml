import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// A modal dialog centred on the window: a title, its content, and its buttons at the bottom
// right ("buttons"). It dims the window, closes with Escape and keeps the keyboard inside.
T.Dialog {
    id: control
    default property alias content: body.data
    property alias buttons: buttonRow.data
    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: Math.min(460, parent ? parent.width - 48 : 460)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    padding: 24
    topPadding: 16
    bottomPadding: 8
    modal: true
    focus: true
    font.family: Theme.bodyFamily
    font.pixelSize: Theme.bodyLarge.pixelSize
    palette.window: Theme.surfaceHigh
    // The keyboard goes back where it was when this closes, unless something else (another
    // sheet, a new page) has taken it meanwhile: a key with nowhere to go is lost.
    property Item focusBefore: null
    onAboutToShow: focusBefore = contentItem.Window.activeFocusItem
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
        clip: true
        contentHeight: body.implicitHeight
        implicitHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: body
            width: control.availableWidth
            spacing: 8
        }
    }

    header: Label {
        text: control.title
        visible: control.title !== ""
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        font: Theme.headlineSmall
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 32
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.shortDuration }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: Theme.shortDuration; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.shortDuration }
    }

    background: Rectangle {
        radius: 24
        color: Theme.surfaceHigh
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha(Theme.scrim, 0.4) }
    T.Overlay.modeless: Rectangle { color: Theme.alpha(Theme.scrim, 0.2) }
}

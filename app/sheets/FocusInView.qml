import QtQuick
import Kettlewise

// Scrolls a page so that the item with the keyboard, anywhere in its column, stays in view.
Item {
    id: follower
    required property ScrollView scroller
    required property Item column
    visible: false

    function follow() {
        const item = follower.column.Window.activeFocusItem
        let p = item
        while (p && p !== follower.column)
            p = p.parent
        if (!p)
            return
        const flick = follower.scroller.contentItem as Flickable
        const at = item.mapToItem(follower.column, 0, 0)
        if (at.y < flick.contentY)
            flick.contentY = Math.max(0, at.y - 8)
        else if (at.y + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(at.y + item.height - flick.height + 8, flick.contentHeight - flick.height)
    }

    Connections {
        target: follower.column.Window.window
        function onActiveFocusItemChanged() { follower.follow() }
    }
}

import QtQuick
import Kettlewise

// A row that scrolls sideways: the mouse wheel moves it, and arrows at an edge show (and
// reach) what lies past it.
ListView {
    id: row
    orientation: ListView.Horizontal
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    readonly property bool scrollable: contentWidth > width + 1

    function scrollBy(dx) {
        const start = originX
        const end = originX + contentWidth - width
        contentX = Math.max(start, Math.min(end, contentX + dx))
    }

    // A vertical wheel turn over the row moves it sideways instead of scrolling the page.
    WheelHandler {
        enabled: row.scrollable
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        target: null
        onWheel: (event) => {
            const d = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
            row.scrollBy(-d)
        }
    }

    component EdgeArrow: IconButton {
        width: 32
        height: 32
        iconSize: 20
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        z: 2
        iconColor: Theme.onSurface
        containerColor: Theme.surfaceHighest
        outlined: true
    }
    EdgeArrow {
        objectName: "rowBack"
        parent: row
        x: 0
        visible: row.scrollable && !row.atXBeginning
        icon.name: "chevron-left"
        tip: "Scroll back"
        onClicked: row.scrollBy(-row.width * 0.8)
    }
    EdgeArrow {
        objectName: "rowOn"
        parent: row
        x: row.width - width
        visible: row.scrollable && !row.atXEnd
        icon.name: "chevron-right"
        tip: "Scroll on"
        onClicked: row.scrollBy(row.width * 0.8)
    }
}

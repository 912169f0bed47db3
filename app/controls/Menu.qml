import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A menu that opens at the pointer or under its control, as wide as its longest entry.
T.Menu {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 8
    topPadding: 6
    bottomPadding: 6
    font.family: Theme.bodyFamily
    font.pixelSize: Theme.bodyLarge.pixelSize
    palette.window: Theme.surfaceContainer
    delegate: MenuItem {}

    contentItem: ListView {
        // The widest entry decides the width: labels are never cut.
        implicitWidth: {
            let w = 112
            for (let i = 0; i < control.count; ++i) {
                const item = control.itemAt(i)
                if (item)
                    w = Math.max(w, item.implicitWidth)
            }
            return w
        }
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
        T.ScrollIndicator.vertical: ScrollIndicator {}
    }

    background: Rectangle {
        implicitWidth: 112
        implicitHeight: 40
        radius: 4
        color: Theme.surfaceContainer
        border.width: 1
        border.color: Theme.outlineVariant
    }
}

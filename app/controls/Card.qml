import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A surface that groups related content: the design's card corners, a level above the page.
T.Pane {
    id: control
    // The surface level the card sits at: 1 (low) to 4 (highest).
    property int level: 1
    readonly property color surfaceColor: level >= 4 ? Theme.surfaceHighest : level === 3 ? Theme.surfaceHigh
                                          : level === 2 ? Theme.surfaceContainer : Theme.surfaceLow
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: 16
    palette.window: surfaceColor
    background: Rectangle {
        radius: Theme.cardRadius
        color: control.surfaceColor
        border.width: 1
        border.color: Theme.outlineVariant
    }
}

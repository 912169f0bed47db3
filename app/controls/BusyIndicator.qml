import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A turning arc while something loads.
T.BusyIndicator {
    id: control
    implicitWidth: 40
    implicitHeight: 40
    padding: 4
    Accessible.role: Accessible.Animation
    Accessible.name: "Loading"
    // Built with the control and never replaced, so its ids cost nothing.
    // qmllint disable deferred-property-id
    contentItem: Item {
        id: spinner
        visible: control.running
        // A quarter of a ring: the ring, clipped to one corner.
        Item {
            width: spinner.width / 2
            height: spinner.height / 2
            clip: true
            Rectangle {
                width: spinner.width
                height: spinner.height
                radius: width / 2
                color: "transparent"
                border.width: Math.max(3, spinner.width / 10)
                border.color: Theme.primary
            }
        }
        RotationAnimator on rotation {
            running: control.running && control.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}

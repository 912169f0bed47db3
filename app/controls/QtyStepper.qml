import QtQuick
import Kettlewise

// An amount between "Fewer" and "More". It keeps no value of its own: the owner stores what
// changed() delivers and shows the control again with it.
Row {
    id: stepper
    property real value: 0
    property string unit: ""
    property bool allowZero: false
    signal changed(real value)
    readonly property var fewerValue: Quantities.stepperFewer(value, unit, allowZero)
    readonly property var moreValue: Quantities.stepperMore(value, unit)
    spacing: 4

    IconButton {
        objectName: "stepperFewer"
        anchors.verticalCenter: parent.verticalCenter
        icon.name: "minus-circle"
        tip: "Fewer"
        enabled: stepper.enabled && stepper.fewerValue !== undefined
        onClicked: stepper.changed(stepper.fewerValue)
    }
    Label {
        objectName: "stepperAmount"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(implicitWidth, 48)
        horizontalAlignment: Text.AlignHCenter
        text: Quantities.stepperLabel(stepper.value, stepper.unit)
        font: Theme.titleMedium
        color: stepper.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
    }
    IconButton {
        objectName: "stepperMore"
        anchors.verticalCenter: parent.verticalCenter
        icon.name: "plus-circle"
        tip: "More"
        enabled: stepper.enabled && stepper.moreValue !== undefined
        onClicked: stepper.changed(stepper.moreValue)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// How many more days a meal feeds; `picked` carries 1, 2 or 3.
Sheet {
    id: sheet
    objectName: "leftoversSheet"
    property string mealTitle
    signal picked(int days)
    sideMargin: 24
    spacing: 12
    onOpened: (dayButtons.itemAt(0) as Item)?.forceActiveFocus()

    Label {
        Layout.fillWidth: true
        text: "Leftovers from " + sheet.mealTitle
        font: Theme.titleLarge
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        text: "The same slot on the following days gets a ♻ leftovers entry — no cooking, nothing added to the grocery list."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    RowLayout {
        spacing: 8
        Repeater {
            id: dayButtons
            model: [1, 2, 3]
            Button {
                id: choice
                required property int modelData
                objectName: "leftovers" + modelData
                kind: "tonal"
                text: modelData + " more " + (modelData === 1 ? "day" : "days")
                onClicked: {
                    sheet.close()
                    sheet.picked(choice.modelData)
                }
            }
        }
    }
}

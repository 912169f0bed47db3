pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Made it!": stars, the day and a note; "Log it" records the cooking.
Sheet {
    id: sheet
    objectName: "madeItSheet"
    required property RecipeScreenModel screenModel
    property int rating: 0
    property date day: new Date()
    sideMargin: 24
    spacing: 10

    function dayText(d) { return Qt.formatDate(d, "yyyy-MM-dd") }
    onAboutToShow: {
        rating = 0
        day = new Date()
        noteField.text = ""
    }
    onOpened: starRow.children[0].forceActiveFocus()

    Label { text: "Made it!"; font: Theme.titleLarge; Accessible.role: Accessible.Heading }
    Label {
        Layout.fillWidth: true
        text: sheet.screenModel.title
        elide: Text.ElideRight
        color: Theme.onSurfaceVariant
    }
    Row {
        id: starRow
        spacing: 2
        Repeater {
            model: 5
            IconButton {
                required property int index
                objectName: "madeItStar" + (index + 1)
                tip: String(index + 1)
                iconSize: 30
                implicitWidth: 44
                implicitHeight: 44
                icon.name: sheet.rating >= index + 1 ? "star" : "star-outline"
                iconColor: sheet.rating >= index + 1 ? Theme.star : Theme.outline
                Accessible.checkable: true
                Accessible.checked: sheet.rating >= index + 1
                // The current rating's star clears it.
                onClicked: sheet.rating = sheet.rating === index + 1 ? 0 : index + 1
            }
        }
    }
    Label {
        objectName: "madeItWord"
        text: sheet.screenModel.ratingWord(sheet.rating)
        color: sheet.rating > 0 ? Theme.onSurface : Theme.onSurfaceVariant
    }
    Chip {
        objectName: "madeItDay"
        text: sheet.screenModel.dayChipText(sheet.dayText(sheet.day))
        chosen: true
        onClicked: picker.openAt(sheet.day)
    }
    TextField {
        id: noteField
        objectName: "madeItNote"
        Layout.fillWidth: true
        Layout.topMargin: 6
        placeholderText: "How did it go? (optional)"
        maximumLength: 500
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
        onAccepted: logButton.clicked()
    }
    Button {
        id: logButton
        objectName: "madeItLog"
        Layout.alignment: Qt.AlignRight
        kind: "filled"
        text: "Log it"
        icon.name: "check"
        onClicked: {
            sheet.screenModel.logCooking(sheet.dayText(sheet.day), noteField.text, sheet.rating)
            sheet.close()
        }
    }

    DatePicker {
        id: picker
        onPicked: (d) => sheet.day = d
    }
}

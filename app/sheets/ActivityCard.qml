import QtQuick
import QtQuick.Layouts
import Kettlewise

// "N new in your household": what other members did since the user last looked.
Card {
    id: card
    objectName: "activityCard"
    required property LibraryScreenModel screenModel
    visible: App.newActivity.count > 0
    padding: 12
    level: 2

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Icon {
            name: "group"
            size: 28
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { objectName: "activityTitle"; text: App.newActivity.title; font: Theme.titleSmall }
            Label {
                Layout.fillWidth: true
                text: App.newActivity.subtitle
                elide: Text.ElideRight
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
        }
        Button {
            objectName: "seeActivity"
            text: "See"
            kind: "tonal"
            onClicked: card.screenModel.seeActivity()
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// "N new in your household": what other members did since the user last looked.
Pane {
    id: card
    objectName: "activityCard"
    required property LibraryScreenModel screenModel
    visible: App.newActivity.count > 0
    padding: 12
    Material.elevation: 1

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Image {
            source: "qrc:/Kettlewise/assets/group.svg"
            sourceSize.width: 56
            sourceSize.height: 56
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            opacity: 0.75
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { objectName: "activityTitle"; text: App.newActivity.title; font.bold: true }
            Label {
                Layout.fillWidth: true
                text: App.newActivity.subtitle
                elide: Text.ElideRight
                opacity: 0.7
            }
        }
        Button {
            objectName: "seeActivity"
            text: "See"
            onClicked: card.screenModel.seeActivity()
        }
    }
}

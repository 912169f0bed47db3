pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// "FROM THE HUB": recent hub shares above the library grid.
ColumnLayout {
    id: strip
    objectName: "hubStrip"
    required property LibraryScreenModel screenModel
    visible: App.hubStrip.showing
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        AbstractButton {
            Accessible.name: "From the hub"
            onClicked: strip.screenModel.menuAction("hub")
            contentItem: RowLayout {
                spacing: 6
                Image {
                    source: "qrc:/Kettlewise/assets/globe.svg"
                    sourceSize.width: 36
                    sourceSize.height: 36
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    opacity: 0.7
                }
                Label { text: "FROM THE HUB"; font.bold: true; font.letterSpacing: 1; font.pixelSize: 12 }
                Label {
                    text: strip.screenModel.hubStripNewText
                    visible: text !== ""
                    color: Material.accent
                    font.pixelSize: 12
                }
            }
        }
        Item { Layout.fillWidth: true }
        Button { text: "Open"; flat: true; onClicked: strip.screenModel.menuAction("hub") }
        IconButton {
            objectName: "hideHubStrip"
            icon.source: "qrc:/Kettlewise/assets/close.svg"
            tip: "Hide the hub strip"
            onClicked: strip.screenModel.hideHubStrip()
        }
    }

    HorizontalRow {
        objectName: "hubRow"
        Layout.fillWidth: true
        Layout.preferredHeight: 150
        spacing: 10
        model: App.hubStrip.showing ? App.hubStrip.cards() : []
        delegate: ItemDelegate {
            id: entry
            required property var modelData
            // The picture's loading state, kept here: no ids inside the deferred content item.
            property int pictureStatus: Image.Null
            width: 132
            height: 150
            padding: 0
            Accessible.name: modelData.title
            onClicked: strip.screenModel.openHubEntry(modelData.id)
            contentItem: ColumnLayout {
                spacing: 4
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 84
                    radius: 10
                    color: Theme.surfaceHigh
                    clip: true
                    Image {
                        onStatusChanged: entry.pictureStatus = status
                        anchors.fill: parent
                        source: width > 0 ? entry.modelData.image : ""
                        // Decoded at the size it is shown, not the photo's own.
                        sourceSize.width: width * Screen.devicePixelRatio
                        sourceSize.height: height * Screen.devicePixelRatio
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: status === Image.Ready
                    }
                    Image {
                        anchors.centerIn: parent
                        visible: entry.pictureStatus !== Image.Ready
                        source: "qrc:/Kettlewise/assets/globe.svg"
                        sourceSize.width: 56
                        sourceSize.height: 56
                        width: 28; height: 28
                        opacity: 0.4
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.modelData.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.modelData.who
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    opacity: 0.65
                }
            }
        }
    }
}

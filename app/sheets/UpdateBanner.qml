import QtQuick
import QtQuick.Layouts
import Kettlewise

// A newer build is on the household's server: "Later" hides it until an even newer one.
Card {
    id: card
    objectName: "updateBanner"
    readonly property UpdateController update: App.update
    visible: update.showBanner
    padding: 12
    level: 2

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "update"
                size: 28
                color: Theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "updateTitle"
                    Layout.fillWidth: true
                    text: "Update to " + card.update.versionName
                    font: Theme.titleSmall
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "updateDetail"
                    Layout.fillWidth: true
                    text: card.update.error !== "" ? card.update.error
                          : card.update.notes + " · unzip over the current install folder."
                    color: card.update.error !== "" ? Theme.error : Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "updateLater"
                text: "Later"
                kind: "text"
                onClicked: card.update.dismiss()
            }
            Button {
                objectName: "updateDownload"
                text: card.update.phase === UpdateController.Failed ? "Retry" : "Download"
                kind: "filled"
                onClicked: card.update.install()
            }
        }
    }
}

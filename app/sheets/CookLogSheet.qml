pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// Every time the recipe was made, newest first; entries can be removed, another logged.
Sheet {
    id: sheet
    objectName: "cookLogSheet"
    required property RecipeScreenModel screenModel
    signal logAnother()
    sideMargin: 24
    spacing: 8
    onAboutToShow: screenModel.loadCookLog()
    onOpened: anotherButton.forceActiveFocus()

    Label {
        objectName: "cookLogTitle"
        Layout.fillWidth: true
        text: sheet.screenModel.logTitle
        font: Theme.titleLarge
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: sheet.screenModel.logLoading
        running: visible
    }
    ErrorLine {
        Layout.fillWidth: true
        text: sheet.screenModel.logLoading ? "" : sheet.screenModel.logError
    }
    Label {
        objectName: "cookLogEmpty"
        visible: !sheet.screenModel.logLoading && sheet.screenModel.logError === "" && sheet.screenModel.logEntries.length === 0
        text: "Nothing logged yet."
        color: Theme.onSurfaceVariant
    }
    Repeater {
        model: sheet.screenModel.logLoading ? [] : sheet.screenModel.logEntries
        RowLayout {
            id: entry
            required property var modelData
            required property int index
            objectName: "cookLogEntry" + index
            Layout.fillWidth: true
            spacing: 12
            StarRow {
                visible: entry.modelData.rating > 0
                rating: Math.max(0, entry.modelData.rating)
                size: 16
            }
            Icon { visible: entry.modelData.rating <= 0; name: "cutlery"; size: 18 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label { Layout.fillWidth: true; text: entry.modelData.title; elide: Text.ElideRight }
                Label {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: entry.modelData.note
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }
            }
            IconButton {
                objectName: "cookLogRemove" + entry.index
                icon.name: "close"
                tip: "Remove"
                onClicked: sheet.screenModel.removeLogEntry(entry.modelData.id)
            }
        }
    }
    Button {
        id: anotherButton
        objectName: "cookLogAnother"
        Layout.alignment: Qt.AlignRight
        kind: "tonal"
        icon.name: "plus"
        text: "Log another"
        onClicked: {
            sheet.close()
            sheet.logAnother()
        }
    }
}

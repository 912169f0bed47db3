pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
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
        T.AbstractButton {
            id: heading
            Accessible.name: "From the hub"
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            onClicked: strip.screenModel.menuAction("hub")
            contentItem: RowLayout {
                spacing: 6
                Icon { name: "globe"; size: 18; color: Theme.primary }
                Label { text: "FROM THE HUB"; font: Theme.labelMedium; color: Theme.primary }
                Label {
                    text: strip.screenModel.hubStripNewText
                    visible: text !== ""
                    color: Theme.tertiary
                    font: Theme.labelMedium
                }
            }
            background: Item {
                FocusRing { shown: heading.visualFocus; baseRadius: 4 }
            }
        }
        Item { Layout.fillWidth: true }
        Button { text: "Open"; kind: "text"; onClicked: strip.screenModel.menuAction("hub") }
        IconButton {
            objectName: "hideHubStrip"
            icon.name: "close"
            tip: "Hide the hub strip"
            onClicked: strip.screenModel.hideHubStrip()
        }
    }

    HorizontalRow {
        objectName: "hubRow"
        Layout.fillWidth: true
        Layout.preferredHeight: 160
        spacing: 10
        model: App.hubStrip.showing ? App.hubStrip.cards() : []
        delegate: PictureCard {
            required property var modelData
            width: 140
            height: 160
            pictureUrl: modelData.image
            title: modelData.title
            line: modelData.who
            placeholderIcon: "globe"
            focusPolicy: Qt.StrongFocus
            keyboardCurrent: visualFocus
            onClicked: strip.screenModel.openHubEntry(modelData.id)
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "On sale for you": this week's sale prices that fit the household, each one click from the list.
Card {
    id: banner
    objectName: "salesBanner"
    visible: sales.shown
    padding: 12
    background: Rectangle {
        radius: 12
        color: Theme.alpha(Theme.tertiary, 0.12)
        border.color: Theme.alpha(Theme.tertiary, 0.35)
    }

    SalesBannerModel {
        id: sales
        objectName: "salesModel"
        appState: App
    }

    ColumnLayout {
        width: banner.availableWidth
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "tag"; color: Theme.tertiary; size: 18 }
            Label {
                objectName: "salesHeading"
                Layout.fillWidth: true
                text: sales.heading
                font: Theme.titleSmall
                elide: Text.ElideRight
            }
            Button {
                objectName: "salesAll"
                visible: sales.count > 3
                kind: "text"
                text: sales.expanded ? "Less" : "All " + sales.count
                onClicked: sales.expanded = !sales.expanded
            }
            IconButton {
                objectName: "salesHide"
                icon.name: "close"
                tip: "Hide (bring it back from the menu)"
                onClicked: sales.hide()
            }
        }
        Repeater {
            model: sales.rows
            RowLayout {
                id: saleRow
                required property var modelData
                Layout.fillWidth: true
                Label {
                    objectName: "saleLine"
                    Layout.fillWidth: true
                    text: saleRow.modelData.line
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "saleAdd"
                    kind: "tonal"
                    icon.name: "add"
                    text: "Add"
                    Accessible.name: "Add " + saleRow.modelData.term
                    onClicked: sales.add(saleRow.modelData.term)
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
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
        // Anchored rather than laid out: the "All" button comes and goes with the suggestions.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(40, headingLabel.implicitHeight)
            Icon {
                id: tagIcon
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "tag"
                color: Theme.tertiary
                size: 18
            }
            Label {
                id: headingLabel
                objectName: "salesHeading"
                anchors.left: tagIcon.right
                anchors.leftMargin: 8
                anchors.right: headerButtons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: sales.heading
                font: Theme.titleSmall
                elide: Text.ElideRight
            }
            Row {
                id: headerButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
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

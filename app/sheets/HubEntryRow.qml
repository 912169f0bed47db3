import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// One share in a hub list: the cook's avatar, the title and a line of facts. A click, Enter or
// Space opens the share.
T.ItemDelegate {
    id: row
    // key, id, handle, title, line and route, as the page models give them.
    required property var modelData
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Link
    Accessible.name: modelData.title
    Accessible.description: modelData.line

    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    onClicked: App.router.push(row.modelData.route)

    contentItem: RowLayout {
        spacing: 14
        HubAvatar {
            Layout.alignment: Qt.AlignVCenter
            handle: row.modelData.handle
            radiusSize: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                objectName: "hubEntryTitle"
                Layout.fillWidth: true
                text: row.modelData.title
                font.family: Theme.bodyFamily
                font.pixelSize: Theme.bodyLarge.pixelSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Label {
                objectName: "hubEntryLine"
                Layout.fillWidth: true
                text: row.modelData.line
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        implicitHeight: 56
        radius: Theme.cardRadius
        color: "transparent"
        StateLayer {
            radius: parent.radius
            hovered: row.hovered
            pressed: row.down
        }
        FocusRing { shown: row.visualFocus; gap: -3; baseRadius: parent.radius }
    }
}

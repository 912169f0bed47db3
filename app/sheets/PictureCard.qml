import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// A card with a picture above a title and a line of facts. While the picture loads a plain
// surface in the theme's colours stands in its place; when there is none, or it fails, the
// surface carries a mark.
T.ItemDelegate {
    id: card
    property string pictureUrl
    property string title
    property string line
    // The mark on the placeholder: a text (placeholderMark) or else an icon of the program's set.
    property string placeholderMark: ""
    property string placeholderIcon: "cutlery"
    readonly property bool pictureMissing: pictureUrl === "" || picture.status === Image.Error
    property int titleLines: 2
    // The grid holds the keyboard; the card with it shows the ring.
    property bool keyboardCurrent: false
    // Over the picture, its top right and bottom left corners (a heart, a badge, a menu).
    property alias topRight: topRightSlot.data
    property alias bottomLeft: bottomLeftSlot.data
    readonly property int pictureStatus: picture.status
    // Names tests find the parts by.
    property string titleName: "cardTitle"
    property string lineName: "cardLine"

    padding: 0
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: title
    Accessible.description: line
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.surfaceLow
        border.color: card.keyboardCurrent ? Theme.primary : Theme.outlineVariant
        border.width: card.keyboardCurrent ? 3 : 1
    }

    // Plain children, not the deferred content item: the picture and the slots carry ids.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Rectangle {
                id: placeholder
                anchors.fill: parent
                anchors.margins: 1
                radius: Math.max(0, Theme.cardRadius - 1)
                // Only the top corners round: the text sits below.
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.radius
                    color: parent.color
                }
                color: Theme.secondaryContainer
                Text {
                    objectName: "picturePlaceholder"
                    anchors.centerIn: parent
                    visible: card.pictureMissing && card.placeholderMark !== ""
                    text: card.placeholderMark
                    font.pixelSize: Math.min(40, parent.height / 3)
                    Accessible.ignored: true
                }
                Icon {
                    anchors.centerIn: parent
                    visible: card.pictureMissing && card.placeholderMark === ""
                    name: card.placeholderIcon
                    size: Math.min(48, parent.height / 3)
                    color: Theme.alpha(Theme.onSecondaryContainer, 0.55)
                }
            }
            Image {
                id: picture
                objectName: "cardPicture"
                anchors.fill: parent
                anchors.margins: 1
                source: width > 0 ? card.pictureUrl : ""
                // Decoded at the size it is shown: a photo at full size costs tens of megabytes.
                sourceSize.width: width * Screen.devicePixelRatio
                sourceSize.height: height * Screen.devicePixelRatio
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.shortDuration } }
            }
            Item {
                id: topRightSlot
                anchors.top: parent.top
                anchors.right: parent.right
                width: childrenRect.width
                height: childrenRect.height
            }
            Item {
                id: bottomLeftSlot
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: childrenRect.width
                height: childrenRect.height
            }
        }
        Label {
            objectName: card.titleName
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            text: card.title
            font: Theme.titleSmall
            wrapMode: Text.Wrap
            maximumLineCount: card.titleLines
            elide: Text.ElideRight
        }
        Label {
            objectName: card.lineName
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 10
            Layout.topMargin: 2
            text: card.line
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
    }
    StateLayer {
        radius: Theme.cardRadius
        hovered: card.hovered
        pressed: card.down
    }
}

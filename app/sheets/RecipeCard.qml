import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// One recipe in the library grid.
ItemDelegate {
    id: card
    required property var recipeId
    required property string title
    required property string imageUrl
    required property bool favorite
    required property string badge
    required property string facts
    signal opened(var id)

    objectName: "recipeCard"
    padding: 0
    // The grid holds the keyboard; the card with it shows the ring.
    focusPolicy: Qt.NoFocus
    property bool keyboardCurrent: false
    // The picture's loading state, kept here: no ids inside the deferred content item.
    property int pictureStatus: Image.Null
    Accessible.name: title
    onClicked: opened(recipeId)

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.surfaceLow
        border.color: card.keyboardCurrent ? Theme.primary : Theme.outlineVariant
        border.width: card.keyboardCurrent ? 3 : 1
    }

    contentItem: ColumnLayout {
        spacing: 0
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: Math.max(0, Theme.cardRadius - 1)
                color: Theme.surfaceHigh
                Label {
                    anchors.centerIn: parent
                    text: "🥘"
                    font.pixelSize: 40
                    visible: card.pictureStatus !== Image.Ready
                }
            }
            Image {
                objectName: "cardPicture"
                onStatusChanged: card.pictureStatus = status
                anchors.fill: parent
                anchors.margins: 1
                source: width > 0 ? card.imageUrl : ""
                // Decoded at the size it is shown: a photo at full size costs tens of megabytes.
                sourceSize.width: width * Screen.devicePixelRatio
                sourceSize.height: height * Screen.devicePixelRatio
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
            Image {
                objectName: "favoriteHeart"
                visible: card.favorite
                source: "qrc:/Kettlewise/assets/heart.svg"
                sourceSize.width: 44
                sourceSize.height: 44
                width: 22; height: 22
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
            }
            Label {
                objectName: "cardBadge"
                visible: card.badge !== ""
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 8
                leftPadding: 7
                rightPadding: 7
                topPadding: 3
                bottomPadding: 3
                text: card.badge
                // Light on a dark label in every design: it sits on the picture, not on a surface.
                color: Theme.dark ? Theme.onSurface : Theme.inverseOnSurface
                font.pixelSize: 12
                background: Rectangle {
                    radius: 8
                    color: Theme.dark ? Qt.rgba(0, 0, 0, 0.75) : Qt.rgba(Theme.inverseSurface.r, Theme.inverseSurface.g, Theme.inverseSurface.b, 0.85)
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            text: card.title
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 10
            Layout.topMargin: 2
            text: card.facts
            font.pixelSize: 12
            opacity: 0.65
            elide: Text.ElideRight
        }
    }
}

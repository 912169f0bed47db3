import QtQuick
import Kettlewise

// One recipe in the library grid.
PictureCard {
    id: card
    required title
    required property var recipeId
    required property string imageUrl
    required property bool favorite
    required property string badge
    required property string facts
    signal opened(var id)

    objectName: "recipeCard"
    pictureUrl: imageUrl
    line: facts
    placeholderMark: "🥘"
    onClicked: opened(recipeId)

    topRight: Icon {
        objectName: "favoriteHeart"
        visible: card.favorite
        x: -width - 10
        y: 10
        name: "heart"
        size: 22
        // A white heart on the picture, with a dark edge so it shows on a light one.
        color: Theme.onPicture
        Icon {
            z: -1
            anchors.centerIn: parent
            name: "heart"
            size: 24
            color: Theme.alpha(Theme.pictureScrim, 0.45)
        }
    }
    bottomLeft: Label {
        objectName: "cardBadge"
        visible: card.badge !== ""
        x: 8
        y: -height - 8
        leftPadding: 7
        rightPadding: 7
        topPadding: 3
        bottomPadding: 3
        text: card.badge
        // Light on a dark label in every design: it sits on the picture, not on a surface.
        color: Theme.onPicture
        font: Theme.labelMedium
        background: Rectangle {
            radius: 8
            color: Theme.alpha(Theme.pictureScrim, 0.72)
        }
    }
}

import QtQuick
import Kettlewise

// A meal's small picture: the recipe's photo, a placeholder mark on a muted square, or a note
// icon for a meal written as text.
Rectangle {
    id: thumb
    property string imageUrl
    property bool isRecipe: true
    property string placeholder: "🥘"
    property int size: 40
    width: size
    height: size
    radius: 8
    color: Theme.surfaceHighest
    clip: true

    Image {
        id: photo
        anchors.fill: parent
        source: thumb.isRecipe ? thumb.imageUrl : ""
        sourceSize.width: thumb.size * Screen.devicePixelRatio
        sourceSize.height: thumb.size * Screen.devicePixelRatio
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
    Text {
        anchors.centerIn: parent
        visible: thumb.isRecipe && !photo.visible
        text: thumb.placeholder
        font.pixelSize: Math.round(thumb.size * 0.5)
    }
    Icon {
        anchors.centerIn: parent
        visible: !thumb.isRecipe
        name: "note"
        size: Math.round(thumb.size * 0.55)
        color: Theme.onSurfaceVariant
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// Pictures handed to the program: a recipe to read, or a receipt or order for the pantry.
ScreenPage {
    id: screen
    objectName: "sharedImagesScreen"
    routeName: "/shared-images"
    initialFocus: recipeChoice
    readonly property var images: routeParams.image ?? []
    readonly property string imageQuery: images.map(p => "image=" + encodeURIComponent(p)).join("&")

    header: PageHeader {
        title: screen.images.length === 1 ? "Shared image" : screen.images.length + " shared images"
    }

    ColumnLayout {
        width: Math.min(640, parent.width - 32)
        x: (parent.width - width) / 2
        y: 16
        spacing: 16

        ListView {
            objectName: "sharedImagesStrip"
            Layout.fillWidth: true
            implicitHeight: 160
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: screen.images.slice(0, 8)
            delegate: Rectangle {
                id: thumb
                required property string modelData
                width: picture.status === Image.Ready ? Math.round(160 * picture.implicitWidth / Math.max(1, picture.implicitHeight)) : 120
                height: 160
                radius: 8
                color: Theme.surfaceHigh
                clip: true
                Image {
                    id: picture
                    anchors.fill: parent
                    source: thumb.modelData.startsWith("/") ? "file://" + thumb.modelData : thumb.modelData
                    sourceSize.height: 320
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
        }
        Label { text: "What is it?"; font: Theme.titleMedium }
        ListItem {
            id: recipeChoice
            objectName: "sharedAsRecipe"
            Layout.fillWidth: true
            icon.name: "book"
            text: "A recipe"
            subtitle: "Read it and add it to your library"
            onClicked: App.router.replace("/add?" + screen.imageQuery)
        }
        ListItem {
            objectName: "sharedAsReceipt"
            Layout.fillWidth: true
            icon.name: "receipt"
            text: "A receipt or grocery order"
            subtitle: "Add what you bought to the pantry"
            onClicked: App.router.replace("/receipt?" + screen.imageQuery)
        }
    }
}

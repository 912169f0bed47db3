import QtQuick
import QtQuick.Layouts
import Kettlewise

// One recipe of the library: read it, scale it, tick it off.
ScreenPage {
    id: screen
    objectName: "recipeScreen"
    initialFocus: body.visible ? body : null

    RecipeScreenModel {
        id: recipeModel
        objectName: "recipeModel"
        appState: App
        recipeId: screen.routeParams.id ?? ""
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: recipeModel.retry()
    }

    header: PageHeader {
        title: recipeModel.title
        flickable: body
        IconButton {
            objectName: "favoriteAction"
            visible: recipeModel.view === RecipeScreenModel.Loaded
            icon.name: recipeModel.favorite ? "heart" : "heart-outline"
            iconColor: recipeModel.favorite ? Theme.primary : Theme.onSurfaceVariant
            tip: recipeModel.favorite ? "Unfavorite" : "Favorite"
            onClicked: recipeModel.toggleFavorite()
        }
    }

    BusyIndicator {
        objectName: "recipeLoading"
        anchors.centerIn: parent
        visible: recipeModel.view === RecipeScreenModel.Loading
        running: visible
    }

    FailureState {
        objectName: "recipeFailure"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: recipeModel.view === RecipeScreenModel.Failed
        text: recipeModel.error
        onRetry: recipeModel.retry()
    }

    RecipeView {
        id: body
        objectName: "recipeView"
        anchors.fill: parent
        visible: recipeModel.view === RecipeScreenModel.Loaded
        recipe: recipeModel.recipe
        bottomPadding: 96
        focus: true
        onSourceClicked: recipeModel.openSource()

        header: NutritionStrip {
            Layout.fillWidth: true
            screenModel: recipeModel
        }

        footer: Card {
            objectName: "notesCard"
            Layout.fillWidth: true
            level: 2
            ColumnLayout {
                anchors.fill: parent
                spacing: 4
                Label { text: "My notes"; font: Theme.titleSmall }
                Label {
                    objectName: "notesText"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: recipeModel.notes !== "" ? recipeModel.notes : "Tap to add notes or tags."
                    color: recipeModel.notes !== "" ? Theme.onSurface : Theme.onSurfaceVariant
                }
            }
        }
    }
}

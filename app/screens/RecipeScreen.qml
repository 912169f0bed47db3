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
        IconButton {
            objectName: "recipeMoreAction"
            visible: recipeModel.view === RecipeScreenModel.Loaded
            icon.name: "more"
            tip: "More"
            onClicked: menuSheet.open()
        }
    }

    // Narration and the kitchen timers under the body, while either has something to show.
    footer: ColumnLayout {
        spacing: 0
        NarrationBar { Layout.fillWidth: true; narration: App.narration }
        TimersBar { Layout.fillWidth: true }
    }
    // Leaving the recipe ends its reading.
    Component.onDestruction: recipeModel.stopNarration()

    // The recipe's actions: each runs once the sheet has closed.
    Sheet {
        id: menuSheet
        objectName: "recipeMenu"
        property string chosen: ""
        onOpened: firstEntry.forceActiveFocus()
        onClosed: {
            const key = chosen
            chosen = ""
            if (key === "madeIt")
                madeItSheet.open()
            else if (key === "cookbooks")
                picker.show(Number(recipeModel.recipeId))
            else if (key === "read")
                recipeModel.readAloud()
            else if (key === "copyLink")
                recipeModel.copyLink()
            else if (key === "copyList")
                recipeModel.copyList()
            else if (key === "original")
                recipeModel.openSource()
        }

        // qmllint disable unqualified
        component Entry: ListItem {
            property string key
            Layout.fillWidth: true
            arrowKeys: true
            Accessible.role: Accessible.MenuItem
            onClicked: { menuSheet.chosen = key; menuSheet.close() }
        }
        // qmllint enable unqualified

        SectionHeading { text: "COOK & PLAN" }
        Entry { id: firstEntry; objectName: "menuMadeIt"; icon.name: "star-outline"; text: "Made it — rate & log"; key: "madeIt" }
        Entry { objectName: "menuCookbooks"; icon.name: "book"; text: "Cookbooks…"; key: "cookbooks" }
        Entry { objectName: "menuReadAloud"; icon.name: "speaker"; text: "Read aloud"; key: "read" }
        SectionHeading { text: "SHARE & EXPORT" }
        Entry { objectName: "menuCopyLink"; icon.name: "link"; text: "Copy link"; key: "copyLink" }
        Entry { objectName: "menuCopyList"; icon.name: "basket"; text: "Copy ingredient list"; key: "copyList" }
        Entry {
            objectName: "menuOpenOriginal"
            visible: recipeModel.hasSource
            icon.name: "globe"
            text: "Open original"
            key: "original"
        }
    }

    CookbookPicker { id: picker }
    MadeItSheet { id: madeItSheet; screenModel: recipeModel }
    CookLogSheet {
        id: cookLogSheet
        screenModel: recipeModel
        onLogAnother: madeItSheet.open()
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
        Connections {
            target: body.model
            function onFactorEdited(factor) { recipeModel.factor = factor }
        }
        focus: true
        onSourceClicked: recipeModel.openSource()

        header: [
            // The cook log's summary: opens the log once there is one; "Made it" logs.
            RowLayout {
                objectName: "cookLogStrip"
                Layout.fillWidth: true
                spacing: 10
                ListItem {
                    objectName: "cookLogOpen"
                    Layout.fillWidth: true
                    leftPadding: 0
                    enabled: recipeModel.madeBefore
                    text: recipeModel.cookLine
                    Accessible.name: recipeModel.cookLine
                    onClicked: cookLogSheet.open()
                    contentItem: Row {
                        spacing: 10
                        StarRow { anchors.verticalCenter: parent.verticalCenter; rating: recipeModel.cookRating; size: 18 }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: recipeModel.cookLine
                            font: Theme.bodyMedium
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
                Button {
                    objectName: "madeItButton"
                    kind: "text"
                    icon.name: "cutlery"
                    text: "Made it"
                    onClicked: madeItSheet.open()
                }
            },
            NutritionStrip {
                Layout.fillWidth: true
                screenModel: recipeModel
            }
        ]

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

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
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
            objectName: "groceryAction"
            visible: recipeModel.view === RecipeScreenModel.Loaded
            enabled: !groceryAdd.busy
            icon.name: "basket"
            tip: "Add ingredients to grocery list"
            onClicked: groceryAdd.addRecipe(Number(recipeModel.recipeId), recipeModel.factor)
        }
        IconButton {
            objectName: "printAction"
            visible: recipeModel.view === RecipeScreenModel.Loaded
            enabled: !printFlow.busy
            icon.name: "printer"
            tip: "Print / save as PDF"
            onClicked: screen.printRecipe()
        }
        IconButton {
            id: moreAction
            objectName: "recipeMoreAction"
            visible: recipeModel.view === RecipeScreenModel.Loaded
            icon.name: "more"
            tip: "More"
            onClicked: menuSheet.open()
        }
    }

    function printRecipe() {
        // qmllint disable type
        printFlow.print(recipeModel.recipe, recipeModel.factor)
        // qmllint enable type
    }
    PrintFlow {
        id: printFlow
        objectName: "printFlow"
        onMessage: (text) => App.toasts.showMessage(text)
    }

    // Narration and the kitchen timers under the body, while either has something to show.
    footer: ColumnLayout {
        spacing: 0
        NarrationBar { Layout.fillWidth: true; narration: App.narration }
        TimersBar { Layout.fillWidth: true }
    }
    // Leaving the recipe ends its reading.
    onLeaving: recipeModel.stopNarration()

    KrogerSheet {
        id: krogerFlow
        objectName: "krogerFlow"
    }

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
            else if (key === "plan")
                planAdd.openFor(Number(recipeModel.recipeId), recipeModel.title, recipeModel.servingsOrNone(), "", "")
            else if (key === "cookbooks")
                picker.show(Number(recipeModel.recipeId))
            else if (key === "cart")
                krogerFlow.show({ recipeId: Number(recipeModel.recipeId), factor: recipeModel.factor })
            else if (key === "read")
                recipeModel.readAloud()
            else if (key === "tidy")
                App.router.push("/recipe/" + recipeModel.recipeId + "/tidy")
            else if (key === "notes")
                notesSheet.show()
            else if (key === "versions")
                recipeModel.loadVersions()
            else if (key === "clear")
                recipeModel.clearCookState()
            else if (key === "shareLink")
                recipeModel.shareLink()
            else if (key === "copyLink")
                recipeModel.copyLink()
            else if (key === "hub")
                hubDialog.open()
            else if (key === "print")
                screen.printRecipe()
            else if (key === "sharePdf")
                printFlow.shareAsPdf(recipeModel.recipe, recipeModel.factor)
            else if (key === "shareList")
                recipeModel.shareList()
            else if (key === "copyList")
                recipeModel.copyList()
            else if (key === "original")
                recipeModel.openSource()
            else if (key === "delete")
                deleteDialog.open()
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
        Entry { objectName: "menuPlan"; icon.name: "event"; text: "Add to meal plan"; key: "plan" }
        Entry { objectName: "menuCookbooks"; icon.name: "book"; text: "Cookbooks…"; key: "cookbooks" }
        Entry { objectName: "menuStoreCart"; icon.name: "cart"; text: "Add to Fred Meyer cart"; key: "cart" }
        Entry { objectName: "menuReadAloud"; icon.name: "speaker"; text: "Read aloud"; key: "read" }
        SectionHeading { text: "EDIT & FIX" }
        Entry { objectName: "menuSmartFix"; icon.name: "sparkle"; text: "Smart fix (tidy with AI)"; key: "tidy" }
        Entry { objectName: "menuNotes"; icon.name: "pencil"; text: "Notes & tags"; key: "notes" }
        Entry { objectName: "menuVersions"; icon.name: "history"; text: "Versions…"; key: "versions" }
        Entry {
            objectName: "menuClearCook"
            visible: !recipeModel.cookEmpty
            icon.name: "restart"
            text: "Clear ticks & scale"
            key: "clear"
        }
        SectionHeading { text: "SHARE & EXPORT" }
        Entry { objectName: "menuShareLink"; icon.name: "share"; text: "Share link — opens in the app"; key: "shareLink" }
        Entry { objectName: "menuCopyLink"; icon.name: "link"; text: "Copy link"; key: "copyLink" }
        Entry { objectName: "menuShareHub"; icon.name: "globe"; text: "Share to recipe hub"; key: "hub" }
        Entry { objectName: "menuPrint"; icon.name: "printer"; text: "Print / save as PDF"; key: "print" }
        Entry { objectName: "menuSharePdf"; icon.name: "file"; text: "Share as PDF"; key: "sharePdf" }
        Entry { objectName: "menuShareList"; icon.name: "share"; text: "Share ingredient list"; key: "shareList" }
        Entry { objectName: "menuCopyList"; icon.name: "list"; text: "Copy ingredient list"; key: "copyList" }
        Entry {
            objectName: "menuOpenOriginal"
            visible: recipeModel.hasSource
            icon.name: "globe"
            text: "Open original"
            key: "original"
        }
        MenuSeparator { Layout.fillWidth: true }
        Entry { objectName: "menuDelete"; icon.name: "bin"; text: "Delete recipe"; danger: true; key: "delete" }
    }

    GroceryAddFlow {
        id: groceryAdd
        objectName: "recipeGroceryAdd"
        appState: App
        onAskConfirm: bigAmounts.ask(groceryAdd)
    }
    BigAmountsDialog {
        id: bigAmounts
        objectName: "recipeBigAmounts"
    }

    PlanAddSheet {
        id: planAdd
        onAdded: (entry) => recipeModel.planned(entry.day, entry.slot)
    }

    // Notes, tags and course; only "Save" changes anything.
    Sheet {
        id: notesSheet
        objectName: "notesSheet"
        sideMargin: 24
        spacing: 14
        function show() {
            notesField.text = recipeModel.notes
            tagsField.text = recipeModel.tagsText
            courseBox.currentIndex = recipeModel.courseIndex
            open()
        }
        onOpened: notesField.textArea.forceActiveFocus()
        Label { text: "My notes"; font: Theme.titleLarge; Accessible.role: Accessible.Heading }
        TextArea {
            id: notesField
            objectName: "notesField"
            Layout.fillWidth: true
            placeholderText: "Tweaks, substitutions, what worked…"
        }
        TextField {
            id: tagsField
            objectName: "tagsField"
            Layout.fillWidth: true
            label: "Tags"
            placeholderText: "dinner, weeknight, kids"
            onAccepted: saveNotes.clicked()
        }
        Label { text: "Course"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
        ComboBox {
            id: courseBox
            objectName: "courseBox"
            Layout.fillWidth: true
            model: recipeModel.courseChoices
            Accessible.name: "Course"
        }
        Label {
            Layout.fillWidth: true
            text: "The auto-planner only puts mains in dinner slots"
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Button {
            id: saveNotes
            objectName: "notesSave"
            Layout.alignment: Qt.AlignRight
            kind: "filled"
            text: "Save"
            onClicked: {
                recipeModel.saveNotes(notesField.text, tagsField.text, courseBox.currentIndex)
                notesSheet.close()
            }
        }
    }

    // Earlier states of the recipe, opened once they are loaded.
    Connections {
        target: recipeModel
        function onVersionsReady() { versionsSheet.open() }
    }
    Sheet {
        id: versionsSheet
        objectName: "versionsSheet"
        onOpened: {
            const first = versionRows.itemAt(0)
            if (first)
                first.forceActiveFocus()
        }
        Label { Layout.leftMargin: 20; text: "Versions"; font: Theme.titleLarge; Accessible.role: Accessible.Heading }
        Label {
            objectName: "versionsNote"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: recipeModel.versionsNote
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Repeater {
            id: versionRows
            model: recipeModel.versionRows
            delegate: ListItem {
                id: versionRow
                required property var modelData
                objectName: "versionRow"
                Layout.fillWidth: true
                arrowKeys: true
                text: modelData.label
                subtitle: modelData.line
                subtitleLines: 2
                trailing: "Restore"
                onClicked: restoreDialog.ask(versionRow.modelData) // qmllint disable unqualified
            }
        }
    }
    Dialog {
        id: restoreDialog
        objectName: "restoreDialog"
        property var version: ({})
        function ask(v) {
            version = v
            open()
        }
        title: "Restore “" + (version.label ?? "") + "”?"
        Label {
            width: parent.width
            text: restoreDialog.version.question ?? ""
            wrapMode: Text.Wrap
        }
        buttons: [
            Button { kind: "text"; text: "Cancel"; onClicked: restoreDialog.close() },
            Button {
                objectName: "restoreConfirm"
                kind: "text"
                text: "Restore"
                onClicked: {
                    restoreDialog.close()
                    versionsSheet.close()
                    recipeModel.restoreVersion(restoreDialog.version.id, restoreDialog.version.label)
                }
            }
        ]
    }

    // Publishing to the hub, updating the public copy, or withdrawing it.
    Dialog {
        id: hubDialog
        objectName: "hubShareDialog"
        title: "Recipe hub"
        // Opened from the menu: the keyboard goes back to the menu's button, not to the gone row.
        onAboutToShow: focusBefore = moreAction
        width: Math.min(640, parent ? parent.width - 48 : 640)
        Label {
            Layout.fillWidth: true
            text: "Publish this recipe so other Kettlewise cooks can find and save it? You appear only as your anonymous handle (user#####) — never your name or email. Only a photo you took yourself is published, never the website's. Imported descriptions and directions go out rewritten in fresh wording, with a link back to the source. Sharing again after edits updates the public copy."
            wrapMode: Text.Wrap
        }
        buttons: [
            Button {
                objectName: "hubUnshare"
                kind: "text"
                text: "Remove from hub"
                onClicked: { hubDialog.close(); recipeModel.unshareFromHub() }
            },
            Button { objectName: "hubCancel"; kind: "text"; text: "Cancel"; onClicked: hubDialog.close() },
            Button {
                objectName: "hubShareWithPhoto"
                kind: "text"
                text: "Share with my photo…"
                onClicked: { hubDialog.close(); hubPhotoSheet.open() }
            },
            Button {
                objectName: "hubShare"
                kind: "text"
                text: "Share / update"
                onClicked: { hubDialog.close(); recipeModel.shareToHub(false) }
            }
        ]
    }
    Connections {
        target: recipeModel
        function onHubBusyChanged() {
            if (recipeModel.hubBusy)
                hubProgress.open()
            else
                hubProgress.close()
        }
    }
    HubPhotoSheet {
        id: hubPhotoSheet
        onAboutToShow: focusBefore = moreAction
        onChosen: recipeModel.shareToHub(true)
    }
    // While the share is on its way; it cannot be dismissed, and closes with the answer.
    Dialog {
        id: hubProgress
        objectName: "hubShareProgress"
        onAboutToShow: focusBefore = moreAction
        closePolicy: T.Popup.NoAutoClose
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 16
            BusyIndicator { running: recipeModel.hubBusy }
            Label {
                Layout.fillWidth: true
                text: "Sharing to the hub…"
                font: Theme.titleMedium
                wrapMode: Text.Wrap
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: "Delete recipe?"
        Label {
            width: parent.width
            text: "“" + recipeModel.title + "” will be removed from your library."
            wrapMode: Text.Wrap
        }
        buttons: [
            Button { kind: "text"; text: "Cancel"; onClicked: deleteDialog.close() },
            Button {
                objectName: "deleteConfirm"
                kind: "text"
                danger: true
                text: "Delete"
                onClicked: {
                    deleteDialog.close()
                    recipeModel.deleteRecipe()
                }
            }
        ]
    }

    CookbookPicker { id: picker }
    MadeItSheet { id: madeItSheet; screenModel: recipeModel }
    CookLogSheet {
        id: cookLogSheet
        screenModel: recipeModel
        onLogAnother: madeItSheet.open()
    }

    FloatingAction {
        objectName: "cookAction"
        z: 2 // over the recipe's content
        visible: recipeModel.view === RecipeScreenModel.Loaded && recipeModel.cookAction !== ""
        icon.name: recipeModel.doneSteps.length > 0 ? "play" : "cutlery"
        text: recipeModel.cookAction
        onClicked: recipeModel.openCook()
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
        // Ticks and scale are the recipe's cooking progress, shared with the cook page.
        Binding { target: body.model; property: "tickedIngredients"; value: recipeModel.tickedIngredients }
        Binding { target: body.model; property: "doneSteps"; value: recipeModel.doneSteps }
        Binding { target: body.model; property: "factorInput"; value: recipeModel.factor }
        Connections {
            target: body.model
            function onFactorEdited(factor) { recipeModel.factor = factor }
            function onIngredientToggleRequested(position) { recipeModel.toggleIngredient(position) }
            function onStepToggleRequested(position) { recipeModel.toggleStep(position) }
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
            id: notesCard
            objectName: "notesCard"
            Layout.fillWidth: true
            level: 2
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "My notes"
            Keys.onReturnPressed: notesSheet.show()
            Keys.onEnterPressed: notesSheet.show()
            Keys.onSpacePressed: notesSheet.show()
            TapHandler { onTapped: notesSheet.show() }
            HoverHandler { id: notesHover; cursorShape: Qt.PointingHandCursor }
            // Over the card's whole surface, not only its padded content.
            StateLayer { parent: notesCard.background; radius: Theme.cardRadius; hovered: notesHover.hovered }
            FocusRing { parent: notesCard.background; shown: notesCard.activeFocus; baseRadius: Theme.cardRadius; gap: 0 }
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

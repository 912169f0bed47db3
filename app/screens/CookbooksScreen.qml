import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The Cookbooks tab: the household's cookbooks as a grid; a tap opens one in the library.
//
// The grid's header, footer and delegate and the menu's entries read this page's ids from
// inside their components; Bound component behaviour, which would let qmllint check them, stops
// the grid's components from being created on Qt 6.4, so those reads are marked instead.
ScreenPage {
    id: screen
    objectName: "cookbooksScreen"
    routeName: "/cookbooks"

    CookbooksScreenModel {
        id: bookModel
        objectName: "cookbooksModel"
        appState: App
        onDialogRequested: (kind) => kind === "rename" ? editDialog.openFor() : deleteDialog.open()
    }

    function openMenu(id) {
        if (bookModel.showMenu(id))
            menuSheet.open()
    }

    // The desktop's pull to refresh; a failed list also reloads when the tab comes back.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: App.cookbooks.reload()
    }
    onVisibleChanged: if (visible && App.cookbooks.failed) App.cookbooks.reload()

    Shortcut {
        sequences: ["Ctrl+N"]
        enabled: screen.visible && !newDialog.visible
        onActivated: newDialog.open()
    }

    header: PageHeader {
        objectName: "cookbooksHeader"
        title: "Cookbooks"
        showBack: false
        flickable: grid
    }

    GridView {
        id: grid
        objectName: "cookbookGrid"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        clip: true
        visible: bookModel.view === CookbooksScreenModel.List
        // Cells at most 220 wide with 12 between them; cards are 0.85 as wide as tall.
        readonly property int columns: Math.max(1, Math.ceil((width + 12) / (220 + 12)))
        cellWidth: width / columns
        cellHeight: (cellWidth - 12) / 0.85 + 12
        model: bookModel.cards
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        focus: true
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        T.ScrollBar.vertical: ScrollBar {}
        // The card with the keyboard opens with Enter or Space; its menu with the Menu key or Shift+F10.
        Keys.onPressed: (event) => {
            if (!currentItem)
                return
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                bookModel.open(currentItem.cookbookId)
                event.accepted = true
            } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                screen.openMenu(currentItem.cookbookId)
                event.accepted = true
            }
        }
        // qmllint disable unqualified
        header: Item { width: grid.width; height: 4 }
        footer: Item { width: grid.width; height: 96 }

        property real lastY: 0
        onContentYChanged: {
            App.router.scrolled(contentY - originY, contentHeight - height, contentY - lastY)
            lastY = contentY
        }

        delegate: PictureCard {
            id: card
            required property var cookbookId
            required property string name
            required property string coverUrl
            required property int index
            required line

            objectName: "cookbookCard" + index
            width: grid.cellWidth - 12
            height: grid.cellHeight - 12
            title: name
            pictureUrl: coverUrl
            placeholderMark: "📖"
            titleName: "cookbookName"
            lineName: "cookbookLine"
            onClicked: bookModel.open(cookbookId)
            onPressAndHold: screen.openMenu(cookbookId)
            keyboardCurrent: GridView.isCurrentItem && grid.activeFocus

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: screen.openMenu(card.cookbookId)
            }

            topRight: IconButton {
                objectName: "cookbookMore" + card.index
                x: -width - 4
                y: 4
                icon.name: "more"
                iconColor: Theme.onSurface
                tip: "Cookbook menu for " + card.name
                containerColor: Theme.alpha(Theme.surface, 0.8)
                onClicked: screen.openMenu(card.cookbookId)
            }
        }
        // qmllint enable unqualified
    }

    BusyIndicator {
        objectName: "cookbooksLoading"
        anchors.centerIn: parent
        running: visible
        visible: bookModel.view === CookbooksScreenModel.Loading
    }

    FailureState {
        objectName: "cookbooksError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: bookModel.view === CookbooksScreenModel.Failed
        text: bookModel.error
        onRetry: App.cookbooks.reload()
    }

    EmptyState {
        objectName: "cookbooksEmpty"
        anchors.centerIn: parent
        visible: bookModel.view === CookbooksScreenModel.Empty
        symbol: "📖"
        title: "No cookbooks yet"
        text: "Curated groups of recipes — “Weeknight dinners”, “Christmas”, “Dad’s favourites”. Create one, then add recipes from their ⋮ menu."
        titleName: "cookbooksEmptyTitle"
        textName: "cookbooksEmptyText"
    }

    FloatingAction {
        objectName: "newCookbookButton"
        text: "New cookbook"
        icon.name: "plus"
        onClicked: newDialog.open()
    }

    // The cookbook menu: the choice is acted on after the sheet has closed.
    Sheet {
        id: menuSheet
        objectName: "cookbookMenu"
        property string chosen: ""
        onClosed: {
            const key = chosen
            chosen = ""
            if (key !== "")
                bookModel.menuChosen(key)
        }
        onOpened: renameEntry.forceActiveFocus()

        // qmllint disable unqualified
        component Entry: ListItem {
            property string key
            Layout.fillWidth: true
            arrowKeys: true
            Accessible.role: Accessible.MenuItem
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            onClicked: { menuSheet.chosen = key; menuSheet.close() }
        }
        // qmllint enable unqualified

        ColumnLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 8
            spacing: 2
            Label {
                objectName: "cookbookMenuName"
                text: bookModel.menuName
                font: Theme.titleLarge
                Layout.fillWidth: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            Label { objectName: "cookbookMenuCount"; text: bookModel.menuCount; color: Theme.onSurfaceVariant }
        }
        Entry {
            id: renameEntry
            objectName: "cookbookRename"
            text: "Rename / describe"
            icon.name: "pencil"
            key: "rename"
        }
        Entry {
            objectName: "cookbookDelete"
            text: "Delete cookbook"
            subtitle: "Recipes stay in your library"
            icon.name: "bin"
            key: "delete"
        }
    }

    CookbookFormDialog {
        id: editDialog
        objectName: "editCookbookDialog"
        title: "Edit cookbook"
        acceptText: "Save"
        descriptionLabel: "Description"
        function openFor() {
            nameText = bookModel.menuName
            descriptionText = bookModel.menuDescription
            open()
        }
        onAccepted: bookModel.rename(bookModel.menuId, nameText, descriptionText)
    }

    CookbookFormDialog {
        id: newDialog
        objectName: "newCookbookDialog"
        title: "New cookbook"
        acceptText: "Create"
        nameHint: "Weeknight dinners"
        descriptionLabel: "Description (optional)"
        onAboutToShow: { nameText = ""; descriptionText = "" }
        onAccepted: bookModel.create(nameText, descriptionText)
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteCookbookDialog"
        title: bookModel.deleteTitle
        width: Math.min(420, screen.width - 48)
        onAccepted: bookModel.remove(bookModel.menuId)
        // A stray Enter must not delete: the safe choice has the keyboard.
        onOpened: deleteCancel.forceActiveFocus(Qt.TabFocusReason)

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "The recipes stay in your library."
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: deleteCancel
                objectName: "deleteCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: deleteDialog.reject()
            },
            Button {
                id: deleteButton
                objectName: "deleteConfirm"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Delete"
                kind: "filled"
                danger: true
                onClicked: deleteDialog.accept()
                Keys.onReturnPressed: deleteDialog.accept()
                Keys.onEnterPressed: deleteDialog.accept()
            }
        ]
    }
}

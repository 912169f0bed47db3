import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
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

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                objectName: "cookbooksTitle"
                text: "Cookbooks"
                font.pixelSize: 22
                font.bold: true
                Layout.fillWidth: true
            }
        }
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
        ScrollBar.vertical: ScrollBar {}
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

        delegate: ItemDelegate {
            id: card
            required property var cookbookId
            required property string name
            required property string coverUrl
            required property string line
            required property int index

            objectName: "cookbookCard" + index
            width: grid.cellWidth - 12
            height: grid.cellHeight - 12
            padding: 0
            Accessible.name: name
            Accessible.description: line
            onClicked: bookModel.open(cookbookId)
            onPressAndHold: screen.openMenu(cookbookId)
            focusPolicy: Qt.NoFocus
            readonly property bool keyboardCurrent: GridView.isCurrentItem && grid.activeFocus
            // The cover's loading state, kept here: no ids inside the deferred content item.
            property int coverStatus: Image.Null

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: screen.openMenu(card.cookbookId)
            }

            background: Rectangle {
                radius: Theme.cardRadius
                color: Theme.surfaceLow
                border.color: card.keyboardCurrent ? Material.accent : Material.dividerColor
                border.width: card.keyboardCurrent ? 2 : 1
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
                            objectName: "cookbookCoverPlaceholder"
                            anchors.centerIn: parent
                            text: "📖"
                            font.pixelSize: 40
                            visible: card.coverStatus !== Image.Ready
                        }
                    }
                    Image {
                        onStatusChanged: card.coverStatus = status
                        objectName: "cookbookCover"
                        anchors.fill: parent
                        anchors.margins: 1
                        source: width > 0 ? card.coverUrl : ""
                        // Decoded at the size it is shown.
                        sourceSize.width: width * Screen.devicePixelRatio
                        sourceSize.height: height * Screen.devicePixelRatio
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: status === Image.Ready
                    }
                    IconButton {
                        objectName: "cookbookMore" + card.index
                        anchors.top: parent.top
                        anchors.right: parent.right
                        icon.source: "qrc:/Kettlewise/assets/more.svg"
                        tip: "Cookbook menu for " + card.name
                        Material.background: "transparent"
                        onClicked: screen.openMenu(card.cookbookId)
                    }
                }
                Label {
                    objectName: "cookbookName"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.topMargin: 8
                    text: card.name
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "cookbookLine"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.bottomMargin: 10
                    Layout.topMargin: 2
                    text: card.line
                    font.pixelSize: 12
                    opacity: 0.65
                    elide: Text.ElideRight
                }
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

    RoundButton {
        objectName: "newCookbookButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        highlighted: true
        radius: 16
        text: "New cookbook"
        icon.source: "qrc:/Kettlewise/assets/plus.svg"
        icon.color: Theme.onPrimary
        leftPadding: 18
        rightPadding: 20
        Accessible.name: text
        onClicked: newDialog.open()
    }

    // The cookbook menu: the choice is acted on after the sheet has closed.
    Drawer {
        id: menuSheet
        objectName: "cookbookMenu"
        edge: Qt.BottomEdge
        width: screen.width
        // Scrolls when the window is too short for it.
        height: Math.min(menuColumn.implicitHeight + 24, screen.height * 0.9)
        modal: true
        // Popups sit above the frame, outside its colours.
        Material.theme: Theme.dark ? Material.Dark : Material.Light
        Material.background: Theme.surfaceLow
        Material.foreground: Theme.onSurface
        font.family: Theme.bodyFamily
        Material.accent: Theme.primary
        Material.primary: Theme.primary
        property string chosen: ""
        onClosed: {
            const key = chosen
            chosen = ""
            if (key !== "")
                bookModel.menuChosen(key)
        }

        // qmllint disable unqualified
        component Entry: ItemDelegate {
            id: entry
            property string key
            property string subtitle
            Layout.fillWidth: true
            leftPadding: 20
            Accessible.name: text
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Accessible.description: subtitle
            onClicked: { menuSheet.chosen = key; menuSheet.close() }
            // qmllint enable unqualified
            Keys.onReturnPressed: entry.clicked()
            Keys.onEnterPressed: entry.clicked()
            Keys.onDownPressed: entry.nextItemInFocusChain(true).forceActiveFocus()
            Keys.onUpPressed: entry.nextItemInFocusChain(false).forceActiveFocus()
            contentItem: RowLayout {
                spacing: 16
                Image {
                    source: entry.icon.source
                    sourceSize.width: 44
                    sourceSize.height: 44
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    opacity: 0.75
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label { text: entry.text; Layout.fillWidth: true }
                    Label {
                        Layout.fillWidth: true
                        visible: entry.subtitle !== ""
                        text: entry.subtitle
                        font.pixelSize: 12
                        opacity: 0.65
                    }
                }
            }
        }

        Flickable {
            anchors.fill: parent
            contentHeight: menuColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: menuColumn
            width: Math.min(parent.width, 640)
            x: (parent.width - width) / 2
            spacing: 0
            ColumnLayout {
                Layout.margins: 20
                Layout.bottomMargin: 8
                spacing: 2
                Label {
                    objectName: "cookbookMenuName"
                    text: bookModel.menuName
                    font.bold: true
                    font.pixelSize: 18
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                Label { objectName: "cookbookMenuCount"; text: bookModel.menuCount; opacity: 0.65 }
            }
            Entry {
                objectName: "cookbookRename"
                focus: true
                text: "Rename / describe"
                icon.source: "qrc:/Kettlewise/assets/pencil.svg"
                key: "rename"
            }
            Entry {
                objectName: "cookbookDelete"
                text: "Delete cookbook"
                subtitle: "Recipes stay in your library"
                icon.source: "qrc:/Kettlewise/assets/bin.svg"
                key: "delete"
            }
        }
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
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(420, screen.width - 48)
        // Popups sit above the frame, outside its colours.
        Material.theme: Theme.dark ? Material.Dark : Material.Light
        Material.background: Theme.surfaceLow
        Material.foreground: Theme.onSurface
        font.family: Theme.bodyFamily
        Material.accent: Theme.primary
        Material.primary: Theme.primary
        onAccepted: bookModel.remove(bookModel.menuId)
        // A stray Enter must not delete: the safe choice has the keyboard.
        onOpened: deleteCancel.forceActiveFocus()

        ColumnLayout {
            width: parent.width
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "The recipes stay in your library."
            }
        }
        footer: DialogButtonBox {
            Button {
                id: deleteCancel
                objectName: "deleteCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                flat: true
                Accessible.name: text
                onClicked: deleteDialog.reject()
            }
            Button {
                id: deleteButton
                objectName: "deleteConfirm"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Delete"
                flat: true
                Material.foreground: Material.color(Material.Red)
                Accessible.name: text
                onClicked: deleteDialog.accept()
                Keys.onReturnPressed: deleteDialog.accept()
                Keys.onEnterPressed: deleteDialog.accept()
            }
        }
    }
}

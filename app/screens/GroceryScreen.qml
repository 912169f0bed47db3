import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The Groceries tab: the household's shared list in its aisle order, ticked lines at the end.
// Typing a line and pressing Enter adds it and keeps the field for the next one; pasting many
// lines adds them all. In the list, Space ticks the line with the keyboard, Delete removes it
// (with Undo in the message), Enter or the Menu key opens its menu. Every 5 seconds the page
// asks whether another device changed the list and reloads it when one did.
//
// The list's delegate reads this page's ids from inside its component; Bound component
// behaviour stops ListView parts from being created on Qt 6.4, so those reads are marked instead.
ScreenPage {
    id: screen
    objectName: "groceryScreen"
    routeName: "/grocery"
    initialFocus: addField

    GroceryScreenModel {
        id: groceryModel
        objectName: "groceryModel"
        appState: App
        addBusy: addFlow.busy
    }

    GroceryAddFlow {
        id: addFlow
        objectName: "groceryAddFlow"
        appState: App
        onAskConfirm: bigAmounts.ask(addFlow)
        onTextAdded: addField.text = ""
    }

    function addTyped() {
        if (addField.text.trim() !== "" && !addFlow.busy)
            addFlow.addText(addField.text)
    }
    function openMenu(id) {
        if (groceryModel.signedIn)
            itemSheet.openFor(id)
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: groceryModel.refresh()
    }
    Shortcut {
        sequence: "Ctrl+P"
        enabled: screen.visible && groceryModel.hasLines && !printFlow.busy
        onActivated: printFlow.printGrocery()
    }
    onVisibleChanged: if (visible && App.grocery.failed) App.grocery.reload()

    PrintFlow {
        id: printFlow
        objectName: "groceryPrintFlow"
        onMessage: (text) => App.toasts.showMessage(text)
    }

    header: PageHeader {
        objectName: "groceryHeader"
        title: "Grocery list"
        showBack: false
        flickable: list
        IconButton {
            objectName: "shoppingModeAction"
            icon.name: "store"
            tip: "Shopping mode (big list, stays awake)"
            onClicked: App.router.push("/shopping")
        }
        IconButton {
            objectName: "pantryAction"
            icon.name: "kitchen"
            tip: "Pantry (what you have)"
            onClicked: App.router.go("/pantry")
        }
        IconButton {
            objectName: "shopAction"
            icon.name: "cart"
            tip: "Shop this list (Kroger, Instacart, Walmart…)"
            enabled: groceryModel.canShop
            onClicked: shopSheet.show()
        }
        IconButton {
            objectName: "groceryMore"
            icon.name: "more"
            tip: "More"
            onClicked: groceryMenu.open()
            Menu {
                id: groceryMenu
                objectName: "groceryMenu"
                y: parent.height
                MenuItem {
                    objectName: "menuShareList"
                    icon.name: "share"
                    text: "Share list"
                    onTriggered: groceryModel.shareList()
                }
                MenuItem {
                    objectName: "menuAisles"
                    icon.name: "swap"
                    text: "Aisle order…"
                    onTriggered: aislesSheet.show()
                }
                MenuItem {
                    objectName: "menuCost"
                    icon.name: "tag"
                    text: "What would this cost?"
                    onTriggered: costDialog.start()
                }
                MenuItem {
                    objectName: "menuSales"
                    icon.name: "tag"
                    text: App.grocery.salesBanner ? "Hide sales suggestions" : "Show sales suggestions"
                    onTriggered: App.grocery.salesBanner = !App.grocery.salesBanner
                }
                MenuItem {
                    objectName: "menuCopyList"
                    icon.name: "copy"
                    text: "Copy list"
                    onTriggered: groceryModel.copyList()
                }
                MenuItem {
                    objectName: "menuPrintList"
                    icon.name: "printer"
                    text: "Print list"
                    subtitle: "By aisle, with boxes to tick · Ctrl+P"
                    enabled: groceryModel.hasLines && !printFlow.busy
                    onTriggered: printFlow.printGrocery()
                }
                MenuItem {
                    objectName: "menuSavePdf"
                    icon.name: "download"
                    text: "Save list as PDF…"
                    enabled: groceryModel.hasLines && !printFlow.busy
                    onTriggered: printFlow.saveGrocery()
                }
                MenuItem {
                    objectName: "menuMoveToPantry"
                    icon.name: "kitchen"
                    text: "Move ticked to pantry"
                    subtitle: "Bought it — remember you have it"
                    enabled: groceryModel.anyTicked
                    onTriggered: groceryModel.moveTickedToPantry()
                }
                MenuItem {
                    objectName: "menuClearTicked"
                    icon.name: "check"
                    text: "Clear ticked items"
                    enabled: groceryModel.anyTicked
                    onTriggered: groceryModel.clearTicked()
                }
                MenuItem {
                    objectName: "menuClearAll"
                    icon.name: "bin"
                    text: "Clear everything"
                    enabled: groceryModel.hasLines
                    onTriggered: clearDialog.open()
                }
            }
        }
    }

    // The sale suggestions and the add row stay in view above the list, ready for the next line.
    ColumnLayout {
        id: topRows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0
        // Ready for typing while the list still loads.
        visible: groceryModel.view !== GroceryScreenModel.Failed

        SalesBanner {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 4
            spacing: 8
            TextField {
                id: addField
                objectName: "groceryAddField"
                Layout.fillWidth: true
                icon: "add"
                label: "Add an item: 2 lb chicken thighs…"
                Accessible.name: "Add an item"
                onAccepted: screen.addTyped()
                // Several lines pasted at once are sent together: the server adds each.
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste)) {
                        const pasted = groceryModel.clipboardText()
                        if (pasted.indexOf("\n") >= 0) {
                            addField.text = ""
                            addFlow.addText(pasted)
                            event.accepted = true
                        }
                    }
                }
                KeyNavigation.tab: list
            }
            Button {
                id: addButton
                objectName: "groceryAddButton"
                // The same size busy or not: the spinner takes the place of icon and text.
                Layout.preferredWidth: 100
                text: addFlow.busy ? "" : "Add"
                icon.name: addFlow.busy ? "" : "send"
                enabled: !addFlow.busy
                Accessible.name: "Add"
                onClicked: screen.addTyped()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: addFlow.busy
                    visible: addFlow.busy
                }
            }
        }
        Label {
            objectName: "grocerySummary"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 4
            visible: groceryModel.view === GroceryScreenModel.List
            text: groceryModel.summary
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
        }

    }

    ListView {
        id: list
        objectName: "groceryList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topRows.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 4
        clip: true
        visible: groceryModel.view === GroceryScreenModel.List
        model: groceryModel.rowModel
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        // The view scrolls only where the keyboard goes (show()), not after a line that moved.
        highlightFollowsCurrentItem: false
        reuseItems: true
        T.ScrollBar.vertical: ScrollBar {}
        onActiveFocusChanged: if (activeFocus && (currentIndex < 0 || !onLine())) { currentIndex = firstLine(0, 1); show() }
        onCountChanged: if (currentIndex >= count) currentIndex = count - 1

        // The rows that are lines; headings are passed over by the arrows.
        function firstLine(from, step) {
            for (let i = from; i >= 0 && i < count; i += step)
                if (groceryModel.rows[i].kind === "line")
                    return i
            return -1
        }
        function onLine() { const row = currentItem as GroceryRow; return row !== null && row.isLine }
        function lineId() { return onLine() ? (currentItem as GroceryRow).lineId : 0 }
        // After a tick or removal the rows move: stay on a line, near where the keyboard was.
        // Where the keyboard ticked or removed a line: it stays at that place, on the next line.
        property int holdAt: -1
        function keepOnLine() {
            if (holdAt >= 0) {
                currentIndex = Math.min(holdAt, count - 1)
                holdAt = -1
            }
            if (!onLine()) {
                const next = firstLine(Math.max(0, Math.min(currentIndex, count - 1)), 1)
                currentIndex = next >= 0 ? next : firstLine(count - 1, -1)
            }
            show()
        }
        function show() {
            if (currentIndex >= 0)
                positionViewAtIndex(currentIndex, ListView.Contain)
        }
        Connections {
            target: groceryModel
            function onChanged() { if (list.activeFocus) keepTimer.restart() }
        }
        Timer { id: keepTimer; interval: 0; onTriggered: list.keepOnLine() }
        Keys.onPressed: (event) => {
            const id = lineId()
            if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                const step = event.key === Qt.Key_Down ? 1 : -1
                const next = firstLine(currentIndex + step, step)
                if (next >= 0)
                    currentIndex = next
                show()
                event.accepted = true
            } else if (id === 0) {
                return
            } else if (event.key === Qt.Key_Space) {
                holdAt = currentIndex
                groceryModel.toggle(id)
                event.accepted = true
            } else if (event.key === Qt.Key_Delete) {
                holdAt = currentIndex
                groceryModel.removeWithUndo(id)
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Menu
                       || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                screen.openMenu(id)
                event.accepted = true
            }
        }

        property real lastY: 0
        onContentYChanged: {
            App.router.scrolled(contentY - originY, contentHeight - height, contentY - lastY)
            lastY = contentY
        }

        // qmllint disable unqualified
        footer: Item { width: list.width; height: 32 }

        delegate: GroceryRow {
            width: list.width
            current: ListView.isCurrentItem && list.activeFocus
            onToggle: (id) => groceryModel.toggle(id)
            onRemove: (id) => groceryModel.remove(id)
            onMenu: (id) => screen.openMenu(id)
            onPicked: (index) => list.currentIndex = index
        }
        // qmllint enable unqualified
    }

    EmptyState {
        objectName: "groceryEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: topRows.bottom
        anchors.topMargin: 32
        visible: groceryModel.view === GroceryScreenModel.Empty
        symbol: "🧺"
        title: "Nothing on the list"
        text: "Open a recipe and tap the basket, or plan your week and add it all at once."
        titleName: "groceryEmptyTitle"
        textName: "groceryEmptyText"
        Button {
            objectName: "openPlanButton"
            text: "Open the meal plan"
            icon.name: "calendar"
            onClicked: App.router.go("/plan")
        }
    }

    BusyIndicator {
        objectName: "groceryLoading"
        anchors.centerIn: parent
        running: visible
        visible: groceryModel.view === GroceryScreenModel.Loading
    }

    FailureState {
        objectName: "groceryError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: groceryModel.view === GroceryScreenModel.Failed
        text: groceryModel.error
        onRetry: groceryModel.retry()
    }

    GroceryItemSheet {
        id: itemSheet
        model: groceryModel
    }

    AislesSheet {
        id: aislesSheet
    }

    BigAmountsDialog {
        id: bigAmounts
        objectName: "groceryBigAmounts"
    }

    ShopSheet {
        id: shopSheet
        takesKroger: true
        onKrogerChosen: krogerFlow.show({ fromList: true })
    }

    KrogerSheet {
        id: krogerFlow
        objectName: "krogerFlow"
    }

    CostDialog {
        id: costDialog
    }

    Dialog {
        id: clearDialog
        objectName: "clearListDialog"
        title: "Clear the whole list?"
        buttons: [
            Button {
                objectName: "clearListCancel"
                kind: "text"
                text: "Cancel"
                onClicked: clearDialog.close()
            },
            Button {
                objectName: "clearListConfirm"
                kind: "text"
                danger: true
                text: "Clear all"
                onClicked: { clearDialog.close(); groceryModel.clearAll() }
            }
        ]
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// Filling the store cart: a recipe's ingredients, the unticked list or things bought before,
// matched to the chosen store's products. The sign-in page is a page of its own: the sheet
// closes for it and opens again, checking once more, when its page is back on top.
Item {
    id: flow
    // Set while the sign-in page (or the cart page) stands on top of this sheet's page.
    property bool waitingForPage: false
    property var source: ({})

    // recipeId, factor, fromList, pantryIds, pick
    function show(options) {
        flow.source = options || {}
        kroger.start(flow.source)
        sheet.open()
    }

    onVisibleChanged: {
        if (visible && waitingForPage) {
            waitingForPage = false
            show(flow.source)
        }
    }

    KrogerSheetModel {
        id: kroger
        objectName: "krogerModel"
        appState: App
    }

    function pushPage(location) {
        flow.waitingForPage = true
        sheet.close()
        App.router.push(location)
    }

    component ProductLine: RowLayout {
        id: productLine
        property string image
        property string description
        property string detail
        property bool sale
        spacing: 10
        Image {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            visible: productLine.image !== ""
            source: productLine.image
            sourceSize.width: 72
            sourceSize.height: 72
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: productLine.description
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: productLine.detail
                font: Theme.bodySmall
                color: productLine.sale ? (Theme.dark ? "#86d99a" : "#1b7a3a") : Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
    }

    component NoteBox: Rectangle {
        id: noteBox
        property string text
        Layout.fillWidth: true
        visible: text !== ""
        implicitHeight: noteRow.implicitHeight + 20
        radius: 12
        color: Theme.alpha(Theme.tertiary, 0.12)
        RowLayout {
            id: noteRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            Icon { name: "warning"; color: Theme.tertiary; Layout.alignment: Qt.AlignTop }
            Label {
                objectName: "krogerNote"
                Layout.fillWidth: true
                text: noteBox.text
                wrapMode: Text.Wrap
            }
        }
    }

    component Waiting: ColumnLayout {
        id: waiting
        property string text
        Layout.fillWidth: true
        Layout.topMargin: 48
        spacing: 16
        BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: waiting.visible }
        Label {
            objectName: "krogerWaiting"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: waiting.text
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }

    Sheet {
        id: sheet
        objectName: "krogerSheet"
        sideMargin: 20
        spacing: 12
        height: parent ? Math.round(parent.height * 0.85) : implicitHeight
        onClosed: kroger.closed()
        onOpened: titleRow.forceActiveFocus()

        RowLayout {
            id: titleRow
            Layout.fillWidth: true
            spacing: 10
            activeFocusOnTab: false
            Icon { name: "cart"; color: Theme.primary }
            Label {
                objectName: "krogerTitle"
                Layout.fillWidth: true
                text: "Add to " + kroger.chain
                font: Theme.titleLarge
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            Button {
                objectName: "krogerChangeStore"
                visible: kroger.hasStore && (kroger.phase === "matching" || kroger.phase === "matches")
                kind: "text"
                text: "Change store"
                onClicked: kroger.changeStore()
            }
            IconButton {
                id: moreButton
                objectName: "krogerMore"
                visible: kroger.connected && kroger.phase !== "loading" && kroger.phase !== "adding"
                icon.name: "more"
                tip: "More"
                onClicked: moreMenu.open()
                Menu {
                    id: moreMenu
                    y: moreButton.height
                    MenuItem {
                        objectName: "krogerSignInAgain"
                        text: "Sign in to " + kroger.chain + " again"
                        icon.name: "person"
                        onTriggered: kroger.signInAgain()
                    }
                }
            }
        }

        // loading
        Waiting {
            visible: kroger.phase === "loading"
            text: "Checking your connection…"
        }

        // not configured
        EmptyState {
            objectName: "krogerNotConfigured"
            Layout.fillWidth: true
            visible: kroger.phase === "notConfigured"
            symbol: "⚙️"
            title: "Not set up yet"
            text: "The Fred Meyer connection needs a Kroger developer key on the server. See the README (\"Kroger / Fred Meyer cart\")."
        }

        // not connected
        ColumnLayout {
            objectName: "krogerNotConnected"
            Layout.fillWidth: true
            visible: kroger.phase === "notConnected"
            spacing: 14
            NoteBox { text: kroger.note }
            Label {
                Layout.fillWidth: true
                text: "Sign in to your Fred Meyer (Kroger) account once; after that every recipe can go straight into your cart for pickup or delivery."
                wrapMode: Text.Wrap
            }
            Button {
                id: signInButton
                objectName: "krogerSignIn"
                Layout.fillWidth: true
                kind: "filled"
                icon.name: "person"
                text: "Sign in to Fred Meyer"
                enabled: kroger.canConnect
                onClicked: flow.pushPage(kroger.connectRoute())
            }
            Button {
                objectName: "krogerUseBrowser"
                Layout.alignment: Qt.AlignHCenter
                kind: "text"
                text: "Use the browser instead"
                enabled: kroger.canConnect
                onClicked: kroger.connectInBrowser()
            }
            Label {
                Layout.fillWidth: true
                text: "You sign in on Kroger's own page — Kettlewise never sees your password. It only adds items to your cart; it never places an order."
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }

        // pick store
        ColumnLayout {
            objectName: "krogerPickStore"
            Layout.fillWidth: true
            visible: kroger.phase === "pickStore"
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: "Which store do you shop at?"
                font: Theme.titleMedium
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: zipField
                    objectName: "krogerZip"
                    Layout.fillWidth: true
                    label: "ZIP code"
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
                    onAccepted: findButton.clicked()
                }
                Button {
                    id: findButton
                    objectName: "krogerFindStores"
                    text: kroger.searchingStores ? "Looking…" : "Find stores"
                    enabled: !kroger.searchingStores
                    onClicked: {
                        storeList.forceActiveFocus()
                        kroger.findStores(zipField.text)
                    }
                }
            }
            NoteBox { text: kroger.note }
            Label {
                Layout.fillWidth: true
                visible: kroger.searchedStores && kroger.stores.length > 0
                text: "Nearest first. Any Kroger-family store works with the same account."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                id: storeList
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: kroger.stores
                    ListItem {
                        required property var modelData
                        required property int index
                        objectName: "krogerStore" + index
                        Layout.fillWidth: true
                        arrowKeys: true
                        icon.name: "store"
                        text: modelData.name
                        subtitle: modelData.address
                        onClicked: kroger.chooseStore(index)
                    }
                }
            }
        }

        // matching
        Waiting {
            visible: kroger.phase === "matching"
            text: "Matching ingredients to products at " + (kroger.storeName !== "" ? kroger.storeName : "your store") + "…"
        }

        // matches
        ColumnLayout {
            objectName: "krogerMatches"
            Layout.fillWidth: true
            visible: kroger.phase === "matches"
            spacing: 6
            NoteBox { text: kroger.note }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: (kroger.storeName !== "" ? kroger.storeName : "Your store") + " · " + kroger.modalityWord + " · tick what you need"
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                Button {
                    id: selectAllButton
                    objectName: "krogerSelectAll"
                    kind: "text"
                    text: kroger.allSelected ? "Select none" : "Select all"
                    enabled: kroger.anySelectable
                    onClicked: kroger.selectAllOrNone()
                }
            }
            Repeater {
                id: lineRows
                model: kroger.lines
                ColumnLayout {
                    id: line
                    required property int index
                    required property string label
                    required property bool hidden
                    required property bool hasProduct
                    required property bool checked
                    required property int quantity
                    required property string subtitle
                    required property bool usual
                    required property string description
                    required property string detail
                    required property string image
                    required property bool sale
                    required property bool canChange
                    required property bool optionsOpen
                    required property var candidates
                    objectName: "krogerLine" + index
                    Layout.fillWidth: true
                    visible: !hidden
                    spacing: 2
                    opacity: hasProduct ? 1 : 0.55

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        CheckBox {
                            objectName: "krogerTick" + line.index
                            Layout.alignment: Qt.AlignTop
                            checked: line.checked
                            enabled: line.hasProduct
                            Accessible.name: line.label
                            onClicked: kroger.toggle(line.index)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: line.label
                                font.weight: Font.Bold
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: line.subtitle
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                            Label {
                                visible: line.usual
                                text: "your usual pick"
                                font: Theme.bodySmall
                                color: Theme.primary
                            }
                            ProductLine {
                                Layout.fillWidth: true
                                visible: line.hasProduct
                                image: line.image
                                description: line.description
                                detail: line.detail
                                sale: line.sale
                            }
                            TapHandler {
                                enabled: line.hasProduct
                                onTapped: kroger.toggle(line.index)
                            }
                        }
                        RowLayout {
                            visible: line.hasProduct
                            Layout.alignment: Qt.AlignTop
                            spacing: 0
                            IconButton {
                                objectName: "krogerFewer" + line.index
                                icon.name: "minus-circle"
                                tip: "Fewer"
                                enabled: line.quantity > 1
                                onClicked: kroger.setQuantity(line.index, line.quantity - 1)
                            }
                            Label {
                                objectName: "krogerQty" + line.index
                                Layout.preferredWidth: 24
                                horizontalAlignment: Text.AlignHCenter
                                text: line.quantity
                                font: Theme.titleMedium
                            }
                            IconButton {
                                objectName: "krogerMore" + line.index
                                icon.name: "plus-circle"
                                tip: "More"
                                enabled: line.quantity < 20
                                onClicked: kroger.setQuantity(line.index, line.quantity + 1)
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 40
                        spacing: 4
                        Button {
                            objectName: "krogerChange" + line.index
                            visible: line.canChange
                            kind: "text"
                            text: line.optionsOpen ? "Hide options" : "Change product"
                            onClicked: kroger.toggleOptions(line.index)
                        }
                        Button {
                            objectName: "krogerSearch" + line.index
                            kind: "text"
                            icon.name: "search"
                            text: line.hasProduct ? "Search…" : "Search by another name"
                            onClicked: searchDialog.ask(line.index)
                        }
                    }
                    Repeater {
                        model: line.optionsOpen ? line.candidates : []
                        T.ItemDelegate {
                            id: option
                            required property var modelData
                            required property int index
                            objectName: "krogerOption" + line.index + "_" + index
                            Layout.fillWidth: true
                            Layout.leftMargin: 40
                            // A template control has no size of its own: without these the row is 0 high.
                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            padding: 6
                            hoverEnabled: true
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData.description
                            Accessible.checked: modelData.picked
                            Keys.onReturnPressed: option.clicked()
                            Keys.onEnterPressed: option.clicked()
                            onClicked: kroger.choose(line.index, index)
                            background: StateLayer { radius: 8; hovered: option.hovered; pressed: option.down }
                            contentItem: RowLayout {
                                spacing: 10
                                RadioMark { checked: option.modelData.picked; focusShown: option.visualFocus }
                                ProductLine {
                                    Layout.fillWidth: true
                                    image: option.modelData.image
                                    description: option.modelData.description
                                    detail: option.modelData.detail
                                    sale: option.modelData.sale
                                }
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        implicitHeight: 1
                        color: Theme.outlineVariant
                    }
                }
            }
            Button {
                objectName: "krogerAdd"
                Layout.fillWidth: true
                Layout.topMargin: 8
                kind: "filled"
                icon.name: "cart"
                text: "Add " + kroger.toAdd + " items to cart"
                onClicked: kroger.addToCart()
            }
        }

        // adding
        Waiting {
            visible: kroger.phase === "adding"
            text: "Adding to your cart…"
        }

        // done
        ColumnLayout {
            objectName: "krogerDone"
            Layout.fillWidth: true
            Layout.topMargin: 24
            visible: kroger.phase === "done"
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 56
                implicitHeight: 56
                radius: 28
                color: Theme.primaryContainer
                Icon { anchors.centerIn: parent; name: "check"; size: 32; color: Theme.onPrimaryContainer }
            }
            Label {
                objectName: "krogerDoneTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: kroger.doneTitle
                font: Theme.titleLarge
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: kroger.doneText
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Button {
                id: openCartButton
                objectName: "krogerOpenCart"
                Layout.fillWidth: true
                kind: "filled"
                icon.name: "cart"
                text: "Open my cart"
                // The desktop has no store app to hand the cart to: the cart page it is.
                onClicked: flow.pushPage("/kroger/cart")
            }
            Button {
                objectName: "krogerOpenBrowser"
                Layout.alignment: Qt.AlignHCenter
                kind: "text"
                icon.name: "open-new"
                text: "Open in browser instead"
                onClicked: kroger.openCartInBrowser()
            }
        }

        // error
        EmptyState {
            objectName: "krogerError"
            Layout.fillWidth: true
            visible: kroger.phase === "error"
            symbol: "⚠️"
            title: "Something went wrong"
            text: kroger.errorText
            Button {
                objectName: "krogerTryAgain"
                text: "Try again"
                icon.name: "refresh"
                onClicked: kroger.tryAgain()
            }
        }
    }

    Dialog {
        id: searchDialog
        objectName: "krogerSearchDialog"
        property int row: -1
        title: "Search the store for…"
        function ask(row) {
            searchDialog.row = row
            searchField.text = kroger.searchTermOf(row)
            forLine.text = "For: " + kroger.labelOf(row)
            open()
        }
        onOpened: searchField.forceActiveFocus()
        onAccepted: kroger.searchLine(row, searchField.text)
        TextField {
            id: searchField
            objectName: "krogerSearchField"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Search"
            placeholderText: "e.g. pumpkin puree"
            onAccepted: searchDialog.accept()
        }
        Label {
            id: forLine
            Layout.fillWidth: true
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                objectName: "krogerSearchCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: searchDialog.reject()
            },
            Button {
                objectName: "krogerSearchGo"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Search"
                kind: "filled"
                onClicked: searchDialog.accept()
            }
        ]
    }
}

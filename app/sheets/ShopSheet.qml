pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// Where to buy the list: a filled cart (the store link, Instacart), a store's own search one
// line at a time, or the list as plain text.
Item {
    id: flow
    // The store choice: the page fills a cart at the store.
    signal krogerChosen()
    // Set by a page that takes the Kroger choice: without one the row is not offered, even when
    // the server is set up for the store.
    property bool takesKroger: false

    function show() { services.loadProviders() }

    ShoppingServices {
        id: services
        objectName: "shopServices"
        appState: App
        onProvidersReady: shopSheet.open()
    }

    Sheet {
        id: shopSheet
        objectName: "shopSheet"
        sideMargin: 0
        spacing: 0
        onOpened: {
            if (services.kroger)
                krogerRow.forceActiveFocus()
            else if (storeRows.count > 0)
                (storeRows.itemAt(0) as Item).forceActiveFocus()
        }

        component Heading: Label {
            Layout.leftMargin: 20
            Layout.topMargin: 8
            Layout.bottomMargin: 4
            font.family: Theme.labelLarge.family
            font.pixelSize: Theme.labelLarge.pixelSize
            font.weight: Font.Bold
            font.letterSpacing: 1.2
            color: Theme.onSurfaceVariant
            Accessible.role: Accessible.Heading
        }

        Heading { text: "FILL A CART" }
        ListItem {
            id: krogerRow
            objectName: "shopKroger"
            Layout.fillWidth: true
            visible: services.kroger && flow.takesKroger
            arrowKeys: true
            icon.name: "store"
            text: "Fred Meyer / Kroger"
            subtitle: "Match items and fill your cart"
            onClicked: { shopSheet.close(); flow.krogerChosen() }
        }
        ListItem {
            objectName: "shopInstacart"
            Layout.fillWidth: true
            arrowKeys: true
            enabled: services.instacart
            icon.name: "bag"
            text: "Instacart — Safeway, WinCo, Piggly Wiggly…"
            subtitle: services.instacart ? "One pre-filled list; pick any Instacart store" : "Needs an Instacart API key in the server config"
            onClicked: { shopSheet.close(); services.toInstacart() }
        }
        Heading { text: "SEARCH ITEM BY ITEM" }
        Repeater {
            id: storeRows
            model: services.stores
            ListItem {
                required property var modelData
                objectName: "shopStore" + modelData.index
                Layout.fillWidth: true
                arrowKeys: true
                icon.name: "open-new"
                text: modelData.name
                onClicked: { shopSheet.close(); itemSheet.openFor(modelData.index, modelData.name) }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            implicitHeight: 1
            color: Theme.outlineVariant
        }
        ListItem {
            objectName: "shopCopy"
            Layout.fillWidth: true
            arrowKeys: true
            icon.name: "copy"
            text: "Copy the list"
            onClicked: { shopSheet.close(); services.copyList() }
        }
    }

    // One store's search, a line at a time; the lines searched this time get a tick.
    Sheet {
        id: itemSheet
        objectName: "itemByItemSheet"
        property int store: -1
        property string storeName: ""
        property var searched: ({})
        // The lines, taken when the sheet opens and followed only while it is open: a long list
        // would otherwise rebuild every row here, unseen, on each change of the list.
        property var lines: []
        Connections {
            target: services
            enabled: itemSheet.visible
            function onLinesChanged() { itemSheet.lines = services.openLines }
        }
        height: parent ? Math.min(implicitHeight, Math.round(parent.height * 0.85)) : implicitHeight
        spacing: 4
        function openFor(index, name) {
            store = index
            storeName = name
            searched = ({})
            lines = services.openLines
            open()
        }
        onOpened: openStoreButton.forceActiveFocus()

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Label {
                Layout.fillWidth: true
                text: itemSheet.storeName
                font.family: Theme.titleLarge.family
                font.pixelSize: Theme.titleLarge.pixelSize
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
            }
            Button {
                id: openStoreButton
                objectName: "openStore"
                kind: "text"
                icon.name: "open-new"
                text: "Open store"
                onClicked: services.openStore(itemSheet.store)
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Tap an item to search for it at " + itemSheet.storeName + "."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Repeater {
            model: itemSheet.lines
            ListItem {
                id: lineRow
                required property var modelData
                readonly property bool done: itemSheet.searched[modelData.id] === true
                objectName: "searchLine" + modelData.id
                Layout.fillWidth: true
                arrowKeys: true
                topPadding: 6
                bottomPadding: 6
                icon.name: done ? "check" : "search"
                icon.color: done ? Theme.primary : Theme.onSurfaceVariant
                text: modelData.label
                onClicked: {
                    const marks = Object.assign({}, itemSheet.searched)
                    marks[modelData.id] = true
                    itemSheet.searched = marks
                    services.searchAt(itemSheet.store, modelData.name)
                }
            }
        }
    }
}

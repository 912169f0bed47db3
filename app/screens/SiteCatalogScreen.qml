pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Recipe sites": sites added in bulk from the server's catalogue, and the household's own list
// with its search addresses and tags.
ScreenPage {
    id: screen
    objectName: "siteCatalogScreen"
    routeName: "/import/sites"
    initialFocus: catalogSearch
    property string tab: "catalog"

    SiteCatalogModel {
        id: sites
        objectName: "siteCatalogModel"
        appState: App
    }

    header: PageHeader {
        objectName: "siteCatalogHeader"
        title: "Recipe sites"
        IconButton {
            objectName: "siteAddByHand"
            icon.name: "plus"
            tip: "Add a site by hand"
            onClicked: siteDialog.openFor(null)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        // Rows keep a readable width on a wide window.
        anchors.leftMargin: Math.max(0, (parent.width - 900) / 2)
        anchors.rightMargin: anchors.leftMargin
        spacing: 8

        RowLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            Chip {
                objectName: "siteTabCatalog"
                text: "Catalog"
                chosen: screen.tab === "catalog"
                onClicked: screen.tab = "catalog"
            }
            Chip {
                objectName: "siteTabMine"
                text: "My sites (" + sites.siteCount + ")"
                chosen: screen.tab === "mine"
                onClicked: screen.tab = "mine"
            }
        }

        // catalog
        ColumnLayout {
            objectName: "siteCatalogTab"
            visible: screen.tab === "catalog"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            TextField {
                id: catalogSearch
                objectName: "siteCatalogSearch"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon: "search"
                placeholderText: "Search the catalog"
                rightPadding: 48
                onTextChanged: sites.search = text
                IconButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: catalogSearch.text !== ""
                    icon.name: "close"
                    tip: "Clear"
                    onClicked: catalogSearch.clear()
                }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: categoryRow.implicitHeight
                contentWidth: categoryRow.implicitWidth
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                Row {
                    id: categoryRow
                    spacing: 8
                    Chip {
                        objectName: "siteCategoryAll"
                        text: "All"
                        chosen: sites.category === ""
                        onClicked: sites.category = ""
                    }
                    Repeater {
                        model: sites.categories
                        delegate: Chip {
                            required property string modelData
                            text: modelData
                            chosen: sites.category === modelData
                            onClicked: sites.category = modelData
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: sites.catalogLoading && sites.catalogRows.length === 0
                    running: visible
                }
                ColumnLayout {
                    anchors.centerIn: parent
                    width: Math.min(420, parent.width - 32)
                    visible: sites.catalogError !== ""
                    spacing: 8
                    Icon { Layout.alignment: Qt.AlignHCenter; name: "cloud-off"; size: 32 }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: sites.catalogError
                        wrapMode: Text.Wrap
                    }
                    Button {
                        Layout.alignment: Qt.AlignHCenter
                        kind: "tonal"
                        text: "Retry"
                        onClicked: sites.retryCatalog()
                    }
                }
                Label {
                    anchors.centerIn: parent
                    visible: sites.catalogLoaded && sites.catalogRows.length === 0
                    text: "Nothing matches."
                    color: Theme.onSurfaceVariant
                }
                ListView {
                    id: catalogList
                    objectName: "siteCatalogList"
                    anchors.fill: parent
                    visible: sites.catalogRows.length > 0
                    clip: true
                    model: sites.catalogList
                    T.ScrollBar.vertical: ScrollBar {}
                    delegate: ListItem {
                        id: entry
                        required property var modelData
                        required property int index
                        objectName: "siteEntry" + index
                        width: ListView.view.width
                        enabled: !entry.modelData.added
                        mark: entry.modelData.added ? "" : "check"
                        checked: entry.modelData.chosen
                        icon.name: entry.modelData.added ? "check" : ""
                        text: entry.modelData.name
                        subtitle: entry.modelData.host + (!entry.modelData.added && entry.modelData.searchable ? "  ·  searchable" : "")
                        trailing: entry.modelData.added ? "Added" : ""
                        onClicked: sites.toggle(entry.modelData.url)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                visible: sites.catalogLoaded
                implicitHeight: 64
                color: Theme.surfaceContainer
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    Button {
                        objectName: "siteAllNone"
                        kind: "text"
                        text: sites.allNoneText
                        enabled: sites.allNoneEnabled
                        onClicked: sites.allNone()
                    }
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: sites.busy
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    Button {
                        objectName: "siteAddChosen"
                        kind: "filled"
                        text: sites.addText
                        enabled: sites.chosenCount > 0 && !sites.busy
                        onClicked: sites.addChosen()
                    }
                }
            }
        }

        // my sites
        Item {
            objectName: "siteMineTab"
            visible: screen.tab === "mine"
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: sites.sitesLoading && sites.siteCount === 0
                running: visible
            }
            Label {
                anchors.centerIn: parent
                visible: sites.sitesError !== "" && sites.siteCount === 0
                text: sites.sitesError
                color: Theme.error
            }
            EmptyState {
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: !sites.sitesLoading && sites.sitesError === "" && sites.siteCount === 0
                symbol: "🌐"
                title: "No sites yet"
                text: "Pick some from the catalog, or add your own with +."
                Button {
                    objectName: "siteBrowseCatalog"
                    kind: "tonal"
                    text: "Browse the catalog"
                    onClicked: screen.tab = "catalog"
                }
            }
            ListView {
                objectName: "siteMineList"
                anchors.fill: parent
                visible: sites.siteCount > 0
                clip: true
                model: sites.siteList
                T.ScrollBar.vertical: ScrollBar {}
                // One of the household's sites: opening it starts the website importer for it.
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : 0
                    spacing: 0
                    ListItem {
                        objectName: "siteMine" + row.index
                        Layout.fillWidth: true
                        icon.name: row.modelData.searchable ? "search" : "globe"
                        text: row.modelData.name
                        subtitle: row.modelData.url
                        onClicked: sites.openSite(row.modelData.url)
                    }
                    Button {
                        objectName: "siteEdit" + row.index
                        kind: "text"
                        text: "Edit"
                        onClicked: siteDialog.openFor(row.modelData)
                    }
                    Button {
                        objectName: "siteRemove" + row.index
                        Layout.rightMargin: 8
                        kind: "text"
                        text: "Remove"
                        onClicked: removeDialog.openFor(row.modelData)
                    }
                }
            }
        }
    }

    Dialog {
        id: siteDialog
        objectName: "siteDialog"
        property var editing: null
        function openFor(site) {
            editing = site
            title = site ? "Edit site" : "Add a site"
            nameField.text = site ? site.name : ""
            urlField.text = site ? site.url : ""
            searchField.text = site ? site.searchUrl : ""
            tagField.text = site ? site.tag : ""
            open()
        }
        onOpened: nameField.forceActiveFocus()
        onAccepted: sites.saveSite(editing ? editing.id : 0, nameField.text, urlField.text, searchField.text, tagField.text)

        TextField {
            id: nameField
            objectName: "siteDialogName"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Name"
            // Each word starts with a capital as it is typed.
            onTextEdited: {
                const fixed = text.replace(/(^|\s)([a-z])/g, (m, space, letter) => space + letter.toUpperCase())
                if (fixed !== text) {
                    const at = cursorPosition
                    text = fixed
                    cursorPosition = at
                }
            }
        }
        TextField {
            id: urlField
            objectName: "siteDialogUrl"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Web address"
            placeholderText: "https://…"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
        }
        TextField {
            id: searchField
            objectName: "siteDialogSearch"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Search address (optional)"
            placeholderText: "https://example.com/search?q=%s"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
        }
        Label {
            Layout.fillWidth: true
            text: "%s is replaced with what you type"
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        TextField {
            id: tagField
            objectName: "siteDialogTag"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Tag imports with (optional)"
            onAccepted: siteDialog.accept()
        }
        buttons: [
            Button {
                objectName: "siteDialogCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: siteDialog.reject()
            },
            Button {
                objectName: "siteDialogAccept"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: siteDialog.editing ? "Save" : "Add"
                kind: "filled"
                onClicked: siteDialog.accept()
            }
        ]
    }

    Dialog {
        id: removeDialog
        objectName: "siteRemoveDialog"
        property var site: null
        function openFor(s) {
            site = s
            open()
        }
        title: "Remove site?"
        width: Math.min(420, screen.width - 48)
        onOpened: removeCancel.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: sites.removeSite(site.id)
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "“" + (removeDialog.site ? removeDialog.site.name : "") + "” comes off your list. The catalog can add it back any time."
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: removeCancel
                objectName: "siteRemoveCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: removeDialog.reject()
            },
            Button {
                objectName: "siteRemoveConfirm"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Remove"
                kind: "filled"
                danger: true
                onClicked: removeDialog.accept()
            }
        ]
    }
}

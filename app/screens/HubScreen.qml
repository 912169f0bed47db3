pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Recipe hub": search what cooks shared, the newest from the cooks one follows, and one's own
// shares and handle. Each tab loads when first shown and keeps its content.
ScreenPage {
    id: screen
    objectName: "hubScreen"
    routeName: "/hub"
    initialFocus: hub.tab === HubScreenModel.SearchTab ? searchField as Item : tabBar.currentItem as Item

    HubScreenModel {
        id: hub
        objectName: "hubModel"
        appState: App
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: hub.reload()
    }

    header: PageHeader {
        objectName: "hubHeader"
        title: "Recipe hub"
        flickable: (hub.tab === HubScreenModel.SearchTab ? searchScroller : hub.tab === HubScreenModel.FeedTab ? feedScroller : mineScroller).contentItem as Flickable
        IconButton {
            objectName: "hubRefresh"
            icon.name: "refresh"
            tip: "Refresh"
            onClicked: hub.reload()
        }
    }

    // The keyboard's place in a tab scrolls into view.
    function reveal(item, scroller, column) {
        let p = item
        while (p && p !== column)
            p = p.parent
        if (!p)
            return false
        const flick = scroller.contentItem as Flickable
        const at = item.mapToItem(column, 0, 0)
        if (at.y < flick.contentY)
            flick.contentY = Math.max(0, at.y - 8)
        else if (at.y + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(at.y + item.height - flick.height + 8, flick.contentHeight - flick.height)
        return true
    }
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (item)
                screen.reveal(item, searchScroller, searchColumn) || screen.reveal(item, feedScroller, feedColumn)
                    || screen.reveal(item, mineScroller, mineColumn)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabBar
            objectName: "hubTabs"
            Layout.fillWidth: true
            currentIndex: hub.tab
            onCurrentIndexChanged: hub.tab = currentIndex
            TabButton { objectName: "hubTabSearch"; text: "Search" }
            TabButton { objectName: "hubTabFollowing"; text: "Following" }
            TabButton { objectName: "hubTabMine"; text: "My shares" }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: hub.tab

            // Search.
            ColumnLayout {
                spacing: 8

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 720
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 12
                    spacing: 8

                    TextField {
                        id: searchField
                        objectName: "hubSearchField"
                        Layout.fillWidth: true
                        icon: "search"
                        rightPadding: 48
                        placeholderText: "Search shared recipes…"
                        Accessible.name: "Search shared recipes"
                        inputMethodHints: Qt.ImhNoPredictiveText
                        text: hub.query
                        onTextEdited: hub.query = text
                        onAccepted: hub.search()
                        IconButton {
                            objectName: "hubSearchGo"
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            icon.name: "send"
                            tip: "Search"
                            onClicked: hub.search()
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Chip {
                            objectName: "hubSortNew"
                            text: "Newest"
                            chosen: !hub.popular
                            Accessible.role: Accessible.RadioButton
                            onClicked: hub.popular = false
                        }
                        Chip {
                            objectName: "hubSortPopular"
                            text: "Most saved"
                            chosen: hub.popular
                            Accessible.role: Accessible.RadioButton
                            onClicked: hub.popular = true
                        }
                        Item { implicitWidth: 8 }
                        Chip {
                            id: pantryChip
                            objectName: "hubPantry"
                            kind: "filter"
                            text: "🥫 My pantry"
                            chosen: hub.pantry
                            Accessible.description: "Only what you could cook from your pantry"
                            onClicked: hub.pantry = !hub.pantry
                            ToolTip {
                                visible: pantryChip.hovered
                                text: "Only what you could cook from your pantry"
                            }
                        }
                        Item { Layout.fillWidth: true }
                        BusyIndicator {
                            objectName: "hubSearching"
                            implicitWidth: 28
                            implicitHeight: 28
                            visible: hub.searching
                            running: visible
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BusyIndicator {
                        objectName: "hubSearchLoading"
                        anchors.centerIn: parent
                        visible: hub.searchView === HubScreenModel.Loading
                        running: visible
                    }
                    FailureState {
                        anchors.centerIn: parent
                        width: Math.min(480, parent.width - 32)
                        visible: hub.searchView === HubScreenModel.Failed
                        text: hub.searchError
                        onRetry: hub.search()
                    }
                    EmptyState {
                        objectName: "hubSearchEmpty"
                        anchors.centerIn: parent
                        visible: hub.searchView === HubScreenModel.Empty
                        symbol: "🔎"
                        title: "Nothing shared matches that yet."
                    }
                    ScrollView {
                        id: searchScroller
                        objectName: "hubSearchScroller"
                        anchors.fill: parent
                        visible: hub.searchView === HubScreenModel.List
                        contentWidth: availableWidth
                        Column {
                            id: searchColumn
                            width: Math.min(720, searchScroller.availableWidth - 16)
                            x: (searchScroller.availableWidth - width) / 2
                            topPadding: 4
                            bottomPadding: 24
                            Repeater {
                                model: hub.searchResults
                                delegate: HubEntryRow {
                                    required property int index
                                    objectName: "hubResult" + index
                                    width: searchColumn.width
                                }
                            }
                        }
                    }
                }
            }

            // Following.
            Item {
                BusyIndicator {
                    objectName: "hubFeedLoading"
                    anchors.centerIn: parent
                    visible: hub.feedView === HubScreenModel.Loading
                    running: visible
                }
                FailureState {
                    anchors.centerIn: parent
                    width: Math.min(480, parent.width - 32)
                    visible: hub.feedView === HubScreenModel.Failed
                    text: hub.feedError
                    onRetry: hub.reload()
                }
                EmptyState {
                    objectName: "hubFeedEmpty"
                    anchors.centerIn: parent
                    visible: hub.feedView === HubScreenModel.Empty
                    iconName: "feed"
                    title: "Subscribe to cooks you like and their newest shares show up here."
                }
                ScrollView {
                    id: feedScroller
                    objectName: "hubFeedScroller"
                    anchors.fill: parent
                    visible: hub.feedView === HubScreenModel.List
                    contentWidth: availableWidth
                    Column {
                        id: feedColumn
                        width: Math.min(720, feedScroller.availableWidth - 16)
                        x: (feedScroller.availableWidth - width) / 2
                        topPadding: 12
                        bottomPadding: 24
                        Repeater {
                            model: hub.feedResults
                            delegate: HubEntryRow {
                                required property int index
                                objectName: "hubFeedEntry" + index
                                width: feedColumn.width
                            }
                        }
                    }
                }
            }

            // My shares.
            Item {
                BusyIndicator {
                    objectName: "hubMineLoading"
                    anchors.centerIn: parent
                    visible: hub.mineView === HubScreenModel.Loading
                    running: visible
                }
                FailureState {
                    anchors.centerIn: parent
                    width: Math.min(480, parent.width - 32)
                    visible: hub.mineView === HubScreenModel.Failed
                    text: hub.mineError
                    onRetry: hub.reload()
                }
                ScrollView {
                    id: mineScroller
                    objectName: "hubMineScroller"
                    anchors.fill: parent
                    visible: hub.mineView === HubScreenModel.Empty || hub.mineView === HubScreenModel.List
                    contentWidth: availableWidth

                    ColumnLayout {
                        id: mineColumn
                        width: Math.min(720, mineScroller.availableWidth - 32)
                        x: (mineScroller.availableWidth - width) / 2
                        spacing: 4

                        Item { Layout.preferredHeight: 12 }

                        Card {
                            objectName: "hubHandleCard"
                            Layout.fillWidth: true
                            ColumnLayout {
                                width: parent.width
                                spacing: 10
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 12
                                    HubAvatar {
                                        handle: hub.handle
                                        radiusSize: 16
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label {
                                            objectName: "hubAppearAs"
                                            Layout.fillWidth: true
                                            text: hub.appearAs
                                            font: Theme.titleMedium
                                            elide: Text.ElideRight
                                        }
                                        Label {
                                            objectName: "hubStats"
                                            Layout.fillWidth: true
                                            text: hub.statsLine
                                            font: Theme.bodySmall
                                            color: Theme.onSurfaceVariant
                                            elide: Text.ElideRight
                                        }
                                    }
                                    IconButton {
                                        objectName: "hubRename"
                                        icon.name: "pencil"
                                        tip: "Change your handle"
                                        onClicked: renameDialog.openWith(hub.renameStart)
                                    }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: "Your name and email are never shown on the hub — only this handle."
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.Wrap
                                }
                            }
                        }

                        SectionHeading { text: "SHARED BY YOU"; Layout.leftMargin: 16; Layout.topMargin: 16 }
                        Label {
                            objectName: "hubMineEmpty"
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            visible: hub.mineView === HubScreenModel.Empty
                            text: "Nothing shared yet. Open a recipe and pick \"Share to recipe hub\"."
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                        Repeater {
                            model: hub.mineShares
                            delegate: HubEntryRow {
                                required property int index
                                objectName: "hubMineEntry" + index
                                Layout.fillWidth: true
                            }
                        }

                        SectionHeading {
                            objectName: "hubSubscribedHeading"
                            visible: hub.subscriptions.length > 0
                            text: "SUBSCRIBED TO"
                            Layout.leftMargin: 16
                            Layout.topMargin: 16
                        }
                        Repeater {
                            model: hub.subscriptions
                            delegate: RowLayout {
                                id: subscriptionRow
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 8
                                ListItem {
                                    objectName: "hubFollowed" + subscriptionRow.index
                                    Layout.fillWidth: true
                                    leftPadding: 16
                                    icon.name: "person"
                                    text: subscriptionRow.modelData.handle
                                    onClicked: App.router.push(subscriptionRow.modelData.route)
                                }
                                Button {
                                    objectName: "hubUnsubscribe" + subscriptionRow.index
                                    kind: "text"
                                    text: "Unsubscribe"
                                    Accessible.name: "Unsubscribe from " + subscriptionRow.modelData.handle
                                    onClicked: hub.unsubscribe(subscriptionRow.modelData.handle)
                                }
                            }
                        }

                        Item { Layout.preferredHeight: 24 }
                    }
                }
            }
        }
    }

    Dialog {
        id: renameDialog
        objectName: "hubRenameDialog"
        title: "Pick your handle"
        readonly property bool canSave: renameField.text.trim() !== ""
        function openWith(handle) {
            renameField.text = handle
            open()
        }
        onOpened: {
            renameField.forceActiveFocus()
            renameField.selectAll()
        }
        onAccepted: hub.rename(renameField.text)
        TextField {
            id: renameField
            objectName: "hubRenameField"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            placeholderText: "e.g. saucewizard"
            Accessible.name: "Handle"
            maximumLength: 24
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onAccepted: if (renameDialog.canSave) renameDialog.accept()
        }
        Label {
            objectName: "hubRenameNote"
            Layout.fillWidth: true
            text: "3–24 characters: letters, numbers, underscores.\nStill a pseudonym — never your name."
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        buttons: [
            Button {
                objectName: "hubRenameCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: renameDialog.reject()
            },
            Button {
                objectName: "hubRenameSave"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Save"
                kind: "filled"
                enabled: renameDialog.canSave
                onClicked: renameDialog.accept()
            }
        ]
    }
}

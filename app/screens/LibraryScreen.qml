import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The library: the household's recipes as a searchable grid of cards.
//
// The grid's header, footer and delegates and the menu and chip delegates read this page's ids
// from inside their components. Bound component behaviour would let qmllint check that, but on
// Qt 6.4 it stops this page's components from being created at run time ("Component is not
// ready"), so those reads are marked for qmllint below instead.
ScreenPage {
    id: screen
    objectName: "libraryScreen"
    routeName: "/"

    readonly property LibraryQueryNotifier query: App.libraryQuery
    readonly property LibraryNotifier list: App.library

    LibraryScreenModel {
        id: libModel
        objectName: "libraryModel"
        appState: App
    }

    // The first check for a newer build waits for the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: App.update.checkOnce()
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: libModel.refresh()
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: screen.visible
        onActivated: {
            searchField.forceActiveFocus()
        }
    }

    header: PageHeader {
        title: "Kettlewise"
        showBack: false
        flickable: grid
        IconButton {
            objectName: "refreshAction"
            icon.name: "refresh"
            tip: "Refresh"
            enabled: !libModel.refreshing
            onClicked: libModel.refresh()
        }
        IconButton {
            objectName: "searchSitesAction"
            icon.name: "globe-search"
            tip: "Search your sites"
            onClicked: libModel.menuAction("search")
        }
        IconButton {
            objectName: "hubAction"
            icon.name: "globe"
            tip: "Recipe hub"
            badge: libModel.hubBadge
            onClicked: libModel.menuAction("hub")
        }
        IconButton {
            objectName: "filtersAction"
            icon.name: "sliders"
            tip: "Filters"
            dot: screen.query.hasAdvanced
            onClicked: filters.openFromQuery()
        }
        IconButton {
            id: sortButton
            objectName: "sortAction"
            icon.name: "sort"
            tip: "Sort"
            hideTip: sortMenu.visible
            onClicked: sortMenu.open()
            Menu {
                id: sortMenu
                objectName: "sortMenu"
                y: sortButton.height
                // The current sort has the keyboard when the menu opens.
                onOpened: {
                    currentIndex = libModel.sortIndex(screen.query.sort)
                    const item = itemAt(currentIndex)
                    if (item)
                        item.forceActiveFocus()
                }
                // qmllint disable unqualified
                Repeater {
                    model: libModel.sortOptions
                    // A single choice: a radio mark on the current sort, and choosing it again keeps it.
                    MenuItem {
                        id: sortItem
                        required property var modelData
                        required property int index
                        readonly property bool current: screen.query.sort === modelData.key
                        objectName: "sort_" + modelData.key
                        text: modelData.label
                        mark: "radio"
                        checked: current
                        onTriggered: screen.query.setSort(modelData.key)
                        Keys.onReturnPressed: { screen.query.setSort(modelData.key); sortMenu.close() }
                        Keys.onEnterPressed: { screen.query.setSort(modelData.key); sortMenu.close() }
                    }
                }
            }
        }
        // qmllint enable unqualified
        IconButton {
            objectName: "moreAction"
            icon.name: "more"
            tip: "More"
            onClicked: menuSheet.open()
        }
    }

    // Search, chips and the filter line stay above the grid: outside the grid's own focus
    // scope, where reloading cards cannot take the keyboard from the search field.
    Column {
        id: topBar
        objectName: "libraryTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        topPadding: 4
        bottomPadding: 8
        spacing: 10

            EditField {
                id: searchField
                objectName: "searchField"
                width: parent.width
                placeholderText: "Search titles and ingredients…"
                Accessible.name: "Search"
                icon: "search"
                rightPadding: 44
                inputMethodHints: Qt.ImhNoPredictiveText
                text: libModel.searchText
                onTextEdited: libModel.searchEdited(text)
                onCleared: libModel.clearSearch()
                IconButton {
                    objectName: "clearSearch"
                    visible: searchField.text !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    icon.name: "close"
                    tip: "Clear search"
                    onClicked: libModel.clearSearch()
                }
            }

            HorizontalRow {
                id: chipRow
                objectName: "chipRow"
                width: parent.width
                height: 40
                spacing: 8
                model: libModel.chips
                // qmllint disable unqualified
                delegate: Chip {
                    required property string label
                    required property bool selected
                    required property int index
                    objectName: "chip" + index
                    text: label
                    chosen: selected
                    onClicked: libModel.tapChip(index)
                }
                // qmllint enable unqualified
            }

            RowLayout {
                objectName: "filterSummaryRow"
                visible: screen.query.isFiltered
                width: parent.width
                Label {
                    objectName: "filterSummary"
                    text: libModel.summaryLine
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    color: Theme.onSurfaceVariant
                }
                Button {
                    objectName: "clearFilters"
                    visible: screen.query.hasAdvanced
                    text: "Clear filters"
                    kind: "text"
                    onClicked: screen.query.clearFilters()
                }
            }
    }

    GridView {
        id: grid
        objectName: "recipeGrid"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: topBar.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        clip: true
        readonly property int columns: Math.max(1, Math.ceil((width + 12) / (240 + 12)))
        cellWidth: width / columns
        cellHeight: (cellWidth - 12) / 0.8 + 12
        model: screen.list.cards
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar {}
        keyNavigationEnabled: true

        property real lastY: 0
        // While the list is at its start it stays there when the hub strip or the household
        // card arrive above the grid after it was laid out.
        property bool atStart: true
        property bool pinning: false
        onContentYChanged: {
            if (!pinning)
                atStart = contentY - originY < 1
            App.router.scrolled(contentY - originY, contentHeight - height, contentY - lastY)
            lastY = contentY
            // The next page loads as the grid nears its end.
            if (contentHeight - (contentY - originY) - height < 2 * cellHeight)
                screen.list.loadMore()
        }
        function keepAtStart() {
            if (!atStart)
                return
            pinning = true
            positionViewAtBeginning()
            pinning = false
        }
        onOriginYChanged: keepAtStart()
        onContentHeightChanged: keepAtStart()

        // qmllint disable unqualified
        header: Column {
            width: grid.width
            // Later, not while the grid is still making this header (it would make it again).
            onHeightChanged: Qt.callLater(grid.keepAtStart)
            spacing: 12
            topPadding: 4
            bottomPadding: 12

            UpdateBanner {
                width: parent.width
            }
            HubStrip {
                width: parent.width
                screenModel: libModel
            }

            ActivityCard {
                width: parent.width
                screenModel: libModel
            }


            // Where Tab enters the grid of cards.
            Item {
                objectName: "gridFocusProxy"
                width: 1
                height: 1
                activeFocusOnTab: true
                onActiveFocusChanged: if (activeFocus) grid.forceActiveFocus()
            }
        }

        delegate: RecipeCard {
            width: grid.cellWidth - 12
            height: grid.cellHeight - 12
            keyboardCurrent: GridView.isCurrentItem && grid.activeFocus
            onOpened: (id) => libModel.openRecipe(id)
        }

        // The grid is one stop in the Tab order, after the search and the chips; arrows move
        // between cards and Enter or Space opens the one with the ring.
        //
        // No current card unless the grid has the keyboard: a view gives its current item the
        // focus, and that would take it from the search field in the header while the list reloads.
        currentIndex: -1
        onActiveFocusChanged: {
            if (!activeFocus)
                currentIndex = -1
            else if (currentIndex < 0 && count > 0)
                currentIndex = 0
        }
        KeyNavigation.tab: addRecipeButton
        Keys.onPressed: (event) => {
            if (currentItem && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
                libModel.openRecipe(currentItem.recipeId)
                event.accepted = true
            }
        }

        footer: Item {
            width: grid.width
            height: screen.list.count > 0 ? 96 : Math.max(320, grid.height - grid.headerItem.height)

            // The big ring only when there is nothing to show yet; a reload keeps the cards.
            BusyIndicator {
                objectName: "libraryLoading"
                anchors.centerIn: parent
                running: visible
                visible: libModel.view === LibraryScreenModel.Loading
            }
            BusyIndicator {
                objectName: "libraryLoadingMore"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 32
                height: 32
                running: visible
                visible: screen.list.loadingMore
            }
            RowLayout {
                objectName: "libraryMoreFailure"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                visible: screen.list.moreError !== ""
                ErrorLine { text: screen.list.moreError; Layout.maximumWidth: grid.width - 140 }
                Button {
                    text: "Retry"
                    kind: "text"
                    onClicked: screen.list.loadMore()
                }
            }

            FailureState {
                objectName: "libraryFailure"
                anchors.centerIn: parent
                width: Math.min(480, grid.width - 32)
                visible: libModel.view === LibraryScreenModel.Failed
                text: screen.list.error
                onRetry: screen.list.reload()
            }

            EmptyState {
                objectName: "libraryEmpty"
                anchors.centerIn: parent
                visible: libModel.view === LibraryScreenModel.Empty
                symbol: "🥘"
                title: libModel.emptyTitle
                text: libModel.emptyText
                Button {
                    objectName: "importButton"
                    Layout.alignment: Qt.AlignHCenter
                    kind: "filled"
                    visible: libModel.showImportButton
                    text: "Import from JustTheRecipe or a file"
                    onClicked: libModel.menuAction("import")
                }
                Button {
                    objectName: "searchSitesButton"
                    Layout.alignment: Qt.AlignHCenter
                    kind: "outlined"
                    visible: libModel.searchSitesLabel !== ""
                    text: libModel.searchSitesLabel
                    onClicked: libModel.searchSites()
                }
            }
        }
    }

    // qmllint enable unqualified

    FloatingAction {
        id: addRecipeButton
        objectName: "addRecipeButton"
        text: "Add recipe"
        icon.name: "link"
        onClicked: libModel.menuAction("add")
    }

    FiltersSheet {
        id: filters
        screenModel: libModel
    }

    LibraryMenuSheet {
        id: menuSheet
        screenModel: libModel
    }
}

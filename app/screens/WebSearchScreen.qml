pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Search your sites": one search on every searchable site of the household at once; a
// result opens the add-recipe page on it.
ScreenPage {
    id: screen
    objectName: "webSearchScreen"
    routeName: "/search"
    readonly property string startQuery: (routeParams.q ?? "").trim()
    initialFocus: startQuery === "" ? searchField : null

    WebSearchModel {
        id: search
        objectName: "webSearchModel"
        appState: App
        onSearchStarted: screen.forceActiveFocus()
    }
    // The query given by the address runs once the household's sites are known.
    property bool startPending: startQuery !== ""
    Connections {
        target: search
        enabled: screen.startPending
        function onChanged() {
            if (search.sitesLoading)
                return
            screen.startPending = false
            if (search.hasSearchable)
                search.run(screen.startQuery)
        }
    }
    Component.onCompleted: {
        if (startPending && !search.sitesLoading && search.hasSearchable) {
            startPending = false
            search.run(startQuery)
        }
    }

    header: PageHeader {
        objectName: "webSearchHeader"
        title: "Search your sites"
        flickable: body
        Button {
            objectName: "webSearchSites"
            kind: "text"
            text: "Recipe sites"
            onClicked: App.router.push("/import/sites")
        }
    }

    ColumnLayout {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.leftMargin: Math.max(0, (parent.width - 900) / 2)
        anchors.rightMargin: anchors.leftMargin
        spacing: 8

        TextField {
            id: searchField
            objectName: "webSearchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            icon: "search"
            placeholderText: "What do you want to cook?"
            rightPadding: 52
            text: search.query
            onAccepted: search.run(text)
            IconButton {
                objectName: "webSearchGo"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon.name: "chevron-right"
                tip: "Search"
                onClicked: search.run(searchField.text)
            }
        }
        Flickable {
            objectName: "webSearchChips"
            visible: search.hasSearchable
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: chipRow.implicitHeight
            contentWidth: chipRow.implicitWidth
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            Row {
                id: chipRow
                spacing: 8
                Repeater {
                    model: search.chips
                    delegate: Chip {
                        required property var modelData
                        kind: "filter"
                        text: modelData.name
                        chosen: modelData.on
                        onClicked: search.toggleSite(modelData.id)
                    }
                }
            }
        }
    }

    EmptyState {
        objectName: "webSearchNoSites"
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 32)
        visible: !search.sitesLoading && !search.hasSearchable
        symbol: "🌐"
        title: "No searchable sites yet"
        text: "Add some from the catalog — anything marked “searchable” can be searched from here, all at once."
        Button {
            objectName: "webSearchOpenCatalog"
            kind: "tonal"
            text: "Open the site catalog"
            onClicked: App.router.push("/import/sites")
        }
    }

    EmptyState {
        objectName: "webSearchStart"
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 32)
        visible: search.hasSearchable && !search.searched
        symbol: "🍳"
        title: "One search, all your sites"
        text: "Results from every site come in side by side — tap one to preview and save it."
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["chicken thighs", "30 minute dinner", "pasta", "ground beef", "salmon", "soup"]
                delegate: Chip {
                    required property string modelData
                    text: modelData
                    onClicked: search.run(modelData)
                }
            }
        }
    }

    Flickable {
        id: body
        objectName: "webSearchResults"
        visible: search.searched
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: sectionColumn.implicitHeight + 24
        clip: true
        T.ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: sectionColumn
            width: body.width - 32
            x: 16
            spacing: 16
            Repeater {
                model: search.sections
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: section.modelData.name
                            font: Theme.titleMedium
                        }
                        Icon {
                            visible: section.modelData.state === "error"
                            name: "warning"
                            color: Theme.error
                            size: 18
                        }
                        BusyIndicator {
                            visible: section.modelData.state === "waiting"
                            running: visible
                            implicitWidth: 18
                            implicitHeight: 18
                        }
                        Label {
                            visible: section.modelData.state === "done"
                            text: section.modelData.count
                            color: Theme.onSurfaceVariant
                        }
                    }
                    RowLayout {
                        visible: section.modelData.state === "error"
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: section.modelData.error
                            color: Theme.error
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Button {
                            kind: "text"
                            text: "Open site"
                            onClicked: search.openSite(section.modelData.id)
                        }
                    }
                    Row {
                        visible: section.modelData.state === "waiting"
                        spacing: 12
                        Repeater {
                            model: 3
                            delegate: Rectangle {
                                width: 150
                                height: 176
                                radius: Theme.cardRadius
                                color: Theme.surfaceHigh
                            }
                        }
                    }
                    Label {
                        visible: section.modelData.state === "done" && section.modelData.count === 0
                        text: "Nothing found here."
                        color: Theme.onSurfaceVariant
                    }
                    ListView {
                        visible: section.modelData.state === "done" && section.modelData.count > 0
                        Layout.fillWidth: true
                        implicitHeight: 176
                        orientation: ListView.Horizontal
                        spacing: 12
                        clip: true
                        model: section.modelData.results
                        // A result: its picture and its title.
                        delegate: T.ItemDelegate {
                                id: card
                                required property var modelData
                                width: 150
                                height: 176
                                padding: 0
                                Accessible.name: modelData.title
                                onClicked: search.openResult(modelData.url)
                                Keys.onReturnPressed: search.openResult(modelData.url)
                                background: Rectangle {
                                    radius: Theme.cardRadius
                                    color: card.hovered ? Theme.surfaceHigh : "transparent"
                                }
                                // Built once with the item and never replaced, so its ids cost nothing.
                                // qmllint disable deferred-property-id
                                contentItem: Column {
                                    spacing: 6
                                    Rectangle {
                                        width: 150
                                        height: 105
                                        radius: 8
                                        color: Theme.surfaceHigh
                                        clip: true
                                        Icon {
                                            anchors.centerIn: parent
                                            visible: picture.status !== Image.Ready
                                            name: "cutlery"
                                        }
                                        Image {
                                            id: picture
                                            anchors.fill: parent
                                            source: card.modelData.image
                                            sourceSize.width: 300
                                            fillMode: Image.PreserveAspectCrop
                                            asynchronous: true
                                            cache: true
                                        }
                                    }
                                    Label {
                                        width: 150
                                        text: card.modelData.title
                                        font.weight: Font.DemiBold
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                }
                                FocusRing { shown: card.visualFocus; baseRadius: Theme.cardRadius }
                            }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Logs": what the program, the website and the server recorded, newest first, filtered by
// level, source and text; a record opens its details.
ScreenPage {
    id: screen
    objectName: "adminLogsScreen"
    routeName: "/settings/logs"
    // Typing searches straight away; Tab goes on to the records.
    initialFocus: searchField

    AdminLogsModel {
        id: logs
        objectName: "adminLogsModel"
        appState: App
        // Rows are made anew when the records change: the keyboard stays on the same place.
        onRowsChanged: {
            const i = screen.focusedRow
            if (i >= 0)
                Qt.callLater(() => {
                    const item = rows.itemAt(Math.min(i, rows.count - 1))
                    if (item)
                        item.forceActiveFocus()
                })
        }
    }
    // The index of the record row that has the keyboard, -1 when none has.
    property int focusedRow: -1
    function toneColor(tone: string): color {
        return tone === "error" ? Theme.error : tone === "amber" ? "#b86f00"
             : tone === "muted" ? Theme.onSurfaceVariant : Theme.primary
    }

    // Text the reader can select and copy, laid out like a label.
    component Selectable: TextEdit {
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        activeFocusOnTab: true
        wrapMode: TextEdit.Wrap
        color: Theme.onSurface
        selectionColor: Theme.primary
        selectedTextColor: Theme.onPrimary
        font: Theme.bodyMedium
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: logs.load()
    }

    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "adminLogsHeader"
        title: "Logs"
        flickable: scroller.contentItem as Flickable
        IconButton {
            objectName: "adminLogsAuto"
            icon.name: "timer"
            tip: logs.autoRefresh ? "Stop auto-refresh" : "Auto-refresh every 8 s"
            iconColor: logs.autoRefresh ? Theme.primary : Theme.onSurfaceVariant
            Accessible.checkable: true
            Accessible.checked: logs.autoRefresh
            onClicked: logs.autoRefresh = !logs.autoRefresh
        }
        IconButton {
            objectName: "adminLogsRefresh"
            icon.name: "refresh"
            tip: "Refresh"
            onClicked: logs.load()
        }
        IconButton {
            id: moreButton
            objectName: "adminLogsMore"
            icon.name: "more"
            tip: "More"
            hideTip: moreMenu.visible
            onClicked: moreMenu.open()
            Menu {
                id: moreMenu
                objectName: "adminLogsMenu"
                y: moreButton.height
                onOpened: (itemAt(0) as Item)?.forceActiveFocus()
                MenuItem {
                    objectName: "adminLogsClear"
                    text: "Clear the log"
                    onTriggered: clearDialog.open()
                }
            }
        }
    }

    ScrollView {
        id: scroller
        objectName: "adminLogsScroller"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(820, scroller.availableWidth - 32)
            x: (scroller.availableWidth - width) / 2
            spacing: 10

            Item { Layout.preferredHeight: 2 }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    id: levelChips
                    model: [{ label: "All", tag: "All" }, { label: "Info+", tag: "Info" },
                            { label: "Warn+", tag: "Warn" }, { label: "Errors", tag: "Errors" }]
                    Chip {
                        required property var modelData
                        required property int index
                        objectName: "adminLogsLevel" + modelData.tag
                        text: modelData.label
                        chosen: logs.levelIndex === index
                        onClicked: logs.levelIndex = index
                    }
                }
                Item { width: 16; height: 1 }
                Repeater {
                    model: [{ label: "Everywhere", source: "" }, { label: "App", source: "app" },
                            { label: "Website", source: "web" }, { label: "Server", source: "server" }]
                    Chip {
                        required property var modelData
                        objectName: "adminLogsSource" + modelData.label
                        text: modelData.label
                        chosen: logs.source === modelData.source
                        onClicked: logs.source = modelData.source
                    }
                }
            }

            EditField {
                id: searchField
                objectName: "adminLogsSearch"
                Layout.fillWidth: true
                icon: "search"
                rightPadding: logs.search !== "" ? 48 : 16
                placeholderText: "Search messages and details (e.g. cart/add, 403, kroger)"
                Accessible.name: "Search messages and details"
                inputMethodHints: Qt.ImhNoPredictiveText
                onAccepted: logs.applySearch(text)
                onCleared: if (logs.search !== "") logs.applySearch("")
                IconButton {
                    objectName: "adminLogsSearchClear"
                    visible: logs.search !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    icon.name: "close"
                    tip: "Clear the search"
                    onClicked: {
                        searchField.clear()
                        logs.applySearch("")
                    }
                }
            }

            Label {
                objectName: "adminLogsStats"
                Layout.fillWidth: true
                text: logs.statsLine
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }

            BusyIndicator {
                objectName: "adminLogsLoading"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 32
                visible: logs.loading && logs.count === 0 && logs.errorText === ""
                running: visible
            }
            Label {
                objectName: "adminLogsError"
                Layout.fillWidth: true
                Layout.topMargin: 32
                visible: logs.errorText !== "" && !logs.loading
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: logs.errorText
                color: Theme.error
            }
            Label {
                objectName: "adminLogsEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 32
                visible: logs.loaded && logs.errorText === "" && logs.count === 0
                horizontalAlignment: Text.AlignHCenter
                text: logs.emptyText
                color: Theme.onSurfaceVariant
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    id: rows
                    model: logs.rows
                    delegate: ListItem {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "adminLog" + index
                        Layout.fillWidth: true
                        arrowKeys: true
                        icon.name: modelData.icon
                        icon.color: screen.toneColor(modelData.tone)
                        text: modelData.message
                        textLines: 3
                        muted: modelData.muted
                        subtitle: modelData.meta
                        onActiveFocusChanged: {
                            if (activeFocus)
                                screen.focusedRow = index
                            else if (screen.focusedRow === index)
                                screen.focusedRow = -1
                        }
                        onClicked: detailsSheet.show(index)
                    }
                }
            }

            Label {
                objectName: "adminLogsEnd"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                visible: logs.count > 0 && logs.endReached
                text: "That is everything kept."
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            Button {
                objectName: "adminLogsOlder"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                visible: logs.count > 0 && !logs.endReached
                kind: "tonal"
                text: logs.loadingOlder ? "Loading…" : "Older"
                // Ignored while loading rather than disabled, which would drop the keyboard.
                onClicked: logs.loadOlder()
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    Sheet {
        id: detailsSheet
        objectName: "adminLogDetails"
        property var entry: ({})
        function show(index) {
            entry = logs.details(index)
            open()
        }
        height: parent ? Math.round(parent.height * 0.7) : implicitHeight
        sideMargin: 24
        spacing: 10
        onOpened: detailsMessage.forceActiveFocus()

        RowLayout {
            spacing: 10
            Icon {
                name: detailsSheet.entry.icon ?? "info"
                size: 24
                color: screen.toneColor(detailsSheet.entry.tone ?? "")
            }
            Label {
                objectName: "adminLogDetailsLevel"
                text: detailsSheet.entry.level ?? ""
                font: Theme.titleMedium
                Accessible.role: Accessible.Heading
            }
        }
        Selectable {
            id: detailsMessage
            objectName: "adminLogDetailsMessage"
            Layout.fillWidth: true
            text: detailsSheet.entry.message ?? ""
            font: Theme.bodyLarge
        }
        Repeater {
            model: detailsSheet.entry.pairs ?? []
            delegate: RowLayout {
                id: pair
                required property var modelData
                Layout.fillWidth: true
                spacing: 16
                Label {
                    Layout.preferredWidth: 96
                    Layout.alignment: Qt.AlignTop
                    text: pair.modelData.label
                    font: Theme.labelLarge
                    color: Theme.onSurfaceVariant
                }
                Selectable {
                    objectName: "adminLogDetail" + pair.modelData.label.replace(" ", "")
                    Layout.fillWidth: true
                    text: pair.modelData.value
                }
            }
        }
        Label {
            visible: (detailsSheet.entry.json ?? "") !== ""
            Layout.topMargin: 8
            text: "Details"
            font: Theme.titleSmall
            Accessible.role: Accessible.Heading
        }
        Selectable {
            objectName: "adminLogDetailsJson"
            visible: (detailsSheet.entry.json ?? "") !== ""
            Layout.fillWidth: true
            text: detailsSheet.entry.json ?? ""
            font.family: "monospace"
            font.pixelSize: 13
        }
    }

    Dialog {
        id: clearDialog
        objectName: "adminLogsClearDialog"
        title: "Clear the log?"
        width: Math.min(440, screen.width - 48)
        onOpened: clearCancel.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: logs.clearLog()
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Every row from the app, the website and the server is deleted."
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: clearCancel
                objectName: "adminLogsClearCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: clearDialog.reject()
            },
            Button {
                objectName: "adminLogsClearConfirm"
                text: "Clear"
                kind: "filled"
                danger: true
                onClicked: clearDialog.accept()
            }
        ]
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The suggested week before anything is stored: swap a day's main or side, drop its side or
// its leftovers, skip the day, then add what is left. Tab walks every row's buttons in order.
ScreenPage {
    id: screen
    objectName: "autoPlanPreviewScreen"
    initialFocus: replaceSwitch

    AutoPlanPreviewModel {
        id: preview
        objectName: "autoPlanPreviewModel"
        appState: App
        proposal: screen.routeParams.proposal ?? null
    }
    onLeaving: preview.close()

    header: PageHeader {
        objectName: "previewHeader"
        title: "Suggested week"
        flickable: scroller
    }

    Flickable {
        id: scroller
        objectName: "previewScroller"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar {}

        // Whatever takes the keyboard is scrolled into view.
        readonly property Item keyboardItem: Window.activeFocusItem
        onKeyboardItemChanged: {
            const item = keyboardItem
            let inside = false
            for (let p = item; p; p = p.parent) {
                if (p === column) {
                    inside = true
                    break
                }
            }
            if (!inside)
                return
            const y = item.mapToItem(column, 0, 0).y + column.y
            if (y - 8 < contentY)
                contentY = Math.max(0, y - 8)
            else if (y + item.height + 8 > contentY + height)
                contentY = Math.min(contentHeight - height, y + item.height + 8 - height)
        }

        ColumnLayout {
            id: column
            x: Math.round((scroller.width - width) / 2)
            y: 16
            width: Math.min(760, scroller.width - 32)
            spacing: 12

            Rectangle {
                objectName: "previewSummaryCard"
                Layout.fillWidth: true
                implicitHeight: summaryColumn.implicitHeight + 32
                radius: Theme.cardRadius
                color: Theme.primaryContainer
                ColumnLayout {
                    id: summaryColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 6
                    Label {
                        objectName: "previewSummary"
                        Layout.fillWidth: true
                        text: preview.summary
                        font.family: Theme.bodyFamily
                        font.pixelSize: Theme.titleSmall.pixelSize
                        font.weight: Font.Bold
                        color: Theme.onPrimaryContainer
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Swap anything you don’t fancy, drop a day, then add. Mains only — sides ride along."
                        font: Theme.bodyMedium
                        color: Theme.onPrimaryContainer
                        wrapMode: Text.Wrap
                    }
                    Switch {
                        id: replaceSwitch
                        objectName: "previewReplace"
                        Layout.fillWidth: true
                        leftPadding: 0
                        text: "Replace what’s already planned"
                        checked: preview.replace
                        onToggled: preview.replace = checked
                    }
                }
            }

            Label {
                objectName: "previewEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 16
                visible: preview.emptyMessage !== ""
                text: preview.emptyMessage
                horizontalAlignment: Text.AlignHCenter
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }

            Repeater {
                model: preview.rows
                Card {
                    id: row
                    required property int index
                    required property string heading
                    required property string title
                    required property string imageUrl
                    required property string meta
                    required property bool hasSide
                    required property string sideTitle
                    required property string sideImageUrl
                    required property string sideMeta
                    required property bool leftover
                    required property bool skipped
                    required property bool canAddSide
                    required property bool busy
                    objectName: "previewRow" + index
                    Layout.fillWidth: true
                    padding: 12
                    opacity: row.skipped ? 0.45 : 1

                    // Runs a change that hides the button holding the keyboard, then hands the
                    // keyboard to the button that takes its place.
                    function act(hadKeyboard, change, next) {
                        change()
                        const target = next() as Item
                        if (hadKeyboard && target && target.visible)
                            target.forceActiveFocus(Qt.TabFocusReason)
                    }

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                objectName: "previewHeading" + row.index
                                Layout.fillWidth: true
                                text: row.heading
                                font: Theme.titleSmall
                                color: Theme.onSurfaceVariant
                                elide: Text.ElideRight
                                Accessible.role: Accessible.Heading
                            }
                            Button {
                                id: undoButton
                                objectName: "previewUndo" + row.index
                                visible: row.skipped
                                kind: "text"
                                text: "Undo"
                                Accessible.name: "Undo skipping " + row.heading
                                // The keyboard stays on the row: the button it was on goes away.
                                onClicked: row.act(activeFocus, () => preview.undo(row.index), () => anotherMain)
                            }
                            Button {
                                id: anotherMain
                                objectName: "previewAnother" + row.index
                                visible: !row.skipped
                                kind: "text"
                                icon.name: row.busy ? "" : "refresh"
                                leftPadding: row.busy ? 38 : 12
                                text: "Another main"
                                enabled: !row.busy
                                Accessible.name: "Another main for " + row.heading
                                onClicked: preview.swap(row.index, false)
                                BusyIndicator {
                                    objectName: "previewSwapping" + row.index
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 22
                                    height: 22
                                    padding: 1
                                    visible: row.busy
                                    running: visible
                                }
                            }
                            Button {
                                objectName: "previewSkip" + row.index
                                visible: !row.skipped
                                kind: "text"
                                icon.name: "close"
                                text: "Skip this day"
                                Accessible.name: "Skip " + row.heading
                                onClicked: row.act(activeFocus, () => preview.skip(row.index), () => undoButton)
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            MealThumb {
                                size: 48
                                imageUrl: row.imageUrl
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    objectName: "previewTitle" + row.index
                                    Layout.fillWidth: true
                                    text: row.title
                                    font: Theme.titleMedium
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.meta
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.Wrap
                                }
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            visible: row.leftover
                            spacing: 8
                            Icon {
                                name: "recycle"
                                size: 18
                                color: Theme.tertiary
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "Leftovers the next day (no cooking, no shopping)"
                                font: Theme.bodyMedium
                                wrapMode: Text.Wrap
                            }
                            Button {
                                objectName: "previewNoThanks" + row.index
                                kind: "text"
                                text: "No thanks"
                                Accessible.name: "No leftovers for " + row.heading
                                onClicked: row.act(activeFocus, () => preview.dropLeftover(row.index), () => anotherMain)
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            visible: row.hasSide
                            spacing: 12
                            MealThumb {
                                Layout.leftMargin: 14
                                size: 34
                                placeholder: "🥗"
                                imageUrl: row.sideImageUrl
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    objectName: "previewSide" + row.index
                                    Layout.fillWidth: true
                                    text: row.sideTitle
                                    font: Theme.bodyMedium
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.sideMeta
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.Wrap
                                }
                            }
                            Button {
                                objectName: "previewAnotherSide" + row.index
                                visible: !row.skipped
                                kind: "text"
                                font: Theme.labelMedium
                                icon.name: "refresh"
                                text: "Another side"
                                enabled: !row.busy
                                Accessible.name: "Another side for " + row.heading
                                onClicked: preview.swap(row.index, true)
                            }
                            Button {
                                objectName: "previewNoSide" + row.index
                                visible: !row.skipped
                                kind: "text"
                                font: Theme.labelMedium
                                icon.name: "close"
                                text: "No side"
                                Accessible.name: "No side for " + row.heading
                                onClicked: row.act(activeFocus, () => preview.dropSide(row.index), () => addSide.visible ? addSide : anotherMain)
                            }
                        }

                        Button {
                            id: addSide
                            objectName: "previewAddSide" + row.index
                            visible: row.canAddSide
                            kind: "text"
                            icon.name: "plus"
                            text: "Add a side"
                            enabled: !row.busy
                            Accessible.name: "Add a side for " + row.heading
                            onClicked: preview.swap(row.index, true)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        objectName: "previewBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        color: Theme.surfaceContainer
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.outlineVariant
        }
        RowLayout {
            anchors.centerIn: parent
            width: column.width
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "previewCancel"
                kind: "outlined"
                text: "Cancel"
                enabled: !preview.applying
                onClicked: App.router.back()
            }
            Button {
                objectName: "previewAdd"
                kind: "filled"
                icon.name: preview.applying ? "" : "check"
                leftPadding: preview.applying ? 46 : 16
                text: preview.addLabel
                enabled: preview.canAdd
                onClicked: preview.apply()
                BusyIndicator {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    padding: 1
                    visible: preview.applying
                    running: visible
                }
            }
        }
    }
}

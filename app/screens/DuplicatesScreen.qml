pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Duplicates": look-alike recipes in groups; one copy is kept and the ticked ones are merged
// into it.
ScreenPage {
    id: screen
    objectName: "duplicatesScreen"
    routeName: "/duplicates"

    DuplicatesModel {
        id: dupes
        objectName: "duplicatesModel"
        appState: App
    }

    header: PageHeader {
        objectName: "duplicatesHeader"
        title: "Duplicates"
        flickable: list
        IconButton {
            objectName: "duplicatesScanAgain"
            icon.name: "refresh"
            tip: "Scan again"
            enabled: !dupes.busy
            onClicked: dupes.scan()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: dupes.view === "loading"
        running: visible
    }
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: dupes.view === "failed"
        spacing: 8
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dupes.errorText
            color: Theme.error
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "duplicatesRetry"
            Layout.alignment: Qt.AlignHCenter
            kind: "tonal"
            text: "Retry"
            onClicked: dupes.scan()
        }
    }
    EmptyState {
        objectName: "duplicatesNone"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: dupes.view === "empty"
        symbol: "✨"
        title: "No duplicates found"
        text: "Nothing in your library shares a source link or a title."
    }

    Label {
        id: headline
        objectName: "duplicatesHeadline"
        visible: dupes.view === "list"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        text: dupes.headline
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
    }

    ListView {
        id: list
        objectName: "duplicatesList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: headline.bottom
        anchors.bottom: parent.bottom
        visible: dupes.view === "list"
        clip: true
        spacing: 12
        topMargin: 8
        bottomMargin: 24
        model: dupes.groups
        T.ScrollBar.vertical: ScrollBar {}
        delegate: Card {
            id: card
            required property var modelData
            required property int index
            objectName: "duplicateGroup" + index
            x: 16
            width: ListView.view.width - 32
            ColumnLayout {
                width: parent.width
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label { text: card.modelData.reason; font.weight: Font.Bold }
                    Label {
                        Layout.fillWidth: true
                        text: card.modelData.key
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                    }
                }
                Repeater {
                    model: card.modelData.rows
                    // One copy: keep it, or tick it to merge; its text opens it.
                    delegate: Item {
                        id: row
                        required property var modelData
                        readonly property string groupKey: card.modelData.key
                        Layout.fillWidth: true
                        implicitHeight: rowLayout.implicitHeight + 8
                        implicitWidth: rowLayout.implicitWidth
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: Theme.alpha(Theme.primary, 0.35)
                            visible: row.modelData.kept
                        }
                        RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.topMargin: 4
                        anchors.bottomMargin: 4
                        spacing: 8
                        T.RadioButton {
                            id: keepChoice
                            objectName: "duplicateKeep" + row.modelData.id
                            checked: row.modelData.kept
                            enabled: !dupes.busy
                            implicitWidth: 40
                            implicitHeight: 40
                            Accessible.name: "Keep this one"
                            onClicked: dupes.keep(row.groupKey, row.modelData.id)
                            indicator: RadioMark { anchors.centerIn: parent; checked: keepChoice.checked; enabled: keepChoice.enabled }
                            FocusRing { shown: keepChoice.visualFocus; baseRadius: 20 }
                            ToolTip { visible: keepChoice.hovered; text: "Keep this one" }
                        }
                        CheckBox {
                            id: mergeBox
                            objectName: "duplicateMerge" + row.modelData.id
                            checked: row.modelData.ticked
                            enabled: !row.modelData.kept && !dupes.busy
                            hoverEnabled: true
                            Accessible.name: mergeTip.text
                            onClicked: dupes.toggle(row.groupKey, row.modelData.id)
                            // Shown on the kept row too, though its box cannot change.
                            HoverHandler { id: mergeHover }
                            ToolTip {
                                id: mergeTip
                                visible: mergeHover.hovered
                                text: row.modelData.kept ? "This is the one you keep" : "Merge into the kept one and delete"
                            }
                        }
                        Rectangle {
                            implicitWidth: 44
                            implicitHeight: 44
                            radius: 8
                            color: Theme.surfaceHigh
                            clip: true
                            Label {
                                anchors.centerIn: parent
                                visible: picture.status !== Image.Ready
                                text: "🥘"
                            }
                            Image {
                                id: picture
                                anchors.fill: parent
                                source: row.modelData.image
                                sourceSize.width: 88
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                        }
                        T.ItemDelegate {
                            id: open
                            Layout.fillWidth: true
                            implicitHeight: Math.max(48, texts.implicitHeight + 8)
                            padding: 4
                            Accessible.name: row.modelData.title
                            onClicked: dupes.openRecipe(row.modelData.id)
                            // Built once with the item and never replaced, so its ids cost nothing.
                            // qmllint disable deferred-property-id
                            contentItem: ColumnLayout {
                                id: texts
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.meta
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                            }
                            background: Rectangle { radius: 8; color: open.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent" }
                            FocusRing { shown: open.visualFocus; baseRadius: 8 }
                        }
                        }
                    }
                }
                Button {
                    objectName: "duplicateMergeButton" + card.index
                    Layout.alignment: Qt.AlignRight
                    kind: "filled"
                    text: card.modelData.mergeText
                    enabled: card.modelData.ticked > 0 && !dupes.busy
                    onClicked: mergeDialog.openFor(card.modelData.key)
                }
            }
        }
    }

    Dialog {
        id: mergeDialog
        objectName: "mergeDialog"
        property string key
        function openFor(k) {
            key = k
            title = dupes.mergeQuestion(k)
            open()
        }
        width: Math.min(440, screen.width - 48)
        onOpened: mergeCancel.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: dupes.merge(key)
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Their notes, tags, cookbooks, planned meals and cook log move onto the one you keep; the copies are deleted."
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: mergeCancel
                objectName: "mergeCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: mergeDialog.reject()
            },
            Button {
                objectName: "mergeConfirm"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Merge"
                kind: "filled"
                onClicked: mergeDialog.accept()
            }
        ]
    }
}

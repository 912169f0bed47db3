pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Smart fix in bulk": messy recipes ticked and sent to the model, and the proposals it made,
// each opened for review or discarded.
ScreenPage {
    id: screen
    objectName: "fixQueueScreen"
    routeName: "/fix-queue"
    // Back from a review, the keyboard returns to the row it left.
    initialFocus: queue.tab === "proposals" ? (proposalList.visible ? proposalList as Item : proposalsTab as Item)
                                            : (candidateList.visible ? candidateList as Item : needsTab as Item)

    FixQueueModel {
        id: queue
        objectName: "fixQueueModel"
        appState: App
    }
    onLeaving: queue.leave()

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible && !queue.loading
        onActivated: queue.reload()
    }

    header: PageHeader {
        objectName: "fixQueueHeader"
        title: "Smart fix in bulk"
        flickable: queue.tab === "needs" ? candidateList : proposalList
        IconButton {
            objectName: "fixQueueRescan"
            icon.name: "refresh"
            tip: "Rescan"
            enabled: !queue.loading
            onClicked: queue.reload()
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
                id: needsTab
                objectName: "fixQueueNeedsTab"
                text: queue.needsLabel
                chosen: queue.tab === "needs"
                onClicked: queue.tab = "needs"
            }
            Chip {
                id: proposalsTab
                objectName: "fixQueueProposalsTab"
                text: queue.proposalsLabel
                chosen: queue.tab === "proposals"
                onClicked: queue.tab = "proposals"
            }
        }

        RowLayout {
            objectName: "fixQueueProgressRow"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: queue.progress !== ""
            spacing: 8
            BusyIndicator {
                implicitWidth: 20
                implicitHeight: 20
                running: parent.visible
            }
            Label {
                objectName: "fixQueueProgress"
                Layout.fillWidth: true
                text: queue.progress
                color: Theme.onSurfaceVariant
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "fixQueueLoading"
                anchors.centerIn: parent
                visible: queue.view === FixQueueModel.Loading
                running: visible
            }
            Label {
                objectName: "fixQueueError"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: queue.view === FixQueueModel.Failed
                horizontalAlignment: Text.AlignHCenter
                text: queue.loadError
                color: Theme.error
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "fixQueueNoCandidates"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: queue.view === FixQueueModel.Empty && queue.tab === "needs"
                horizontalAlignment: Text.AlignHCenter
                text: "Nothing looks broken — no unparsed ingredient lines, run-on steps or messy titles found. ✨"
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "fixQueueNoProposals"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: queue.view === FixQueueModel.Empty && queue.tab === "proposals"
                horizontalAlignment: Text.AlignHCenter
                text: "No proposals waiting. Tick recipes under “Needs fixing” and tidy them."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }

            // Needs fixing
            Label {
                id: hint
                objectName: "fixQueueHint"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                leftPadding: 16
                rightPadding: 16
                visible: candidateList.visible
                text: "Tick the ones to tidy; the model proposes a clean-up for each and you approve them one by one (a version is kept)."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            ListView {
                id: candidateList
                objectName: "fixQueueCandidates"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: hint.bottom
                anchors.bottom: parent.bottom
                anchors.topMargin: 8
                visible: queue.view === FixQueueModel.List && queue.tab === "needs"
                clip: true
                bottomMargin: 16
                model: queue.candidateList
                T.ScrollBar.vertical: ScrollBar {}
                // One recipe: its tick, what looks wrong with it, and a way to look at it first.
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    implicitHeight: rowLayout.implicitHeight + 8
                    function reveal() { ListView.view.positionViewAtIndex(index, ListView.Contain) }
                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 16
                        anchors.topMargin: 4
                        anchors.bottomMargin: 4
                        spacing: 4
                        CheckBox {
                            id: tick
                            objectName: "fixTick" + row.modelData.id
                            checked: row.modelData.ticked
                            enabled: row.modelData.usable
                            Accessible.name: "Tidy " + row.modelData.title
                            onClicked: queue.toggle(row.modelData.id)
                            onActiveFocusChanged: if (activeFocus) row.reveal()
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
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
                                objectName: "fixReasons" + row.modelData.id
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.modelData.reasons
                                font: Theme.bodySmall
                                color: row.modelData.queued ? Theme.primary : Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                        }
                        Button {
                            objectName: "fixOpen" + row.modelData.id
                            kind: "text"
                            text: "Open"
                            Accessible.name: "Open " + row.modelData.title
                            onClicked: queue.openRecipe(row.modelData.id)
                            onActiveFocusChanged: if (activeFocus) row.reveal()
                        }
                    }
                }
            }

            // Proposals
            ListView {
                id: proposalList
                objectName: "fixQueueProposals"
                anchors.fill: parent
                visible: queue.view === FixQueueModel.List && queue.tab === "proposals"
                clip: true
                spacing: 4
                bottomMargin: 16
                model: queue.proposalList
                T.ScrollBar.vertical: ScrollBar {}
                // One waiting proposal: opened for review, or thrown away from here.
                delegate: Item {
                    id: item
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    implicitHeight: itemRow.implicitHeight + 8
                    function reveal() { ListView.view.positionViewAtIndex(index, ListView.Contain) }
                    RowLayout {
                        id: itemRow
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 16
                        anchors.topMargin: 4
                        anchors.bottomMargin: 4
                        spacing: 8
                        T.ItemDelegate {
                            id: review
                            objectName: "fixProposal" + item.modelData.id
                            Layout.fillWidth: true
                            implicitHeight: Math.max(48, texts.implicitHeight + 16)
                            padding: 8
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: item.modelData.title
                            onClicked: queue.openProposal(item.modelData.id)
                            onActiveFocusChanged: if (activeFocus) item.reveal()
                            // Built once with the row and never replaced, so its ids cost nothing.
                            // qmllint disable deferred-property-id
                            contentItem: ColumnLayout {
                                id: texts
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: item.modelData.title
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Label {
                                    objectName: "fixProposalDetail" + item.modelData.id
                                    Layout.fillWidth: true
                                    text: item.modelData.detail
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                }
                            }
                            background: Rectangle {
                                radius: 8
                                color: review.down ? Theme.alpha(Theme.onSurface, 0.10)
                                       : review.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
                            }
                            // qmllint enable deferred-property-id
                            FocusRing { shown: review.visualFocus; baseRadius: 8 }
                        }
                        Button {
                            objectName: "fixDiscard" + item.modelData.id
                            kind: "text"
                            text: "Discard"
                            Accessible.name: "Discard the proposal for " + item.modelData.title
                            onClicked: queue.discard(item.modelData.id)
                            onActiveFocusChanged: if (activeFocus) item.reveal()
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "fixQueueBar"
            Layout.fillWidth: true
            visible: queue.showBar
            implicitHeight: 64
            color: Theme.surfaceContainer
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                Button {
                    objectName: "fixQueueAllNone"
                    kind: "text"
                    text: queue.allNoneText
                    enabled: !queue.running
                    onClicked: queue.allNone()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "fixQueueTidy"
                    kind: "filled"
                    icon.name: "sparkle"
                    text: queue.tidyText
                    enabled: queue.chosenCount > 0 && !queue.running
                    onClicked: queue.run()
                }
            }
        }
    }
}

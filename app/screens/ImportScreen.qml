pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Import recipes": a file or pasted links go to the server, which answers with what it found;
// the import then runs batch by batch with live counts.
ScreenPage {
    id: screen
    objectName: "importScreen"
    routeName: "/import"
    initialFocus: fileToggle

    ImportScreenModel {
        id: importModel
        objectName: "importModel"
        appState: App
    }
    Component.onCompleted: importModel.open(screen.routeParams)
    onLeaving: importModel.leave()
    Component.onDestruction: importModel.leave()

    // The keyboard's place in the form scrolls into view.
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            let p = item
            while (p && p !== column)
                p = p.parent
            if (!p)
                return
            const flick = scroller.contentItem as Flickable
            const at = item.mapToItem(column, 0, 0)
            if (at.y < flick.contentY)
                flick.contentY = Math.max(0, at.y - 8)
            else if (at.y + item.height > flick.contentY + flick.height)
                flick.contentY = Math.min(at.y + item.height - flick.height + 8, flick.contentHeight - flick.height)
        }
    }

    header: PageHeader {
        objectName: "importHeader"
        title: "Import recipes"
        flickable: scroller.contentItem as Flickable
    }

    // A file dropped on the page is the file to import; dropped links join the pasted ones.
    DropArea {
        anchors.fill: parent
        enabled: importModel.stage === "form" && !importModel.busy
        onDropped: (drop) => {
            if (drop.hasUrls && drop.urls.length > 0 && String(drop.urls[0]).startsWith("file:")) {
                importModel.loadFile(String(drop.urls[0]))
                drop.accept()
            } else if (drop.hasText) {
                importModel.pastedText = (importModel.pastedText.trim() === "" ? "" : importModel.pastedText + "\n") + drop.text
                drop.accept()
            }
        }
    }

    // One recipe of the job: a mark by its state, its name, and its tags and message.
    component ItemRow: RowLayout {
        id: row
        required property var modelData
        readonly property string status: modelData.status
        Layout.fillWidth: true
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignTop
            name: row.status === "imported" ? "check-circle" : row.status === "updated" ? "refresh"
                  : row.status === "skipped" ? "restart" : row.status === "failed" ? "warning" : "circle"
            color: row.status === "imported" || row.status === "updated" ? Theme.primary
                   : row.status === "failed" ? Theme.error : Theme.onSurfaceVariant
            size: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.modelData.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.modelData.detail
                font: Theme.bodySmall
                color: row.status === "failed" ? Theme.error : Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(640, scroller.availableWidth - 32)
            x: (scroller.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 4 }

            // form
            ColumnLayout {
                objectName: "importForm"
                visible: importModel.stage === "form"
                Layout.fillWidth: true
                spacing: 16

                Label {
                    Layout.fillWidth: true
                    text: "Recipes you already have are skipped; their categories become tags."
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }

                Card {
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 8
                        Label { text: "JustTheRecipe"; font: Theme.titleMedium }
                        Label {
                            Layout.fillWidth: true
                            text: "Sign in once; every recipe and collection is copied over. Run it again any time — only new ones are added."
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                        Button {
                            objectName: "importJtr"
                            kind: "tonal"
                            text: "Connect JustTheRecipe"
                            enabled: !importModel.busy
                            onClicked: App.router.push("/import/jtr")
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 8
                        Label { text: "From a website"; font: Theme.titleMedium }
                        Label {
                            Layout.fillWidth: true
                            text: "Sign in inside the app, scan your saved-recipes page for links, import the lot."
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                        ComboBox {
                            id: siteChoice
                            objectName: "importSiteChoice"
                            Layout.fillWidth: true
                            enabled: !importModel.busy
                            model: importModel.siteChoices
                            currentIndex: -1
                            displayText: "Choose a site…"
                            Accessible.name: "Choose a site"
                            onActivated: (index) => {
                                currentIndex = -1
                                importModel.chooseSite(index)
                            }
                        }
                    }
                }

                Card {
                    id: fileCard
                    objectName: "importFileCard"
                    Layout.fillWidth: true
                    property bool open: importModel.hasFile || importModel.pastedText.trim() !== ""
                    ColumnLayout {
                        width: parent.width
                        spacing: 12
                        ListItem {
                            id: fileToggle
                            objectName: "importFileToggle"
                            Layout.fillWidth: true
                            text: "From a file or pasted links"
                            subtitle: importModel.hasFile ? importModel.fileName
                                      : "JustTheRecipe PDF, Paprika export, JSON, TXT / CSV, or a list of links"
                            icon.name: "file"
                            trailing: fileCard.open ? "Hide" : "Show"
                            onClicked: fileCard.open = !fileCard.open
                        }
                        ColumnLayout {
                            visible: fileCard.open
                            Layout.fillWidth: true
                            spacing: 12
                            Label {
                                Layout.fillWidth: true
                                text: "Share a PDF or links to Kettlewise, or pick them here. Paprika exports (.paprikarecipes) come over with ingredients, steps, notes and categories; AnyList / Mealime have no file export — share a recipe as text to Kettlewise instead. Put a collection name in the tag box."
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                Button {
                                    id: chooseButton
                                    objectName: "importChooseFile"
                                    kind: "tonal"
                                    icon.name: "file"
                                    text: "Choose file"
                                    enabled: !importModel.busy
                                    onClicked: importModel.chooseFile()
                                }
                                Label {
                                    objectName: "importFileName"
                                    Layout.fillWidth: true
                                    text: importModel.hasFile ? importModel.fileName : "PDF, JSON, TXT or CSV"
                                    color: importModel.hasFile ? Theme.onSurface : Theme.onSurfaceVariant
                                    elide: Text.ElideMiddle
                                }
                                IconButton {
                                    objectName: "importRemoveFile"
                                    visible: importModel.hasFile
                                    icon.name: "close"
                                    tip: "Remove file"
                                    onClicked: importModel.removeFile()
                                }
                            }
                            Label { text: "…or paste links"; font: Theme.labelLarge }
                            TextArea {
                                id: linksBox
                                objectName: "importLinks"
                                Layout.fillWidth: true
                                minLines: 3
                                maxLines: 8
                                enabled: !importModel.busy
                                placeholderText: "# Weeknight dinners\nhttps://example.com/recipes/lemon-chicken\nhttps://example.com/recipes/oat-cookies | cookies, kids"
                                text: importModel.pastedText
                                textArea.onTextChanged: importModel.pastedText = linksBox.text
                                textArea.Accessible.name: "…or paste links"
                            }
                            TextField {
                                id: tagField
                                objectName: "importTags"
                                Layout.fillWidth: true
                                label: "Tag everything in this import"
                                placeholderText: "e.g. the collection name"
                                enabled: !importModel.busy
                                text: importModel.tagText
                                onTextEdited: importModel.tagText = text
                                onAccepted: importModel.preview()
                            }
                        }
                    }
                }

                ErrorLine {
                    objectName: "importError"
                    Layout.fillWidth: true
                    text: importModel.errorText
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 12
                    BusyIndicator {
                        visible: importModel.busy
                        running: visible
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    Button {
                        objectName: "importPreview"
                        kind: "filled"
                        text: importModel.busy ? "Reading…" : "Preview import"
                        enabled: !importModel.busy
                        onClicked: importModel.preview()
                    }
                }
            }

            // preview
            ColumnLayout {
                objectName: "importPreviewView"
                visible: importModel.stage === "preview"
                Layout.fillWidth: true
                spacing: 12

                Label {
                    objectName: "importHeadline"
                    Layout.fillWidth: true
                    text: importModel.previewHeadline
                    font: Theme.titleMedium
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: importModel.hasLinks
                    text: "Linked recipes are fetched from their source sites a few at a time."
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: importModel.warnings
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: "⚠ " + modelData
                        wrapMode: Text.Wrap
                    }
                }
                Label {
                    Layout.fillWidth: true
                    visible: importModel.tagChips.length === 0
                    text: "No categories found — add one in the tag box if you want."
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Flow {
                    objectName: "importCategories"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: importModel.tagChips.length > 0
                    Repeater {
                        model: importModel.tagChips
                        delegate: Chip {
                            required property string modelData
                            text: modelData
                            focusPolicy: Qt.NoFocus
                        }
                    }
                }
                Repeater {
                    objectName: "importPreviewItems"
                    model: importModel.previewItems
                    delegate: ItemRow {}
                }
                Label {
                    visible: text !== ""
                    text: importModel.moreLine
                    color: Theme.onSurfaceVariant
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 12
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "importCancel"
                        kind: "text"
                        text: "Cancel"
                        onClicked: importModel.cancelPreview()
                    }
                    Button {
                        id: startButton
                        objectName: "importStart"
                        kind: "filled"
                        text: "Start import"
                        onClicked: importModel.start()
                    }
                }
            }

            // running and done
            ColumnLayout {
                objectName: "importProgressView"
                visible: importModel.stage === "running" || importModel.stage === "done"
                Layout.fillWidth: true
                spacing: 12

                Label {
                    objectName: "importProgressHeadline"
                    Layout.fillWidth: true
                    text: importModel.progressHeadline
                    font: Theme.titleMedium
                    color: importModel.errorText !== "" ? Theme.error : Theme.onSurface
                    wrapMode: Text.Wrap
                }
                ProgressBar {
                    objectName: "importProgressBar"
                    Layout.fillWidth: true
                    visible: importModel.hasJob
                    value: importModel.progress
                }
                Label {
                    objectName: "importProgressLine"
                    Layout.fillWidth: true
                    visible: importModel.hasJob
                    text: importModel.progressLine
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: importModel.failedItems.length > 0
                    Layout.topMargin: 8
                    text: "Could not import"
                    font: Theme.titleSmall
                }
                Repeater {
                    model: importModel.failedItems
                    delegate: ItemRow {}
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 12
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "importStop"
                        visible: importModel.stage === "running"
                        kind: "tonal"
                        text: "Stop"
                        onClicked: importModel.stop()
                    }
                    Button {
                        objectName: "importMore"
                        visible: importModel.stage === "done"
                        kind: "text"
                        text: "Import more"
                        onClicked: importModel.reset()
                    }
                    Button {
                        objectName: "importOpenLibrary"
                        visible: importModel.stage === "done"
                        kind: "filled"
                        text: "Open my library"
                        onClicked: App.router.go("/")
                    }
                }
            }

            Item { Layout.preferredHeight: 24 }
        }
    }
}

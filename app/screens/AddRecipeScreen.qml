pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Add recipe": a link, pictures of pages or a text become a recipe previewed here; nothing
// is in the library before "Save to my library".
ScreenPage {
    id: screen
    objectName: "addRecipeScreen"
    routeName: "/add"
    initialFocus: linkField

    AddRecipeModel {
        id: add
        objectName: "addRecipeModel"
        appState: App
    }
    Component.onCompleted: add.open(screen.routeParams)
    onLeaving: add.leave()

    header: PageHeader {
        objectName: "addRecipeHeader"
        title: "Add recipe"
        flickable: preview.visible ? preview : null
    }

    // Pictures and links dropped on the page are handled as if picked or pasted.
    DropArea {
        anchors.fill: parent
        enabled: !add.busy
        onDropped: (drop) => {
            const files = drop.hasUrls ? drop.urls.map(u => String(u)).filter(u => u.startsWith("file:")) : []
            if (files.length > 0) {
                add.addPages(files, add.pages.length === 0)
                drop.accept()
            } else if (drop.hasText) {
                add.link = drop.text
                add.fetchLink()
                drop.accept()
            }
        }
    }

    TextEditScreen {
        id: textEditor
        onReparse: (text) => add.reparse(text)
    }

    ColumnLayout {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Math.max(16, (parent.width - 760) / 2)
        anchors.rightMargin: anchors.leftMargin
        anchors.topMargin: 8
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: linkField
                objectName: "addLink"
                Layout.fillWidth: true
                placeholderText: "Paste a recipe link…"
                icon: "link"
                rightPadding: 52
                enabled: !add.busy
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                text: add.link
                onTextEdited: add.link = text
                onAccepted: add.fetchLink()
                IconButton {
                    objectName: "addPaste"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    icon.name: "copy"
                    tip: "Paste"
                    enabled: !add.busy
                    onClicked: add.paste()
                }
            }
            Button {
                objectName: "addGet"
                kind: "filled"
                text: "Get"
                enabled: !add.busy
                onClicked: add.fetchLink()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "addPictures"
                kind: "tonal"
                icon.name: "camera"
                text: add.pages.length === 0 ? "Photos / screenshots" : "Add pages"
                enabled: !add.busy
                onClicked: add.pickPictures()
            }
            Button {
                objectName: "addEditText"
                visible: add.hasReadText
                kind: "text"
                icon.name: "pencil"
                text: "Edit text"
                enabled: !add.busy
                onClicked: textEditor.edit(add.readText)
            }
        }

        // The pages in reading order: Ctrl+arrows or a held drag reorders, × or Delete drops one.
        ListView {
            id: strip
            objectName: "addPages"
            visible: add.pages.length > 0
            Layout.fillWidth: true
            implicitHeight: 88
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: add.pages
            delegate: T.ItemDelegate {
                id: page
                required property string modelData
                required property int index
                width: 72
                height: 88
                padding: 0
                Accessible.name: "Page " + (index + 1)
                Keys.onPressed: (event) => {
                    if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && (event.modifiers & Qt.ControlModifier)) {
                        add.movePage(page.index, page.index + (event.key === Qt.Key_Left ? -1 : 1))
                        event.accepted = true
                    } else if (event.key === Qt.Key_Delete) {
                        add.removePage(page.index)
                        event.accepted = true
                    }
                }
                // Built once with the item and never replaced, so its ids cost nothing.
                // qmllint disable deferred-property-id
                background: Rectangle {
                    radius: 8
                    color: Theme.surfaceHigh
                    clip: true
                    Image {
                        id: thumb
                        anchors.fill: parent
                        source: page.modelData
                        sourceSize.width: 144
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: thumb.status === Image.Error
                        name: "warning"
                    }
                }
                Rectangle {
                    x: 4
                    y: 4
                    width: 20
                    height: 20
                    radius: 10
                    color: Theme.scrim
                    opacity: 0.8
                    Label {
                        anchors.centerIn: parent
                        text: page.index + 1
                        color: "white"
                        font: Theme.labelSmall
                    }
                }
                IconButton {
                    objectName: "addPageRemove"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    visible: !add.busy
                    icon.name: "close"
                    iconSize: 16
                    implicitWidth: 28
                    implicitHeight: 28
                    tip: "Drop page " + (page.index + 1)
                    focusPolicy: Qt.NoFocus
                    onClicked: add.removePage(page.index)
                }
                DragHandler {
                    id: drag
                    target: null
                    enabled: !add.busy
                    xAxis.enabled: true
                    yAxis.enabled: false
                    onActiveChanged: {
                        if (active)
                            return
                        const to = Math.floor((page.x + drag.centroid.position.x) / (page.width + strip.spacing))
                        add.movePage(page.index, Math.max(0, Math.min(strip.count - 1, to)))
                    }
                }
                FocusRing { shown: page.visualFocus; baseRadius: 8 }
            }
        }
        Label {
            objectName: "addPagesLine"
            visible: add.pages.length > 0
            Layout.fillWidth: true
            text: add.pagesLine
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "addReadPages"
            visible: add.pagesPending && !add.busy
            kind: "filled"
            text: add.readButtonText
            onClicked: add.readPages()
        }

        RowLayout {
            objectName: "addStatus"
            visible: add.status !== ""
            spacing: 8
            BusyIndicator {
                implicitWidth: 20
                implicitHeight: 20
                running: parent.visible
            }
            Label {
                objectName: "addStatusText"
                text: add.status
                color: Theme.onSurfaceVariant
            }
        }

        RowLayout {
            visible: add.errorText !== ""
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "warning"; color: Theme.error; size: 20; Layout.alignment: Qt.AlignTop }
            ErrorLine {
                objectName: "addError"
                Layout.fillWidth: true
                text: add.errorText
            }
        }
    }

    Label {
        objectName: "addHint"
        visible: !add.hasRecipe && !add.busy
        anchors.top: top.bottom
        anchors.topMargin: 48
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(480, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        text: add.hint
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }

    RecipeView {
        id: preview
        objectName: "addPreview"
        visible: add.hasRecipe
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: saveBar.visible ? saveBar.top : parent.bottom
        recipe: add.recipe

        header: [
            Card {
                objectName: "addAlreadyCard"
                visible: add.alreadySaved
                Layout.fillWidth: true
                level: 2
                RowLayout {
                    width: parent.width
                    Label {
                        Layout.fillWidth: true
                        text: "Already in your library"
                        font: Theme.titleMedium
                    }
                    Button {
                        objectName: "addOpenExisting"
                        kind: "tonal"
                        text: "Open"
                        onClicked: add.openExisting()
                    }
                }
            },
            Card {
                objectName: "addReadCard"
                visible: !add.alreadySaved && add.hasReadText
                Layout.fillWidth: true
                level: 2
                RowLayout {
                    width: parent.width
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: add.readCardTitle
                            font: Theme.titleMedium
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: add.readCardSubtitle
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                    }
                    Button {
                        objectName: "addEditFromCard"
                        kind: "tonal"
                        text: "Edit"
                        enabled: !add.busy
                        onClicked: textEditor.edit(add.readText)
                    }
                }
            },
            Label {
                objectName: "addFetchedHere"
                visible: !add.alreadySaved && !add.hasReadText && add.via === "client"
                Layout.fillWidth: true
                text: "Fetched on this device (the site blocks the server)."
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        ]
    }

    Rectangle {
        id: saveBar
        visible: add.hasRecipe && !add.alreadySaved
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitHeight: 72
        color: Theme.surfaceContainer
        Button {
            objectName: "addSave"
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 32)
            kind: "filled"
            icon.name: "download"
            text: "Save to my library"
            enabled: !add.busy
            onClicked: add.save()
        }
    }
}

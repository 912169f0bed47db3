pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// A recipe someone shared on the hub: read it, follow or hide its cook, report it, save a copy
// into the library and show how one's own dish turned out.
ScreenPage {
    id: screen
    objectName: "hubRecipeScreen"
    // The recipe is for reading: the keyboard starts on it and the arrows scroll; Tab goes on
    // to its links and buttons.
    initialFocus: body

    HubRecipeModel {
        id: share
        objectName: "hubRecipeModel"
        appState: App
    }
    Component.onCompleted: share.open(Number(screen.routeParams.id ?? 0))

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: share.reload()
    }

    // The arrows and page keys read on from wherever the keyboard is, unless a control uses them.
    Keys.onPressed: (event) => {
        if (!body.visible)
            return
        const flick = body.contentItem as Flickable
        const step = event.key === Qt.Key_Down ? 48 : event.key === Qt.Key_Up ? -48
                   : event.key === Qt.Key_PageDown ? flick.height * 0.9 : event.key === Qt.Key_PageUp ? -flick.height * 0.9 : 0
        if (step === 0)
            return
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY + step))
        event.accepted = true
    }

    // The keyboard's place in the page scrolls into view.
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            let p = item
            while (p && p !== column)
                p = p.parent
            if (!p)
                return
            const flick = body.contentItem as Flickable
            const at = item.mapToItem(column, 0, 0)
            if (at.y < flick.contentY)
                flick.contentY = Math.max(0, at.y - 8)
            else if (at.y + item.height > flick.contentY + flick.height)
                flick.contentY = Math.min(at.y + item.height - flick.height + 8, flick.contentHeight - flick.height)
        }
    }

    header: PageHeader {
        objectName: "hubRecipeHeader"
        title: share.title
        flickable: body.contentItem as Flickable
        IconButton {
            objectName: "hubFollow"
            visible: share.view === HubRecipeModel.Loaded && !share.mine
            enabled: !share.acting
            // Followed: a tick on a filled round; not yet: a plus.
            icon.name: share.subscribed ? "check" : "plus-circle"
            iconColor: share.subscribed ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
            containerColor: share.subscribed ? Theme.secondaryContainer : "transparent"
            tip: share.followTip
            onClicked: share.toggleSubscribe()
        }
        IconButton {
            objectName: "hubRecipeRefresh"
            icon.name: "refresh"
            tip: "Refresh"
            onClicked: share.reload()
        }
        IconButton {
            id: moreButton
            objectName: "hubRecipeMore"
            visible: share.view === HubRecipeModel.Loaded && !share.mine
            enabled: !share.acting
            icon.name: "more"
            tip: "More"
            hideTip: moreMenu.visible
            onClicked: moreMenu.open()
            Menu {
                id: moreMenu
                objectName: "hubRecipeMenu"
                y: moreButton.height
                onOpened: {
                    currentIndex = 0
                    const item = itemAt(0)
                    if (item)
                        item.forceActiveFocus()
                }
                MenuItem {
                    objectName: "hubReport"
                    icon.name: "warning"
                    text: "Report this share"
                    onTriggered: share.report()
                    Keys.onReturnPressed: { moreMenu.close(); share.report() }
                    Keys.onEnterPressed: { moreMenu.close(); share.report() }
                }
                MenuItem {
                    objectName: "hubHide"
                    icon.name: "eye-off"
                    text: "Hide this cook's shares"
                    onTriggered: share.muteAndClose()
                    Keys.onReturnPressed: { moreMenu.close(); share.muteAndClose() }
                    Keys.onEnterPressed: { moreMenu.close(); share.muteAndClose() }
                }
            }
        }
    }

    BusyIndicator {
        objectName: "hubRecipeLoading"
        anchors.centerIn: parent
        visible: share.view === HubRecipeModel.Loading
        running: visible
    }
    FailureState {
        objectName: "hubRecipeFailed"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: share.view === HubRecipeModel.Failed
        text: share.errorText
        onRetry: share.reload()
    }

    ScrollView {
        id: body
        objectName: "hubRecipeBody"
        anchors.fill: parent
        visible: share.view === HubRecipeModel.Loaded
        contentWidth: availableWidth
        Accessible.name: share.title

        ColumnLayout {
            id: column
            width: Math.min(720, body.availableWidth - 32)
            x: (body.availableWidth - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 4 }

            Flow {
                objectName: "hubChips"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: share.chips
                    // A fact, or a link to the cook or the share this one was adapted from.
                    delegate: Chip {
                        required property var modelData
                        readonly property bool link: modelData.route !== ""
                        objectName: "hubChip" + modelData.name
                        text: modelData.text
                        kind: link ? "action" : "choice"
                        icon.name: modelData.name === "Author" ? "person" : ""
                        focusPolicy: link ? Qt.StrongFocus : Qt.NoFocus
                        hoverEnabled: link
                        Accessible.role: link ? Accessible.Link : Accessible.StaticText
                        Accessible.checkable: false
                        onClicked: share.openRoute(modelData.route)
                        Keys.onReturnPressed: share.openRoute(modelData.route)
                        Keys.onEnterPressed: share.openRoute(modelData.route)
                    }
                }
            }

            Label {
                objectName: "hubDescription"
                Layout.fillWidth: true
                visible: text !== ""
                text: share.description
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }

            T.AbstractButton {
                id: sourceLink
                objectName: "hubSource"
                Layout.fillWidth: true
                visible: share.sourceText !== ""
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Link
                Accessible.name: share.sourceText
                onClicked: share.openSource()
                Keys.onReturnPressed: share.openSource()
                Keys.onEnterPressed: share.openSource()
                contentItem: Label {
                    text: share.sourceText
                    color: Theme.primary
                    font.underline: true
                    wrapMode: Text.Wrap
                }
                background: Item {
                    FocusRing { shown: sourceLink.visualFocus; baseRadius: 4 }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }

            SectionHeading { text: "INGREDIENTS"; Layout.leftMargin: 0 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: share.ingredients
                    delegate: Label {
                        required property var modelData
                        required property int index
                        objectName: (modelData.heading ? "hubSection" : "hubIngredient") + index
                        Layout.fillWidth: true
                        Layout.topMargin: modelData.heading && index > 0 ? 8 : 0
                        text: modelData.text
                        font.bold: modelData.heading
                        wrapMode: Text.Wrap
                        Accessible.role: modelData.heading ? Accessible.Heading : Accessible.StaticText
                    }
                }
            }

            Label {
                objectName: "hubStepsAtSource"
                Layout.fillWidth: true
                visible: share.stepsAtSource
                text: "The full directions live at the original source — use the link above."
                font.italic: true
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }

            SectionHeading {
                objectName: "hubStepsHeading"
                visible: share.steps.length > 0
                text: "STEPS"
                Layout.leftMargin: 0
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: share.steps
                    delegate: RowLayout {
                        id: stepRow
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 26
                            implicitHeight: 26
                            radius: 13
                            color: Theme.primaryContainer
                            Label {
                                anchors.centerIn: parent
                                text: stepRow.index + 1
                                font: Theme.labelMedium
                                color: Theme.onPrimaryContainer
                                Accessible.ignored: true
                            }
                        }
                        Label {
                            objectName: "hubStep" + stepRow.index
                            Layout.fillWidth: true
                            Layout.topMargin: 2
                            text: stepRow.modelData
                            wrapMode: Text.Wrap
                            Accessible.name: (stepRow.index + 1) + ". " + stepRow.modelData
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                SectionHeading { text: "FROM YOUR KITCHENS"; Layout.leftMargin: 0; Layout.topMargin: 0; Layout.bottomMargin: 0 }
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    objectName: "hubUploading"
                    implicitWidth: 28
                    implicitHeight: 28
                    visible: share.uploading
                    running: visible
                }
                ProgressBar {
                    objectName: "hubUploadProgress"
                    Layout.preferredWidth: 96
                    visible: share.uploading
                    value: share.uploadProgress
                }
                Button {
                    objectName: "hubPhotoButton"
                    kind: "tonal"
                    icon.name: "camera"
                    text: share.photoButtonText
                    enabled: !share.uploading
                    onClicked: photoSheet.open()
                }
            }
            Label {
                objectName: "hubNoPhotos"
                Layout.fillWidth: true
                visible: share.photos.length === 0
                text: "Cooked this? Add a photo of how yours turned out."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            HorizontalRow {
                objectName: "hubPhotos"
                Layout.fillWidth: true
                Layout.preferredHeight: 136
                visible: share.photos.length > 0
                spacing: 12
                model: share.photos
                delegate: Column {
                    id: photoTile
                    required property var modelData
                    required property int index
                    objectName: "hubPhoto" + index
                    width: 96
                    spacing: 4
                    Rectangle {
                        width: 96
                        height: 96
                        radius: 8
                        // A grey block stands in while the picture loads and when it fails.
                        color: Theme.surfaceHighest
                        clip: true
                        Image {
                            objectName: "hubPhotoImage"
                            anchors.fill: parent
                            source: photoTile.modelData.url
                            sourceSize.width: 96 * Screen.devicePixelRatio
                            sourceSize.height: 96 * Screen.devicePixelRatio
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        // Holding one's own photo removes it.
                        TapHandler {
                            enabled: photoTile.modelData.mine
                            onLongPressed: share.removePhoto()
                        }
                        // The same for the keyboard.
                        IconButton {
                            objectName: "hubRemovePhoto"
                            visible: photoTile.modelData.mine
                            enabled: !share.uploading
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 4
                            width: 28
                            height: 28
                            iconSize: 18
                            icon.name: "close"
                            iconColor: Theme.onSurface
                            containerColor: Theme.surfaceHighest
                            tip: "Remove your photo"
                            onClicked: share.removePhoto()
                        }
                    }
                    Label {
                        objectName: "hubPhotoLabel"
                        width: 96
                        text: photoTile.modelData.label
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }

            Button {
                objectName: "hubSave"
                Layout.topMargin: 12
                Layout.alignment: Qt.AlignHCenter
                kind: "filled"
                icon.name: "download"
                text: share.saveText
                enabled: !share.saving
                onClicked: share.save()
            }

            Item { Layout.preferredHeight: 32 }
        }
    }

    HubPhotoSheet {
        id: photoSheet
        onChosen: share.addPhoto()
    }
}

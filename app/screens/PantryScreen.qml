import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The Pantry tab: what the household has at home, by section. Type things (commas separate
// them), read a photo of a shelf or of the shopping, set amounts, remove what is used up.
// Keyboard: the arrows walk the items, Enter opens the amount editor, Delete removes.
ScreenPage {
    id: screen
    objectName: "pantryScreen"
    routeName: "/pantry"
    initialFocus: addField

    PantryScreenModel {
        id: pantryModel
        objectName: "pantryModel"
        appState: App
        onTextAdded: addField.text = ""
        onScanned: (items) => scanSheet.openWith(items)
    }

    function addTyped() {
        if (addField.text.trim() !== "" && !pantryModel.adding)
            pantryModel.add(addField.text)
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: pantryModel.refresh()
    }
    onVisibleChanged: if (visible && App.pantry.failed) App.pantry.reload()

    header: PageHeader {
        objectName: "pantryHeader"
        title: "Pantry"
        showBack: App.router.pageCount > 0
        flickable: list
        BusyIndicator {
            visible: pantryModel.reading
            running: visible
            width: 24
            height: 24
        }
        IconButton {
            objectName: "useItUpAction"
            visible: !pantryModel.reading
            icon.name: "use-up"
            tip: "What can I make?"
            onClicked: App.router.push("/use-it-up")
        }
        IconButton {
            objectName: "scanPhotoAction"
            visible: !pantryModel.reading
            icon.name: "camera"
            tip: "Scan a photo"
            onClicked: pantryModel.scanPhoto()
        }
        IconButton {
            objectName: "pantryMore"
            icon.name: "more"
            tip: "More"
            onClicked: pantryMenu.open()
            Menu {
                id: pantryMenu
                objectName: "pantryMenu"
                y: parent.height
                MenuItem {
                    objectName: "menuReceipt"
                    icon.name: "receipt"
                    text: "Receipt or order"
                    subtitle: "Add what you bought"
                    onTriggered: App.router.push("/receipt")
                }
                MenuItem {
                    objectName: "menuBarcodes"
                    icon.name: "tag"
                    text: "Scan barcodes"
                    subtitle: "Type or read a product's barcode"
                    onTriggered: App.router.push("/scan-barcode")
                }
                MenuItem {
                    objectName: "menuBuyAgain"
                    icon.name: "cart"
                    text: "Buy again"
                    subtitle: "What you bought, back in the Fred Meyer cart"
                    onTriggered: {
                        const ids = pantryModel.boughtIds()
                        if (ids.length > 0)
                            krogerFlow.show({ pantryIds: ids, pick: true })
                    }
                }
                MenuItem {
                    objectName: "menuEmptyPantry"
                    icon.name: "bin"
                    text: "Empty the pantry"
                    onTriggered: emptyDialog.open()
                }
            }
        }
    }

    ColumnLayout {
        id: topRows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 4
        visible: pantryModel.view !== PantryScreenModel.Failed

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            spacing: 8
            TextField {
                id: addField
                objectName: "pantryAddField"
                Layout.fillWidth: true
                icon: "add"
                label: "Add what you have: flour, eggs, olive oil…"
                Accessible.name: "Add what you have"
                onAccepted: screen.addTyped()
                KeyNavigation.tab: list
            }
            Button {
                objectName: "pantryAddButton"
                Layout.preferredWidth: 100
                text: pantryModel.adding ? "" : "Add"
                icon.name: pantryModel.adding ? "" : "send"
                enabled: !pantryModel.adding
                Accessible.name: "Add"
                onClicked: screen.addTyped()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: pantryModel.adding
                    visible: pantryModel.adding
                }
            }
        }
        Chip {
            objectName: "receiptChip"
            Layout.leftMargin: 16
            kind: "action"
            icon.name: "receipt"
            text: "Add from a receipt or order"
            onClicked: App.router.push("/receipt")
        }
        Label {
            objectName: "pantryCountLine"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: pantryModel.countLine
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.leftMargin: 20
            visible: pantryModel.reading
            spacing: 12
            BusyIndicator { running: pantryModel.reading; width: 20; height: 20 }
            Label { text: "Looking at the photo…" }
        }
    }

    ListView {
        id: list
        objectName: "pantryList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topRows.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 4
        clip: true
        visible: pantryModel.view === PantryScreenModel.List
        model: pantryModel.rowModel
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        highlightMoveDuration: 0
        T.ScrollBar.vertical: ScrollBar {}
        footer: Item { width: 1; height: 32 }

        function step(from, by) {
            for (let i = from; i >= 0 && i < count; i += by)
                if (pantryModel.rows[i].kind === "item")
                    return i
            return -1
        }
        function onItem() { return currentIndex >= 0 && currentIndex < count && pantryModel.rows[currentIndex].kind === "item" }
        function currentId() { return onItem() ? pantryModel.rows[currentIndex].id : 0 }
        onActiveFocusChanged: if (activeFocus && !onItem()) currentIndex = step(0, 1)
        // After a removal the rows move: stay on an item, near where the keyboard was.
        Connections {
            target: pantryModel
            function onChanged() { if (list.activeFocus) keepTimer.restart() }
        }
        Timer {
            id: keepTimer
            interval: 0
            onTriggered: if (!list.onItem()) list.currentIndex = Math.max(list.step(Math.min(list.currentIndex, list.count - 1), 1), list.step(list.count - 1, -1))
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                const next = step(currentIndex + (event.key === Qt.Key_Down ? 1 : -1), event.key === Qt.Key_Down ? 1 : -1)
                if (next >= 0)
                    currentIndex = next
                event.accepted = true
            } else if (onItem()) {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    amountSheet.openFor(currentId())
                    event.accepted = true
                } else if (event.key === Qt.Key_Delete) {
                    pantryModel.remove(currentId())
                    event.accepted = true
                }
            }
        }

        // qmllint disable unqualified
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property bool isItem: modelData.kind === "item"
            readonly property var itemId: isItem ? modelData.id : 0
            width: list.width
            height: isItem ? item.height : 40

            Label {
                visible: !row.isItem
                objectName: "pantrySection"
                x: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: row.modelData.label ?? ""
                font.family: Theme.labelLarge.family
                font.pixelSize: Theme.labelLarge.pixelSize
                font.weight: Font.Bold
                font.letterSpacing: 1.2
                color: Theme.primary
                Accessible.role: Accessible.Heading
            }

            T.SwipeDelegate {
                id: item
                objectName: row.isItem ? "pantryItem" + row.modelData.id : ""
                visible: row.isItem
                width: parent.width
                implicitHeight: 48
                leftPadding: 16
                rightPadding: 8
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.name: row.modelData.name ?? ""
                Accessible.description: row.modelData.subtitle ?? ""
                onClicked: { list.currentIndex = row.index; amountSheet.openFor(row.itemId) }
                swipe.right: Rectangle {
                    width: item.width
                    height: item.height
                    color: Theme.error
                    Icon {
                        anchors.right: parent.right
                        anchors.rightMargin: 24
                        anchors.verticalCenter: parent.verticalCenter
                        name: "bin"
                        color: Theme.onError
                    }
                }
                swipe.onCompleted: pantryModel.remove(row.itemId)
                background: Rectangle {
                    color: Theme.surface
                    StateLayer { hovered: item.hovered; pressed: item.down }
                    FocusRing { shown: row.ListView.isCurrentItem && list.activeFocus; gap: -3 }
                }
                // qmllint disable deferred-property-id
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 32
                        height: 32
                        radius: 6
                        color: productPicture.visible ? "white" : "transparent"
                        Image {
                            id: productPicture
                            anchors.fill: parent
                            source: row.modelData.image ?? ""
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        Icon {
                            anchors.centerIn: parent
                            visible: !productPicture.visible
                            name: "kitchen"
                            color: Theme.onSurfaceVariant
                            size: 20
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "pantryItemName"
                            Layout.fillWidth: true
                            text: row.modelData.name ?? ""
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: row.modelData.subtitle ?? ""
                            font: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }
                    Button {
                        objectName: "usedItUp"
                        kind: "text"
                        icon.name: "close"
                        text: "Used it up"
                        focusPolicy: Qt.NoFocus
                        onClicked: pantryModel.remove(row.itemId)
                    }
                }
                // qmllint enable deferred-property-id
            }
        }
        // qmllint enable unqualified
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: pantryModel.view === PantryScreenModel.Loading
    }
    Label {
        objectName: "pantryError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: pantryModel.view === PantryScreenModel.Failed
        text: pantryModel.error
    }

    // The amount editor: how much or how many are at home; 0 takes it off the list.
    Sheet {
        id: amountSheet
        objectName: "pantryAmountSheet"
        sideMargin: 24
        spacing: 10
        property var item: ({})
        property real value: 1
        function openFor(id) {
            item = pantryModel.amountOf(id)
            if (item.id === undefined)
                return
            value = item.qty
            open()
        }
        onOpened: doneButton.forceActiveFocus()
        Label {
            objectName: "amountName"
            Layout.fillWidth: true
            text: amountSheet.item.name ?? ""
            font.family: Theme.titleLarge.family
            font.pixelSize: Theme.titleLarge.pixelSize
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        Label {
            visible: (amountSheet.item.size ?? "") !== ""
            text: amountSheet.item.size ?? ""
            color: Theme.onSurfaceVariant
        }
        RowLayout {
            visible: (amountSheet.item.productLine ?? "") !== ""
            Layout.fillWidth: true
            spacing: 12
            Image {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                visible: (amountSheet.item.image ?? "") !== "" && status === Image.Ready
                source: amountSheet.item.image ?? ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Label {
                Layout.fillWidth: true
                text: amountSheet.item.productLine ?? ""
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: amountSheet.item.stepperLabel ?? ""
            }
            QtyStepper {
                objectName: "amountStepper"
                value: amountSheet.value
                unit: amountSheet.item.unit ?? ""
                allowZero: true
                onChanged: (v) => amountSheet.value = v
            }
        }
        Label {
            visible: amountSheet.value <= 0
            text: "All used up — it comes off the pantry list."
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        Button {
            id: doneButton
            objectName: "amountDone"
            Layout.alignment: Qt.AlignRight
            kind: "filled"
            text: "Done"
            onClicked: {
                const id = amountSheet.item.id
                const v = amountSheet.value
                amountSheet.close()
                pantryModel.amountChosen(id, v)
            }
        }
        Button {
            objectName: "amountBuyAgain"
            Layout.alignment: Qt.AlignRight
            kind: "outlined"
            icon.name: "cart"
            text: amountSheet.item.hasStoreProduct ? "Buy this again at Fred Meyer" : "Buy again at Fred Meyer"
            onClicked: {
                const id = amountSheet.item.id
                amountSheet.close()
                krogerFlow.show({ pantryIds: [id] })
            }
        }
    }

    KrogerSheet {
        id: krogerFlow
        objectName: "krogerFlow"
    }

    ScanResultSheet {
        id: scanSheet
        onChosen: (names) => pantryModel.addScanned(names)
    }

    Dialog {
        id: emptyDialog
        objectName: "emptyPantryDialog"
        title: "Empty the pantry list?"
        buttons: [
            Button {
                objectName: "emptyPantryCancel"
                kind: "text"
                text: "Cancel"
                onClicked: emptyDialog.close()
            },
            Button {
                objectName: "emptyPantryConfirm"
                kind: "text"
                danger: true
                text: "Empty"
                onClicked: { emptyDialog.close(); pantryModel.empty() }
            }
        ]
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Receipt or order": pictures of what was bought are read by the server; the list is checked
// here and the kept lines go into the pantry. Nothing reaches the pantry before "Add".
ScreenPage {
    id: screen
    objectName: "receiptScreen"
    routeName: "/receipt"
    initialFocus: chooseButton
    readonly property var sharedImages: routeParams.image ?? []

    ReceiptScanModel {
        id: receipt
        objectName: "receiptModel"
        appState: App
    }
    Component.onCompleted: {
        if (sharedImages.length > 0)
            receipt.readShared(sharedImages)
    }
    property bool imagesOpen: false

    header: PageHeader {
        objectName: "receiptHeader"
        title: "Receipt or order"
        flickable: results
    }

    // The pictures side by side, each cut to the strip's height; a click opens the viewer.
    component Strip: ListView {
        id: strip
        property int stripHeight: 120
        property var pictures: []
        signal picked(int index)
        implicitHeight: stripHeight
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: strip.pictures
        delegate: Component {
            T.ItemDelegate {
                id: thumb
                required property string modelData
                required property int index
                width: Math.round(strip.stripHeight * 0.6)
                height: strip.stripHeight
                Accessible.name: "Screen " + (index + 1) + " of " + strip.count
                onClicked: strip.picked(index)
                Keys.onReturnPressed: strip.picked(index)
                background: Rectangle { color: Theme.surfaceHigh; radius: 8 }
                contentItem: Image {
                    source: thumb.modelData
                    sourceSize.height: strip.stripHeight * 2
                    fillMode: Image.PreserveAspectCrop
                    // A receipt's top-left names the store and the first lines.
                    horizontalAlignment: Image.AlignLeft
                    verticalAlignment: Image.AlignTop
                    asynchronous: true
                    clip: true
                }
                FocusRing { shown: thumb.visualFocus; baseRadius: 8 }
            }
        }
    }

    component Step: RowLayout {
        id: step
        property string mark: "waiting" // waiting, active, done
        property string text
        default property alias extra: stepBody.data
        Layout.fillWidth: true
        spacing: 12
        Item {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 24
            implicitHeight: 24
            Icon {
                anchors.centerIn: parent
                visible: step.mark !== "active"
                name: step.mark === "done" ? "check" : "circle"
                color: step.mark === "done" ? Theme.primary : Theme.outline
            }
            BusyIndicator {
                anchors.fill: parent
                visible: step.mark === "active"
                running: visible
            }
        }
        ColumnLayout {
            id: stepBody
            Layout.fillWidth: true
            spacing: 4
            Label {
                Layout.fillWidth: true
                text: step.text
                color: step.mark === "waiting" ? Theme.onSurfaceVariant : Theme.onSurface
                font.weight: step.mark === "active" ? Font.Bold : Font.Normal
            }
        }
    }

    // intro
    EmptyState {
        id: intro
        objectName: "receiptIntro"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: receipt.phase === "intro"
        symbol: "🧾"
        title: "Add what you bought"
        text: "Kettlewise reads your receipt or order and lists the groceries. You choose what goes into the pantry."
        Button {
            id: chooseButton
            objectName: "receiptChoose"
            Layout.fillWidth: true
            kind: "filled"
            icon.name: "file"
            text: "Choose screenshots or photos"
            onClicked: receipt.choose()
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Emails that only show a total can’t be read — open the order’s list of items instead."
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }

    // reading
    ColumnLayout {
        id: readingView
        objectName: "receiptReading"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        visible: receipt.phase === "reading"
        spacing: 14
        Strip { Layout.fillWidth: true; stripHeight: 120; pictures: receipt.pictures; onPicked: (i) => viewer.openAt(i) }

        readonly property bool sent: receipt.uploadFraction >= 1
        Step {
            mark: "done"
            text: receipt.pictures.length + " image" + (receipt.pictures.length === 1 ? "" : "s") + " chosen"
        }
        Step {
            objectName: "receiptSending"
            mark: readingView.sent ? "done" : "active"
            text: readingView.sent ? "Sent" : "Sending… " + Math.round(receipt.uploadFraction * 100) + "%"
            ProgressBar {
                Layout.fillWidth: true
                visible: !readingView.sent
                value: receipt.uploadFraction
            }
        }
        Step {
            objectName: "receiptReadingStep"
            mark: readingView.sent ? "active" : "waiting"
            text: "Reading the items"
            ProgressBar {
                Layout.fillWidth: true
                visible: readingView.sent
                indeterminate: true
            }
            Label {
                objectName: "receiptElapsed"
                visible: readingView.sent
                text: receipt.elapsed + " s · usually under a minute"
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        Step { mark: "waiting"; text: "Your list to check" }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "You can leave this screen open; nothing is added until you check the list."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }

    // results
    ColumnLayout {
        id: resultsHead
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: receipt.phase === "results"
            spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Layout.topMargin: 12
            Label {
                objectName: "receiptHeading"
                Layout.fillWidth: true
                text: receipt.heading
                font: Theme.titleLarge
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            Button {
                id: allButton
                objectName: "receiptAllNone"
                kind: "text"
                text: "All / none"
                onClicked: receipt.allOrNone()
            }
        }
        Label {
            objectName: "receiptCountLine"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: receipt.countLine
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: receipt.unreadableText !== ""
            implicitHeight: unreadableLabel.implicitHeight + 20
            radius: 12
            color: Theme.alpha(Theme.primary, 0.10)
            Label {
                id: unreadableLabel
                objectName: "receiptUnreadable"
                anchors.fill: parent
                anchors.margins: 10
                text: receipt.unreadableText
                wrapMode: Text.Wrap
            }
        }
        Button {
            objectName: "receiptSeeImages"
            Layout.leftMargin: 8
            kind: "text"
            text: (screen.imagesOpen ? "Hide" : "See") + " the "
                  + (receipt.pictures.length === 1 ? "image" : receipt.pictures.length + " images") + " it read · missing items?"
            onClicked: screen.imagesOpen = !screen.imagesOpen
        }
        Strip {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: screen.imagesOpen
            stripHeight: 150
            pictures: receipt.pictures
            onPicked: (i) => viewer.openAt(i)
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: screen.imagesOpen
            text: "Tap a screen to look closer. If items are missing, check the screens show the order’s list of items: some orders show only a few, with a “See all items” button — open that first, then record again and scroll slowly to the end."
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
    ListView {
        id: results
        objectName: "receiptResults"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: resultsHead.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: bottomBar.height
        visible: receipt.phase === "results"
        clip: true
        model: receipt.items
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        T.ScrollBar.vertical: ScrollBar {}
        delegate: T.ItemDelegate {
            id: itemRow
            required property int index
            required property string name
            required property bool kept
            required property string subtitle
            required property real qty
            required property string unit
            objectName: "receiptItem" + index
            width: results.width
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            leftPadding: 8
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            onClicked: receipt.toggle(index)
            background: StateLayer { hovered: itemRow.hovered; pressed: itemRow.down }
            // Built with the row and never replaced, so its ids cost nothing.
            // qmllint disable deferred-property-id
            contentItem: RowLayout {
                spacing: 4
                CheckBox {
                    objectName: "receiptKeep" + itemRow.index
                    checked: itemRow.kept
                    Accessible.name: itemRow.name
                    onClicked: receipt.toggle(itemRow.index)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    T.TextField {
                        id: nameField
                        objectName: "receiptName" + itemRow.index
                        Layout.fillWidth: true
                        text: itemRow.name
                        font: Theme.bodyLarge
                        color: Theme.onSurface
                        selectionColor: Theme.alpha(Theme.primary, 0.3)
                        selectedTextColor: Theme.onSurface
                        padding: 2
                        implicitHeight: contentHeight + topPadding + bottomPadding
                        implicitWidth: 120
                        Accessible.name: "Name"
                        onTextEdited: receipt.setName(itemRow.index, text)
                        background: Rectangle {
                            color: "transparent"
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: nameField.activeFocus ? 2 : 0
                                color: Theme.primary
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: itemRow.subtitle
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
                QtyStepper {
                    objectName: "receiptQty" + itemRow.index
                    enabled: itemRow.kept
                    value: itemRow.qty
                    unit: itemRow.unit
                    onChanged: (v) => receipt.setQty(itemRow.index, v)
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: receipt.phase === "results"
        height: visible ? barRow.implicitHeight + 24 : 0
        color: Theme.surfaceContainer
        RowLayout {
            id: barRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            Button {
                objectName: "receiptScanAnother"
                kind: "text"
                text: "Scan another"
                enabled: !receipt.adding
                onClicked: receipt.scanAnother()
            }
            Item { Layout.fillWidth: true }
            Button {
                id: addButton
                objectName: "receiptAdd"
                kind: "filled"
                icon.name: receipt.adding ? "" : "kitchen"
                text: "Add " + receipt.keptCount + " to the pantry"
                enabled: receipt.keptCount > 0 && !receipt.adding
                onClicked: receipt.add()
                BusyIndicator {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    visible: receipt.adding
                    running: visible
                }
            }
        }
    }

    // nothing and error
    EmptyState {
        objectName: receipt.phase === "nothing" ? "receiptNothing" : "receiptError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: receipt.phase === "nothing" || receipt.phase === "error"
        symbol: receipt.phase === "nothing" ? "🧾" : "⚠️"
        title: ""
        text: receipt.phase === "nothing"
              ? "No products found in that. A payment summary — like a “Final Receipt” email that only shows the totals — has no items in it. Open the order’s list of items in the store’s app instead."
              : receipt.errorText
        Button {
            id: otherButton
            objectName: "receiptChooseOther"
            kind: "filled"
            icon.name: "file"
            text: "Choose other images"
            onClicked: receipt.choose()
        }
    }

    // The keyboard follows the phase: to the list's first name, or to the view's button.
    Connections {
        target: receipt
        function onPhaseChanged() {
            if (receipt.phase === "intro")
                chooseButton.forceActiveFocus()
            else if (receipt.phase === "nothing" || receipt.phase === "error")
                otherButton.forceActiveFocus()
            else if (receipt.phase === "results")
                addButton.forceActiveFocus()
        }
    }

    // A full-window look at the pictures, one at a time; the wheel or + and − zoom.
    T.Popup {
        id: viewer
        objectName: "receiptViewer"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        focus: true
        padding: 0
        closePolicy: T.Popup.CloseOnEscape
        property int at: 0
        property real zoom: 1
        function openAt(i) { at = i; zoom = 1; open() }
        function step(d) {
            const n = receipt.pictures.length
            if (n > 0) { at = (at + d + n) % n; zoom = 1 }
        }
        background: Rectangle { color: "#101010" }
        property string current: at < receipt.pictures.length ? receipt.pictures[at] : ""
        // Built with the viewer and never replaced, so its ids cost nothing.
        // qmllint disable deferred-property-id
        contentItem: Item {
            focus: true
            Keys.onLeftPressed: viewer.step(-1)
            Keys.onRightPressed: viewer.step(1)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) { viewer.zoom = Math.min(6, viewer.zoom * 1.25); event.accepted = true }
                else if (event.key === Qt.Key_Minus) { viewer.zoom = Math.max(1, viewer.zoom / 1.25); event.accepted = true }
            }
            Flickable {
                id: zoomArea
                anchors.fill: parent
                anchors.topMargin: 56
                contentWidth: width * viewer.zoom
                contentHeight: height * viewer.zoom
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Image {
                    width: zoomArea.contentWidth
                    height: zoomArea.contentHeight
                    source: viewer.current
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                WheelHandler {
                    onWheel: (event) => viewer.zoom = Math.max(1, Math.min(6, viewer.zoom * (event.angleDelta.y > 0 ? 1.15 : 1 / 1.15)))
                }
            }
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                IconButton { icon.name: "close"; iconColor: "white"; tip: "Close"; onClicked: viewer.close() }
                Label {
                    objectName: "receiptViewerTitle"
                    Layout.fillWidth: true
                    text: "Screen " + (viewer.at + 1) + " of " + receipt.pictures.length
                    color: "white"
                    font: Theme.titleMedium
                }
                IconButton { icon.name: "chevron-left"; iconColor: "white"; tip: "Previous"; onClicked: viewer.step(-1) }
                IconButton { icon.name: "chevron-right"; iconColor: "white"; tip: "Next"; onClicked: viewer.step(1) }
            }
        }
    }
}

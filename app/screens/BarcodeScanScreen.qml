import QtQuick
import QtQuick.Layouts
import Kettlewise

// Products into the pantry by barcode, one after another. The desktop has no camera scanner:
// the code is typed, or read from a picture of it; the product's name is looked up and
// confirmed before it goes in.
ScreenPage {
    id: screen
    objectName: "barcodeScreen"
    routeName: "/scan-barcode"
    initialFocus: codeField

    BarcodeScanModel {
        id: scan
        objectName: "barcodeModel"
        appState: App
        onConfirmRequested: (code, name, found) => confirmSheet.ask(code, name, found)
        onScannerStart: {
            codeField.clear()
            codeField.forceActiveFocus()
        }
    }
    onLeaving: scan.closed()

    function submitTyped() {
        const problem = scan.typedProblem(codeField.text)
        codeField.error = problem !== ""
        problemLine.text = problem
        if (problem === "")
            scan.handleCodes([scan.cleanTyped(codeField.text)])
    }

    header: PageHeader {
        objectName: "barcodeHeader"
        title: "Scan barcodes into the pantry"
    }

    // Where a camera would show its picture: here the code is given by hand or by a picture.
    Rectangle {
        id: scanArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        color: "#1b1b1f"

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 16
            width: Math.min(hint.implicitWidth + 24, parent.width - 32)
            height: hint.implicitHeight + 12
            radius: 10
            color: "#99000000"
            Label {
                id: hint
                anchors.centerIn: parent
                width: Math.min(implicitWidth, scanArea.width - 56)
                text: "Type the barcode, or read it from a picture — groceries you scan land in the pantry."
                color: "white"
                font: Theme.bodySmall
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 48)
            spacing: 12
            opacity: scan.busy ? 0.4 : 1
            enabled: !scan.busy
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: fieldColumn.implicitHeight + 32
                radius: 16
                color: Theme.surface
                ColumnLayout {
                    id: fieldColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        TextField {
                            id: codeField
                            objectName: "barcodeField"
                            Layout.fillWidth: true
                            label: "Barcode"
                            placeholderText: "e.g. 0 12345 67890 5"
                            inputMethodHints: Qt.ImhPreferNumbers
                            onAccepted: screen.submitTyped()
                            onTextEdited: { error = false; problemLine.text = "" }
                        }
                        Button {
                            objectName: "barcodeLookUp"
                            kind: "filled"
                            text: "Look up"
                            enabled: codeField.text.trim() !== ""
                            onClicked: screen.submitTyped()
                        }
                    }
                    Label {
                        id: problemLine
                        objectName: "barcodeProblem"
                        Layout.fillWidth: true
                        visible: text !== ""
                        color: Theme.error
                        font: Theme.bodySmall
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "barcodePicture"
                        Layout.fillWidth: true
                        kind: "outlined"
                        icon.name: "camera"
                        text: "Read a barcode picture…"
                        onClicked: scan.pickPicture()
                    }
                }
            }
        }

        BusyIndicator {
            objectName: "barcodeBusy"
            anchors.centerIn: parent
            visible: scan.busy
            running: visible
        }
    }

    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: barRow.implicitHeight + 24
        color: Theme.surfaceContainer
        RowLayout {
            id: barRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            Label {
                objectName: "barcodeSummary"
                Layout.fillWidth: true
                text: scan.summary
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "barcodeDone"
                kind: "filled"
                text: scan.doneLabel
                onClicked: App.router.back()
            }
        }
    }

    Sheet {
        id: confirmSheet
        objectName: "barcodeConfirm"
        sideMargin: 24
        spacing: 12
        property string code
        property bool found
        property bool answered: false
        function ask(code, name, found) {
            confirmSheet.code = code
            confirmSheet.found = found
            confirmSheet.answered = false
            nameField.text = name
            open()
        }
        function answer(text) {
            if (answered)
                return
            answered = true
            close()
            scan.confirmed(text)
        }
        onOpened: {
            if (found)
                addButton.forceActiveFocus()
            else
                nameField.forceActiveFocus()
        }
        // Escape, a click outside: the same as "Skip".
        onClosed: answer("")

        Label {
            objectName: "barcodeConfirmTitle"
            Layout.fillWidth: true
            text: confirmSheet.found ? "Found it" : "Barcode " + confirmSheet.code
            font: Theme.titleLarge
            Accessible.role: Accessible.Heading
        }
        Label {
            Layout.fillWidth: true
            visible: !confirmSheet.found
            text: "Not in Open Food Facts — type what it is."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        TextField {
            id: nameField
            objectName: "barcodeName"
            Layout.fillWidth: true
            label: "Pantry item"
            // Each sentence starts with a capital letter, as a phone's keyboard would.
            onTextEdited: {
                const first = text.charAt(0)
                if (first !== first.toUpperCase()) {
                    const at = cursorPosition
                    text = first.toUpperCase() + text.slice(1)
                    cursorPosition = at
                }
            }
            onAccepted: confirmSheet.answer(text.trim())
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "barcodeSkip"
                kind: "text"
                text: "Skip"
                onClicked: confirmSheet.answer("")
            }
            Button {
                id: addButton
                objectName: "barcodeAdd"
                kind: "filled"
                text: "Add to pantry & scan the next"
                onClicked: confirmSheet.answer(nameField.text.trim())
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// Printing a recipe or the grocery list, sharing or saving it as a PDF, with the dialogs the
// program draws where the system has none: a progress note while the document is built, the print dialog (or, without
// a printer, the offer to save), the save dialog and its question before replacing a file.
// Toasts and failures come out as message(text).
Item {
    id: flow
    signal message(string text)
    readonly property bool busy: printing.busy

    // recipe: the recipe as RecipeScreenModel.recipe gives it; factor: the scale it is read at.
    // The QML linter of Qt 6.4 takes a call to an imported type's method named "print" for an
    // unknown property: a caller wraps the call in the linter's "disable type" and "enable type".
    function print(recipe, factor) { printing.startPrint(recipe, factor) }
    function shareAsPdf(recipe, factor) { printing.startShare(recipe, factor) }
    // The household's grocery list as it is now.
    function printGrocery() { printing.startPrintGrocery() }
    function saveGrocery() { printing.startSaveGrocery() }

    PdfPrinting {
        id: printing
        objectName: "pdfPrinting"
        appState: App
        onMessage: (text) => flow.message(text)
        onPrintDialogWanted: printDialog.open()
        onSaveDialogWanted: saveDialog.open()
    }

    Dialog {
        id: progressDialog
        objectName: "pdfProgressDialog"
        visible: printing.preparing
        closePolicy: T.Popup.NoAutoClose
        width: Math.min(320, parent ? parent.width - 48 : 320)
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            spacing: 16
            BusyIndicator { running: progressDialog.visible }
            Label {
                Layout.fillWidth: true
                text: "Preparing the PDF…"
                wrapMode: Text.Wrap
            }
        }
    }

    Dialog {
        id: printDialog
        objectName: "printDialog"
        title: "Print"
        readonly property bool hasPrinter: printing.printers.length > 0
        property int copies: 1
        onAboutToShow: copies = 1
        onOpened: hasPrinter ? printerBox.forceActiveFocus() : saveInstead.forceActiveFocus()
        onRejected: printing.discard()

        Label {
            objectName: "printNoPrinter"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: !printDialog.hasPrinter
            text: "No printer is set up on this computer. You can save the PDF and print it from another device."
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
        }
        ComboBox {
            id: printerBox
            objectName: "printPrinter"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: printDialog.hasPrinter
            model: printing.printers
            currentIndex: printing.defaultPrinter
            Accessible.name: "Printer"
        }
        RowLayout {
            Layout.fillWidth: true
            visible: printDialog.hasPrinter
            Label {
                Layout.fillWidth: true
                text: "Copies"
            }
            QtyStepper {
                objectName: "printCopies"
                value: printDialog.copies
                onChanged: (value) => printDialog.copies = value
            }
        }

        buttons: [
            Button {
                objectName: "printCancel"
                text: "Cancel"
                kind: "text"
                onClicked: printDialog.reject()
            },
            Button {
                id: saveInstead
                objectName: "printSaveInstead"
                visible: !printDialog.hasPrinter
                text: "Save PDF…"
                kind: "filled"
                onClicked: {
                    printDialog.close()
                    printing.offerSave()
                }
            },
            Button {
                objectName: "printAccept"
                visible: printDialog.hasPrinter
                text: "Print"
                kind: "filled"
                onClicked: {
                    printDialog.close()
                    printing.printOn(printerBox.currentIndex, printDialog.copies)
                }
            }
        ]
    }

    Dialog {
        id: saveDialog
        objectName: "saveDialog"
        title: "Save the PDF"
        property string error: ""
        onAboutToShow: {
            pathField.text = printing.suggestedSavePath()
            error = ""
        }
        onOpened: pathField.forceActiveFocus()
        onRejected: printing.discard()

        function trySave(replace) {
            if (!replace && printing.fileExists(pathField.text)) {
                replaceDialog.open()
                return
            }
            const failure = printing.save(pathField.text)
            if (failure === "")
                saveDialog.close()
            else
                saveDialog.error = failure
        }

        TextField {
            id: pathField
            objectName: "savePath"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Save as"
            onTextEdited: saveDialog.error = ""
            onAccepted: saveDialog.trySave(false)
        }
        ErrorLine {
            objectName: "saveError"
            Layout.fillWidth: true
            text: saveDialog.error
        }

        buttons: [
            Button {
                objectName: "saveCancel"
                text: "Cancel"
                kind: "text"
                onClicked: saveDialog.reject()
            },
            Button {
                objectName: "saveAccept"
                text: "Save"
                kind: "filled"
                onClicked: saveDialog.trySave(false)
            }
        ]
    }

    Dialog {
        id: replaceDialog
        objectName: "replaceDialog"
        title: "Replace the file?"
        onOpened: keepButton.forceActiveFocus()

        Label {
            objectName: "replaceQuestion"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: replaceDialog.visible ? printing.replaceQuestion(pathField.text) : ""
            wrapMode: Text.Wrap
        }

        buttons: [
            Button {
                id: keepButton
                objectName: "replaceCancel"
                text: "Cancel"
                kind: "text"
                onClicked: replaceDialog.reject()
            },
            Button {
                objectName: "replaceAccept"
                text: "Replace"
                kind: "filled"
                danger: true
                onClicked: {
                    replaceDialog.close()
                    saveDialog.trySave(true)
                }
            }
        ]
    }
}

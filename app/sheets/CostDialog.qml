import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "What would this cost?": a progress dialog while the estimate is worked out, then the total
// with one row per line.
Item {
    id: flow
    function start() { services.estimateCost() }

    ShoppingServices {
        id: services
        objectName: "costServices"
        appState: App
        onCostReady: costDialog.open()
    }

    Dialog {
        objectName: "costProgress"
        visible: services.costBusy
        closePolicy: T.Popup.NoAutoClose
        width: Math.min(320, parent ? parent.width - 48 : 320)
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            spacing: 16
            BusyIndicator { running: services.costBusy }
            Label {
                Layout.fillWidth: true
                text: "Pricing your list…"
                wrapMode: Text.Wrap
            }
        }
    }

    Dialog {
        id: costDialog
        objectName: "costDialog"
        title: services.costTitle
        onOpened: okButton.forceActiveFocus()
        Label {
            objectName: "costSummary"
            Layout.fillWidth: true
            text: services.costSummary
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Repeater {
            model: services.costLines
            RowLayout {
                id: costRow
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: costRow.modelData.label
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "costPrice"
                    text: costRow.modelData.price
                    font.bold: true
                }
            }
        }
        buttons: [
            Button {
                id: okButton
                objectName: "costOk"
                kind: "text"
                text: "OK"
                onClicked: costDialog.close()
            }
        ]
    }
}

import QtQuick
import QtQuick.Layouts
import Kettlewise

// A grocery line's menu: its label and where it came from, the aisle chips, "Edit line…" and
// "Remove from list". When the line changes under it (another device), it follows; when the
// line is gone, it closes.
Sheet {
    id: sheet
    objectName: "groceryItemSheet"
    required property GroceryScreenModel model
    property var lineId: 0
    property var line: ({})
    sideMargin: 24
    spacing: 8

    function openFor(id) {
        lineId = id
        line = model.line(id)
        if (line.id === undefined)
            return
        open()
    }
    onOpened: editRow.forceActiveFocus()

    Connections {
        target: sheet.model
        enabled: sheet.visible
        function onChanged() {
            const now = sheet.model.line(sheet.lineId)
            if (now.id === undefined)
                sheet.close()
            else
                sheet.line = now
        }
    }

    Label {
        objectName: "groceryItemLabel"
        Layout.fillWidth: true
        text: sheet.line.label ?? ""
        font.family: Theme.titleLarge.family
        font.pixelSize: Theme.titleLarge.pixelSize
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    Repeater {
        model: sheet.line.sources ?? []
        Label {
            required property string modelData
            objectName: "groceryItemSource"
            Layout.fillWidth: true
            text: modelData
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
    Label {
        Layout.topMargin: 8
        text: "Move to aisle"
        font: Theme.titleSmall
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: sheet.model.categories
            Chip {
                required property var modelData
                objectName: "aisleChip_" + modelData.key
                text: modelData.label
                chosen: modelData.key === sheet.line.category
                onClicked: {
                    const key = modelData.key
                    sheet.close()
                    if (key !== sheet.line.category)
                        sheet.model.setCategory(sheet.lineId, key)
                }
            }
        }
    }
    ListItem {
        id: editRow
        objectName: "groceryEditLine"
        Layout.fillWidth: true
        Layout.leftMargin: -24
        Layout.rightMargin: -24
        arrowKeys: true
        icon.name: "pencil"
        text: "Edit line…"
        onClicked: { sheet.close(); editDialog.openFor(sheet.lineId, sheet.line.label) }
    }
    ListItem {
        objectName: "groceryRemoveLine"
        Layout.fillWidth: true
        Layout.leftMargin: -24
        Layout.rightMargin: -24
        arrowKeys: true
        icon.name: "bin"
        text: "Remove from list"
        onClicked: { sheet.close(); sheet.model.remove(sheet.lineId) }
    }

    Dialog {
        id: editDialog
        objectName: "groceryEditDialog"
        title: "Edit line"
        property var lineId: 0
        function openFor(id, label) {
            lineId = id
            editField.text = label
            open()
        }
        function save() {
            close()
            if (editField.text.trim() !== "")
                sheet.model.updateText(lineId, editField.text)
        }
        onOpened: { editField.forceActiveFocus(); editField.selectAll() }
        TextField {
            id: editField
            objectName: "groceryEditField"
            Layout.fillWidth: true
            label: "2 lb chicken thighs"
            onAccepted: editDialog.save()
        }
        buttons: [
            Button {
                objectName: "groceryEditCancel"
                kind: "text"
                text: "Cancel"
                onClicked: editDialog.close()
            },
            Button {
                objectName: "groceryEditSave"
                kind: "text"
                text: "Save"
                onClicked: editDialog.save()
            }
        ]
    }
}

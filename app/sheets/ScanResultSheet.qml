pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Spotted in your photo": what the server read, each kept unless the pantry has it already;
// names can be fixed before they go in. chosen(names) carries the kept, trimmed, non-empty names.
Sheet {
    id: sheet
    objectName: "scanResultSheet"
    signal chosen(var names)
    property var items: []
    height: parent ? Math.max(Math.round(parent.height * 0.4), Math.min(Math.round(parent.height * 0.8), implicitHeight)) : implicitHeight
    sideMargin: 24
    spacing: 8

    function openWith(found) {
        items = found.map((d) => ({ name: d.name, detail: d.detail, already: d.already, keep: d.keep }))
        open()
    }
    function setItem(i, changes) {
        const copy = items.slice()
        copy[i] = Object.assign({}, copy[i], changes)
        items = copy
    }
    readonly property int keptCount: items.filter((d) => d.keep && !d.already).length
    onOpened: allButton.forceActiveFocus()

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: "Spotted in your photo"
            font: Theme.titleLarge
            Accessible.role: Accessible.Heading
        }
        Button {
            id: allButton
            objectName: "scanAllNone"
            kind: "text"
            text: "All / none"
            onClicked: {
                const open = sheet.items.filter((d) => !d.already)
                const all = open.every((d) => d.keep)
                sheet.items = sheet.items.map((d) => d.already ? d : Object.assign({}, d, { keep: !all }))
            }
        }
    }
    Label {
        Layout.fillWidth: true
        text: "Untick anything wrong, fix names if needed."
        color: Theme.onSurfaceVariant
    }
    Repeater {
        model: sheet.items.length
        RowLayout {
            id: found
            required property int index
            readonly property var thing: sheet.items[index]
            Layout.fillWidth: true
            spacing: 8
            CheckBox {
                objectName: "scanKeep"
                checked: found.thing.keep && !found.thing.already
                enabled: !found.thing.already
                Accessible.name: "Keep " + found.thing.name
                onClicked: sheet.setItem(found.index, { keep: !found.thing.keep })
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                TextInput {
                    objectName: "scanName"
                    Layout.fillWidth: true
                    text: found.thing.name
                    enabled: !found.thing.already
                    font: Theme.bodyLarge
                    color: enabled ? Theme.onSurface : Theme.onSurfaceVariant
                    selectByMouse: true
                    onTextEdited: sheet.setItem(found.index, { name: text })
                    Accessible.name: "Name"
                }
                Label {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: found.thing.already ? "🏠 already in the pantry" : (found.thing.detail ?? "")
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                    // The name above is for editing; a click elsewhere on the row flips the tick.
                    TapHandler {
                        enabled: !found.thing.already
                        onTapped: sheet.setItem(found.index, { keep: !found.thing.keep })
                    }
                }
            }
        }
    }
    Button {
        objectName: "scanAdd"
        Layout.alignment: Qt.AlignRight
        kind: "filled"
        icon.name: "kitchen"
        enabled: sheet.keptCount > 0
        text: "Add " + sheet.keptCount + " item" + (sheet.keptCount === 1 ? "" : "s") + " to the pantry"
        onClicked: {
            const names = sheet.items.filter((d) => d.keep && !d.already).map((d) => String(d.name).trim()).filter((n) => n !== "")
            sheet.close()
            sheet.chosen(names)
        }
    }
}

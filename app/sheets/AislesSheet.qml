pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The household's walking order of the store's sections. A row is dragged by its handle to
// where it belongs; with the keyboard, Ctrl+Up and Ctrl+Down move the row that has the focus.
// "Save" sends the order shown, "Reset" the server's own; dismissing sends nothing.
Sheet {
    id: sheet
    objectName: "aislesSheet"
    sideMargin: 24
    spacing: 8

    AislesModel {
        id: aisles
        objectName: "aislesModel"
        appState: App
        onReady: sheet.open()
    }
    function show() { aisles.load() }
    onOpened: if (rows.count > 0) rows.itemAt(0).forceActiveFocus()

    // Where a dragged row would land, from its centre.
    property int dragFrom: -1
    property int dropAt: -1
    function dropIndex(y) {
        let at = 0
        for (let i = 0; i < rows.count; ++i) {
            const r = rows.itemAt(i)
            if (r && y > r.y + r.height / 2)
                at = i + (i >= dragFrom ? 0 : 1)
        }
        return Math.max(0, Math.min(rows.count - 1, at))
    }
    function moveFocused(from, to) {
        if (to < 0 || to >= rows.count)
            return
        aisles.move(from, to)
        rows.itemAt(to).forceActiveFocus()
    }

    Label {
        text: "Aisle order"
        font: Theme.titleLarge
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        text: "Drag the sections into the order you walk your store; the list follows it."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    Item {
        id: area
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight
        Column {
            id: column
            width: parent.width
            Repeater {
                id: rows
                model: aisles.sections
                Rectangle {
                    id: aisleRow
                    required property var modelData
                    required property int index
                    objectName: "aisleRow_" + modelData.key
                    width: column.width
                    height: 48
                    radius: 8
                    color: handle.drag.active ? Theme.surfaceHigh : (activeFocus ? Theme.alpha(Theme.primary, 0.10) : "transparent")
                    border.color: sheet.dropAt === index && sheet.dragFrom >= 0 && sheet.dragFrom !== index ? Theme.primary : "transparent"
                    activeFocusOnTab: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.label
                    Accessible.description: "Ctrl+Up or Ctrl+Down moves it"
                    Keys.onPressed: (event) => {
                        if (!(event.modifiers & Qt.ControlModifier))
                            return
                        if (event.key === Qt.Key_Up) { sheet.moveFocused(index, index - 1); event.accepted = true }
                        else if (event.key === Qt.Key_Down) { sheet.moveFocused(index, index + 1); event.accepted = true }
                    }
                    Keys.onUpPressed: if (index > 0) rows.itemAt(index - 1).forceActiveFocus()
                    Keys.onDownPressed: if (index < rows.count - 1) rows.itemAt(index + 1).forceActiveFocus()
                    FocusRing { shown: aisleRow.activeFocus; gap: -2 }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 12
                        Icon {
                            name: "drag"
                            color: Theme.onSurfaceVariant
                            MouseArea {
                                id: handle
                                objectName: "aisleHandle"
                                anchors.fill: parent
                                anchors.margins: -8
                                cursorShape: Qt.SizeVerCursor
                                drag.target: aisleRow
                                drag.axis: Drag.YAxis
                                onPressed: { sheet.dragFrom = aisleRow.index; aisleRow.z = 2 }
                                onPositionChanged: if (drag.active) sheet.dropAt = sheet.dropIndex(aisleRow.y + aisleRow.height / 2)
                                onReleased: {
                                    const from = sheet.dragFrom
                                    const to = drag.active || sheet.dropAt >= 0 ? sheet.dropIndex(aisleRow.y + aisleRow.height / 2) : from
                                    sheet.dragFrom = -1
                                    sheet.dropAt = -1
                                    aisleRow.z = 0
                                    column.forceLayout()
                                    aisles.move(from, to)
                                }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: aisleRow.modelData.label
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button {
            objectName: "aislesSave"
            kind: "filled"
            icon.name: "check"
            text: "Save"
            onClicked: { sheet.close(); aisles.save() }
        }
        Button {
            objectName: "aislesReset"
            kind: "text"
            text: "Reset"
            onClicked: { sheet.close(); aisles.reset() }
        }
    }
}

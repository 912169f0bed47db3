pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// One row of the grocery list: a section heading, or a line with its tick box, its title made
// of amount, name, purchase suggestion and warning, where it came from, and a pantry mark.
// A line is swiped towards the start to remove it; a long press or right click opens its menu.
Item {
    id: row
    required property var modelData
    required property int index
    property bool current: false
    readonly property bool isLine: modelData.kind === "line"
    readonly property var lineId: isLine ? modelData.id : 0
    signal toggle(var id)
    signal remove(var id)
    signal menu(var id)
    signal picked(int index)

    implicitHeight: isLine ? line.implicitHeight : heading.implicitHeight

    function esc(t) { return String(t).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }

    RowLayout {
        id: heading
        visible: !row.isLine
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        implicitHeight: 40
        Label {
            objectName: "grocerySection"
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 4
            text: row.modelData.label ?? ""
            font.family: Theme.labelLarge.family
            font.pixelSize: Theme.labelLarge.pixelSize
            font.weight: Font.Bold
            font.letterSpacing: 1.2
            color: Theme.primary
            Accessible.role: Accessible.Heading
        }
        Label {
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 4
            text: row.modelData.count ?? ""
            font: Theme.labelMedium
            color: Theme.onSurfaceVariant
        }
        Item { Layout.fillWidth: true }
    }

    T.SwipeDelegate {
        id: line
        objectName: row.isLine ? "groceryLine" + row.modelData.id : ""
        visible: row.isLine
        width: parent.width
        implicitHeight: Math.max(52, lineRow.implicitHeight + topPadding + bottomPadding)
        leftPadding: 12
        rightPadding: 16
        topPadding: 6
        bottomPadding: 6
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: row.modelData.checked ?? false
        Accessible.name: row.modelData.label ?? ""
        Accessible.description: row.modelData.subtitle ?? ""
        readonly property bool ticked: row.modelData.checked ?? false

        // A tick by mouse leaves the keyboard's place alone: the line moves away from under it.
        onClicked: row.toggle(row.lineId)
        onPressAndHold: { row.picked(row.index); row.menu(row.lineId) }
        swipe.right: Rectangle {
            width: line.width
            height: line.height
            color: Theme.error
            Icon {
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                name: "bin"
                color: Theme.onError
            }
        }
        swipe.onCompleted: row.remove(row.lineId)
        ListView.onReused: swipe.close()

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: { row.picked(row.index); row.menu(row.lineId) }
        }

        background: Rectangle {
            color: Theme.surface
            StateLayer {
                hovered: line.hovered
                pressed: line.down
            }
            FocusRing { shown: row.current; gap: -3 }
        }

        // qmllint disable deferred-property-id
        contentItem: RowLayout {
            id: lineRow
            spacing: 8
            CheckBox {
                objectName: "groceryTick"
                focusPolicy: Qt.NoFocus
                checked: line.ticked
                Accessible.name: "Tick " + (row.modelData.label ?? "")
                onClicked: row.toggle(row.lineId)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "groceryLineTitle"
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    font.family: Theme.bodyLarge.family
                    font.pixelSize: Theme.bodyLarge.pixelSize
                    color: line.ticked ? Theme.onSurfaceVariant : Theme.onSurface
                    font.strikeout: line.ticked
                    text: {
                        const m = row.modelData
                        if (!row.isLine)
                            return ""
                        let t = ""
                        if (m.qtyText)
                            t += "<b>" + row.esc(m.qtyText) + "</b> "
                        t += row.esc(m.name)
                        if (m.buy)
                            t += "  → <b><font color=\"" + Theme.primary + "\">" + row.esc(m.buy) + "</font></b>"
                        if (m.flag)
                            t += " <b><font color=\"" + Theme.star + "\">⚠</font></b>"
                        return t
                    }
                }
                Text {
                    objectName: "groceryLineSources"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: row.modelData.subtitle ?? ""
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            Label {
                objectName: "groceryInPantry"
                visible: row.modelData.inPantry ?? false
                text: "🏠"
                HoverHandler { id: pantryHover }
                ToolTip { visible: pantryHover.hovered; text: "In your pantry" }
            }
            Icon {
                objectName: "groceryStaple"
                visible: !(row.modelData.inPantry ?? false) && (row.modelData.staple ?? false)
                name: "kitchen"
                size: 18
                color: Theme.onSurfaceVariant
                HoverHandler { id: stapleHover }
                ToolTip { visible: stapleHover.hovered; text: "Pantry staple" }
            }
        }
        // qmllint enable deferred-property-id
    }
}

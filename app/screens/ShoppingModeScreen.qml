import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// Shopping mode: the list for the store in big rows. Finished sections fold to their header
// (a click opens them again); the display stays awake while the page is open. Keyboard: the
// arrows walk the rows, Space or Enter ticks a line or opens a finished section.
ScreenPage {
    id: screen
    objectName: "shoppingScreen"
    routeName: "/shopping"
    initialFocus: list

    ShoppingModeModel {
        id: shopping
        objectName: "shoppingModel"
        appState: App
    }
    onLeaving: shopping.close()

    header: PageHeader {
        objectName: "shoppingHeader"
        title: shopping.title
        flickable: list
        IconButton {
            objectName: "shoppingAisles"
            icon.name: "swap"
            tip: "Aisle order"
            onClicked: aislesSheet.show()
        }
    }

    ListView {
        id: list
        objectName: "shoppingList"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        clip: true
        visible: shopping.loaded && !shopping.empty
        model: shopping.rowModel
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        // A ticked line moves to the end of its section: the view stays, it scrolls only where
        // the keyboard goes.
        highlightFollowsCurrentItem: false
        activeFocusOnTab: true
        focus: true
        T.ScrollBar.vertical: ScrollBar {}
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                currentIndex = Math.max(0, Math.min(count - 1, currentIndex + (event.key === Qt.Key_Down ? 1 : -1)))
                positionViewAtIndex(currentIndex, ListView.Contain)
                event.accepted = true
                return
            }
            if (!currentItem || !(event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter))
                return
            // The ticked line moves to the end of its section; the keyboard stays at its place.
            const at = currentIndex
            currentItem.activate()
            currentIndex = Math.min(at, count - 1)
            event.accepted = true
        }
        footer: Item { width: 1; height: 48 }

        // qmllint disable unqualified
        delegate: T.ItemDelegate {
            id: row
            required property var modelData
            required property int index
            readonly property bool isLine: modelData.kind === "line"
            readonly property bool ticked: modelData.checked ?? false
            objectName: isLine ? "shoppingLine" + modelData.id : "shoppingSection_" + modelData.section
            width: list.width
            implicitHeight: isLine ? Math.max(64, content.implicitHeight + 24) : 48
            leftPadding: 12
            rightPadding: 12
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            Accessible.role: isLine ? Accessible.CheckBox : Accessible.Heading
            Accessible.checkable: isLine
            Accessible.checked: ticked
            Accessible.name: isLine ? modelData.label : modelData.label + ", " + modelData.right

            function activate() {
                if (isLine)
                    shopping.toggle(modelData.id)
                else
                    shopping.flipSection(modelData.section)
            }
            onClicked: activate()

            background: Rectangle {
                color: "transparent"
                StateLayer {
                    hovered: row.hovered && (row.isLine || row.modelData.finished)
                    pressed: row.down
                }
                FocusRing { shown: row.ListView.isCurrentItem && list.activeFocus; gap: -3 }
                Rectangle {
                    visible: row.isLine
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.outlineVariant
                }
            }
            // qmllint disable deferred-property-id
            contentItem: RowLayout {
                id: content
                spacing: 16
                Icon {
                    visible: row.isLine
                    name: row.ticked ? "check-circle" : "circle"
                    size: 32
                    color: row.ticked ? Theme.primary : Theme.outline
                }
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.label
                    wrapMode: Text.Wrap
                    font.family: row.isLine ? Theme.headlineSmall.family : Theme.labelLarge.family
                    font.pixelSize: row.isLine ? Theme.headlineSmall.pixelSize : Theme.labelLarge.pixelSize
                    font.weight: row.isLine ? Font.Normal : Font.Bold
                    font.letterSpacing: row.isLine ? 0 : 1.6
                    font.strikeout: row.ticked
                    color: row.isLine ? (row.ticked ? Theme.onSurfaceVariant : Theme.onSurface)
                                      : (row.modelData.finished ? Theme.onSurfaceVariant : Theme.primary)
                }
                Text {
                    visible: !row.isLine
                    objectName: "shoppingSectionRight"
                    text: row.modelData.right ?? ""
                    font: Theme.labelLarge
                    color: Theme.onSurfaceVariant
                }
            }
            // qmllint enable deferred-property-id
        }
        // qmllint enable unqualified
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: !shopping.loaded
    }
    Label {
        objectName: "shoppingEmpty"
        anchors.centerIn: parent
        visible: shopping.loaded && shopping.empty
        text: "The list is empty."
        font: Theme.headlineSmall
        color: Theme.onSurfaceVariant
    }

    AislesSheet {
        id: aislesSheet
    }
}

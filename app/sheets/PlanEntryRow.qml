import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// One planned meal in a day card: picture, title, the line under it and its menu button.
// A recipe opens on a click; a meal written as text opens its menu. It can be dragged onto
// another day or another meal.
T.ItemDelegate {
    id: row
    required property var entry
    // The keyboard's place in the week is here (drawn by the week, not by focus).
    property bool keyboardCurrent: false
    // A narrow column: a smaller picture, more lines, and the menu button only on hover.
    property bool compact: false
    signal menuRequested()
    signal dropped(var target)

    readonly property bool leftovers: entry.isLeftovers === true
    implicitWidth: 240
    implicitHeight: Math.max(56, content.implicitHeight + 12)
    padding: 6
    leftPadding: 8
    rightPadding: 0
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: entry.title + ", " + entry.subtitle

    onClicked: entry.isRecipe ? App.router.push("/recipe/" + entry.recipeId) : row.menuRequested()
    onPressAndHold: row.menuRequested()

    background: Rectangle {
        radius: 10
        color: row.keyboardCurrent ? Theme.alpha(Theme.primary, 0.12)
              : row.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
        border.width: row.keyboardCurrent ? 2 : 0
        border.color: Theme.primary
    }

    // qmllint disable deferred-property-id
    contentItem: RowLayout {
        id: content
        spacing: 10
        MealThumb {
            Layout.alignment: Qt.AlignTop
            size: row.compact ? 32 : 40
            imageUrl: row.entry.imageUrl
            isRecipe: row.entry.isRecipe
            opacity: row.leftovers ? 0.6 : 1
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                objectName: "mealTitle"
                Layout.fillWidth: true
                text: row.entry.title
                font: Theme.bodyMedium
                color: row.leftovers ? Theme.onSurfaceVariant : Theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: row.compact ? 3 : 2
                elide: Text.ElideRight
            }
            Label {
                objectName: "mealLine"
                Layout.fillWidth: true
                text: row.entry.subtitle
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: row.compact ? Text.Wrap : Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: row.compact ? 2 : 1
            }
        }
        IconButton {
            objectName: "mealMore"
            visible: !row.compact
            icon.name: "more"
            tip: "Meal menu"
            focusPolicy: Qt.NoFocus
            onClicked: row.menuRequested() // qmllint disable unqualified
        }
    }
    // qmllint enable deferred-property-id

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: row.menuRequested()
    }
    // Made only while the pointer is over a narrow row: a week holds many rows.
    Loader {
        anchors.right: parent.right
        anchors.top: parent.top
        active: row.compact && row.hovered
        sourceComponent: IconButton {
            objectName: "mealMoreOver"
            implicitWidth: 30
            implicitHeight: 30
            iconSize: 18
            icon.name: "more"
            tip: "Meal menu"
            containerColor: Theme.alpha(Theme.surfaceHigh, 0.92)
            focusPolicy: Qt.NoFocus
            onClicked: row.menuRequested() // qmllint disable unqualified
        }
    }
    DragHandler {
        id: dragHandler
        target: null
        acceptedButtons: Qt.LeftButton
        onActiveChanged: {
            if (active) {
                ghost.grabAndDrag()
            } else {
                ghost.release()
            }
        }
    }
    // A light copy follows the pointer while the real row stays in place.
    Item {
        id: ghost
        parent: row.T.Overlay.overlay
        width: row.width
        height: row.height
        visible: false
        Drag.keys: ["kw-plan-entry"]
        Drag.source: row
        Drag.hotSpot.x: width / 2
        Drag.hotSpot.y: height / 2
        function grabAndDrag() {
            const p = row.mapToItem(parent, 0, 0)
            x = p.x
            y = p.y
            visible = true
            Drag.active = true
        }
        function release() {
            const target = Drag.target
            Drag.drop()
            Drag.active = false
            visible = false
            if (target)
                row.dropped(target)
        }
        Loader {
            anchors.fill: parent
            active: ghost.visible
            sourceComponent: Rectangle {
                radius: 10
                color: Theme.surfaceHigh
                border.color: Theme.primary
                opacity: 0.9
                Label {
                    anchors.fill: parent
                    anchors.margins: 10
                    text: row.entry.title // qmllint disable unqualified
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Connections {
            target: dragHandler
            function onTranslationChanged() {
                if (!ghost.visible)
                    return
                const p = row.mapToItem(ghost.parent, dragHandler.translation.x, dragHandler.translation.y)
                ghost.x = p.x
                ghost.y = p.y
            }
        }
    }
}

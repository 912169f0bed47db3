pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The library menu: the choice is acted on after the sheet closes.
Drawer {
    id: sheet
    objectName: "libraryMenu"
    required property LibraryScreenModel screenModel
    edge: Qt.BottomEdge
    // Across the window (so the whole window dims); its content at most 640 wide and centred.
    width: parent ? parent.width : 640
    height: Math.min(column.implicitHeight + 24, (parent ? parent.height : 700) * 0.9)
    modal: true
    // Popups sit above the frame, outside its colours.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surfaceLow
    Material.foreground: Theme.onSurface
    font.family: Theme.bodyFamily
    Material.accent: Theme.primary
    Material.primary: Theme.primary

    property string chosen: ""
    onOpened: firstEntry.forceActiveFocus()
    onClosed: {
        if (chosen !== "")
            screenModel.menuAction(chosen)
        chosen = ""
    }

    component Entry: ItemDelegate {
        id: entry
        property string key
        Layout.fillWidth: true
        leftPadding: 20
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Accessible.role: Accessible.MenuItem
        onClicked: { sheet.chosen = key; sheet.close() }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
        Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()
        // The entry with the keyboard is always scrolled into view.
        onActiveFocusChanged: if (activeFocus) scroller.ensureVisible(entry)
    }

    Flickable {
        id: scroller
        width: Math.min(parent.width, 640)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { objectName: "libraryMenuScrollBar" }

        function ensureVisible(item) {
            var p = item.mapToItem(column, 0, 0)
            if (p.y < contentY)
                contentY = p.y
            else if (p.y + item.height > contentY + height)
                contentY = p.y + item.height - height
        }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0
            SectionHeading { text: "DISCOVER & ADD" }
            Entry { id: firstEntry; objectName: "menuSearch"; text: "Search your sites for a recipe"; key: "search" }
            Entry { objectName: "menuImport"; text: "Import recipes…"; key: "import" }
            Entry { objectName: "menuHub"; text: "Recipe hub"; key: "hub" }
            Entry { objectName: "menuHubStrip"; text: sheet.screenModel.hubMenuLabel; key: "toggleHubStrip" }
            SectionHeading { text: "KITCHEN" }
            Entry { objectName: "menuPantry"; text: "Pantry"; key: "pantry" }
            Entry { objectName: "menuUseItUp"; text: "Use it up (from the pantry)"; key: "useItUp" }
            SectionHeading { text: "CLEAN UP" }
            Entry { objectName: "menuDuplicates"; text: "Find duplicates"; key: "duplicates" }
            Entry { objectName: "menuFixQueue"; text: "Smart fix in bulk"; key: "fixQueue" }
            MenuSeparator { Layout.fillWidth: true }
            Entry { objectName: "menuSettings"; text: "Settings"; key: "settings" }
            Entry { objectName: "menuDesign"; text: "Design"; key: "design" }
            Entry { objectName: "menuSignOut"; text: "Sign out"; key: "signOut" }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The library menu: the choice is acted on after the sheet closes.
Drawer {
    id: sheet
    objectName: "libraryMenu"
    required property var screenModel
    edge: Qt.BottomEdge
    width: parent ? parent.width : 800
    height: Math.min(column.implicitHeight + 24, (parent ? parent.height : 700) * 0.9)
    modal: true
    // Popups sit above the frame, outside its colours.
    Material.theme: App.systemDark ? Material.Dark : Material.Light
    Material.accent: "#2e7d5b"
    Material.primary: "#2e7d5b"

    property string chosen: ""
    onClosed: {
        if (chosen !== "")
            screenModel.menuAction(chosen)
        chosen = ""
    }

    component Heading: Label {
        Layout.leftMargin: 20
        Layout.topMargin: 10
        font.pixelSize: 12
        font.bold: true
        font.letterSpacing: 1
        opacity: 0.6
    }
    component Entry: ItemDelegate {
        property string key
        Layout.fillWidth: true
        leftPadding: 20
        Accessible.name: text
        onClicked: { sheet.chosen = key; sheet.close() }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Heading { text: "DISCOVER & ADD" }
        Entry { text: "Search your sites for a recipe"; key: "search" }
        Entry { text: "Import recipes…"; key: "import" }
        Entry { text: "Recipe hub"; key: "hub" }
        Entry { objectName: "menuHubStrip"; text: sheet.screenModel.hubMenuLabel; key: "toggleHubStrip" }
        Heading { text: "KITCHEN" }
        Entry { objectName: "menuPantry"; text: "Pantry"; key: "pantry" }
        Entry { text: "Use it up (from the pantry)"; key: "useItUp" }
        Heading { text: "CLEAN UP" }
        Entry { text: "Find duplicates"; key: "duplicates" }
        Entry { text: "Smart fix in bulk"; key: "fixQueue" }
        MenuSeparator { Layout.fillWidth: true }
        Entry { text: "Settings"; key: "settings" }
    }
}

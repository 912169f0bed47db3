pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The library menu: the choice is acted on after the sheet closes.
Sheet {
    id: sheet
    objectName: "libraryMenu"
    required property LibraryScreenModel screenModel

    property string chosen: ""
    onOpened: firstEntry.forceActiveFocus()
    onClosed: {
        if (chosen !== "")
            screenModel.menuAction(chosen)
        chosen = ""
    }

    component Entry: ListItem {
        property string key
        Layout.fillWidth: true
        arrowKeys: true
        Accessible.role: Accessible.MenuItem
        onClicked: { sheet.chosen = key; sheet.close() }
    }

    SectionHeading { text: "DISCOVER & ADD" }
    Entry { id: firstEntry; objectName: "menuSearch"; icon.name: "globe-search"; text: "Search your sites for a recipe"; key: "search" }
    Entry { objectName: "menuImport"; icon.name: "link"; text: "Import recipes…"; key: "import" }
    Entry { objectName: "menuHub"; icon.name: "globe"; text: "Recipe hub"; key: "hub" }
    Entry { objectName: "menuHubStrip"; icon.name: "globe"; text: sheet.screenModel.hubMenuLabel; key: "toggleHubStrip" }
    SectionHeading { text: "KITCHEN" }
    Entry { objectName: "menuPantry"; icon.name: "kitchen"; text: "Pantry"; key: "pantry" }
    Entry { objectName: "menuUseItUp"; icon.name: "egg"; text: "Use it up (from the pantry)"; key: "useItUp" }
    SectionHeading { text: "CLEAN UP" }
    Entry { objectName: "menuDuplicates"; icon.name: "book"; text: "Find duplicates"; key: "duplicates" }
    Entry { objectName: "menuFixQueue"; icon.name: "pencil"; text: "Smart fix in bulk"; key: "fixQueue" }
    MenuSeparator { Layout.fillWidth: true }
    Entry { objectName: "menuSettings"; icon.name: "sliders"; text: "Settings"; key: "settings" }
}

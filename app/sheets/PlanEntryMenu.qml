pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// A planned meal's choices. The sheet closes first; `chosen` then carries the choice and the meal.
Sheet {
    id: sheet
    objectName: "planEntryMenu"
    property var entry: ({})
    property string choice: ""
    signal chosen(string key, var entry)

    readonly property bool recipe: entry.isRecipe === true
    readonly property bool leftovers: entry.isLeftovers === true

    function openFor(e) {
        entry = e
        choice = ""
        open()
    }
    onOpened: firstEntry.forceActiveFocus()
    onClosed: {
        const key = choice
        choice = ""
        if (key !== "")
            sheet.chosen(key, sheet.entry)
    }

    component Entry: ListItem {
        property string key
        Layout.fillWidth: true
        arrowKeys: true
        Accessible.role: Accessible.MenuItem
        onClicked: { sheet.choice = key; sheet.close() }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.bottomMargin: 6
        spacing: 2
        Label {
            objectName: "entryMenuTitle"
            Layout.fillWidth: true
            text: sheet.entry.plainTitle ?? ""
            font.family: Theme.bodyFamily
            font.pixelSize: Theme.titleMedium.pixelSize
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        Label {
            text: (sheet.entry.slotLabel ?? "") + " · " + (sheet.entry.dayLabel ?? "")
            color: Theme.onSurfaceVariant
        }
    }
    // The first row shown takes the keyboard.
    readonly property Item firstEntry: sheet.recipe ? openEntry : slotEntry
    Entry { id: openEntry; objectName: "menuOpenRecipe"; visible: sheet.recipe; icon.name: "book"; text: "Open recipe"; key: "open" }
    Entry { objectName: "menuServings"; visible: sheet.recipe; icon.name: "group"; text: "Change servings"; key: "servings" }
    Entry { id: slotEntry; objectName: "menuSlot"; icon.name: "cutlery"; text: "Change meal"; key: "slot" }
    Entry { objectName: "menuMove"; icon.name: "calendar"; text: "Move to another day"; key: "move" }
    Entry {
        objectName: "menuLeftovers"
        visible: sheet.recipe && !sheet.leftovers
        icon.name: "recycle"
        text: "Makes leftovers…"
        subtitle: "Same meal on the following days, nothing to buy or cook"
        key: "leftovers"
    }
    Entry {
        objectName: "menuCook"
        icon.name: "person"
        text: (sheet.entry.cookName ?? "") !== "" ? "Cook: " + sheet.entry.cookName : "Who's cooking?"
        key: "cook"
    }
    Entry {
        objectName: "menuGrocery"
        visible: sheet.recipe && !sheet.leftovers
        icon.name: "basket"
        text: "Add ingredients to grocery list"
        key: "grocery"
    }
    Entry {
        objectName: "menuConduct"
        visible: sheet.recipe && !sheet.leftovers
        icon.name: "clock"
        text: "Cook this day together"
        subtitle: "One timeline — everything ready at the same moment"
        key: "conduct"
    }
    Entry { objectName: "menuRemove"; icon.name: "bin"; text: "Remove from plan"; key: "remove" }
}

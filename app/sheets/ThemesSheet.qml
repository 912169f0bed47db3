pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The weekly themes: a cookbook or tag per dinner, read from the planner's rules when opened.
// "Save themes" stores them; dismissing keeps what was there.
Sheet {
    id: sheet
    objectName: "themesSheet"
    sideMargin: 24
    spacing: 10

    // Opens once the rules are in; a failure to read them is shown as a message.
    function show() { themes.load() }
    property Item firstChoice: null
    onOpened: sheet.firstChoice?.forceActiveFocus()

    ThemesModel {
        id: themes
        objectName: "themesModel"
        appState: App
        onLoaded: sheet.open()
    }

    Label {
        Layout.fillWidth: true
        text: "Weekly themes"
        font: Theme.titleLarge
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        text: "Taco Tuesday, pizza Friday: pick a cookbook or tag per dinner and the auto-planner only suggests from it (anything goes if nothing there fits)."
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    Repeater {
        model: 7
        RowLayout {
            id: dayRow
            required property int index
            readonly property int weekday: index + 1
            Layout.fillWidth: true
            spacing: 12
            Component.onCompleted: if (index === 0) sheet.firstChoice = choice
            Label {
                Layout.preferredWidth: 112
                text: PlanDays.longWeekday(dayRow.weekday)
            }
            ComboBox {
                id: choice
                objectName: "themeChoice" + dayRow.weekday
                Layout.fillWidth: true
                model: themes.options
                textRole: "label"
                currentIndex: themes.shownIndexes[dayRow.index] ?? 0
                onActivated: (i) => themes.choose(dayRow.weekday, i)
                Accessible.name: PlanDays.longWeekday(dayRow.weekday)
            }
        }
    }
    Button {
        objectName: "themesSave"
        Layout.fillWidth: true
        Layout.topMargin: 8
        kind: "filled"
        icon.name: "check"
        text: "Save themes"
        onClicked: {
            sheet.close()
            themes.save()
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Settings": the account, the administrators' tools, library upkeep, the kitchen, sharing and
// the lock, the look and updates, signing out and what this program is.
ScreenPage {
    id: screen
    objectName: "settingsScreen"
    routeName: "/settings"
    initialFocus: accountRow

    SettingsScreenModel {
        id: settings
        objectName: "settingsModel"
        appState: App
        onSorted: (title, lines) => {
            sortedDialog.title = title
            sortedDialog.lines = lines
            sortedDialog.open()
        }
    }

    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "settingsHeader"
        title: "Settings"
        flickable: scroller.contentItem as Flickable
    }

    component Row: ListItem {
        id: row
        // A ring takes the icon's place while the row's work runs.
        property bool busy: false
        Layout.fillWidth: true
        subtitleLines: 3
        arrowKeys: true
        Rectangle {
            visible: row.busy
            x: row.leftPadding - 2
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            color: Theme.surface
            BusyIndicator {
                anchors.fill: parent
                running: parent.visible
            }
        }
    }

    ScrollView {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(720, scroller.availableWidth)
            x: (scroller.availableWidth - width) / 2
            spacing: 0

            Row {
                id: accountRow
                objectName: "settingsAccount"
                icon.name: "person"
                text: settings.accountTitle
                subtitle: settings.accountLine
                trailing: "›"
                onClicked: App.router.push("/settings/profile")
            }

            SectionHeading { visible: settings.isAdmin; text: "ADMIN" }
            Row {
                objectName: "settingsServer"
                visible: settings.isAdmin
                icon.name: "server"
                text: "Server settings"
                subtitle: "Kroger, Instacart and AI keys; sign-ups. Admin only."
                onClicked: App.router.push("/settings/server")
            }
            Row {
                objectName: "settingsUsers"
                visible: settings.isAdmin
                icon.name: "group"
                text: "User accounts"
                subtitle: "Who can sign in; admins and members. Admin only."
                onClicked: App.router.push("/settings/users")
            }
            Row {
                objectName: "settingsLogs"
                visible: settings.isAdmin
                icon.name: "list"
                text: "Logs"
                subtitle: "Errors and events from this app, the website and the server — including every Fred Meyer cart step. Admin only."
                onClicked: App.router.push("/settings/logs")
            }

            SectionHeading { text: "LIBRARY" }
            Row {
                objectName: "settingsImport"
                icon.name: "link"
                text: "Import recipes"
                subtitle: "From a JustTheRecipe PDF, a JSON export, or a list of links."
                onClicked: App.router.push("/import")
            }
            Row {
                objectName: "settingsDuplicates"
                icon.name: "book"
                text: "Find duplicates"
                subtitle: "Same link or title saved twice? Keep one, merge the rest into it."
                onClicked: App.router.push("/duplicates")
            }
            Row {
                objectName: "settingsFixQueue"
                icon.name: "pencil"
                text: "Smart fix in bulk"
                subtitle: "Find recipes with unparsed ingredients, run-on steps or messy titles; tidy them with AI and approve each."
                onClicked: App.router.push("/fix-queue")
            }
            Row {
                objectName: "settingsSortCourses"
                icon.name: "cutlery"
                text: "Sort recipes into courses"
                subtitle: "Mains, sides, breakfasts, desserts… — the auto-planner only puts mains in dinner slots. Uses the AI key."
                busy: settings.sorting
                onClicked: if (!settings.sorting) sortDialog.open()
            }

            SectionHeading { text: "KITCHEN" }
            Row {
                objectName: "settingsPantry"
                icon.name: "kitchen"
                text: "Pantry"
                subtitle: "What you have at home — pre-ticks the list, powers “uses what I have”."
                onClicked: App.router.go("/pantry")
            }

            SectionHeading { text: "SHARING & SECURITY" }
            Row {
                objectName: "settingsHousehold"
                icon.name: "group"
                text: "Household"
                subtitle: "Share your library, meal plan and grocery list with family."
                onClicked: App.router.push("/settings/household")
            }
            Row {
                objectName: "settingsHomeAutomation"
                icon.name: "bulb"
                text: "Home automation"
                subtitle: "API keys for Home Assistant, voice assistants and calendars — dinner on a wall tablet, the list by voice."
                onClicked: App.router.push("/settings/home-automation")
            }
            Row {
                id: lockRow
                objectName: "settingsLock"
                icon.name: "fingerprint"
                text: "Unlock with fingerprint or face"
                subtitle: settings.lockLine
                rightPadding: 20 + lockSwitch.width + 12
                // Not disabled while a prompt is open: the keyboard would lose its place.
                // A lock left on when the device stopped answering can still be turned off.
                enabled: App.appLock.available || App.appLock.enabled
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: App.appLock.enabled
                onClicked: if (!App.appLock.busy) App.appLock.requestEnabled(!App.appLock.enabled)
                Switch {
                    id: lockSwitch
                    objectName: "settingsLockSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    enabled: lockRow.enabled && !App.appLock.busy
                    checked: App.appLock.enabled
                    onToggled: App.appLock.requestEnabled(checked)
                    Accessible.ignored: true
                }
            }

            SectionHeading { text: "APP" }
            Row {
                objectName: "settingsDesign"
                icon.name: "palette"
                text: "Design"
                subtitle: settings.designLine
                onClicked: {
                    settings.refreshDesigns()
                    designSheet.open()
                }
            }
            Row {
                id: updateRow
                objectName: "settingsUpdate"
                icon.name: "update"
                text: "Check for updates"
                subtitle: settings.updateLine
                rightPadding: 20 + (downloadButton.visible ? downloadButton.width + 12 : 0)
                busy: settings.updateRunning
                onClicked: if (!settings.updateRunning) App.update.checkNow()
                Button {
                    id: downloadButton
                    objectName: "settingsUpdateDownload"
                    visible: settings.offerDownload
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Download"
                    kind: "tonal"
                    onClicked: App.update.install()
                }
            }
            Row {
                objectName: "settingsLogOut"
                icon.name: "logout"
                text: "Log out"
                danger: true
                onClicked: settings.signOut()
            }

            RowLayout {
                objectName: "settingsAbout"
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 16
                Image {
                    source: "image://assets/kettlewise.svg"
                    sourceSize.width: 96
                    sourceSize.height: 96
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: "Kettlewise"; font: Theme.titleMedium }
                    Label {
                        objectName: "settingsAboutLine"
                        Layout.fillWidth: true
                        text: settings.aboutLine
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    DesignSheet {
        id: designSheet
    }

    Dialog {
        id: sortDialog
        objectName: "sortCoursesDialog"
        title: "Sort recipes into courses?"
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Every recipe you have not pinned a course on is sent to the model (titles and ingredient names only). Takes a few seconds per 40 recipes."
        }
        buttons: [
            Button { objectName: "sortCoursesCancel"; text: "Cancel"; kind: "text"; onClicked: sortDialog.close() },
            Button {
                objectName: "sortCoursesGo"
                text: "Sort"
                kind: "filled"
                onClicked: {
                    sortDialog.close()
                    settings.sortCourses()
                }
            }
        ]
    }

    Dialog {
        id: sortedDialog
        objectName: "sortedDialog"
        property list<string> lines
        Repeater {
            model: sortedDialog.lines
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
            }
        }
        buttons: [
            Button { objectName: "sortedOk"; text: "OK"; kind: "filled"; onClicked: sortedDialog.close() }
        ]
    }
}

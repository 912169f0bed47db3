pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Home automation": keys for Home Assistant, Node-RED, calendar apps and scripts. A key reads
// the household's plan, list, pantry and recipes and changes only what it was allowed to.
ScreenPage {
    id: screen
    objectName: "homeAutomationScreen"
    routeName: "/settings/home-automation"
    initialFocus: guideButton

    HomeAutomationModel {
        id: keys
        objectName: "homeAutomationModel"
        appState: App
        onKeyMade: (key, name, calendarUrl) => newKeyDialog.show(key, name, calendarUrl)
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: keys.reload()
    }

    FocusInView { scroller: scroller; column: column }

    // Monospace text to copy, in a box of its own.
    component CopyBox: Rectangle {
        id: box
        property alias text: boxText.text
        Layout.fillWidth: true
        implicitHeight: boxText.implicitHeight + 20
        radius: 8
        color: Theme.surfaceContainer
        border.width: 1
        border.color: Theme.outlineVariant
        TextEdit {
            id: boxText
            x: 10
            y: 10
            width: box.width - 20
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: 14
            color: Theme.onSurface
            selectionColor: Theme.primary
            selectedTextColor: Theme.onPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    header: PageHeader {
        objectName: "homeAutomationHeader"
        title: "Home automation"
        flickable: scroller.contentItem as Flickable
        IconButton {
            objectName: "homeAutomationGuide"
            icon.name: "open-new"
            tip: "Set-up guide"
            onClicked: keys.openGuide()
        }
    }

    ScrollView {
        id: scroller
        objectName: "homeAutomationScroller"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(640, scroller.availableWidth - 32)
            x: (scroller.availableWidth - width) / 2
            spacing: 8

            Item { Layout.preferredHeight: 4 }

            Card {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10
                    RowLayout {
                        spacing: 12
                        Icon { name: "home"; size: 28; color: Theme.primary }
                        Label {
                            Layout.fillWidth: true
                            text: "Connect your smart home"
                            font: Theme.titleMedium
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Tonight’s dinner on a wall tablet, “add eggs to the grocery list” by voice, the meal plan as a calendar — with Home Assistant, Node-RED, calendar apps or your own scripts."
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "A key reads your meal plan, grocery list, pantry and recipes and changes only what you allow. It can’t sign in, see your password or reach anything admin."
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                        wrapMode: Text.Wrap
                    }
                    Button {
                        id: guideButton
                        objectName: "homeAutomationHaGuide"
                        kind: "tonal"
                        icon.name: "open-new"
                        text: "Home Assistant set-up guide"
                        onClicked: keys.openGuide("home-assistant")
                    }
                }
            }

            SectionHeading { text: "YOUR KEYS"; Layout.leftMargin: 4; Layout.topMargin: 16 }

            RowLayout {
                objectName: "homeAutomationFailure"
                Layout.fillWidth: true
                visible: keys.errorText !== "" && !keys.loading
                spacing: 12
                Icon { name: "error"; size: 22; color: Theme.error }
                Label {
                    objectName: "homeAutomationError"
                    Layout.fillWidth: true
                    text: keys.errorText
                    color: Theme.error
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "homeAutomationRetry"
                    kind: "text"
                    text: "Retry"
                    onClicked: keys.reload()
                }
            }
            BusyIndicator {
                objectName: "homeAutomationLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: keys.loading && keys.rows.length === 0 && keys.errorText === ""
                running: visible
            }
            ColumnLayout {
                objectName: "homeAutomationEmpty"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                visible: keys.loaded && !keys.loading && keys.errorText === "" && keys.rows.length === 0
                spacing: 4
                Label { text: "No keys yet"; font: Theme.titleSmall }
                Label {
                    Layout.fillWidth: true
                    text: "Make one for each thing you connect, so you can revoke them one at a time."
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
            Repeater {
                model: keys.errorText === "" ? keys.rows : []
                delegate: ListItem {
                    id: keyRow
                    required property var modelData
                    required property int index
                    objectName: "homeAutomationKey" + index
                    Layout.fillWidth: true
                    leftPadding: 4
                    rightPadding: revokeButton.width + 12
                    arrowKeys: true
                    icon.name: "key"
                    text: modelData.name
                    subtitle: modelData.hint + "\n" + modelData.can + "\n" + modelData.use
                    subtitleLines: 3
                    // The row itself does nothing; Enter on it asks to revoke, as its button does.
                    onClicked: revokeDialog.ask(modelData.id, modelData.name)
                    Button {
                        id: revokeButton
                        objectName: "homeAutomationRevoke" + keyRow.index
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "text"
                        danger: true
                        text: "Revoke"
                        onClicked: revokeDialog.ask(keyRow.modelData.id, keyRow.modelData.name)
                    }
                }
            }
            // Room for the floating button over the last row.
            Item { Layout.preferredHeight: 88 }
        }
    }

    FloatingAction {
        id: makeButton
        objectName: "homeAutomationMake"
        visible: keys.canMake
        text: "Make a key"
        icon.name: keys.busy ? "" : "key"
        // Ignored while busy rather than disabled, which would drop the keyboard.
        onClicked: if (!keys.busy) createSheet.start()
        BusyIndicator {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            visible: keys.busy
            running: visible
        }
    }

    Sheet {
        id: createSheet
        objectName: "homeAutomationCreate"
        sideMargin: 24
        spacing: 10
        property string zone: "UTC"
        function start() {
            nameField.text = ""
            for (let i = 0; i < scopeBoxes.count; ++i) {
                const box = scopeBoxes.itemAt(i) as CheckBox
                box.checked = keys.scopeChoices[i].ticked
            }
            zone = keys.startZone
            open()
        }
        function chosenScopes() {
            const out = []
            for (let i = 0; i < scopeBoxes.count; ++i) {
                if ((scopeBoxes.itemAt(i) as CheckBox).checked)
                    out.push(keys.scopeChoices[i].scope)
            }
            return out
        }
        function finish() {
            const scopes = chosenScopes()
            close()
            keys.create(nameField.text, scopes, zone)
        }
        onOpened: nameField.forceActiveFocus()

        Label {
            Layout.fillWidth: true
            text: "Make a key"
            font: Theme.titleLarge
            Accessible.role: Accessible.Heading
        }
        EditField {
            id: nameField
            objectName: "homeAutomationName"
            Layout.fillWidth: true
            label: "Name"
            placeholderText: "Home Assistant"
            maximumLength: 60
            escapeClears: false
            inputMethodHints: Qt.ImhNoPredictiveText
            onAccepted: createSheet.finish()
        }
        Label { Layout.topMargin: 6; text: "It may"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
        CheckBox {
            objectName: "homeAutomationRead"
            text: "Read your meal plan, grocery list, pantry and recipes"
            checked: true
            enabled: false
        }
        Repeater {
            id: scopeBoxes
            model: keys.scopeChoices
            CheckBox {
                required property var modelData
                objectName: "homeAutomationScope_" + modelData.scope
                text: modelData.label
                checked: modelData.ticked
            }
        }
        Label {
            Layout.fillWidth: true
            text: "For a calendar or a display, leave the boxes empty — a read-only key is safest wherever the address could be seen."
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        ListItem {
            objectName: "homeAutomationZone"
            Layout.fillWidth: true
            leftPadding: 0
            icon.name: "clock"
            text: "Timezone — what “today” means"
            subtitle: createSheet.zone.replace(/_/g, " ")
            onClicked: zonePicker.pick(createSheet.zone)
        }
        Button {
            objectName: "homeAutomationCreateKey"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            kind: "filled"
            text: "Create key"
            onClicked: createSheet.finish()
        }
    }

    Dialog {
        id: zonePicker
        objectName: "homeAutomationZonePicker"
        title: "Timezone"
        width: Math.min(420, screen.width - 48)
        property string current
        function pick(zone) {
            current = zone
            zoneSearch.text = ""
            zoneList.model = keys.zoneChoices("")
            open()
        }
        onOpened: {
            zoneSearch.forceActiveFocus()
            const i = zoneList.model.findIndex(z => z.name === current)
            zoneList.positionViewAtIndex(Math.max(0, i), ListView.Center)
        }
        EditField {
            id: zoneSearch
            objectName: "homeAutomationZoneSearch"
            Layout.fillWidth: true
            icon: "search"
            placeholderText: "City or region"
            Accessible.name: "City or region"
            escapeClears: false
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: zoneList.model = keys.zoneChoices(text)
            Keys.onDownPressed: (zoneList.itemAtIndex(0) as Item)?.forceActiveFocus()
            onAccepted: {
                if (zoneList.count > 0) {
                    createSheet.zone = zoneList.model[0].name
                    zonePicker.close()
                }
            }
        }
        ListView {
            id: zoneList
            objectName: "homeAutomationZones"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(360, screen.height - 260)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: ScrollBar {}
            delegate: ListItem {
                required property var modelData
                required property int index
                objectName: "homeAutomationZone_" + modelData.name
                width: ListView.view.width
                arrowKeys: true
                text: modelData.label
                mark: modelData.name === zonePicker.current ? "check" : ""
                checked: modelData.name === zonePicker.current
                Keys.onUpPressed: (event) => {
                    if (index === 0)
                        zoneSearch.forceActiveFocus()
                    else
                        event.accepted = false
                }
                onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(index, ListView.Contain)
                onClicked: {
                    createSheet.zone = modelData.name
                    zonePicker.close()
                }
            }
        }
        buttons: [
            Button {
                objectName: "homeAutomationZoneCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: zonePicker.reject()
            }
        ]
    }

    Dialog {
        id: newKeyDialog
        objectName: "homeAutomationNewKey"
        width: Math.min(560, screen.width - 48)
        // Only its buttons close it: the key is never shown again.
        closePolicy: T.Popup.NoAutoClose
        property string key
        property string calendarUrl
        function show(key, name, calendarUrl) {
            newKeyDialog.key = key
            newKeyDialog.calendarUrl = calendarUrl
            title = "Key for “" + name + "”"
            open()
        }
        onOpened: copyKeyButton.forceActiveFocus(Qt.TabFocusReason)
        // The program keeps no copy once the dialog is done.
        onClosed: {
            key = ""
            calendarUrl = ""
        }
        Label {
            Layout.fillWidth: true
            text: "Copy it now — for your safety it is never shown again."
            color: Theme.error
            wrapMode: Text.Wrap
        }
        CopyBox { objectName: "homeAutomationKeyText"; text: newKeyDialog.key }
        Button {
            id: copyKeyButton
            objectName: "homeAutomationCopyKey"
            kind: "tonal"
            icon.name: "copy"
            text: "Copy key"
            onClicked: keys.copy(newKeyDialog.key, "Key")
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Calendar address (it contains the key — keep it private):"
            wrapMode: Text.Wrap
        }
        CopyBox { objectName: "homeAutomationCalendarText"; text: newKeyDialog.calendarUrl }
        Button {
            objectName: "homeAutomationCopyCalendar"
            kind: "tonal"
            icon.name: "copy"
            text: "Copy address"
            onClicked: keys.copy(newKeyDialog.calendarUrl, "Calendar address")
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "In Home Assistant: put \"Bearer <key>\" in secrets.yaml as kettlewise_auth, then paste the sensors and voice commands from the set-up guide."
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        buttons: [
            Button {
                objectName: "homeAutomationNewKeyGuide"
                text: "Set-up guide"
                kind: "text"
                onClicked: keys.openGuide("home-assistant")
            },
            Button {
                objectName: "homeAutomationNewKeyDone"
                text: "Done"
                kind: "filled"
                onClicked: newKeyDialog.accept()
            }
        ]
    }

    Dialog {
        id: revokeDialog
        objectName: "homeAutomationRevokeDialog"
        width: Math.min(440, screen.width - 48)
        property double keyId: 0
        function ask(id, name) {
            keyId = id
            title = "Revoke “" + name + "”?"
            open()
        }
        onOpened: revokeCancel.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: keys.revoke(keyId)
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Anything using this key stops working straight away."
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: revokeCancel
                objectName: "homeAutomationRevokeCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: revokeDialog.reject()
            },
            Button {
                objectName: "homeAutomationRevokeConfirm"
                text: "Revoke"
                kind: "filled"
                danger: true
                onClicked: revokeDialog.accept()
            }
        ]
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Server settings": the Kroger cart keys, smart clean-up's language model, Instacart links and
// sign-ups. Secret boxes start empty; a stored secret is kept unless something is typed.
ScreenPage {
    id: screen
    objectName: "adminSettingsScreen"
    routeName: "/settings/server"
    initialFocus: clientIdField

    readonly property bool busy: server.busy
    // The stored settings, read by key.
    readonly property var settings: server.settings
    property bool llmClearKey: false
    property bool instacartClearKey: false
    property bool allowRegistration: true

    // Controls are disabled while saving or testing, which takes the keyboard away: it goes back
    // to where it was once the work is done.
    property Item focusBeforeBusy: null
    onBusyChanged: {
        if (busy) {
            focusBeforeBusy = Window.activeFocusItem
        } else if (focusBeforeBusy) {
            focusBeforeBusy.forceActiveFocus()
            focusBeforeBusy = null
        }
    }

    AdminSettingsModel {
        id: server
        objectName: "adminSettingsModel"
        appState: App
        onApplied: screen.fill()
        onTestFinished: (title, message) => {
            testDialog.title = title
            testDialog.message = message
            testDialog.open()
        }
    }

    function fill() {
        const s = screen.settings
        clientIdField.text = s.krogerClientId
        secretField.text = ""
        redirectField.text = s.krogerRedirectUri
        chainField.text = s.krogerChain
        modalityBox.currentIndex = s.krogerModality === "DELIVERY" ? 1 : 0
        cartField.text = s.krogerCartUrl
        providerBox.currentIndex = s.llmProvider === "openai" ? 1 : 0
        llmKeyField.text = ""
        modelField.text = s.llmModel
        baseUrlField.text = s.llmBaseUrl
        instacartField.text = ""
        screen.llmClearKey = false
        screen.instacartClearKey = false
        screen.allowRegistration = s.allowRegistration
    }
    function save() {
        server.save({
            allowRegistration: screen.allowRegistration,
            krogerClientId: clientIdField.text,
            krogerSecret: secretField.text,
            krogerRedirectUri: redirectField.text,
            krogerChain: chainField.text,
            krogerModality: modalityBox.currentIndex === 1 ? "DELIVERY" : "PICKUP",
            krogerCartUrl: cartField.text,
            llmProvider: providerBox.currentIndex === 1 ? "openai" : "anthropic",
            llmKey: llmKeyField.text,
            llmClearKey: screen.llmClearKey,
            llmModel: modelField.text,
            llmBaseUrl: baseUrlField.text,
            instacartKey: instacartField.text,
            instacartClearKey: screen.instacartClearKey
        })
    }

    component Note: Label {
        Layout.fillWidth: true
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    component Heading: Label {
        Layout.fillWidth: true
        Layout.topMargin: 16
        font: Theme.titleMedium
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    component Box: EditField {
        Layout.fillWidth: true
        // Filled from the server: Escape leaves the page rather than wiping a box.
        escapeClears: false
        enabled: !screen.busy
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onAccepted: screen.save()
    }

    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "adminSettingsHeader"
        title: "Server settings"
        flickable: scroller.contentItem as Flickable
    }

    BusyIndicator {
        objectName: "adminSettingsLoading"
        anchors.centerIn: parent
        visible: server.loading
        running: visible
    }
    Label {
        objectName: "adminSettingsError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 48)
        visible: !server.loading && server.errorText !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: server.errorText
        color: Theme.error
    }

    ScrollView {
        id: scroller
        objectName: "adminSettingsScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        visible: !server.loading && server.errorText === ""

        ColumnLayout {
            id: column
            width: Math.min(600, scroller.availableWidth - 40)
            x: (scroller.availableWidth - width) / 2
            spacing: 12

            Heading { Layout.topMargin: 4; text: "Kroger / Fred Meyer cart" }
            Note {
                text: "The keys come from your application on the Kroger developer site. The redirect URL registered there must be exactly the one below."
            }
            Box {
                id: clientIdField
                objectName: "adminKrogerClientId"
                label: "Client ID"
            }
            Box {
                id: secretField
                objectName: "adminKrogerSecret"
                label: "Client secret"
                echoMode: TextInput.Password
                placeholderText: screen.settings.krogerHasSecret ? "•••••••• saved — leave blank to keep" : "paste the secret"
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Component.onCompleted: secretField.Accessible.name = label
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Box {
                    id: redirectField
                    objectName: "adminKrogerRedirect"
                    label: "Redirect URL"
                }
                Button {
                    objectName: "adminKrogerUseDefault"
                    kind: "text"
                    text: "Use default"
                    onClicked: redirectField.text = screen.settings.defaultRedirectUri
                }
            }
            Note { text: "Register this exact URL in the Kroger app" }
            Box {
                id: chainField
                objectName: "adminKrogerChain"
                label: "Preferred store chain"
                inputMethodHints: Qt.ImhNoPredictiveText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "Default fulfilment"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
                ComboBox {
                    id: modalityBox
                    objectName: "adminKrogerModality"
                    Layout.fillWidth: true
                    enabled: !screen.busy
                    model: ["Pickup", "Delivery"]
                    Accessible.name: "Default fulfilment"
                }
            }
            Box {
                id: cartField
                objectName: "adminKrogerCart"
                label: "Cart link"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Button {
                    objectName: "adminKrogerTest"
                    kind: "tonal"
                    text: "Test Kroger connection"
                    enabled: !screen.busy && screen.settings.krogerEnabled === true
                    onClicked: server.test("kroger")
                }
                Note {
                    objectName: "adminKrogerLine"
                    text: server.krogerLine
                }
            }

            Heading { text: "Smart clean-up (photos, screenshots, pasted text)" }
            Note {
                text: "Optional. With an API key, text read from a photo is handed to a language model for a clean, structured recipe; without one the built-in parser does the job. The key never leaves the server."
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "Provider"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
                ComboBox {
                    id: providerBox
                    objectName: "adminLlmProvider"
                    Layout.fillWidth: true
                    enabled: !screen.busy
                    model: ["Anthropic (Claude)", "OpenAI-compatible"]
                    Accessible.name: "Provider"
                }
            }
            Box {
                id: llmKeyField
                objectName: "adminLlmKey"
                label: "API key"
                echoMode: TextInput.Password
                placeholderText: screen.settings.llmHasKey ? "•••••••• saved — leave blank to keep" : "paste the key"
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Component.onCompleted: llmKeyField.Accessible.name = "Language model API key"
            }
            CheckBox {
                objectName: "adminLlmClearKey"
                visible: screen.settings.llmHasKey === true
                enabled: !screen.busy
                text: "Remove the saved key (turn smart clean-up off)"
                checked: screen.llmClearKey
                onToggled: screen.llmClearKey = checked
            }
            Box {
                id: modelField
                objectName: "adminLlmModel"
                label: "Model"
                placeholderText: screen.settings.llmDefaultModel ?? ""
            }
            Note { text: "blank = " + (screen.settings.llmDefaultModel ?? "") }
            Box {
                id: baseUrlField
                objectName: "adminLlmBaseUrl"
                label: "API base URL"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            }
            Note { text: "only for self-hosted / proxy endpoints" }

            Heading { text: "Instacart shopping links" }
            Note {
                text: "Optional. A free key from Instacart's Developer Platform turns the grocery list into a pre-filled Instacart link (Safeway, WinCo, Piggly Wiggly and many more). The key never leaves the server."
            }
            Box {
                id: instacartField
                objectName: "adminInstacartKey"
                label: "API key"
                echoMode: TextInput.Password
                placeholderText: screen.settings.instacartHasKey ? "•••••••• (saved — leave blank to keep)" : "paste the key"
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Component.onCompleted: instacartField.Accessible.name = "Instacart API key"
            }
            SwitchRow {
                objectName: "adminInstacartClearKey"
                Layout.fillWidth: true
                visible: screen.settings.instacartHasKey === true
                enabled: !screen.busy
                text: "Remove the saved key"
                on: screen.instacartClearKey
                onFlipped: (on) => screen.instacartClearKey = on
            }

            Button {
                objectName: "adminLlmTest"
                Layout.topMargin: 8
                kind: "tonal"
                text: "Test smart clean-up"
                enabled: !screen.busy && screen.settings.llmHasKey === true
                onClicked: server.test("llm")
            }

            Heading { text: "Accounts" }
            SwitchRow {
                objectName: "adminAllowSignUps"
                Layout.fillWidth: true
                enabled: !screen.busy
                text: "Allow new sign-ups"
                on: screen.allowRegistration
                onFlipped: (on) => screen.allowRegistration = on
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 12
                Button {
                    objectName: "adminSettingsSave"
                    kind: "filled"
                    text: screen.busy ? "" : "Save"
                    implicitWidth: 112
                    enabled: !screen.busy
                    onClicked: screen.save()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        visible: screen.busy
                        running: visible
                    }
                }
                Note { text: "Stored in data/config.json on the server." }
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    Dialog {
        id: testDialog
        objectName: "adminTestDialog"
        property string message
        width: Math.min(460, screen.width - 48)
        onOpened: testOk.forceActiveFocus(Qt.TabFocusReason)
        Label {
            objectName: "adminTestMessage"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: testDialog.message
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: testOk
                objectName: "adminTestOk"
                text: "OK"
                kind: "text"
                onClicked: testDialog.accept()
            }
        ]
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Household": start or join one; in one, its members, the invite code and leaving; its recent
// activity below.
ScreenPage {
    id: screen
    objectName: "householdScreen"
    routeName: "/settings/household"

    HouseholdScreenModel {
        id: household
        objectName: "householdModel"
        appState: App
    }

    // A confirmation before an action; the model words it.
    function ask(action, memberId) {
        const c = household.confirmation(action, memberId)
        if (c.title === undefined)
            return
        confirmDialog.action = action
        confirmDialog.memberId = memberId
        confirmDialog.title = c.title
        confirmDialog.message = c.text
        confirmDialog.confirmText = c.button
        confirmDialog.open()
    }

    // The keyboard does not stay on a control that a join or a leave has taken away. Checked once
    // the change has shown, after every binding has followed it.
    Connections {
        target: household
        function onChanged() { focusCheck.restart() }
    }
    Timer {
        id: focusCheck
        interval: 0
        onTriggered: {
            const item = screen.Window.activeFocusItem
            let p = item
            while (p && p !== column)
                p = p.parent
            if (p && !item.visible)
                pageTop.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    // The keyboard's place in the page scrolls into view.
    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "householdHeader"
        title: "Household"
        flickable: scroller.contentItem as Flickable
    }

    BusyIndicator {
        objectName: "householdLoading"
        anchors.centerIn: parent
        visible: household.loading
        running: visible
    }

    ScrollView {
        id: scroller
        objectName: "householdScroller"
        anchors.fill: parent
        visible: !household.loading
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(640, scroller.availableWidth - 32)
            x: (scroller.availableWidth - width) / 2
            spacing: 16

            // Where the keyboard rests when the control it was on goes away with the household's
            // state (a join, a leave): Tab goes on from the top of the page.
            Item {
                id: pageTop
                objectName: "householdTop"
                Layout.preferredHeight: 4
                Accessible.ignored: true
            }

            Label {
                Layout.fillWidth: true
                text: "One library, one meal plan, one grocery list — shared by everyone in the household. Each person keeps their own login (and their own Fred Meyer account for the cart)."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }

            Rectangle {
                objectName: "householdError"
                Layout.fillWidth: true
                visible: household.errorText !== ""
                implicitHeight: errorText.implicitHeight + 24
                radius: Theme.cardRadius
                color: Theme.errorContainer
                Accessible.role: Accessible.AlertMessage
                Accessible.name: household.errorText
                Label {
                    id: errorText
                    objectName: "householdErrorText"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: household.errorText
                    color: Theme.onErrorContainer
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }

            // Without a household: start one, or join one with a code.
            Card {
                objectName: "householdCreateCard"
                Layout.fillWidth: true
                visible: !household.hasHousehold
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Label { text: "Start a household"; font: Theme.titleMedium; Accessible.role: Accessible.Heading }
                    Label {
                        Layout.fillWidth: true
                        text: "You become the owner; what you have now becomes the shared library, and you get an invite code to pass on."
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    TextField {
                        objectName: "householdNameField"
                        Layout.fillWidth: true
                        label: "Name (optional)"
                        placeholderText: household.nameHint
                        maximumLength: 60
                        enabled: !household.running
                        text: household.createName
                        onTextEdited: household.createName = text
                        onAccepted: household.create()
                    }
                    Button {
                        objectName: "householdCreate"
                        kind: "filled"
                        text: "Create household"
                        enabled: !household.running
                        onClicked: household.create()
                    }
                }
            }
            Card {
                objectName: "householdJoinCard"
                Layout.fillWidth: true
                visible: !household.hasHousehold
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Label { text: "Join one"; font: Theme.titleMedium; Accessible.role: Accessible.Heading }
                    Label {
                        Layout.fillWidth: true
                        text: "Ask the owner for their invite code (Settings → Household). Everything you already saved moves in with you."
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    TextField {
                        id: codeField
                        objectName: "householdCodeField"
                        Layout.fillWidth: true
                        label: "Invite code"
                        placeholderText: "ABCD-EFGH"
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        enabled: !household.running
                        text: household.joinCode
                        // The model keeps the code in capitals; the cursor stays where it was.
                        onTextEdited: {
                            const at = cursorPosition
                            household.joinCode = text
                            cursorPosition = at
                        }
                        onAccepted: screen.ask("join", 0)
                    }
                    Button {
                        objectName: "householdJoin"
                        kind: "tonal"
                        text: "Join household"
                        enabled: household.canJoin
                        onClicked: screen.ask("join", 0)
                    }
                }
            }

            // In a household: its name and members.
            Card {
                objectName: "householdCard"
                Layout.fillWidth: true
                visible: household.hasHousehold
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            objectName: "householdName"
                            Layout.fillWidth: true
                            text: household.name
                            font.family: Theme.headlineSmall.family
                            font.pixelSize: Theme.headlineSmall.pixelSize
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                        }
                        IconButton {
                            objectName: "householdRename"
                            visible: household.isOwner
                            icon.name: "pencil"
                            tip: "Rename"
                            enabled: !household.running
                            onClicked: renameDialog.openWith(household.name)
                        }
                    }
                    SectionHeading { text: "MEMBERS"; Layout.leftMargin: 0 }
                    Repeater {
                        model: household.members
                        delegate: RowLayout {
                            id: memberRow
                            required property var modelData
                            required property int index
                            objectName: "householdMember" + index
                            Layout.fillWidth: true
                            spacing: 12
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 20
                                color: Theme.primaryContainer
                                Label {
                                    anchors.centerIn: parent
                                    text: memberRow.modelData.initial
                                    color: Theme.onPrimaryContainer
                                    font: Theme.titleMedium
                                    Accessible.ignored: true
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.minimumHeight: 48
                                spacing: 2
                                Item { Layout.fillHeight: true }
                                Label {
                                    objectName: "householdMemberTitle" + memberRow.index
                                    Layout.fillWidth: true
                                    text: memberRow.modelData.title
                                    elide: Text.ElideRight
                                }
                                Label {
                                    objectName: "householdMemberSubtitle" + memberRow.index
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: memberRow.modelData.subtitle
                                    font: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                    elide: Text.ElideRight
                                }
                                Item { Layout.fillHeight: true }
                            }
                            Button {
                                objectName: "householdRemove" + memberRow.index
                                visible: memberRow.modelData.removable
                                kind: "text"
                                danger: true
                                text: "Remove"
                                enabled: !household.running
                                onClicked: screen.ask("remove", memberRow.modelData.id)
                            }
                        }
                    }
                }
            }

            // The owner's invite code.
            Card {
                objectName: "householdInviteCard"
                Layout.fillWidth: true
                visible: household.inviteCode !== ""
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    SectionHeading { text: "INVITE CODE"; Layout.leftMargin: 0; Layout.topMargin: 0 }
                    TextEdit {
                        objectName: "householdInviteCode"
                        Layout.fillWidth: true
                        text: household.inviteCode
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: Theme.headlineMedium.pixelSize
                        font.letterSpacing: 6
                        color: Theme.onSurface
                        selectionColor: Theme.primary
                        selectedTextColor: Theme.onPrimary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Invite code " + text
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            objectName: "householdCopyCode"
                            kind: "tonal"
                            icon.name: "copy"
                            text: "Copy"
                            onClicked: household.copyCode()
                        }
                        Button {
                            objectName: "householdShareCode"
                            kind: "tonal"
                            icon.name: "share"
                            text: "Share"
                            onClicked: household.shareCode()
                        }
                        Button {
                            objectName: "householdNewCode"
                            kind: "outlined"
                            icon.name: "refresh"
                            text: "New code"
                            enabled: !household.running
                            onClicked: screen.ask("newCode", 0)
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Anyone with this code can join and their recipes merge into yours. Make a new code if it leaks."
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: household.hasHousehold
                spacing: 8
                Button {
                    objectName: "householdLeave"
                    kind: "outlined"
                    danger: true
                    icon.name: "logout"
                    text: household.leaveText
                    enabled: !household.running
                    onClicked: screen.ask("leave", 0)
                }
                Label {
                    objectName: "householdLeaveNote"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: household.leaveNote
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }

            HouseholdActivitySection {
                Layout.fillWidth: true
                screenModel: household
            }

            Item { Layout.preferredHeight: 24 }
        }
    }

    // Join, remove, new code, leave and disband are confirmed first.
    Dialog {
        id: confirmDialog
        objectName: "householdConfirm"
        property string action
        property double memberId: 0
        property string message
        property string confirmText
        width: Math.min(440, screen.width - 48)
        // Joining is what the person just asked for; the others lose something, so Cancel leads.
        onOpened: (action === "join" ? confirmAccept : confirmCancel).forceActiveFocus(Qt.TabFocusReason)
        onAccepted: household.confirm(action, memberId)
        Label {
            objectName: "householdConfirmText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: confirmDialog.message
            color: Theme.onSurfaceVariant
        }
        buttons: [
            Button {
                id: confirmCancel
                objectName: "householdConfirmCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: confirmDialog.reject()
            },
            Button {
                id: confirmAccept
                objectName: "householdConfirmAccept"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: confirmDialog.confirmText
                kind: "filled"
                danger: confirmDialog.action !== "join"
                onClicked: confirmDialog.accept()
            }
        ]
    }

    Dialog {
        id: renameDialog
        objectName: "householdRenameDialog"
        title: "Household name"
        readonly property bool canSave: renameField.text.trim() !== ""
        function openWith(name) {
            renameField.text = name
            open()
        }
        onOpened: {
            renameField.forceActiveFocus()
            renameField.selectAll()
        }
        onAccepted: household.rename(renameField.text)
        TextField {
            id: renameField
            objectName: "householdRenameField"
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Name"
            maximumLength: 60
            onAccepted: if (renameDialog.canSave) renameDialog.accept()
        }
        buttons: [
            Button {
                objectName: "householdRenameCancel"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Cancel"
                kind: "text"
                onClicked: renameDialog.reject()
            },
            Button {
                objectName: "householdRenameSave"
                Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape)
                text: "Save"
                kind: "filled"
                enabled: renameDialog.canSave
                onClicked: renameDialog.accept()
            }
        ]
    }
}

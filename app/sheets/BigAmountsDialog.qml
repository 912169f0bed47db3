pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The question before amounts that look far too large go on the grocery list. Only "Add anyway"
// agrees; "Cancel", dismissing and every "Fix …" button refuse ("Fix" opens that recipe's tidy page).
Dialog {
    id: dialog
    objectName: "bigAmountsDialog"
    title: "That looks like a lot"
    property GroceryAddFlow flow: null
    property bool agreed: false
    property int fixId: 0
    readonly property var flagged: flow ? flow.flagged : []

    function ask(f) {
        flow = f
        agreed = false
        fixId = 0
        open()
    }
    onOpened: cancelButton.forceActiveFocus()
    onClosed: {
        const f = flow
        const fix = fixId
        flow = null
        if (f)
            f.answer(agreed)
        if (fix > 0)
            App.router.push("/recipe/" + fix + "/tidy")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Icon {
            name: "warning"
            color: Theme.star
            size: 28
        }
        Label {
            Layout.fillWidth: true
            text: "These amounts look unusually high:"
            wrapMode: Text.Wrap
        }
    }
    Repeater {
        model: dialog.flagged.slice(0, 6)
        ColumnLayout {
            id: amount
            required property var modelData
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "bigAmount"
                Layout.fillWidth: true
                text: "• " + amount.modelData.text
                font.bold: true
                wrapMode: Text.Wrap
            }
            Repeater {
                model: amount.modelData.recipes.slice(0, 3)
                Button {
                    required property var modelData
                    objectName: "bigAmountFix"
                    Layout.leftMargin: 12
                    Layout.maximumWidth: dialog.availableWidth - 12
                    kind: "text"
                    icon.name: "wrench"
                    text: "Fix “" + modelData.title + "”"
                    onClicked: { dialog.fixId = modelData.id; dialog.close() }
                }
            }
        }
    }
    Label {
        objectName: "bigAmountsMore"
        visible: dialog.flagged.length > 6
        text: "…and " + (dialog.flagged.length - 6) + " more"
    }
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "Fix the recipe, edit the line later (long-press it on the list), or add anyway."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    buttons: [
        Button {
            id: cancelButton
            objectName: "bigAmountsCancel"
            kind: "text"
            text: "Cancel"
            onClicked: dialog.close()
        },
        Button {
            objectName: "bigAmountsAdd"
            kind: "text"
            text: "Add anyway"
            onClicked: { dialog.agreed = true; dialog.close() }
        }
    ]
}

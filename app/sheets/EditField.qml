import QtQuick
import Kettlewise

// A text field with the desktop's Escape: with text it clears the field, when empty it hands
// the keyboard back to its page, and only then does Escape reach the back action.
TextField {
    id: field
    // Set false inside dialogs, where Escape closes the dialog.
    property bool escapeClears: true
    signal cleared()

    Keys.onEscapePressed: (event) => {
        if (!field.escapeClears) {
            event.accepted = false
        } else if (field.text !== "") {
            field.clear()
            field.cleared()
        } else {
            var p = field.parent
            while (p && !p.isScreen)
                p = p.parent
            // Dropping focus first, or the page (a focus scope) hands it straight back.
            field.focus = false
            if (p)
                p.forceActiveFocus()
            else
                field.focus = false
        }
    }
}

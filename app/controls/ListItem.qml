import QtQuick
import QtQuick.Templates as T
import Kettlewise

// A row of a list or a menu sheet: an optional icon, its text and a second line, and an
// optional tick ("check") or single-choice ring ("radio") before them. Enter and Space act on
// it; with "arrowKeys" the up and down arrows walk to the rows beside it. "danger" draws a
// destructive row in the error colour; "trailing" puts a word at the right end ("Restore").
T.ItemDelegate {
    id: control
    property string subtitle
    property string mark: ""
    property bool arrowKeys: false
    property int subtitleLines: 1
    // Long titles (a log message) may wrap onto more lines; "muted" draws them in the quiet colour.
    property int textLines: 1
    property bool muted: false
    property bool danger: false
    property string trailing: ""
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 20
    rightPadding: 20
    topPadding: 10
    bottomPadding: 10
    spacing: 16
    font: Theme.bodyLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.role: mark === "radio" ? Accessible.RadioButton : mark === "check" ? Accessible.CheckBox : Accessible.ListItem
    Accessible.checkable: mark !== ""
    Accessible.checked: checked

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Keys.onDownPressed: (event) => { if (arrowKeys) control.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); else event.accepted = false }
    Keys.onUpPressed: (event) => { if (arrowKeys) control.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); else event.accepted = false }

    // Built with the control and never replaced, so its ids cost nothing.
    // qmllint disable deferred-property-id
    contentItem: Row {
        spacing: control.spacing
        Item {
            visible: control.mark !== ""
            width: 20
            height: parent.height
            RadioMark {
                visible: control.mark === "radio"
                anchors.centerIn: parent
                checked: control.checked
                enabled: control.enabled
            }
            CheckMark {
                visible: control.mark === "check"
                anchors.centerIn: parent
                checked: control.checked
                enabled: control.enabled
            }
        }
        Icon {
            visible: control.icon.name !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.icon.name
            size: 22
            // An icon colour set on the row wins (a tick drawn in the accent colour).
            color: control.danger ? Theme.error : control.icon.color.a > 0 ? control.icon.color : Theme.onSurfaceVariant
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth - x - (trailingText.visible ? trailingText.width + control.spacing : 0)
            spacing: 2
            Text {
                width: parent.width
                text: control.text
                font: control.font
                color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.38) : control.danger ? Theme.error
                       : control.muted ? Theme.onSurfaceVariant : Theme.onSurface
                wrapMode: control.textLines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: control.textLines
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: control.subtitle !== ""
                text: control.subtitle
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                wrapMode: control.subtitleLines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: control.subtitleLines
                elide: Text.ElideRight
            }
        }
        Text {
            id: trailingText
            visible: control.trailing !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: control.trailing
            font: Theme.labelLarge
            color: Theme.primary
        }
    }
    background: Rectangle {
        implicitHeight: 48
        color: "transparent"
        StateLayer {
            hovered: control.hovered && control.enabled
            pressed: control.down
        }
        FocusRing { shown: control.visualFocus; gap: -3 }
    }
}

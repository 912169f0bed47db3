import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// "Recognised text": the text read from pictures, fixed by hand and handed back for another
// reading. Leaving by Back or Escape hands nothing back.
T.Popup {
    id: editor
    objectName: "textEditScreen"
    property alias text: area.text
    signal reparse(string text)

    function edit(text) {
        area.text = text
        open()
    }

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 0
    onOpened: area.textArea.forceActiveFocus()

    background: Rectangle { color: Theme.surface }

    // Built once with the item and never replaced, so its ids cost nothing.
    // qmllint disable deferred-property-id
    contentItem: ColumnLayout {
        spacing: 0
        T.ToolBar {
            Layout.fillWidth: true
            implicitHeight: 56
            background: Rectangle { color: Theme.surface }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 12
                IconButton {
                    objectName: "textEditBack"
                    icon.name: "back"
                    tip: "Back"
                    onClicked: editor.close()
                }
                Label {
                    Layout.leftMargin: 8
                    Layout.fillWidth: true
                    text: "Recognised text"
                    font: Theme.titleBar
                    Accessible.role: Accessible.Heading
                }
                Button {
                    objectName: "textEditReparse"
                    kind: "filled"
                    text: "Re-parse"
                    onClicked: {
                        const edited = area.text
                        editor.close()
                        editor.reparse(edited)
                    }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.margins: 16
            text: "Fix what the camera misread. One ingredient per line; a line saying \"Ingredients\" and one saying \"Instructions\" tell the parser where each part starts."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        TextArea {
            id: area
            objectName: "textEditArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            minLines: 10
            maxLines: 1000
            textArea.font.family: "monospace"
            textArea.Accessible.name: "Recognised text"
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "Who's cooking?": a person of the household, or nobody. `picked` carries the id (0: nobody).
Sheet {
    id: sheet
    objectName: "cookPicker"
    property real currentId: 0
    signal picked(real cookId)

    function openFor(cookId) {
        currentId = cookId
        people.load()
        open()
    }

    CookPickerModel {
        id: people
        appState: App
    }

    Label {
        Layout.leftMargin: 24
        Layout.bottomMargin: 8
        text: "Who's cooking?"
        font: Theme.titleLarge
        Accessible.role: Accessible.Heading
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        running: visible
        visible: people.loading && !people.loaded
    }
    ErrorLine {
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.fillWidth: true
        visible: people.error !== ""
        text: people.error
    }
    Repeater {
        model: people.people
        ListItem {
            id: personRow
            required property var modelData
            required property int index
            objectName: "cookRow" + index
            Layout.fillWidth: true
            arrowKeys: true
            mark: "radio"
            checked: modelData.id === sheet.currentId
            text: modelData.name
            subtitle: modelData.owner ? "owner" : ""
            onClicked: { sheet.close(); sheet.picked(personRow.modelData.id) }
            Component.onCompleted: if (index === 0) forceActiveFocus()
        }
    }
    ListItem {
        objectName: "cookNobody"
        visible: people.loaded
        Layout.fillWidth: true
        arrowKeys: true
        icon.name: "person-off"
        text: "Nobody yet"
        onClicked: { sheet.close(); sheet.picked(0) }
    }
    Label {
        visible: people.loaded && people.noMembers
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: "Start or join a household (Settings → Household) to assign meals to other people."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "What should we have tonight?": quick dinners within a time limit, each with why it was
// picked; "Plan it" puts one on today's dinner.
Sheet {
    id: sheet
    objectName: "tonightSheet"
    sideMargin: 24
    spacing: 12
    height: parent ? Math.min(implicitHeight, Math.round(parent.height * 0.82)) : implicitHeight

    function show() {
        tonight.reset()
        open()
    }
    onOpened: (limitChips.itemAt(2) as Item)?.forceActiveFocus()

    TonightModel {
        id: tonight
        objectName: "tonightModel"
        appState: App
        onPlanned: (message) => {
            sheet.close()
            App.toasts.showMessage(message)
        }
    }

    Label {
        text: "What should we have tonight?"
        font.family: Theme.bodyFamily
        font.pixelSize: Theme.titleLarge.pixelSize
        font.weight: Font.Bold
        Accessible.role: Accessible.Heading
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            id: limitChips
            model: [30, 45, 60, 90]
            Chip {
                required property int modelData
                objectName: "tonightLimit" + modelData
                text: "≤ " + modelData + " min"
                chosen: tonight.limit === modelData
                onClicked: tonight.limit = modelData
            }
        }
    }
    ErrorLine {
        objectName: "tonightError"
        Layout.fillWidth: true
        visible: tonight.error !== ""
        text: tonight.error
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        running: visible
        visible: tonight.loading && tonight.error === ""
    }
    Label {
        objectName: "tonightEmpty"
        Layout.fillWidth: true
        visible: !tonight.loading && tonight.error === "" && tonight.options.length === 0
        text: tonight.emptyText
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    Repeater {
        model: tonight.loading ? [] : tonight.options
        Card {
            id: option
            required property var modelData
            required property int index
            objectName: "tonightOption" + index
            Layout.fillWidth: true
            padding: 12
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: option.modelData.title
                    font.family: Theme.bodyFamily
                    font.pixelSize: Theme.titleMedium.pixelSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: option.modelData.why !== ""
                    text: option.modelData.why
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Button {
                        objectName: "tonightOpen" + option.index
                        kind: "text"
                        text: "Open"
                        Accessible.name: "Open " + option.modelData.title
                        onClicked: {
                            sheet.close()
                            App.router.push("/recipe/" + option.modelData.id)
                        }
                    }
                    Button {
                        objectName: "tonightPlan" + option.index
                        kind: "tonal"
                        text: "Plan it"
                        enabled: !tonight.planning
                        Accessible.name: "Plan " + option.modelData.title
                        onClicked: tonight.planIt(option.index)
                    }
                }
            }
        }
    }
}

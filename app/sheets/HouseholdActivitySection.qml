pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kettlewise

// The household page's recent activity: who saved, planned or made what. Rows about a recipe
// open it.
ColumnLayout {
    id: section
    objectName: "householdActivity"
    required property HouseholdScreenModel screenModel
    readonly property bool failed: screenModel.activityError !== ""
    readonly property bool loading: !failed && screenModel.activityLoading
    spacing: 4

    SectionHeading { text: "RECENT ACTIVITY"; Layout.leftMargin: 0 }

    ErrorLine {
        objectName: "householdActivityError"
        Layout.fillWidth: true
        text: section.screenModel.activityError
    }
    BusyIndicator {
        objectName: "householdActivityLoading"
        implicitWidth: 28
        implicitHeight: 28
        visible: section.loading
        running: visible
    }
    Label {
        objectName: "householdActivityNone"
        Layout.fillWidth: true
        visible: !section.failed && !section.loading && section.screenModel.activity.length === 0
        text: "Nothing yet — saved recipes, planned meals and grocery adds show up here."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    Repeater {
        model: section.failed || section.loading ? [] : section.screenModel.activity
        delegate: T.ItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "householdEvent" + index
            Layout.fillWidth: true
            implicitHeight: Math.max(48, content.implicitHeight + topPadding + bottomPadding)
            padding: 8
            enabled: row.modelData.opens
            focusPolicy: row.modelData.opens ? Qt.StrongFocus : Qt.NoFocus
            hoverEnabled: true
            Accessible.role: row.modelData.opens ? Accessible.Button : Accessible.StaticText
            Accessible.name: row.modelData.text
            Accessible.description: row.modelData.meta
            Keys.onReturnPressed: row.clicked()
            Keys.onEnterPressed: row.clicked()
            onClicked: section.screenModel.openActivity(row.index)

            // Built with the row and never replaced, so its ids cost nothing.
            // qmllint disable deferred-property-id
            contentItem: RowLayout {
                id: content
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 28
                    horizontalAlignment: Text.AlignHCenter
                    text: row.modelData.icon
                    font.pixelSize: 20
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "householdEventLine" + row.index
                        Layout.fillWidth: true
                        text: row.modelData.line
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.meta
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }
            background: Rectangle {
                radius: 8
                color: row.hovered && row.enabled ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
                FocusRing { shown: row.visualFocus; baseRadius: 8 }
            }
        }
    }
}

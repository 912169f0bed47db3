pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// A cook's page on the hub: their handle and numbers, following or hiding them, and what they
// shared.
ScreenPage {
    id: screen
    objectName: "hubUserScreen"
    // Another cook's page starts on following them.
    initialFocus: cook.mine ? null : subscribeButton

    HubUserModel {
        id: cook
        objectName: "hubUserModel"
        appState: App
    }
    Component.onCompleted: cook.open(String(screen.routeParams.handle ?? ""))

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: cook.reload()
    }

    // The keyboard's place in the page scrolls into view.
    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "hubUserHeader"
        title: cook.handle
        flickable: scroller.contentItem as Flickable
        IconButton {
            objectName: "hubUserRefresh"
            icon.name: "refresh"
            tip: "Refresh"
            onClicked: cook.reload()
        }
    }

    BusyIndicator {
        objectName: "hubUserLoading"
        anchors.centerIn: parent
        visible: cook.view === HubUserModel.Loading
        running: visible
    }
    FailureState {
        objectName: "hubUserFailed"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: cook.view === HubUserModel.Failed
        text: cook.errorText
        onRetry: cook.reload()
    }

    ScrollView {
        id: scroller
        objectName: "hubUserScroller"
        anchors.fill: parent
        visible: cook.view === HubUserModel.Empty || cook.view === HubUserModel.List
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(720, scroller.availableWidth - 32)
            x: (scroller.availableWidth - width) / 2
            spacing: 4

            Item { Layout.preferredHeight: 12 }

            // In line with the avatars of the rows below.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                spacing: 14
                HubAvatar {
                    handle: cook.handle
                    radiusSize: 24
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "hubUserHandle"
                        Layout.fillWidth: true
                        text: cook.handle
                        font.family: Theme.titleLarge.family
                        font.pixelSize: Theme.titleLarge.pixelSize
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                    }
                    Label {
                        objectName: "hubUserCounts"
                        Layout.fillWidth: true
                        text: cook.countLine
                        font: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            RowLayout {
                Layout.leftMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: !cook.mine
                spacing: 8
                Button {
                    id: subscribeButton
                    objectName: "hubUserSubscribe"
                    kind: cook.subscribed ? "outlined" : "filled"
                    icon.name: cook.subscribed ? "check" : ""
                    text: cook.subscribed ? "Subscribed" : "Subscribe"
                    enabled: !cook.acting
                    Accessible.checkable: true
                    Accessible.checked: cook.subscribed
                    onClicked: cook.toggleSubscribe()
                }
                IconButton {
                    objectName: "hubUserMute"
                    icon.name: cook.muted ? "eye" : "eye-off"
                    tip: cook.muteTip
                    enabled: !cook.acting
                    onClicked: cook.toggleMute()
                }
            }

            Label {
                objectName: "hubUserEmpty"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.topMargin: 8
                visible: cook.view === HubUserModel.Empty
                text: "Nothing shared yet."
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Repeater {
                model: cook.shares
                delegate: HubEntryRow {
                    required property int index
                    objectName: "hubUserShare" + index
                    Layout.fillWidth: true
                }
            }

            Item { Layout.preferredHeight: 24 }
        }
    }
}

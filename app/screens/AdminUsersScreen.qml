pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// "User accounts": who can sign in, administrators and members; every account but one's own has
// a menu to change its role and its sign-in.
ScreenPage {
    id: screen
    objectName: "adminUsersScreen"
    routeName: "/settings/users"

    AdminUsersModel {
        id: users
        objectName: "adminUsersModel"
        appState: App
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible
        onActivated: users.reload()
    }

    FocusInView { scroller: scroller; column: column }

    header: PageHeader {
        objectName: "adminUsersHeader"
        title: "User accounts"
        flickable: scroller.contentItem as Flickable
        IconButton {
            objectName: "adminUsersRefresh"
            icon.name: "refresh"
            tip: "Refresh"
            enabled: !users.loading
            onClicked: users.reload()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: users.loading && users.rows.length === 0
        running: visible
    }
    Label {
        objectName: "adminUsersError"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 48)
        visible: users.errorText !== "" && users.rows.length === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: users.errorText
        color: Theme.error
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        visible: users.rows.length > 0

        ColumnLayout {
            id: column
            width: Math.min(720, scroller.availableWidth)
            x: (scroller.availableWidth - width) / 2
            spacing: 0

            Repeater {
                model: users.rows
                delegate: ListItem {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "adminUser" + index
                    Layout.fillWidth: true
                    arrowKeys: true
                    icon.name: modelData.badge
                    text: modelData.title
                    subtitle: modelData.subtitle
                    font.strikeout: modelData.disabled
                    rightPadding: 20 + (moreButton.visible ? moreButton.width + 8 : 0)
                    onClicked: if (!modelData.own) userMenu.openFor(moreButton, modelData)
                    IconButton {
                        id: moreButton
                        objectName: "adminUserMore" + row.index
                        visible: !row.modelData.own
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        icon.name: "more"
                        tip: "Change this account"
                        onClicked: userMenu.openFor(moreButton, row.modelData)
                    }
                }
            }
        }
    }

    Menu {
        id: userMenu
        objectName: "adminUserMenu"
        property var user: ({})
        function openFor(anchor, user) {
            userMenu.user = user
            userMenu.parent = anchor
            userMenu.y = anchor.height
            userMenu.open()
        }
        onOpened: {
            currentIndex = 0
            const item = itemAt(0)
            if (item)
                item.forceActiveFocus()
        }
        MenuItem {
            objectName: "adminUserRole"
            text: userMenu.user.roleAction ?? ""
            onTriggered: users.change(userMenu.user.id, userMenu.user.roleKey)
        }
        MenuItem {
            objectName: "adminUserSignIn"
            text: userMenu.user.signInAction ?? ""
            onTriggered: users.change(userMenu.user.id, userMenu.user.signInKey)
        }
    }
}

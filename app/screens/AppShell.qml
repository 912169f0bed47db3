pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The five tabs, each keeping its page, the tab bar, and the full pages opened above them.
Item {
    id: shell
    objectName: "appShell"

    readonly property int barHeight: 76

    // The keyboard goes to the page on top, or to the current tab's page.
    function takeFocus() {
        if (pages.depth > 0) {
            shell.focusInto(pages.currentItem)
            return
        }
        const tab = tabLoaders.itemAt(App.router.currentTab)
        if (!tab)
            return
        const loader = tab as Loader
        loader.active = true // built now, so the keyboard has somewhere to go at once
        shell.focusInto(loader.item as Item)
    }
    // A page says where its keyboard goes (ScreenPage.takeFocus); anything else takes it itself.
    function focusInto(item) {
        const screen = item as ScreenPage
        if (screen)
            screen.takeFocus()
        else if (item)
            item.forceActiveFocus()
    }

    // The tab pages; only the current one is shown, each filling the area above the bar.
    Item {
        id: tabs
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: tabBar.top
        // While a page is on top the tabs are out of the focus chain and the accessibility tree.
        visible: pages.depth === 0

        Repeater {
            id: tabLoaders
            model: 5
            Loader {
                id: tabLoader
                required property int index
                property bool visited: false
                objectName: "tab" + index
                anchors.fill: parent
                visible: App.router.currentTab === index
                // A tab's root page is built the first time the tab is shown.
                active: visited
                Component.onCompleted: visited = App.router.currentTab === index
                Connections {
                    target: App.router
                    function onLocationChanged() {
                        if (App.router.currentTab === tabLoader.index)
                            tabLoader.visited = true
                    }
                }
                source: active ? App.router.tabPageUrl(index) : ""
                onLoaded: {
                    const screen = item as ScreenPage
                    if (screen && screen.routeName === "")
                        screen.routeName = ["/cookbooks", "/plan", "/", "/grocery", "/pantry"][index]
                    if (App.router.currentTab === index && pages.depth === 0)
                        shell.takeFocus()
                }
            }
        }
    }

    Rectangle {
        id: tabBar
        objectName: "tabBar"
        width: parent.width
        height: shell.barHeight
        // How much of the bar shows: the slide is animated, a change of window size is not.
        property real reveal: App.router.tabBarVisible ? 1 : 0
        y: shell.height - shell.barHeight * reveal
        color: Theme.surfaceContainer
        visible: pages.depth === 0
        Behavior on reveal { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }

        Rectangle { width: parent.width; height: 1; color: Material.dividerColor }

        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: [
                    { label: "Cookbooks", icon: "book" },
                    { label: "Plan", icon: "calendar" },
                    { label: "Library", icon: "cutlery" },
                    { label: "Groceries", icon: "basket" },
                    { label: "Pantry", icon: "kitchen" }
                ]
                delegate: AbstractButton {
                    id: item
                    required property var modelData
                    required property int index
                    readonly property bool current: App.router.currentTab === index
                    readonly property bool centre: index === 2
                    objectName: "tabButton" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Accessible.name: modelData.label
                    Accessible.role: Accessible.PageTab
                    Accessible.selected: current
                    Accessible.selectable: true
                    focusPolicy: Qt.StrongFocus
                    onClicked: App.router.selectTab(index)

                    contentItem: Item {
                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 2
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: item.centre ? 52 : 56
                                implicitHeight: item.centre ? 52 : 30
                                radius: item.centre ? 26 : 15
                                color: item.centre ? Material.accent
                                       : (item.current ? Qt.rgba(0.18, 0.49, 0.36, 0.18) : "transparent")
                                border.width: item.centre && item.current ? 3 : 0
                                border.color: Qt.lighter(Material.accent, 1.6)
                                Image {
                                    anchors.centerIn: parent
                                    source: "qrc:/Kettlewise/assets/" + (item.centre ? "cutlery-white" : item.modelData.icon === "book" && item.current ? "book-filled" : item.modelData.icon) + ".svg"
                                    sourceSize.width: 48
                                    sourceSize.height: 48
                                    width: item.centre ? 26 : 22
                                    height: width
                                    opacity: item.centre ? 1 : (item.current ? 0.95 : 0.6)
                                }
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: item.modelData.label
                                font.pixelSize: 12
                                font.weight: item.current ? Font.Bold : Font.Normal
                                opacity: item.current ? 1 : 0.7
                                visible: !item.centre || true
                            }
                        }
                    }
                    background: Rectangle {
                        color: item.visualFocus ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                    }
                }
            }
        }
    }

    // Full pages cover the shell and its tab bar.
    StackView {
        id: pages
        objectName: "pageStack"
        anchors.fill: parent
        visible: depth > 0
        z: 10

        function open(page) {
            push(App.router.pageUrl(page.page), { routeName: page.name, routeParams: page.params })
        }
        // StackView.pop() never removes the last page, so the last one is cleared instead.
        function close() {
            if (depth > 1)
                pop()
            else
                clear()
        }
        Component.onCompleted: {
            for (var i = 0; i < App.router.pageCount; ++i)
                open(App.router.pageAt(i))
        }
        Connections {
            target: App.router
            function onPagePushed(page) { pages.open(page) }
            function onPagePopped() { pages.close() }
            function onPagesCleared() { pages.clear() }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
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

        Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }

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
                delegate: T.AbstractButton {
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
                    hoverEnabled: true
                    onClicked: App.router.selectTab(index)

                    contentItem: Item {
                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 4
                            // The library, in the middle, is a round button of its own colour;
                            // the others show a pill behind the current one.
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: item.centre ? 48 : 56
                                implicitHeight: item.centre ? 48 : 30
                                radius: height / 2
                                color: item.centre ? Theme.primary
                                       : item.current ? Theme.secondaryContainer : "transparent"
                                border.width: item.centre && item.current ? 3 : 0
                                border.color: Theme.primaryContainer
                                StateLayer {
                                    radius: parent.radius
                                    tint: item.centre ? Theme.onPrimary : Theme.onSurface
                                    hovered: item.hovered
                                    pressed: item.down
                                }
                                Icon {
                                    anchors.centerIn: parent
                                    name: item.modelData.icon === "book" && item.current ? "book-filled" : item.modelData.icon
                                    size: item.centre ? 24 : 22
                                    color: item.centre ? Theme.onPrimary
                                           : item.current ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                                }
                                FocusRing { shown: item.visualFocus; baseRadius: parent.radius }
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: item.modelData.label
                                font.pixelSize: Theme.labelMedium.pixelSize
                                font.weight: item.current ? Font.Bold : Font.Medium
                                color: item.current ? Theme.onSurface : Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }

    // Full pages cover the shell and its tab bar.
    T.StackView {
        id: pages
        objectName: "pageStack"
        anchors.fill: parent
        visible: depth > 0
        z: 10

        function open(page) {
            push(App.router.pageUrl(page.page), { routeName: page.name, routeParams: page.params })
        }
        // A popped page lingers until the stack's next change: it is told at once that it was
        // left, so that what it holds (narration, the display kept awake) ends with the visit.
        function leave(index) {
            const page = get(index) as ScreenPage
            if (page)
                page.leaving()
        }
        // StackView.pop() never removes the last page, so the last one is cleared instead.
        function close() {
            leave(depth - 1)
            if (depth > 1)
                pop()
            else
                clear()
        }
        function clearAll() {
            for (let i = depth - 1; i >= 0; --i)
                leave(i)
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
            function onPagesCleared() { pages.clearAll() }
        }
    }
}

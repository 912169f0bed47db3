pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// Cooking with busy hands: mise en place, one page per step, and a closing page; swiped, clicked
// or driven from the keyboard. The display stays awake while the page is open.
ScreenPage {
    id: screen
    objectName: "cookScreen"
    initialFocus: pages

    CookScreenModel {
        id: cookModel
        objectName: "cookModel"
        appState: App
        recipeId: screen.routeParams.id ?? ""
    }
    // The made-it sheet logs through the recipe page's own model.
    RecipeScreenModel {
        id: recipeForLog
        appState: App
        recipeId: screen.routeParams.id ?? ""
    }

    onLeaving: cookModel.close()
    readonly property bool loaded: cookModel.view === CookScreenModel.Loaded
    readonly property int lastPage: cookModel.pageCount - 1
    readonly property var ticked: cookModel.tickedIngredients
    readonly property bool onStep: cookModel.page >= 1 && cookModel.page <= cookModel.stepCount

    // Every move by a button or key slides over 250 ms; swipes snap on their own.
    function goTo(page) {
        page = Math.max(0, Math.min(lastPage, page))
        slide.stop()
        slide.from = pages.contentX
        slide.to = pages.originX + page * pages.width
        slide.start()
    }
    function startOver() {
        cookModel.startOver()
        goTo(0)
        pages.forceActiveFocus()
    }
    function startFirstTimer() {
        const current = pages.itemAtIndex(cookModel.page) as CookPage
        if (current !== null && current.firstTimer !== null)
            cookModel.startTimer(current.firstTimer[0], current.firstTimer[1])
        else if (screen.onStep)
            minutesSheet.show(cookModel.page)
    }
    function tickNext() {
        if (cookModel.page === 0) {
            const lines = cookModel.ingredientLines
            const ticked = screen.ticked
            for (let i = 0; i < lines.length; ++i) {
                if (ticked.indexOf(lines[i].position) < 0) {
                    cookModel.toggleIngredient(lines[i].position)
                    return
                }
            }
        } else if (screen.onStep) {
            cookModel.toggleStep(cookModel.page - 1)
        }
    }

    NumberAnimation {
        id: slide
        target: pages
        property: "contentX"
        duration: 250
        easing.type: Easing.OutCubic
    }

    // The title bar's and the bottom row's buttons take the keyboard by Tab only: a click leaves
    // it on the pages, where the arrows, Space and T act.
    header: PageHeader {
        title: screen.loaded ? cookModel.pageTitle : ""
        IconButton {
            objectName: "autoReadAction"
            focusPolicy: Qt.TabFocus
            icon.name: cookModel.autoRead ? "speaker" : "speaker-off"
            iconColor: cookModel.autoRead ? Theme.primary : Theme.onSurfaceVariant
            tip: cookModel.autoRead ? "Stop reading steps aloud" : "Read each step aloud"
            onClicked: cookModel.toggleAutoRead()
        }
        IconButton {
            objectName: "cookKeysAction"
            focusPolicy: Qt.TabFocus
            icon.name: "keyboard"
            tip: "Keys (F1)"
            onClicked: keysDialog.open()
        }
        IconButton {
            id: moreButton
            objectName: "cookMoreAction"
            focusPolicy: Qt.TabFocus
            visible: screen.loaded
            icon.name: "more"
            tip: "More"
            onClicked: cookMenu.open()
            Menu {
                id: cookMenu
                objectName: "cookMenu"
                y: moreButton.height
                x: moreButton.width - width
                MenuItem {
                    objectName: "menuStartOver"
                    text: "Start over"
                    onTriggered: screen.startOver()
                }
            }
        }
    }

    footer: ColumnLayout {
        spacing: 0
        NarrationBar { Layout.fillWidth: true; narration: App.narration }
        TimersBar { Layout.fillWidth: true }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 64
            visible: screen.loaded
            color: Theme.surfaceContainer
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                spacing: 8
                Button {
                    objectName: "cookBack"
                    focusPolicy: Qt.TabFocus
                    kind: "text"
                    icon.name: "chevron-left"
                    text: "Back"
                    enabled: cookModel.page >= 1
                    onClicked: screen.goTo(cookModel.page - 1)
                }
                Label {
                    objectName: "cookMiddle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: cookModel.middleLine
                    color: Theme.onSurfaceVariant
                }
                Button {
                    objectName: "cookNext"
                    focusPolicy: Qt.TabFocus
                    visible: !screen.onStep
                    kind: "text"
                    icon.name: "chevron-right"
                    text: "Next"
                    enabled: cookModel.page < screen.lastPage
                    onClicked: screen.goTo(cookModel.page + 1)
                }
                Button {
                    objectName: "cookNextStep"
                    focusPolicy: Qt.TabFocus
                    visible: screen.onStep
                    kind: "filled"
                    icon.name: "check"
                    text: cookModel.page === cookModel.stepCount ? "Finish" : "Next step"
                    onClicked: {
                        cookModel.setStepDone(cookModel.page - 1)
                        screen.goTo(cookModel.page + 1)
                    }
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: cookModel.view === CookScreenModel.Loading
        running: visible
    }
    Label {
        objectName: "cookFailure"
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 32)
        visible: cookModel.view === CookScreenModel.Failed
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: cookModel.error
    }

    ProgressBar {
        id: progress
        objectName: "cookProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: screen.loaded
        value: cookModel.progress
    }

    ListView {
        id: pages
        objectName: "cookPages"
        anchors.top: progress.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: screen.loaded
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        cacheBuffer: width
        clip: true
        focus: true
        activeFocusOnTab: true
        model: screen.loaded ? cookModel.pageCount : 0
        Accessible.role: Accessible.PageTabList
        Accessible.name: cookModel.pageTitle

        delegate: CookPage {
            width: pages.width
            height: pages.height
            cook: cookModel
            onStartCooking: screen.goTo(1)
            onCustomTimer: (step) => minutesSheet.show(step)
            onMadeIt: madeItSheet.open()
            onBackToRecipe: App.router.back()
            onStartOver: screen.startOver()
        }

        // The page is the one most in view, as the pages slide or are swiped.
        onContentXChanged: if (width > 0) cookModel.page = Math.round((contentX - originX) / width)
        // A resized window keeps its page.
        onWidthChanged: if (!slide.running) positionViewAtIndex(cookModel.page, ListView.Beginning)
    }

    // A control of the page left behind keeps no keyboard: Space would press it unseen.
    Connections {
        target: cookModel
        function onPageChanged() {
            const focused = screen.Window.activeFocusItem
            let item = focused
            while (item && item !== pages)
                item = item.parent
            if (item === pages && focused !== pages) {
                // The pages are a focus scope: it would hand the keyboard back to that control.
                focused.focus = false
                pages.forceActiveFocus()
            }
        }
    }

    // The keys work wherever the keyboard is on the page (a line, a chip, the buttons below);
    // what the focused control uses itself (Space on a button) stays its own.
    Keys.onPressed: (event) => {
        if (!screen.loaded)
            return
        switch (event.key) {
        case Qt.Key_Right:
        case Qt.Key_PageDown:
            screen.goTo(cookModel.page + 1)
            break
        case Qt.Key_Left:
        case Qt.Key_PageUp:
            screen.goTo(cookModel.page - 1)
            break
        case Qt.Key_Home:
            screen.goTo(0)
            break
        case Qt.Key_End:
            screen.goTo(screen.lastPage)
            break
        case Qt.Key_Space:
            screen.tickNext()
            break
        case Qt.Key_T:
            screen.startFirstTimer()
            break
        case Qt.Key_R:
            cookModel.readPage(cookModel.page)
            break
        case Qt.Key_F1:
        case Qt.Key_Question:
            keysDialog.open()
            break
        default:
            return
        }
        event.accepted = true
    }

    // Reads the opening page once the page is on screen.
    property bool firstFrameSeen: false
    Connections {
        target: screen.Window.window
        enabled: !screen.firstFrameSeen
        function onFrameSwapped() {
            screen.firstFrameSeen = true
            cookModel.shown()
        }
    }

    // A timer of any length, for steps that name none (or another one).
    Sheet {
        id: minutesSheet
        objectName: "minutesSheet"
        property int step: 0
        function show(k) {
            step = k
            open()
        }
        onOpened: {
            const first = minuteChips.itemAt(0)
            if (first)
                first.forceActiveFocus()
        }
        Label {
            Layout.leftMargin: 20
            text: "Timer for step " + minutesSheet.step
            font: Theme.titleMedium
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 12
            spacing: 8
            Repeater {
                id: minuteChips
                model: [1, 2, 3, 5, 8, 10, 12, 15, 20, 25, 30, 45, 60, 90]
                delegate: Chip {
                    required property int modelData
                    objectName: "minutes" + modelData
                    text: modelData + " min"
                    onClicked: {
                        cookModel.startTimer(modelData * 60, "Step " + minutesSheet.step + " · " + modelData + " min")
                        minutesSheet.close()
                    }
                }
            }
        }
    }

    Dialog {
        id: keysDialog
        objectName: "keysDialog"
        title: "Keys"
        GridLayout {
            columns: 2
            columnSpacing: 24
            rowSpacing: 8
            Repeater {
                // Key, then what it does.
                model: [
                    "→  Page Down", "Next page",
                    "←  Page Up", "Previous page",
                    "Space", "Tick the next ingredient, or mark the step done",
                    "T", "Start the page's first timer",
                    "R", "Read the page aloud",
                    "Esc", "Leave cooking",
                    "F1  ?", "These keys"
                ]
                delegate: Label {
                    required property string modelData
                    required property int index
                    text: modelData
                    font: index % 2 === 0 ? Theme.labelLarge : Theme.bodyMedium
                    color: index % 2 === 0 ? Theme.primary : Theme.onSurface
                }
            }
        }
        buttons: [
            Button { kind: "text"; text: "Close"; onClicked: keysDialog.close() }
        ]
    }

    MadeItSheet { id: madeItSheet; screenModel: recipeForLog }
}

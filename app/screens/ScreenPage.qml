import QtQuick
import QtQuick.Templates as T

// The base of every page: the route it shows, its parameters, and where the keyboard goes
// when the page comes on top.
T.Page {
    id: page
    property string routeName: ""
    property var routeParams: ({})
    // The item that takes the keyboard when the page is shown; the page itself when unset.
    property Item initialFocus: null
    readonly property bool isScreen: true
    // The user has gone back from this page (it may be destroyed only later).
    signal leaving()

    // Where the keyboard last was on this page: coming back to the page (another page was on
    // top) returns it there rather than to the page's first control.
    property Item keyboardWasOn: null
    readonly property Item windowFocus: page.Window.activeFocusItem
    onWindowFocusChanged: {
        if (windowFocus && windowFocus !== page && page.visible && page.holds(windowFocus))
            keyboardWasOn = windowFocus
    }
    function holds(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p === page)
                return true
        }
        return false
    }

    function takeFocus() {
        if (keyboardWasOn && keyboardWasOn.visible && keyboardWasOn.enabled && page.holds(keyboardWasOn)) {
            keyboardWasOn.forceActiveFocus()
        } else if (initialFocus && initialFocus.visible && initialFocus.enabled) {
            initialFocus.forceActiveFocus()
        } else {
            page.forceActiveFocus()
            waitingForInitial = initialFocus !== null
        }
    }
    // The item was not shown yet (its content still loading): it takes the keyboard when it
    // appears, unless the keyboard has gone somewhere in the meantime.
    property bool waitingForInitial: false
    Connections {
        target: page.initialFocus
        enabled: page.waitingForInitial
        function onVisibleChanged() {
            if (!page.initialFocus.visible)
                return
            page.waitingForInitial = false
            if (page.activeFocus && page.Window.activeFocusItem === page)
                page.initialFocus.forceActiveFocus()
        }
    }
}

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

    function takeFocus() {
        if (initialFocus && initialFocus.visible && initialFocus.enabled)
            initialFocus.forceActiveFocus()
        else
            page.forceActiveFocus()
    }
}

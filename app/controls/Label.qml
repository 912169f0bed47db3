import QtQuick
import QtQuick.Templates as T
import Kettlewise

// Text in the theme's colour; its font comes from the page or popup it sits in.
T.Label {
    color: Theme.onSurface
    linkColor: Theme.primary
}

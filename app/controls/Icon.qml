import QtQuick
import Kettlewise

// An icon of the program's set drawn in a theme colour: the files are black, and black icons
// would vanish on a dark design.
Image {
    id: icon
    property string name
    property color color: Theme.onSurfaceVariant
    property int size: Theme.iconSize
    width: size
    height: size
    sourceSize.width: size * Screen.devicePixelRatio
    sourceSize.height: size * Screen.devicePixelRatio
    fillMode: Image.PreserveAspectFit
    source: name === "" ? "" : "image://assets/" + name + ".svg?c=" + String(color).slice(1)
    Accessible.ignored: true
}

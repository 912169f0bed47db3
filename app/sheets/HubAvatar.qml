import QtQuick
import Kettlewise

// A hub cook's picture: a coloured circle with a food symbol, both taken from the handle.
Rectangle {
    id: avatar
    property string handle: ""
    property real radiusSize: 18
    width: radiusSize * 2
    height: radiusSize * 2
    radius: radiusSize
    color: HubAvatars.color(handle)
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: HubAvatars.symbol(avatar.handle)
        font.pixelSize: Math.round(avatar.radiusSize * 1.05)
        color: "black"
    }
}

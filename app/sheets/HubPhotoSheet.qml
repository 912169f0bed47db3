pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// Where a dish photo comes from. This computer offers the program no camera, so the first
// row says so; the choice is handed on after the sheet closes.
Sheet {
    id: sheet
    objectName: "hubPhotoSheet"
    signal chosen()
    property bool picked: false
    onOpened: { picked = false; galleryRow.forceActiveFocus() }
    onClosed: {
        if (picked)
            chosen()
    }

    ListItem {
        objectName: "hubPhotoCamera"
        Layout.fillWidth: true
        icon.name: "camera"
        text: "Take a photo"
        subtitle: "No camera is available to Kettlewise on this computer"
        enabled: false
    }
    ListItem {
        id: galleryRow
        objectName: "hubPhotoGallery"
        Layout.fillWidth: true
        arrowKeys: true
        icon.name: "file"
        text: "Choose from the gallery"
        subtitle: "A picture on this computer; it is sent at most 1600 pixels across"
        onClicked: { sheet.picked = true; sheet.close() }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kettlewise

// A small capitals heading over a group of rows in a sheet or a list.
Label {
    Layout.leftMargin: 20
    Layout.topMargin: 10
    font.pixelSize: 12
    font.bold: true
    font.letterSpacing: 1
    color: Theme.onSurfaceVariant
    Accessible.role: Accessible.Heading
}

import QtQuick
import QtQuick.Layouts
import Kettlewise

// A small capitals heading over a group of rows in a sheet or a list.
Label {
    Layout.leftMargin: 20
    Layout.topMargin: 12
    Layout.bottomMargin: 4
    font: Theme.labelMedium
    color: Theme.primary
    Accessible.role: Accessible.Heading
}

import QtQuick
import QtQuick.Controls

// A choice among others: filled when chosen, and saying so to a screen reader.
Button {
    id: chip
    property bool selected: false
    highlighted: selected
    flat: !selected
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
}

import QtQuick
import QtQuick.Controls

// A choice among others: filled when chosen, and saying so to a screen reader.
Button {
    id: chip
    // Not "selected": list delegates declare a required "selected" role of their own, which
    // would hide this one.
    property bool chosen: false
    highlighted: chosen
    flat: !chosen
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chosen
}

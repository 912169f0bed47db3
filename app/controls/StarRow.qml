pragma ComponentBehavior: Bound
import QtQuick
import Kettlewise

// Five stars for a rating, full, half or empty by the shared star rule.
Row {
    id: row
    property real rating: 0
    property int size: 18
    spacing: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: rating > 0 ? "Rated " + rating + " of 5" : "Not rated"
    Repeater {
        model: 5
        Icon {
            required property int index
            readonly property real fill: StarRule.fill(row.rating, index + 1)
            size: row.size
            name: fill === 1 ? "star" : fill === 0.5 ? "star-half" : "star-outline"
            color: fill > 0 ? Theme.star : Theme.outline
        }
    }
}

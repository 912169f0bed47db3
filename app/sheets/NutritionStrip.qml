import QtQuick
import QtQuick.Layouts
import Kettlewise

// The nutrition summary above the recipe: per serving, or an offer to estimate it.
RowLayout {
    id: strip
    objectName: "nutritionStrip"
    required property RecipeScreenModel screenModel
    spacing: 10

    Icon { name: "flame"; size: 20; color: Theme.tertiary }
    Label {
        id: summary
        objectName: "nutritionText"
        Layout.fillWidth: true
        text: strip.screenModel.nutritionText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font: Theme.bodyMedium
        color: strip.screenModel.hasNutrition ? Theme.onSurface : Theme.onSurfaceVariant
        HoverHandler { id: summaryHover }
        ToolTip {
            visible: summaryHover.hovered && strip.screenModel.nutritionTip !== ""
            text: strip.screenModel.nutritionTip
        }
    }
    BusyIndicator {
        objectName: "nutritionBusy"
        visible: strip.screenModel.nutritionBusy
        running: visible
        implicitWidth: 28
        implicitHeight: 28
    }
    Button {
        objectName: "nutritionEstimate"
        visible: !strip.screenModel.nutritionBusy && !strip.screenModel.hasNutrition
        kind: "text"
        text: "Estimate"
        onClicked: strip.screenModel.estimateNutrition(false)
    }
    IconButton {
        objectName: "nutritionEstimateAgain"
        visible: !strip.screenModel.nutritionBusy && strip.screenModel.hasNutrition && !strip.screenModel.nutritionFromSite
        icon.name: "refresh"
        tip: "Estimate again"
        onClicked: strip.screenModel.estimateNutrition(true)
    }
}

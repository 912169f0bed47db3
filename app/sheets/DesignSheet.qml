pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kettlewise

// The design sheet: this device's look, and for administrators the household's.
Sheet {
    id: sheet
    objectName: "designSheet"

    DesignSheetModel {
        id: sheetModel
        appState: App
    }
    // The first option (the first row) takes the keyboard when the sheet opens.
    property Item firstOption: null
    onOpened: firstOption?.forceActiveFocus()

    Label {
        Layout.leftMargin: 20
        text: "Design"
        font: Theme.titleLarge
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.bottomMargin: 8
        text: "The same looks as your server's public web pages, in colours, type and shapes. Only this device changes."
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
    }

    Repeater {
        model: sheetModel.options
        delegate: ColumnLayout {
            id: option
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 0
            ListItem {
                id: row
                objectName: "designOption_" + option.modelData.value
                Layout.fillWidth: true
                arrowKeys: true
                mark: "radio"
                checked: option.modelData.chosen
                text: option.modelData.title
                subtitle: option.modelData.subtitle
                subtitleLines: 3
                onClicked: sheetModel.choose(option.modelData.value)
                Keys.onSpacePressed: clicked()
                Component.onCompleted: if (option.index === 0) sheet.firstOption = row
                contentItem: RowLayout {
                    spacing: 14
                    RadioMark { checked: row.checked }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.text
                            font.family: Theme.bodyFamily
                            font.pixelSize: Theme.bodyLarge.pixelSize
                            font.bold: row.checked
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.subtitle
                            wrapMode: Text.Wrap
                            color: Theme.onSurfaceVariant
                            font: Theme.bodyMedium
                        }
                    }
                    Row {
                        spacing: 4
                        Repeater {
                            model: option.modelData.swatches
                            delegate: Rectangle {
                                required property color modelData
                                width: 16
                                height: 16
                                radius: 8
                                color: modelData
                                border.width: 1
                                border.color: Theme.outline
                            }
                        }
                    }
                }
            }
            MenuSeparator {
                Layout.fillWidth: true
                visible: option.index === 0
            }
        }
    }

    ColumnLayout {
        objectName: "designAdmin"
        visible: sheetModel.isAdmin
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        spacing: 0
        MenuSeparator { Layout.fillWidth: true }
        SectionHeading { text: "FOR EVERYONE · ADMIN" }

        component AdminRow: RowLayout {
            id: adminRow
            property alias title: titleLabel.text
            property alias subtitle: subtitleLabel.text
            property alias icon: iconImage.name
            default property alias control: slot.data
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            spacing: 14
            Icon {
                id: iconImage
                Layout.alignment: Qt.AlignTop
                size: 22
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { id: titleLabel }
                Label {
                    id: subtitleLabel
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }
            }
            Item {
                id: slot
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }

        AdminRow {
            title: "Website"
            subtitle: "The design your server's public web pages show visitors."
            icon: "globe"
            ComboBox {
                objectName: "websiteDesign"
                width: 170
                model: sheetModel.websiteNames
                currentIndex: sheetModel.websiteIndex
                enabled: !sheetModel.busy
                displayText: currentIndex < 0 ? "—" : currentText
                Accessible.name: "Website design"
                onActivated: (index) => sheetModel.setWebsite(index)
            }
        }
        AdminRow {
            title: "Apps default"
            subtitle: "What everyone’s app shows on “Default”."
            icon: "phone"
            ComboBox {
                objectName: "appsDesign"
                width: 170
                model: sheetModel.appNames
                currentIndex: sheetModel.appIndex
                enabled: !sheetModel.busy
                displayText: currentIndex < 0 ? "—" : currentText
                Accessible.name: "Apps default design"
                onActivated: (index) => sheetModel.setApps(index)
            }
        }
    }
}

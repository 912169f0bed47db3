pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kettlewise

// The design sheet: this device's look, and for administrators the household's.
Drawer {
    id: sheet
    objectName: "designSheet"
    edge: Qt.BottomEdge
    // Across the window (so the whole window dims); its content at most 640 wide and centred.
    width: parent ? parent.width : 640
    height: Math.min(column.implicitHeight + 24, (parent ? parent.height : 700) * 0.9)
    modal: true
    // Popups sit above the frame, outside its colours.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surfaceLow
    Material.foreground: Theme.onSurface
    font.family: Theme.bodyFamily
    Material.accent: Theme.primary
    Material.primary: Theme.primary

    DesignSheetModel {
        id: sheetModel
        appState: App
    }
    // The first option (the first row) takes the keyboard when the sheet opens.
    property Item firstOption: null
    onOpened: firstOption?.forceActiveFocus()

    Flickable {
        id: scroller
        width: Math.min(parent.width, Theme.sheetMaxWidth)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        function ensureVisible(item: Item) {
            const p = item.mapToItem(column, 0, 0)
            if (p.y < contentY)
                contentY = p.y
            else if (p.y + item.height > contentY + height)
                contentY = p.y + item.height - height
        }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            Label {
                Layout.leftMargin: 20
                Layout.topMargin: 16
                text: "Design"
                font: Theme.titleLarge
                color: Theme.onSurface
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
                id: options
                model: sheetModel.options
                delegate: ColumnLayout {
                    id: option
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    ItemDelegate {
                        id: row
                        objectName: "designOption_" + option.modelData.value
                        Layout.fillWidth: true
                        leftPadding: 20
                        rightPadding: 20
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: option.modelData.title
                        Accessible.description: option.modelData.subtitle
                        Accessible.checkable: true
                        Accessible.checked: option.modelData.chosen
                        onClicked: sheetModel.choose(option.modelData.value)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Keys.onSpacePressed: clicked()
                        Component.onCompleted: if (option.index === 0) sheet.firstOption = row
                        Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
                        Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()
                        onActiveFocusChanged: if (activeFocus) scroller.ensureVisible(row)
                        contentItem: RowLayout {
                            spacing: 14
                            // The radio mark: a ring, filled for the chosen option.
                            Rectangle {
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                                radius: 10
                                color: "transparent"
                                border.width: 2
                                border.color: option.modelData.chosen ? Theme.primary : Theme.onSurfaceVariant
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: Theme.primary
                                    visible: option.modelData.chosen
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: option.modelData.title
                                    font.bold: option.modelData.chosen
                                    color: Theme.onSurface
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: option.modelData.subtitle
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 13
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
                    property alias icon: iconImage.icon.source
                    default property alias control: slot.data
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 8
                    spacing: 14
                    // An icon drawn in the theme's colour rather than the file's black.
                    Button {
                        id: iconImage
                        Layout.alignment: Qt.AlignTop
                        flat: true
                        padding: 0
                        background: null
                        hoverEnabled: false
                        focusPolicy: Qt.NoFocus
                        icon.width: 22
                        icon.height: 22
                        icon.color: Theme.onSurfaceVariant
                        Accessible.ignored: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { id: titleLabel; color: Theme.onSurface }
                        Label {
                            id: subtitleLabel
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 13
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
                    icon: "qrc:/Kettlewise/assets/globe.svg"
                    ComboBox {
                        id: websiteDesign
                        objectName: "websiteDesign"
                        // The drop-down with the keyboard is scrolled into view like the options.
                        onActiveFocusChanged: if (activeFocus) scroller.ensureVisible(websiteDesign)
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
                    icon: "qrc:/Kettlewise/assets/phone.svg"
                    ComboBox {
                        id: appsDesign
                        objectName: "appsDesign"
                        // The drop-down with the keyboard is scrolled into view like the options.
                        onActiveFocusChanged: if (activeFocus) scroller.ensureVisible(appsDesign)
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
    }
}

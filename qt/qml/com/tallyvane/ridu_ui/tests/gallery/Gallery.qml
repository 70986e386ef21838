import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import com.tallyvane.ridu_ui

// Every control of the widget library in its states, for looking at. `showPopups` (set from the
// command line) opens the combo box list, the menus and a tool tip as well.
Window {
    id: window

    property bool showPopups: false

    width: 1000
    height: 760
    visible: true
    color: theme.default_bg_color
    title: "Widget gallery"

    RiduTheme { id: theme }

    Component.onCompleted: {
        focusedButton.forceActiveFocus()
        waitIndicator.start(60)
        if (showPopups) {
            openCombo.choices.open()
            menu.popup(620, 380)
            contextMenu.popup(820, 380)
        }
    }

    component Caption: Text {
        color: theme.default_text_header_color
        font: theme.small_font
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 16
        columns: 2
        columnSpacing: 24
        rowSpacing: 14

        Caption { text: "FlatButton" }
        Row {
            spacing: 10
            FlatButton { text: "Cancel" }
            FlatButton { text: "OK"; isDefault: true }
            FlatButton { id: focusedButton; text: "Focused" }
            FlatButton { text: "Disabled"; enabled: false }
            FlatButton { text: "Disabled default"; isDefault: true; enabled: false }
        }

        Caption { text: "BubbleButton(Bar)" }
        Row {
            spacing: 16
            BubbleButtonBar {
                BubbleButton { imageSource: "qrc:/gallery/note.svg" }
                BubbleButton { imageSource: "qrc:/gallery/note.svg"; toggled: true; colorToggledOn: true }
                BubbleButton { imageSource: "qrc:/gallery/note.svg"; radiant: true }
                BubbleButton { imageSource: "qrc:/gallery/note.svg"; enabled: false }
            }
            BubbleButtonBar {
                BubbleButton { imageSource: "qrc:/gallery/note.svg"; showDownChevron: true }
                BubbleButton { imageSource: "qrc:/gallery/note.svg"; showText: true; text: "Fade" }
            }
        }

        Caption { text: "CustomComboBox" }
        Row {
            spacing: 16
            CustomComboBox { width: 140; model: ["Built-in output", "USB Interface", "Network"] }
            CustomComboBox { width: 140; model: ["Disabled"]; enabled: false }
            CustomComboBox {
                id: openCombo
                width: 100
                minimumPopupWidth: 220
                textRole: "bar"
                model: [{ bar: "1", beats: 4 }, { bar: "2", beats: 4 },
                        { bar: "3 with a very long label that will not fit", beats: 3 }, { bar: "4", beats: 4 }]
            }
        }

        Caption { text: "CustomCheckbox" }
        Row {
            spacing: 16
            CustomCheckbox { checkboxTextStr: "Send MIDI clock"; checked: true }
            CustomCheckbox { checkboxTextStr: "Loop" }
        }

        Caption { text: "Custom spin and text" }
        Row {
            spacing: 16
            CustomSpinBox { from: 0; to: 127; intValue: 78 }
            CustomSpinBox { underflowWithInfinite: true; intValue: -1 }
            CustomTextInput { width: 160; text: "device 1" }
        }

        Caption { text: "RecessedTextInput" }
        Row {
            spacing: 16
            RecessedTextInput { width: 160; text: "Editable text" }
            RecessedTextInput { width: 160; text: "Not editable"; editable: false }
            RecessedTextInput {
                width: 160
                text: "Lighter"
                backgroundColor: Qt.lighter(theme.default_bg_color, 1.5)
            }
        }

        Caption { text: "RecessedSpinBox" }
        Row {
            spacing: 16
            RecessedSpinBox { from: 0; to: 500 }
            RecessedSpinBox { from: 1; to: 500; defaultValue: "2" }
            RecessedSpinBox { from: -6; to: 6; defaultValue: 0 }
        }

        Caption { text: "GraphicButton" }
        Row {
            spacing: 16
            GraphicButton { width: 42; text: "Split"; imageSource: "qrc:/gallery/note.svg" }
            GraphicButton { width: 42; text: "Off"; imageSource: "qrc:/gallery/note.svg"; enabled: false }
            GraphicButton { text: "Text only" }
        }

        Caption { text: "Bevels" }
        Row {
            spacing: 16
            Rectangle { width: 80; height: 30; color: theme.default_bg_color; BasicBevel {} }
            Rectangle { width: 80; height: 30; color: theme.default_bg_color; RecessedBevel {} }
            Rectangle { width: 80; height: 30; color: "#525252"; CustomBevel { hide_left: true } }
            Item { width: 80; height: 30; FocusHighlight { anchors.fill: parent } }
        }

        Caption { text: "Indicators" }
        Row {
            spacing: 16
            VolumeIndicatorSegmented { width: 200; segments: 10; value: 0.5 }
            VolumeIndicatorSegmented { width: 200; segments: 10; value: 1.0 }
            FlatProgressBar { width: 200; value: 0.6; anchors.verticalCenter: parent.verticalCenter }
            WaitIndicator { id: waitIndicator }
            WaitIndicator { visible: true; progress: 0.35 }
        }

        Caption { text: "Menu pieces" }
        Row {
            spacing: 16
            Rectangle {
                width: 200
                height: 40
                color: theme.lighter_bg_color_popup
                RiduMenuItem { width: 200; menuText: "Open" }
            }
            Item {
                id: headerArea
                width: 200
                height: 40
                Text { id: statusLabel; text: "Status"; color: theme.default_text_color; height: 40 }
                Rectangle { id: firstColumn; width: 60; height: 20; color: "#333" }
                HeaderLabelDrag { controlToLeft: firstColumn; controlToFarLeft: firstColumn }
            }
            Rectangle {
                width: 120
                height: 40
                color: theme.default_bg_color
                Text { id: tipAnchor; text: "tool tip"; color: theme.default_text_color }
                RiduToolTip { parent: tipAnchor; text: "Select next song in playlist"; visible: window.showPopups; delay: 0 }
            }
        }

        Caption { text: "CustomScrollBar" }
        Row {
            spacing: 16
            ListView {
                width: 160
                height: 90
                clip: true
                model: 30
                delegate: Text { text: "Row " + index; color: theme.default_text_color; height: 18 }
                ScrollBar.vertical: CustomScrollBar {}
            }
            CustomScrollBar {
                orientation: Qt.Horizontal
                width: 300
                height: 20
                size: 0.3
                position: 0.2
            }
        }
    }

    RiduCustomMenu {
        id: menu
        Action { text: "Save Edits"; shortcut: "Ctrl+S" }
        Action { text: "Share Edits" }
        Action { text: "Sound Effects Manager"; shortcut: "Ctrl+Shift+E" }
        RiduCustomMenuSeparator {}
        RiduCustomMenu {
            title: "Player"
            Action { text: "Stop" }
        }
        Action { text: "Undo"; shortcut: "Ctrl+Z"; enabled: false }
    }

    CustomContextMenu {
        id: contextMenu
        Action { text: "1 second" }
        Action { text: "3 seconds" }
        Action { text: "5 seconds"; enabled: false }
        Action { text: "7 seconds" }
    }
}

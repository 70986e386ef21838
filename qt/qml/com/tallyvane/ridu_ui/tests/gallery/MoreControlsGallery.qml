import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import com.tallyvane.ridu_ui

// The sliders and dial, the tabs and two-column list and the form controls in their states.
// `showPopups` opens the volume slider's value editor and its tool tip as well.
Window {
    id: window

    property bool showPopups: false

    width: 1000
    height: 820
    visible: true
    color: theme.default_bg_color
    title: "Widget gallery: values, tabs and forms"

    RiduTheme { id: theme }

    Component.onCompleted: {
        focusedSlider.forceActiveFocus()
        if (showPopups)
            editedVolume.openEditor()
    }

    component Caption: Text {
        color: theme.default_text_header_color
        font: theme.small_font
    }

    ListModel {
        id: destinations
        ListElement { first: "Lighting desk"; second: "192.168.1.20:8000" }
        ListElement { first: "Sound desk"; second: "192.168.1.21:9000" }
        ListElement { first: "Stage manager"; second: "a destination with a very long address" }
        ListElement { first: "Projection"; second: "10.0.0.7:53000" }
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 16
        columns: 2
        columnSpacing: 24
        rowSpacing: 14

        Caption { text: "RiduCustomSlider" }
        Row {
            spacing: 20
            RiduCustomSlider { width: 160 }
            RiduCustomSlider { width: 160; value: 0.8; zeroMarkWidth: 3 }
            RiduCustomSlider { width: 160; from: -50; to: 50; sliderStep: 1; zeroMark: 0; value: 20 }
            RiduCustomSlider { width: 160; from: 1; to: 3; value: 1.6; sliderStep: 0.01 }
        }

        Caption { text: "states" }
        Row {
            spacing: 20
            RiduCustomSlider { id: focusedSlider; width: 160; value: 0.3 }
            RiduCustomSlider { width: 160; value: 0.3; showZeroMark: false; barFillColor: "#1e7c46" }
            RiduCustomSlider { width: 160; value: 0.7; enabled: false }
        }

        Caption { text: "RiduCustomVolumeSlider" }
        Row {
            spacing: 20
            RiduCustomVolumeSlider { width: 160; value: 1.0 }
            RiduCustomVolumeSlider { width: 160; value: zeroMark }
            RiduCustomVolumeSlider { id: editedVolume; width: 160; value: 0.5 }
        }

        Caption { text: "RiduCustomDial" }
        Row {
            spacing: 20
            RiduCustomDial {}
            RiduCustomDial { value: -0.7 }
            RiduCustomDial { value: 0.45; ctrlPressed: true }
            RiduCustomDial { value: 1; showZeroMark: false }
            RiduCustomDial { value: 0.2; enabled: false }
            RiduCustomDial { width: 40; height: 40; value: -0.3 }
        }

        Caption { text: "CustomTabBar" }
        CustomTabBar {
            Layout.preferredWidth: 520
            currentIndex: 1
            CustomTabButton { text: "Playlist"; source: "qrc:/gallery/note.svg" }
            CustomTabButton { text: "Marker List"; source: "qrc:/gallery/note.svg"; selectedColor: "#26a5de" }
            CustomTabButton { text: "Mixer"; showHoverEffect: true }
            CustomTabButton { text: "Event List"; enabled: false; source: "qrc:/gallery/note.svg" }
        }

        Caption { text: "ModeTabButton" }
        Row {
            spacing: 30
            TabBar {
                currentIndex: 0
                background: Item {}
                ModeTabButton { text: "Music Edit" }
                ModeTabButton { text: "Score" }
                ModeTabButton { text: "Disabled"; enabled: false }
            }
            TabBar {
                currentIndex: 1
                TabButtom { text: "One"; source: "qrc:/gallery/note.svg" }
                TabButtom { text: "Two" }
            }
        }

        Caption { text: "CustomTwoColumnListView" }
        CustomTwoColumnListView {
            id: list
            Layout.preferredWidth: 360
            Layout.preferredHeight: 110
            model: destinations
            currentIndex: 1
        }

        Caption { text: "TextInputControl\nDirectoryInputControl" }
        Row {
            spacing: 20
            TextInputControl { width: 220; text: "Show Name"; value: "Spring Gala" }
            DirectoryInputControl { width: 360; text: "Source Directory"; value: "/home/stage/My Shows" }
        }

        Caption { text: "FileInputControl\nPackageControl" }
        Row {
            spacing: 20
            FileInputControl { width: 300; value: "/home/stage/My%20Shows/thunder.wav" }
            PackageControl { width: 380; height: 40; toggleText: "Package with Advanced Features"; toggled: true }
        }

        Caption { text: "FileDisplay\nRecessedTextArea" }
        Row {
            spacing: 20
            FileDisplay {
                width: 220
                height: 110
                text: "MIDI Files"
                model: ["01 Overture.mid", "02 Waltz.mid", "03 Entr'acte.mid", "04 Finale.mid",
                        "05 Bows.mid", "06 Exit.mid"]
            }
            FileDisplay { width: 160; height: 110; text: "Empty" }
            RecessedTextArea {
                width: 240
                height: 90
                text: "Notes for the operator:\ncue 12 follows the blackout."
            }
        }
    }
}

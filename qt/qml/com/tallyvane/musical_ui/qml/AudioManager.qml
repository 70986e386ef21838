import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "Audio Manager": the player's output device and (hidden) volume. "OK" and Enter in the device list emit
// okay(); "Cancel" and the close button only close. The volume slider's value s reads 25·ln(s) dB;
// outputVolumeLinear is the linear gain of that reading. `volumeMoved` tells whether the user moved the
// slider since the window was filled.
Window {
    id: root

    property alias outputDeviceModel: deviceCombo.model
    property alias outputDeviceIndex: deviceCombo.currentIndex
    property alias outputDeviceValue: deviceCombo.currentValue
    property alias outputVolume: volumeSlider.value
    readonly property real outputVolumeLinear: Math.pow(10, 25 * Math.log(volumeSlider.value) / 20)
    property bool volumeMoved: false

    signal okay()

    title: qsTr("Audio Manager")
    width: 360
    height: content.implicitHeight + 2 * content.anchors.margins
    minimumWidth: 360
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    visible: false

    RiduTheme { id: theme }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 15
        spacing: 10

        Text {
            text: qsTr("Audio Output")
            font: theme.heavy_label
            color: theme.light_text_color
        }

        Text {
            text: qsTr("Device")
            font: theme.default_font
            color: theme.default_text_color
        }

        CustomComboBox {
            id: deviceCombo
            objectName: "deviceCombo"
            Layout.fillWidth: true
            onEnterPressed: root.okay()
        }

        Text {
            objectName: "deviceNote"
            Layout.fillWidth: true
            text: qsTr("• Bluetooth devices are not supported\n• Adding or removing an audio device while the application is running may cause stability issues")
            font: theme.small_font
            color: theme.dim_text_color
            wrapMode: Text.Wrap
        }

        Text {
            visible: false
            text: qsTr("Volume")
            font: theme.default_font
            color: theme.default_text_color
        }

        RiduCustomSlider {
            id: volumeSlider
            objectName: "volumeSlider"
            visible: false
            Layout.fillWidth: true
            from: 0.04076220398
            to: 1.0
            stepSize: 0.01
            step: 0.01
            zeroMark: 0.7866278611
            value: 1.0
            customDisplayFunction: function(value) { return (25 * Math.log(value)).toFixed(3) }
            customInvertFunction: function(text) { return Math.exp(parseFloat(text) / 25) }
            onMoved: root.volumeMoved = true

            RiduToolTip {
                visible: volumeSlider.hovered
                delay: 500
                text: qsTr("Value: ") + (25 * Math.log(volumeSlider.value)).toFixed(1) + qsTr(" dB")
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            FlatButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: root.close()
            }
            FlatButton {
                objectName: "okButton"
                text: qsTr("OK")
                isDefault: true
                onClicked: root.okay()
            }
        }
    }
}

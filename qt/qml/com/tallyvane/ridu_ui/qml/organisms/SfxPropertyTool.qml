import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "Custom Audio Parameters": the parameters of a custom audio entry, a file chosen from disk (or, without
// `usesCustomAudioFile`, a catalogue effect) with a Play or Stop command. OK sends updateCustomAudioEntry and
// closes the window; every way out passes through the frame's windowClosing() and emits toolClosing() once.
// Volume and fade units as in StandaloneSfxTool.
EditTool {
    id: root

    readonly property real minimumVolumePosition: 0.04076220398
    readonly property real volumeZeroMark: 0.7866278611

    property alias name: nameInput.text
    property alias effectModel: sourceCombo.model
    property alias effectIdIndex: sourceCombo.currentIndex
    readonly property string effectId: root.comboValue(sourceCombo)
    readonly property string effectText: sourceCombo.displayText
    property alias outputPathsModel: pathCombo.model
    property alias outputPathIndex: pathCombo.currentIndex
    readonly property string outputPath: root.comboValue(pathCombo)
    property alias volume: volumeSlider.value
    property alias pan: panSlider.value
    property alias reverb: reverbSlider.value
    property alias fadeIn: fadeInInput.text
    property alias fadeOut: fadeOutInput.text
    property alias loop: loopCheck.checked
    property bool isNameDirty: false
    property int prefColumnWidth: 200
    property alias filename: fileInput.value
    property alias fileUrl: fileInput.fileUrl
    property alias commandIndex: commandCombo.currentIndex
    property bool usesCustomAudioFile: true

    signal updateCustomAudioEntry(url fileUrl, int commandIndex, real volume, real pan, int fadeIn, int fadeOut,
                                  bool loop)
    signal toolClosing()

    function setOutputPathIndexFromName(name) {
        pathCombo.currentIndex = pathCombo.indexOfValue(name)
    }

    function comboValue(combo) {
        const value = combo.currentValue
        return combo.currentIndex < 0 || value === undefined || value === null ? "" : String(value)
    }

    function secondsTextToMs(text) {
        const seconds = parseFloat(text)
        if (!isFinite(seconds))
            return isNaN(seconds) ? 0 : (seconds > 0 ? 2147483647 : -2147483648)
        const ms = Math.trunc(Math.round(seconds * 1000000) / 1000)
        return Math.max(-2147483648, Math.min(2147483647, ms))
    }

    function positionToDb(position) {
        return 25 * Math.log(position)
    }

    function positionToGain(position) {
        return Math.pow(10, root.positionToDb(position) / 20)
    }

    function accept() {
        root.updateCustomAudioEntry(fileInput.fileUrl, commandCombo.currentIndex,
                                    root.positionToGain(volumeSlider.value), panSlider.value,
                                    root.secondsTextToMs(fadeInInput.text), root.secondsTextToMs(fadeOutInput.text),
                                    loopCheck.checked)
        root.close()
    }

    width: column.implicitWidth + 50
    height: column.implicitHeight + 50
    title: qsTr("Custom Audio Parameters")
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: {
        root.isNameDirty = false
        root.toolClosing()
    }

    ColumnLayout {
        id: column
        x: 25
        y: 25
        spacing: 15

        GridLayout {
            columns: 2
            columnSpacing: 15
            rowSpacing: 10

            Text {
                text: qsTr("Name")
                font: root.theme.default_font
                color: root.theme.default_text_color
                visible: false
            }
            RecessedTextInput {
                id: nameInput
                objectName: "nameInput"
                Layout.preferredWidth: root.prefColumnWidth
                visible: false
                onTextEdited: root.isNameDirty = true
            }

            Text {
                text: qsTr("Output Path")
                font: root.theme.default_font
                color: root.theme.default_text_color
                visible: false
            }
            CustomComboBox {
                id: pathCombo
                objectName: "outputPathInput"
                Layout.preferredWidth: root.prefColumnWidth
                textRole: "path_name"
                valueRole: "path_id"
                visible: false
            }

            Text {
                text: qsTr("Source File")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            Item {
                Layout.preferredWidth: root.prefColumnWidth
                implicitHeight: root.usesCustomAudioFile ? fileInput.implicitHeight : sourceCombo.implicitHeight

                FileInputControl {
                    id: fileInput
                    objectName: "fileInput"
                    width: parent.width
                    nameFilters: [qsTr("WAV Files (*.wav)"), qsTr("All files (*)")]
                    visible: root.usesCustomAudioFile
                }
                CustomComboBox {
                    id: sourceCombo
                    objectName: "effectInput"
                    width: parent.width
                    textRole: "displayname"
                    valueRole: "sfxid"
                    visible: !root.usesCustomAudioFile
                    onCurrentIndexChanged: {
                        if (!root.isNameDirty)
                            nameInput.text = currentIndex < 0 ? "" : comboControl.textAt(currentIndex)
                    }
                }
            }

            Text {
                text: qsTr("Command")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            CustomComboBox {
                id: commandCombo
                objectName: "commandInput"
                Layout.preferredWidth: root.prefColumnWidth
                textRole: "displayName"
                valueRole: "commandIndex"
                model: [{ displayName: qsTr("Play"), commandIndex: 0 }, { displayName: qsTr("Stop"), commandIndex: 1 }]
            }

            Text {
                text: qsTr("Volume")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RiduCustomSlider {
                id: volumeSlider
                objectName: "volumeSlider"
                Layout.preferredWidth: root.prefColumnWidth
                from: root.minimumVolumePosition
                to: 1.0
                value: root.volumeZeroMark
                sliderStep: 0.01
                zeroMark: root.volumeZeroMark
                showZeroMark: true
                customDisplayFunction: function(value) { return root.positionToDb(value).toFixed(3) }
                customInvertFunction: function(text) { return Math.exp(parseFloat(text) / 25) }

                RiduToolTip {
                    text: qsTr("Value: ") + root.positionToDb(volumeSlider.value).toFixed(1) + qsTr(" dB")
                    visible: volumeSlider.hovered
                    delay: 500
                }
            }

            Text {
                text: qsTr("Pan")
                font: root.theme.default_font
                color: root.theme.default_text_color
                visible: false
            }
            RiduCustomSlider {
                id: panSlider
                objectName: "panSlider"
                Layout.preferredWidth: root.prefColumnWidth
                from: 0
                to: 100
                value: 50
                zeroMark: 50
                visible: false
            }

            Text {
                text: qsTr("Reverb")
                font: root.theme.default_font
                color: root.theme.default_text_color
                visible: false
            }
            RiduCustomSlider {
                id: reverbSlider
                objectName: "reverbSlider"
                Layout.preferredWidth: root.prefColumnWidth
                from: 0
                to: 100
                value: 50
                showZeroMark: false
                visible: false
            }

            Text {
                text: qsTr("Fade In (sec)")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RecessedTextInput {
                id: fadeInInput
                objectName: "fadeInInput"
                Layout.preferredWidth: root.prefColumnWidth / 2
            }

            Text {
                text: qsTr("Fade Out (sec)")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RecessedTextInput {
                id: fadeOutInput
                objectName: "fadeOutInput"
                Layout.preferredWidth: root.prefColumnWidth / 2
            }

            Item { width: 1; height: 1 }
            CustomCheckbox {
                id: loopCheck
                objectName: "loopCheck"
                checkboxTextStr: qsTr("Loop")
            }
        }

        StandardEditButtons {
            objectName: "buttons"
            Layout.alignment: Qt.AlignHCenter
            onOkayClicked: root.accept()
            onCancelClicked: root.close()
        }

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
            visible: !root.usesCustomAudioFile
        }
    }
}

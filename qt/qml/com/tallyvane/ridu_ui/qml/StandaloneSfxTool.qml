import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "Create Instance" / "Edit Instance": one sound-effect instance of the show. The controller writes the
// fields, then `visible`; OK sends createRequest or changeRequest with eleven arguments, Cancel sends none, and
// every way out emits toolClosing() once. Nothing is validated here: the controller limits the values.
//
// Units: the volume slider's position v stands for 25 * ln(v) dB (-80 dB at its left end, 0 dB at its right)
// and is sent as the linear gain 10^(25 * ln(v) / 20); fades are typed in seconds and sent in whole
// milliseconds; pan is sent as shown (0 to 100).
EditTool {
    id: root

    readonly property real minimumVolumePosition: 0.04076220398
    // -6 dB.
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

    signal createRequest(string name, string outputPath, int outputPathIndex, string effectId, int effectIdIndex,
                         real volume, real pan, int reverb, int fadeIn, int fadeOut, int repeats)
    signal changeRequest(string name, string outputPath, int outputPathIndex, string effectId, int effectIdIndex,
                         real volume, real pan, int reverb, int fadeIn, int fadeOut, int repeats)
    signal toolClosing()

    // Selects the output path whose id (not name) is `name`; none when no row has it.
    function setOutputPathIndexFromName(name) {
        pathCombo.currentIndex = pathCombo.indexOfValue(name)
    }

    // The value role of the combo's current row as text; empty without one. Reads currentValue, which the box
    // updates after the index and after model changes, so bindings follow both.
    function comboValue(combo) {
        const value = combo.currentValue
        return combo.currentIndex < 0 || value === undefined || value === null ? "" : String(value)
    }

    // Whole milliseconds of a seconds text, read the way parseFloat reads a number at its start (0 when there
    // is none) and truncated toward zero, within the 32-bit range. The product is rounded to microseconds
    // first, so that binary fractions (1.005 * 1000 = 1004.999...) do not lose a millisecond.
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
        const args = [nameInput.text, root.outputPath, pathCombo.currentIndex, root.effectId,
                      sourceCombo.currentIndex, root.positionToGain(volumeSlider.value), panSlider.value,
                      Math.round(reverbSlider.value), root.secondsTextToMs(fadeInInput.text),
                      root.secondsTextToMs(fadeOutInput.text), loopCheck.checked ? -1 : 0]
        if (root.isEdit)
            root.changeRequest(...args)
        else
            root.createRequest(...args)
        root.visible = false
        root.toolClosing()
    }

    function cancel() {
        root.visible = false
        root.toolClosing()
    }

    width: column.implicitWidth + 50
    height: column.implicitHeight + 50
    title: (root.isEdit ? qsTr("Edit ") : qsTr("Create ")) + qsTr("Instance")
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: {
        root.isNameDirty = false
        root.toolClosing()
    }

    ColumnLayout {
        id: column
        objectName: "column"
        x: 25
        y: 25
        spacing: 15
        focus: true

        Keys.onEscapePressed: root.cancel()
        Keys.onReturnPressed: root.accept()
        Keys.onEnterPressed: root.accept()

        GridLayout {
            columns: 2
            columnSpacing: 15
            rowSpacing: 10

            Text {
                text: qsTr("Name")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RecessedTextInput {
                id: nameInput
                objectName: "nameInput"
                Layout.preferredWidth: root.prefColumnWidth
                field.focus: true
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
            CustomComboBox {
                id: sourceCombo
                objectName: "effectInput"
                Layout.preferredWidth: root.prefColumnWidth
                textRole: "displayname"
                valueRole: "sfxid"
                // The row's own text: the box's displayText follows the index only after this signal.
                onCurrentIndexChanged: {
                    if (!root.isNameDirty)
                        nameInput.text = currentIndex < 0 ? "" : comboControl.textAt(currentIndex)
                }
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
                sliderStep: 0.01
                zeroMark: root.volumeZeroMark
                showZeroMark: true
                customDisplayFunction: function(value) { return root.positionToDb(value).toFixed(3) }
                customInvertFunction: function(text) { return Math.exp(parseFloat(text) / 25) }

                RiduToolTip {
                    objectName: "volumeToolTip"
                    text: qsTr("Value: ") + root.positionToDb(volumeSlider.value).toFixed(1) + qsTr(" dB")
                    visible: volumeSlider.hovered || volumeSlider.isFocused
                    delay: 500
                }
            }

            Text {
                text: qsTr("Pan")
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RiduCustomSlider {
                id: panSlider
                objectName: "panSlider"
                Layout.preferredWidth: root.prefColumnWidth
                from: 0
                to: 100
                value: 50
                zeroMark: 50

                RiduToolTip {
                    objectName: "panToolTip"
                    text: qsTr("Value: ") + panSlider.value.toFixed(2)
                    visible: panSlider.hovered || panSlider.isFocused
                    delay: 500
                }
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
            id: buttons
            objectName: "buttons"
            Layout.alignment: Qt.AlignHCenter
            onOkayClicked: root.accept()
            onCancelClicked: root.cancel()
        }

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
        }
    }
}

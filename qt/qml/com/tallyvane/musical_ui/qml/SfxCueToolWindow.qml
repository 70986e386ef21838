import QtQuick
import com.tallyvane.ridu_ui

// The frame of the two sound-effect cue tools (PrimarySFXTool, AmbientSFXTool): the bar-and-beat pickers with
// the in-shift slider (shown, never sent), then "Name", "Output" (the show's output paths: text role
// "path_name", value role "path_id") and "Effect" (the catalogue's effects: "displayname", "sfxid") on the left,
// "Volume", "Pan" and "Reverb" (0 to 100) on the right. The title is "Create Sound Effect" also when editing,
// and the panel's changes are not passed on, so no event id is suggested.
//
// requestArguments() gives what OK sends after the pickers' texts: the name, the output's id and index, the
// effect's id and index ("" and -1 when none is chosen) and the three levels as whole numbers.
SpanToolWindow {
    id: root

    property alias name: nameInput.text
    property alias outputPathsModel: outputInput.model
    readonly property string outputPath: root.comboValue(outputInput)
    property alias outputPathIndex: outputInput.currentIndex
    property alias effectModel: effectInput.model
    readonly property string effectId: root.comboValue(effectInput)
    property alias effectIdIndex: effectInput.currentIndex
    property alias effectBox: effectInput
    property alias volume: volumeSlider.value
    property alias pan: panSlider.value
    property alias reverb: reverbSlider.value

    // The current value of a combo box as text; "" when nothing is chosen.
    function comboValue(combo) {
        return combo.currentIndex < 0 || combo.currentValue === undefined || combo.currentValue === null
               ? "" : String(combo.currentValue)
    }

    // "outputPathIndex" = the row whose "path_id" is pathId (-1 when none).
    function setOutputPathIndexFromName(pathId) {
        outputInput.currentIndex = outputInput.indexOfValue(String(pathId))
    }

    // The effect whose "sfxid" is effectId (none when the list does not hold it).
    function setEffectIndexFromId(effectId) {
        effectInput.currentIndex = effectInput.indexOfValue(String(effectId))
    }

    function requestArguments() {
        return [nameInput.text, outputPath, outputInput.currentIndex, effectId, effectInput.currentIndex,
                Math.trunc(volumeSlider.value), Math.trunc(panSlider.value), Math.trunc(reverbSlider.value)]
    }

    title: qsTr("Create Sound Effect")
    // Wide enough for the pickers and both columns (the shift and level sliders with their values).
    width: Math.max(panel.comboBoxWidth * 3.75, contentFitWidth)
    hasMicroshift: true
    reportsInPoint: false
    showEventId: true

    component FieldLabel: Text {
        font: labelTheme.default_font
        color: labelTheme.default_text_color

        RiduTheme { id: labelTheme }
    }

    // A label with the value of its slider after it, as the slider sends it (whole numbers).
    component LevelLabel: Row {
        property alias text: levelName.text
        property real level: 0
        property alias valueName: levelValue.objectName
        spacing: 6

        FieldLabel { id: levelName }
        Text {
            id: levelValue
            text: Math.trunc(parent.level)
            font: levelTheme.default_font
            color: levelTheme.light_text_color

            RiduTheme { id: levelTheme }
        }
    }

    Row {
        spacing: 30

        Column {
            objectName: "propertiesColumn"
            spacing: 6

            FieldLabel { text: qsTr("Name") }
            RecessedTextInput {
                id: nameInput
                objectName: "nameInput"
                width: 200
            }

            FieldLabel { topPadding: 4; text: qsTr("Output") }
            CustomComboBox {
                id: outputInput
                objectName: "outputInput"
                width: 200
                // A cue without an output path plays on the main device.
                placeholderText: qsTr("(default)")
                textRole: "path_name"
                valueRole: "path_id"
            }

            FieldLabel { topPadding: 4; text: qsTr("Effect") }
            CustomComboBox {
                id: effectInput
                objectName: "effectInput"
                width: 200
                textRole: "displayname"
                valueRole: "sfxid"
            }
        }

        Column {
            objectName: "levelsColumn"
            spacing: 6

            LevelLabel { text: qsTr("Volume"); level: volumeSlider.value; valueName: "volumeValue" }
            RiduCustomSlider {
                id: volumeSlider
                objectName: "volumeSlider"
                width: 150
                from: 0
                to: 100
                value: 100
                showZeroMark: false
            }

            LevelLabel { topPadding: 4; text: qsTr("Pan"); level: panSlider.value; valueName: "panValue" }
            RiduCustomSlider {
                id: panSlider
                objectName: "panSlider"
                width: 150
                from: 0
                to: 100
                value: 50
                zeroMark: 50
            }

            LevelLabel { topPadding: 4; text: qsTr("Reverb"); level: reverbSlider.value; valueName: "reverbValue" }
            RiduCustomSlider {
                id: reverbSlider
                objectName: "reverbSlider"
                width: 150
                from: 0
                to: 100
                value: 50
                showZeroMark: false
            }
        }
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// The in and out bar-and-beat pickers of the edit tools, with optional micro-shift sliders and a
// "Select All" button.
//
// The tool controllers find the boxes by object name ("inBarInput", "inBeatInput", "outBarInput",
// "outBeatInput"; the columns are "barColumn", "beatColumn" and "microshiftColumn"), set their "model"
// and "currentIndex" and read "displayText", "currentIndex" and "count". Every box is declared here as a
// plain child, so a child search finds it whether shown or not. The bar boxes show the role "bar" of
// the controller's bar list; the beat boxes take plain lists of beat numbers.
//
// A bar chosen by the user (click or Enter, also the bar already current) emits the matching
// ...UpdateRequest(index), and the controller refills that beat box. Any change of a box's current
// index, by the user or by code (setting "model" resets it too), emits the matching ...InputChanged().
Item {
    id: root

    property int panelWidth: parent ? parent.width : 0
    property int panelHeight: content.implicitHeight
    // False: only the in point is shown, and the labels lose their "In".
    property bool hasDuration: true
    property bool hasMicroshift: false
    property bool showSelectAll: false
    property int inMinMicroshift: 0
    property int inMaxMicroshift: 1
    property int outMinMicroshift: 0
    property int outMaxMicroshift: 1
    // Free slots for the tool documents.
    property int inMicroshiftCurrentIndex: 0
    property int outMicroshiftCurrentIndex: 0

    property alias comboBoxWidth: inBarInput.width
    property alias inBar: inBarInput.displayText
    property alias outBar: outBarInput.displayText
    property alias inBeat: inBeatInput.displayText
    property alias outBeat: outBeatInput.displayText
    // Both writable: tools set the shift and switch the slider off. A value written before the range is
    // widened is clamped by the slider, so callers set the maximum first.
    property alias inShift: inSlider.value
    property alias outShift: outSlider.value
    property alias inMicroshiftValue: inSlider.value
    property alias outMicroshiftValue: outSlider.value
    property alias inShiftEnabled: inSlider.enabled
    property alias inBarModel: inBarInput.model

    signal inBeatInputUpdateRequest(var index)
    signal outBeatInputUpdateRequest(var index)
    signal inBarInputChanged()
    signal inBeatInputChanged()
    signal outBarInputChanged()
    signal outBeatInputChanged()
    signal pressEnter()

    function setInMicroshiftMinMax(minValue: int, maxValue: int) {
        inMinMicroshift = minValue
        inMaxMicroshift = maxValue
    }

    function setOutMicroshiftMinMax(minValue: int, maxValue: int) {
        outMinMicroshift = minValue
        outMaxMicroshift = maxValue
    }

    // The first in bar and in beat, the last out bar and out beat.
    function selectAll() {
        inBarInput.currentIndex = 0
        inBeatInput.currentIndex = 0
        outBarInput.currentIndex = outBarInput.count - 1
        outBeatInput.currentIndex = outBeatInput.count - 1
    }

    width: panelWidth
    height: panelHeight
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    RiduTheme { id: theme }

    component PanelLabel: Text {
        font: labelTheme.default_font
        color: labelTheme.default_text_color

        RiduTheme { id: labelTheme }
    }

    Column {
        id: content
        spacing: 15

        Row {
            spacing: 10

            Column {
                objectName: "barColumn"
                width: 100

                PanelLabel {
                    objectName: "inBarLabel"
                    text: root.hasDuration ? qsTr("In Bar") : qsTr("Bar")
                }

                CustomComboBox {
                    id: inBarInput
                    objectName: "inBarInput"
                    width: 100
                    textRole: "bar"
                    onActivated: (index) => root.inBeatInputUpdateRequest(index)
                    onCurrentIndexChanged: root.inBarInputChanged()
                    onEnterPressed: root.pressEnter()
                }

                PanelLabel {
                    objectName: "outBarLabel"
                    topPadding: 10
                    text: qsTr("Out Bar")
                    visible: root.hasDuration
                }

                CustomComboBox {
                    id: outBarInput
                    objectName: "outBarInput"
                    width: 100
                    textRole: "bar"
                    visible: root.hasDuration
                    onActivated: (index) => root.outBeatInputUpdateRequest(index)
                    onCurrentIndexChanged: root.outBarInputChanged()
                    onEnterPressed: root.pressEnter()
                }
            }

            Column {
                objectName: "beatColumn"
                width: 100

                PanelLabel {
                    objectName: "inBeatLabel"
                    text: root.hasDuration ? qsTr("In Beat") : qsTr("Beat")
                }

                CustomComboBox {
                    id: inBeatInput
                    objectName: "inBeatInput"
                    width: 100
                    onCurrentIndexChanged: root.inBeatInputChanged()
                    onEnterPressed: root.pressEnter()
                }

                PanelLabel {
                    objectName: "outBeatLabel"
                    topPadding: 10
                    text: qsTr("Out Beat")
                    visible: root.hasDuration
                }

                CustomComboBox {
                    id: outBeatInput
                    objectName: "outBeatInput"
                    width: 100
                    valueRole: "beats"
                    visible: root.hasDuration
                    onCurrentIndexChanged: root.outBeatInputChanged()
                    onEnterPressed: root.pressEnter()
                }
            }

            // As wide as its sliders; each label carries the slider's value in ticks.
            Column {
                objectName: "microshiftColumn"
                width: 150
                visible: root.hasMicroshift

                Row {
                    spacing: 6

                    PanelLabel {
                        objectName: "inShiftLabel"
                        text: root.hasDuration ? qsTr("In Shift") : qsTr("Microshift")
                    }
                    PanelLabel {
                        objectName: "inShiftValue"
                        text: Math.round(inSlider.value)
                        color: labelTheme.light_text_color

                        RiduTheme { id: labelTheme }
                    }
                }

                RiduCustomSlider {
                    id: inSlider
                    objectName: "inShiftSlider"
                    width: 150
                    from: root.inMinMicroshift
                    to: root.inMaxMicroshift
                    value: 0
                    showZeroMark: false

                    RiduToolTip {
                        objectName: "inShiftToolTip"
                        text: qsTr("Value: %1").arg(Math.round(inSlider.value))
                        visible: inSlider.hovered || inSlider.isFocused
                        delay: 500
                    }
                }

                Row {
                    spacing: 6
                    visible: root.hasDuration

                    PanelLabel {
                        objectName: "outShiftLabel"
                        topPadding: 10
                        text: qsTr("Out Microshift")
                    }
                    PanelLabel {
                        objectName: "outShiftValue"
                        topPadding: 10
                        text: Math.round(outSlider.value)
                        color: outLabelTheme.light_text_color

                        RiduTheme { id: outLabelTheme }
                    }
                }

                RiduCustomSlider {
                    id: outSlider
                    objectName: "outShiftSlider"
                    width: 150
                    from: root.outMinMicroshift
                    to: root.outMaxMicroshift
                    value: 0
                    showZeroMark: false
                    visible: root.hasDuration
                }
            }
        }

        FlatButton {
            objectName: "selectAllButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 130
            height: 30
            text: qsTr("Select All")
            visible: root.showSelectAll
            onClicked: root.selectAll()
        }
    }
}

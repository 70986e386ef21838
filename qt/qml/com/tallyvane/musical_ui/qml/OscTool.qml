import QtQuick
import com.tallyvane.ridu_ui

// The OSC cue tool's window (OscToolController): one bar and beat, the shift after that beat, the network
// destination and the command, which takes the focus. OK sends the bar text, the beat number, the command as
// typed, the chosen destination's id ("" when none is chosen) and the shift.
SpanToolWindow {
    id: root

    property alias strValue: commandInput.text
    property alias networkModel: networkInput.model
    property alias networkCurrentIndex: networkInput.currentIndex
    readonly property string networkId: networkInput.currentIndex < 0 || networkInput.currentValue === undefined
                                        ? "" : String(networkInput.currentValue)

    signal createRequest(string bar, int beat, string text, string networkId, real inShift)
    signal changeRequest(string bar, int beat, string text, string networkId, real inShift)
    signal toolClosing()

    title: isEdit ? qsTr("Edit OSC Command") : qsTr("Create OSC Command")
    width: panel.comboBoxWidth * 4.5
    hasDuration: false
    hasMicroshift: true
    showEventId: false

    onOkPressed: {
        if (isEdit)
            changeRequest(panel.inBar, beatNumber(panel.inBeat), commandInput.text, networkId, panel.inShift)
        else
            createRequest(panel.inBar, beatNumber(panel.inBeat), commandInput.text, networkId, panel.inShift)
    }
    onWindowClosing: toolClosing()
    // Focus given while the window is hidden is lost when it shows.
    onVisibleChanged: if (visible) commandInput.forceActiveFocus()

    Column {
        spacing: 8

        Text {
            text: qsTr("Network")
            font: root.theme.default_font
            color: root.theme.default_text_color
        }

        CustomComboBox {
            id: networkInput
            objectName: "networkInput"
            width: 200
            textRole: "name"
            valueRole: "networkId"
        }

        Text {
            topPadding: 4
            text: qsTr("OSC Command")
            font: root.theme.default_font
            color: root.theme.default_text_color
        }

        RecessedTextInput {
            id: commandInput
            objectName: "commandInput"
            width: root.panel.width
        }

        Text {
            topPadding: 4
            text: qsTr("Example Commands")
            font: root.theme.default_font
            color: root.theme.default_text_color
        }

        TextEdit {
            objectName: "exampleCommands"
            readOnly: true
            selectByMouse: true
            text: "/ridu/volume (-#db)\n/ridu/fadeout (#time)\n/ridu/fadeto (-#db) (#time)\n"
            font.family: "Courier New"
            font.pixelSize: root.theme.default_font.pixelSize - 2
            color: root.theme.default_text_color
        }
    }
}

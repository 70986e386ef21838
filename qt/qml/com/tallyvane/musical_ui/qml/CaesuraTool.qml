import QtQuick
import com.tallyvane.ridu_ui

// The caesura tool's window (CaesuraToolController): one bar and beat and the shift after that beat. OK sends
// the panel's bar and beat texts and the shift. The "Pause" field shows only with pauseEnabled, which nothing
// sets, and is never sent.
SpanToolWindow {
    id: root

    property bool pauseEnabled: false

    signal createCaesuraRequest(var bar, var beat, real inShift)
    signal changeCaesuraRequest(var bar, var beat, real inShift)
    signal caesuraToolClosing()

    title: isEdit ? qsTr("Edit Caesura") : qsTr("Create Caesura")
    width: panel.comboBoxWidth * 4.5
    hasDuration: false
    hasMicroshift: true
    showEventId: true

    onOkPressed: {
        if (isEdit)
            changeCaesuraRequest(panel.inBar, panel.inBeat, panel.inShift)
        else
            createCaesuraRequest(panel.inBar, panel.inBeat, panel.inShift)
    }
    onWindowClosing: caesuraToolClosing()

    Column {
        objectName: "pauseArea"
        spacing: 5
        visible: root.pauseEnabled

        Text {
            text: qsTr("Pause")
            font: root.theme.default_font
            color: root.theme.default_text_color
        }

        RecessedTextInput {
            id: pauseInput
            objectName: "pauseInput"
            width: 100

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("in seconds")
                font: root.theme.default_font
                color: root.theme.dim_text_color
                visible: pauseInput.text === ""
            }
        }
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// The tempo tool's window (TempoToolController): in and out points and the percent.
SpanToolWindow {
    id: root

    property alias intValue: countInput.intValue
    property alias value: countInput.value

    signal changeTempoRequest(string startBar, int startBeat, string endBar, int endBeat, int percent)
    signal createTempoRequest(string startBar, int startBeat, string endBar, int endBeat, int percent)
    signal tempoToolClosing()

    title: isEdit ? qsTr("Edit Tempo Scale") : qsTr("Scale Tempo")
    valueLabel: qsTr("Percent Change")
    showEventId: false
    showSelectAll: true

    onOkPressed: {
        const percent = countInput.validate()
        if (isEdit)
            changeTempoRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), percent)
        else
            createTempoRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), percent)
    }
    onWindowClosing: tempoToolClosing()

    CountInput {
        id: countInput
        objectName: "countInput"
        width: 125
        inputWidth: 45
        from: 50
        to: 200
        defaultValue: 100
        endless: false
        validateOnEditingFinished: true
        inputFocus: true
    }
}

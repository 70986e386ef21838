import QtQuick
import com.tallyvane.ridu_ui

// The transpose tool's window (TransposeToolController): in and out points and the halfSteps.
SpanToolWindow {
    id: root

    property alias intValue: countInput.intValue
    property alias value: countInput.value

    signal changeTransposeRequest(string startBar, int startBeat, string endBar, int endBeat, int halfSteps)
    signal createTransposeRequest(string startBar, int startBeat, string endBar, int endBeat, int halfSteps)
    signal transposeToolClosing()

    title: isEdit ? qsTr("Edit Transposition") : qsTr("Transpose Key")
    valueLabel: qsTr("Half Steps")
    showEventId: false
    showSelectAll: true

    onOkPressed: {
        const halfSteps = countInput.validate()
        if (isEdit)
            changeTransposeRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), halfSteps)
        else
            createTransposeRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), halfSteps)
    }
    onWindowClosing: transposeToolClosing()

    CountInput {
        id: countInput
        objectName: "countInput"
        width: 125
        inputWidth: 45
        from: -6
        to: 6
        defaultValue: 0
        endless: false
        validateOnEditingFinished: true
        inputFocus: true
    }
}

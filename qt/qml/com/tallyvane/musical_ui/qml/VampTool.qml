import QtQuick
import com.tallyvane.ridu_ui

// The vamp tool's window (VampToolController): in and out points and the count.
SpanToolWindow {
    id: root

    property alias intValue: countInput.intValue
    property alias value: countInput.value

    signal changeVampRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal createVampRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal vampToolClosing()

    title: isEdit ? qsTr("Edit Vamp") : qsTr("Create Vamp")
    // The count is of extra passes (as stored and shared, 0 endless); the label says how often the bars play.
    valueLabel: countInput.pendingCount === 0 ? qsTr("Extra passes (plays until exited)")
                                              : qsTr("Extra passes (plays %1\u00D7)").arg(countInput.pendingCount + 1)
    showEventId: true
    showSelectAll: false

    onOkPressed: {
        const count = countInput.validate()
        if (isEdit)
            changeVampRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), count)
        else
            createVampRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), count)
    }
    onWindowClosing: vampToolClosing()

    CountInput {
        id: countInput
        objectName: "countInput"
        width: 125
        inputWidth: 45
        from: 0
        to: 500
        defaultValue: "\u221E"
        endless: true
        validateOnEditingFinished: true
        inputFocus: true
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// The repeat tool's window (RepeatToolController): in and out points and the count.
SpanToolWindow {
    id: root

    property alias intValue: countInput.intValue
    property alias value: countInput.value

    signal changeRepeatRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal createRepeatRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal repeatToolClosing()

    title: isEdit ? qsTr("Edit Repeat") : qsTr("Create Repeat")
    // The count is of extra passes (as stored and shared); the label says how often the bars play.
    valueLabel: qsTr("Extra passes (plays %1\u00D7)").arg(countInput.pendingCount + 1)
    showEventId: false
    showSelectAll: false

    onOkPressed: {
        const count = countInput.validate()
        if (isEdit)
            changeRepeatRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), count)
        else
            createRepeatRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), count)
    }
    onWindowClosing: repeatToolClosing()

    CountInput {
        id: countInput
        objectName: "countInput"
        width: 125
        inputWidth: 45
        from: 1
        to: 500
        defaultValue: "2"
        endless: false
        validateOnEditingFinished: false
        inputFocus: true
    }
}

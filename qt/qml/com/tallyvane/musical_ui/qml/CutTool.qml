import QtQuick
import com.tallyvane.ridu_ui

// The cut tool's window (CutToolController): in and out points only. The requests carry the four picker texts.
SpanToolWindow {
    id: root

    signal changeCutRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal createCutRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal cutToolClosing()

    title: isEdit ? qsTr("Edit Cut") : qsTr("Create Cut")
    showEventId: false

    onOkPressed: {
        if (isEdit)
            changeCutRequest(panel.inBar, panel.inBeat, panel.outBar, panel.outBeat)
        else
            createCutRequest(panel.inBar, panel.inBeat, panel.outBar, panel.outBeat)
    }
    onWindowClosing: cutToolClosing()
}

import QtQuick
import com.tallyvane.ridu_ui

// The skip tool's window (SkipToolController): in and out points only. The requests carry the four picker texts.
SpanToolWindow {
    id: root

    signal changeSkipRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal createSkipRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal skipToolClosing()

    title: isEdit ? qsTr("Edit Skip") : qsTr("Create Skip")
    showEventId: true

    onOkPressed: {
        if (isEdit)
            changeSkipRequest(panel.inBar, panel.inBeat, panel.outBar, panel.outBeat)
        else
            createSkipRequest(panel.inBar, panel.inBeat, panel.outBar, panel.outBeat)
    }
    onWindowClosing: skipToolClosing()
}

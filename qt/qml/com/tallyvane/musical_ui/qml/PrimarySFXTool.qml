import QtQuick
import com.tallyvane.ridu_ui

// The primary sound-effect tool's window (PrimarySFXToolController): one bar and beat, window-modal. OK sends
// the bar text, the beat number and what the frame's requestArguments() gives.
SfxCueToolWindow {
    id: root

    property alias sfxListModel: root.effectModel
    property alias sfxIdInput: root.effectBox
    // The chosen effect's name; the tool writes it when it opens on a cue.
    property string effectText: root.effectBox.displayText

    signal createPrimarySFXRequest(string bar, int beat, string name, string outputPath, int outputPathIndex,
                                   string effectId, int effectIdIndex, int volume, int pan, int reverb)
    signal changePrimarySFXRequest(string bar, int beat, string name, string outputPath, int outputPathIndex,
                                   string effectId, int effectIdIndex, int volume, int pan, int reverb)
    signal primarySFXToolClosing()

    modality: Qt.WindowModal
    hasDuration: false

    onOkPressed: {
        const args = [panel.inBar, beatNumber(panel.inBeat)].concat(requestArguments())
        if (isEdit)
            changePrimarySFXRequest(...args)
        else
            createPrimarySFXRequest(...args)
    }
    onWindowClosing: primarySFXToolClosing()
}

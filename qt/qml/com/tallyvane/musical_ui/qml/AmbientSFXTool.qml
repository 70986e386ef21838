import QtQuick
import com.tallyvane.ridu_ui

// The ambient sound-effect tool's window (AmbientSFXToolController): in and out bars and beats, application
// modal. OK sends the in and out bar texts and beat numbers and what the frame's requestArguments() gives.
SfxCueToolWindow {
    id: root

    property alias ambientListModel: root.effectModel

    signal createAmbientSFXRequest(string inBar, int inBeat, string outBar, int outBeat, string name,
                                   string outputPath, int outputPathIndex, string effectId, int effectIdIndex,
                                   int volume, int pan, int reverb)
    signal changeAmbientSFXRequest(string inBar, int inBeat, string outBar, int outBeat, string name,
                                   string outputPath, int outputPathIndex, string effectId, int effectIdIndex,
                                   int volume, int pan, int reverb)
    signal ambientSFXToolClosing()

    modality: Qt.ApplicationModal
    hasDuration: true

    onOkPressed: {
        const args = [panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat)]
                .concat(requestArguments())
        if (isEdit)
            changeAmbientSFXRequest(...args)
        else
            createAmbientSFXRequest(...args)
    }
    onWindowClosing: ambientSFXToolClosing()
}

import QtQuick
import com.tallyvane.ridu_ui

// The marker tool's window (MarkerToolController): one bar and beat and the marker's text, which takes the
// focus. OK sends the bar text, the beat number and the text as typed.
SpanToolWindow {
    id: root

    property alias strValue: markerInput.text

    signal createMarkerRequest(string bar, int beat, string text)
    signal changeMarkerRequest(string bar, int beat, string text)
    signal markerToolClosing()

    title: isEdit ? qsTr("Edit Marker") : qsTr("Create Marker")
    hasDuration: false
    valueLabel: qsTr("Marker")
    showEventId: false

    onOkPressed: {
        if (isEdit)
            changeMarkerRequest(panel.inBar, beatNumber(panel.inBeat), markerInput.text)
        else
            createMarkerRequest(panel.inBar, beatNumber(panel.inBeat), markerInput.text)
    }
    onWindowClosing: markerToolClosing()
    // Focus given while the window is hidden is lost when it shows.
    onVisibleChanged: if (visible) markerInput.forceActiveFocus()

    RecessedTextInput {
        id: markerInput
        objectName: "markerInput"
        width: root.panel.width
    }
}

import QtQuick
import QtQuick.Window
import com.tallyvane.musical_ui

// The mixer panel alone in a window, as large as the edit panel's middle pane.
Window {
    property alias mixer: mixer

    width: 640
    height: 800

    MixerView {
        id: mixer
        objectName: "mixerView"
        anchors.fill: parent
    }
}

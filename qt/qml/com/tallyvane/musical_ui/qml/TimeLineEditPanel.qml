import QtQuick
import com.tallyvane.ridu_ui

// The timeline's frame in the main window.
Item {
    id: root

    property alias timelineControl: timeline
    property bool sfxEnable: true

    implicitHeight: sfxEnable ? 270 : 220

    BasicBevel {
        anchors.fill: parent
    }

    TimeLine {
        id: timeline
        objectName: "timeline"
        anchors.fill: parent
        anchors.margins: 1
        sfxEnable: root.sfxEnable
    }
}

import QtQuick

// One bar or beat line of the timeline's ruler with its label; the song's end line is a double bar. The
// bars-and-beats view fades beat lines in and out as the scale changes.
Item {
    id: root

    property real basePos: 0
    property real viewScale: 1.0
    property string barLabel: ""
    property bool isBar: false
    property bool isEndBar: false
    property bool showLabel: true
    property alias lineOpacity: line.opacity
    readonly property real labelRight: label.x + label.width
    readonly property bool fading: fadeIn.running || fadeOut.running

    function fadeInMethod() {
        fadeOut.stop()
        root.visible = true
        fadeIn.start()
    }

    function fadeOutMethod() {
        if (line.opacity === 0) return
        fadeIn.stop()
        fadeOut.start()
    }

    // Before the line is given to another bar or beat: no fade finishes later on it.
    function stopFades() {
        fadeIn.stop()
        fadeOut.stop()
    }

    x: basePos * viewScale
    width: 1
    height: parent ? parent.height : 0

    Rectangle {
        id: line
        width: 1
        height: parent.height
        color: Qt.lighter("#282828", root.isBar ? 2.0 : 1.3)

        Rectangle {
            x: 3
            width: 3
            height: parent.height
            visible: root.isEndBar
            color: parent.color
        }
    }

    Text {
        id: label
        x: 3
        y: 10
        text: root.barLabel
        visible: root.showLabel
        font.pixelSize: 10
        color: root.isBar ? "white" : Qt.lighter("#282828", 1.6)
        opacity: line.opacity
    }

    NumberAnimation { id: fadeIn; target: line; property: "opacity"; to: 1; duration: 500 }
    SequentialAnimation {
        id: fadeOut
        NumberAnimation { target: line; property: "opacity"; to: 0; duration: 500 }
        ScriptAction { script: root.visible = false }
    }
}

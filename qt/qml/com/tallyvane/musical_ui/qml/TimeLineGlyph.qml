import QtQuick

// A point cue on the timeline (a sound-effect cue, or an OSC cue with the network image), centred on its
// position. Dimmed and without double click while OSC is off; draggable when editable, reporting its centre.
Item {
    id: root

    property int basePosition: 0
    property real viewScale: 1.0
    property bool enableOsc: true
    property bool editable: false
    property bool selected: false
    property string glyphPath: "qrc:/images/sfx.svg"

    signal doubleClicked()
    signal dragged(int start, int end)
    signal clicked()

    x: basePosition * viewScale - width / 2
    z: 5000
    width: 20
    height: 20
    opacity: enableOsc ? 1.0 : 0.3

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "white"
        visible: root.selected
    }

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(20, 20)
        source: root.glyphPath
    }

    MouseArea {
        anchors.fill: parent
        property bool moved: false
        drag.target: root.editable ? root : null
        drag.axis: Drag.XAxis
        drag.smoothed: false
        onPressed: moved = false
        onPositionChanged: if (drag.active) moved = true
        onClicked: root.clicked()
        onDoubleClicked: if (root.enableOsc) root.doubleClicked()
        // The glyph is drawn centred on its position: the centre is where it was dropped.
        onReleased: if (moved && root.editable) {
            const centre = Math.round((root.x + root.width / 2) / root.viewScale)
            root.dragged(centre, centre)
        }
    }
}

import QtQuick

// A caesura on the timeline; when editable it can be dragged along the row (reported on release in unscaled
// pixels).
Item {
    id: root

    property int basePosition: 0
    property real viewScale: 1.0
    property bool editable: false
    property bool selected: false

    signal doubleClicked()
    signal dragged(int start, int end)
    signal clicked()

    x: basePosition * viewScale
    width: 11
    height: 16

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "white"
        visible: root.selected
    }

    Image {
        x: 1
        y: 3
        width: 10
        height: 10
        sourceSize: Qt.size(10, 10)
        source: "qrc:/images/caesura.svg"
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
        onDoubleClicked: root.doubleClicked()
        onReleased: if (moved && root.editable) root.dragged(Math.round(root.x / root.viewScale),
                                                             Math.round((root.x + root.width) / root.viewScale))
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// A labelled marker on the timeline (a reference marker, or a key, tempo or meter change): its label, or a
// small diamond when the label would collide with the next marker's. Clicks and drags act only when editable.
Item {
    id: root

    property int basePosition: 0
    property real viewScale: 1.0
    property string labelText: ""
    property bool visibleLabel: true
    property bool editable: false
    property bool selected: false
    property int diamondSize: 8
    readonly property int diamondHeight: Math.floor(Math.sqrt(2 * diamondSize * diamondSize))
    // The label's width whether or not it is shown: the timeline decides label visibility from it.
    readonly property real labelWidth: label.implicitWidth

    signal doubleClicked()
    signal dragged(int start, int end)
    signal clicked()

    x: basePosition * viewScale
    z: 16000
    width: visibleLabel ? label.implicitWidth + 5 : diamondHeight
    height: visibleLabel ? 20 : diamondHeight

    Text {
        id: label
        visible: root.visibleLabel
        anchors.verticalCenter: parent.verticalCenter
        text: root.labelText + " "
        font.pixelSize: 10
        color: root.selected ? "#26A5DE" : "white"
    }

    Rectangle {
        visible: !root.visibleLabel
        anchors.centerIn: parent
        width: root.diamondSize
        height: root.diamondSize
        rotation: 45
        color: root.editable && mouse.containsMouse ? "white" : root.selected ? "#26A5DE" : "#404040"
        border.color: "#515151"
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        property bool moved: false
        drag.target: root.editable ? root : null
        drag.axis: Drag.XAxis
        drag.smoothed: false
        onPressed: moved = false
        onPositionChanged: if (drag.active) moved = true
        onClicked: if (root.editable) root.clicked()
        onDoubleClicked: if (root.editable) root.doubleClicked()
        onReleased: if (moved && root.editable) root.dragged(Math.round(root.x / root.viewScale),
                                                             Math.round((root.x + root.width) / root.viewScale))
    }

    // Light until first hovered: the popup itself is built on the first show.
    RiduToolTip {
        objectName: "markerToolTip"
        visible: mouse.containsMouse && root.labelText.trim() !== ""
        delay: 500
        text: root.labelText.trim()
    }
}

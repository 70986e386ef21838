import QtQuick

// A span event on the timeline (cut, skip, repeat, vamp, tempo scale, transposition, click, ambient sound
// effect) in its kind's colour. When editable the body moves and the 3-pixel handles resize it; the new place is
// reported on release in unscaled pixels (the item is rebuilt from the stored event afterwards).
Rectangle {
    id: root

    property int basePosition: 0
    property int baseWidth: 0
    property real viewScale: 1.0
    property color baseColor: "#cccccc"
    property int regionType: 0
    property bool editable: false
    property bool selected: false
    readonly property int handleWidth: 3
    // Drawn pixels at least, so that a very short event (or a zoomed-out one) stays visible and can be grabbed.
    readonly property real minimumWidth: 4

    signal dragged(int start, int end, bool adjustLeft, bool adjustRight)
    signal doubleClicked()
    signal clicked()
    signal basePositionSet(int position)
    signal viewScaleSet(double scale)

    onBasePositionSet: (position) => { root.basePosition = position }
    onViewScaleSet: (scale) => { root.viewScale = scale }

    function reportDrag(adjustLeft, adjustRight) {
        const left = root.x / root.viewScale
        // A move keeps the stored width: the drawn one may have been widened to minimumWidth.
        const end = adjustLeft || adjustRight ? (root.x + root.width) / root.viewScale : left + root.baseWidth
        const start = adjustLeft ? Math.min(left, end - root.handleWidth) : left
        root.dragged(Math.round(start), Math.round(end), adjustLeft, adjustRight)
    }

    x: basePosition * viewScale
    width: Math.max(minimumWidth, baseWidth * viewScale)
    height: parent ? parent.height : 16
    z: x
    opacity: 0.7
    radius: 3
    color: body.containsMouse ? Qt.lighter(baseColor, 1.3) : baseColor
    border.color: Qt.lighter(baseColor, 1.1)

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "white"
        border.width: 1
        radius: parent.radius
        visible: root.selected
    }

    MouseArea {
        id: body
        anchors.fill: parent
        hoverEnabled: true
        property bool moved: false
        drag.target: root.editable ? root : null
        drag.axis: Drag.XAxis
        drag.smoothed: false
        drag.threshold: 2
        onPressed: moved = false
        onPositionChanged: if (drag.active) moved = true
        onClicked: root.clicked()
        onDoubleClicked: root.doubleClicked()
        onReleased: if (moved && root.editable) root.reportDrag(false, false)
    }

    MouseArea {
        id: leftHandle
        objectName: "leftHandle"
        width: root.handleWidth
        height: parent.height
        // A region too narrow for two handles and a body only moves.
        enabled: root.editable && root.width >= 3 * root.handleWidth
        cursorShape: Qt.SizeHorCursor
        property real pressX: 0
        property real startRight: 0
        property bool moved: false
        onPressed: (mouse) => {
            pressX = mapToItem(root.parent, mouse.x, 0).x
            startRight = root.x + root.width
            moved = false
        }
        onPositionChanged: (mouse) => {
            const px = mapToItem(root.parent, mouse.x, 0).x
            const newX = Math.min(startRight - root.handleWidth, root.x + (px - pressX))
            pressX = px
            root.width = Math.max(root.handleWidth, startRight - newX)
            root.x = startRight - root.width
            moved = true
        }
        onReleased: if (moved) root.reportDrag(true, false)
    }

    MouseArea {
        id: rightHandle
        objectName: "rightHandle"
        x: parent.width - width
        width: root.handleWidth
        height: parent.height
        enabled: root.editable && root.width >= 3 * root.handleWidth
        cursorShape: Qt.SizeHorCursor
        property real pressX: 0
        property real startWidth: 0
        property bool moved: false
        onPressed: (mouse) => {
            pressX = mapToItem(root.parent, mouse.x, 0).x
            startWidth = root.width
            moved = false
        }
        onPositionChanged: (mouse) => {
            const px = mapToItem(root.parent, mouse.x, 0).x
            root.width = Math.max(root.handleWidth, startWidth + (px - pressX))
            moved = true
        }
        onReleased: if (moved) root.reportDrag(false, true)
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// A column-resize handle: a thin line the user drags along x. `desiredWidth` is the width the column
// left of it should take (between `minWidth` and 1024 while dragging; not capped above on release).
// Until dragged, the handle stands `colSpacing` right of `controlToLeft`. Its height follows the
// holding document's `statusLabel` item when there is one.
Item {
    id: root

    property Item controlToLeft: null
    property Item controlToFarLeft: null
    property int colSpacing: 3
    property int minWidth: 40
    property int desiredWidth: 40

    function draggedWidth(): real {
        const farLeftEnd = controlToFarLeft ? controlToFarLeft.x + controlToFarLeft.width : 0
        return x - farLeftEnd - colSpacing + 1
    }

    x: controlToLeft ? controlToLeft.x + controlToLeft.width + colSpacing : 0
    y: 0
    width: 8
    height: (typeof statusLabel !== "undefined" && statusLabel) ? statusLabel.height - 4 : 0

    RiduTheme { id: theme }

    Rectangle {
        x: (root.width - width) / 2
        y: 2
        width: 2
        height: root.height
        color: theme.bevel_light_color
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        cursorShape: Qt.SizeHorCursor
        drag.target: root
        drag.axis: Drag.XAxis
        drag.threshold: 0
        onPositionChanged: if (drag.active) root.desiredWidth = Math.min(Math.max(root.draggedWidth(), root.minWidth), 1024)
        onReleased: root.desiredWidth = Math.max(root.draggedWidth(), root.minWidth)
    }
}

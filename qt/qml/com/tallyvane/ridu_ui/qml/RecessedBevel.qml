import QtQuick
import com.tallyvane.ridu_ui

// A sunken one-pixel edge around its parent: dark lines just left of the left edge and along the top
// inside, light lines just right of the right edge and just under the bottom edge. Each flag hides the
// line of the same colour and direction as in BasicBevel.
Item {
    id: root

    property int bevel_width: 1
    property color bevel_dark_color: root.parentColorLightened(0.9, theme.bevel_dark_color)
    property color bevel_light_color: root.parentColorLightened(1.3, theme.bevel_light_color)
    property bool hide_left: false
    property bool hide_top: false
    property bool hide_bottom: false
    property alias bgcolor: background.color
    property alias bgvisible: background.visible

    function parentColorLightened(factor: real, fallback: color): color {
        const base = root.parent ? root.parent.color : undefined
        return base === undefined || base === null ? fallback : Qt.lighter(base, factor)
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    RiduTheme { id: theme }

    Rectangle {
        id: background
        anchors.fill: parent
        visible: false
    }

    Rectangle {
        objectName: "darkVertical"
        x: -width
        width: theme.bevel_width
        height: root.height
        color: root.bevel_dark_color
    }

    Rectangle {
        objectName: "lightVertical"
        x: root.width
        width: theme.bevel_width
        height: root.height
        color: root.bevel_light_color
        visible: !root.hide_left
    }

    Rectangle {
        objectName: "lightHorizontal"
        y: root.height
        width: root.width
        height: theme.bevel_width
        color: root.bevel_light_color
        visible: !root.hide_top
    }

    Rectangle {
        objectName: "darkHorizontal"
        width: root.width
        height: root.bevel_width
        color: root.bevel_dark_color
        visible: !root.hide_bottom
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// A raised one-pixel edge inside its parent: light left and top, dark right, and a dark line just
// under the parent's bottom edge. The colours follow the parent's `color`; a parent without one (or no
// parent) gets the theme's bevel colours.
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
        x: root.width - width
        width: theme.bevel_width
        height: root.height
        color: root.bevel_dark_color
    }

    Rectangle {
        objectName: "lightVertical"
        width: theme.bevel_width
        height: root.height
        color: root.bevel_light_color
        visible: !root.hide_left
    }

    Rectangle {
        objectName: "lightHorizontal"
        width: root.width
        height: theme.bevel_width
        color: root.bevel_light_color
        visible: !root.hide_top
    }

    Rectangle {
        objectName: "darkHorizontal"
        y: root.height
        width: root.width
        height: root.bevel_width
        color: root.bevel_dark_color
        visible: !root.hide_bottom
    }
}

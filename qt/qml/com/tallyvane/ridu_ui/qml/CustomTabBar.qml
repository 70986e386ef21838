import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The tab bar of the edit panel: its tab buttons are its content. A filler strip takes the rest of the
// width, and a light line runs along the bottom everywhere but under the current tab, so the current tab
// reads as open towards the content below.
Item {
    id: root

    property alias currentIndex: bar.currentIndex
    default property alias contents: bar.contentData

    // The current tab's left and right edges in this item, and the end of the tabs.
    readonly property real currentLeft: bar.currentItem ? bar.x + bar.currentItem.x : tabsEnd
    readonly property real currentRight: bar.currentItem ? currentLeft + bar.currentItem.width : tabsEnd
    readonly property real tabsEnd: bar.x + bar.width

    implicitWidth: row.implicitWidth
    implicitHeight: Math.floor(row.implicitHeight)

    RiduTheme { id: theme }

    Row {
        id: row
        width: root.width
        spacing: 0

        TabBar {
            id: bar
            spacing: 0
            font: theme.default_font

            background: Rectangle {
                color: theme.default_bg_unselected_color
            }
        }

        Rectangle {
            objectName: "filler"
            width: Math.max(0, root.width - bar.width)
            height: bar.height
            color: theme.default_bg_unselected_color

            Rectangle {
                y: parent.height - 2
                width: parent.width
                height: 1
                color: theme.bevel_dark_color
            }

            Rectangle {
                y: parent.height - 1
                width: parent.width
                height: 1
                color: theme.bevel_light_color
            }
        }
    }

    Rectangle {
        objectName: "lineLeftOfCurrent"
        z: 1
        y: root.height - 1
        width: root.currentLeft
        height: 1
        color: theme.bevel_light_color
    }

    Rectangle {
        objectName: "lineRightOfCurrent"
        z: 1
        x: root.currentRight
        y: root.height - 1
        width: root.tabsEnd + 1 - root.currentRight
        height: 1
        color: theme.bevel_light_color
    }
}

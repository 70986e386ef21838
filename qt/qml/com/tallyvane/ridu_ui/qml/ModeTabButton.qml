import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A tab of the main window's mode bar: a centred caption with a top strip, white and bold while
// selected. The pointing-hand cursor over an unselected tab leaves the click to the tab.
TabButton {
    id: root

    property bool isSelected: TabBar.tabBar ? TabBar.tabBar.currentIndex === TabBar.index : false
    property color selectedColor: "white"
    property color hoverColor: "dimgray"

    text: qsTr("Tab")
    implicitHeight: 35
    width: implicitWidth * 1.2
    hoverEnabled: true
    font.pixelSize: 14

    RiduTheme { id: theme }

    HoverHandler {
        cursorShape: root.hovered && !root.isSelected ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Text {
        objectName: "caption"
        text: root.text
        font.family: root.font.family
        font.pixelSize: root.font.pixelSize
        font.bold: root.isSelected
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !root.enabled ? "dimgray" : root.isSelected ? "white" : "gray"
    }

    background: Rectangle {
        objectName: "tabBackground"
        color: !root.isSelected && root.hovered ? Qt.lighter(theme.default_bg_color, 1.3) : "transparent"

        Rectangle {
            objectName: "topStrip"
            width: parent.width
            height: 3
            visible: root.isSelected || root.hovered
            color: root.isSelected ? root.selectedColor : root.hoverColor
        }
    }
}

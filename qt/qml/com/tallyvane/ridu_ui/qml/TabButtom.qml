import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// An older tab button with the icon left of a bold caption; kept for documents that still use it.
TabButton {
    id: root

    property bool isSelected: TabBar.tabBar ? TabBar.tabBar.currentIndex === TabBar.index : false
    property int imageMargin: 5
    property url source
    // Free slot for documents that hold the tab.
    property color overlayColor

    text: qsTr("Tab")
    width: implicitWidth * 1.2
    hoverEnabled: true
    font.bold: true

    RiduTheme { id: theme }

    contentItem: Item {
        implicitHeight: caption.implicitHeight
        implicitWidth: caption.implicitWidth + icon.implicitWidth + root.imageMargin

        Image {
            id: icon
            objectName: "icon"
            anchors.verticalCenter: parent.verticalCenter
            height: 0.8 * caption.implicitHeight
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            source: root.source
        }

        IconOverlay {
            anchors.fill: icon
            source: icon
            color: "gray"
            visible: icon.status === Image.Ready && !root.enabled
        }

        Text {
            id: caption
            objectName: "caption"
            x: icon.width + root.imageMargin
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.isSelected ? theme.tab_selected_text_color : theme.default_text_header_color
        }
    }

    background: Rectangle {
        objectName: "tabBackground"
        color: root.hovered ? theme.default_bg_hover_color
             : root.isSelected ? theme.default_bg_color
             : theme.default_bg_unselected_color

        BasicBevel {}

        Rectangle {
            y: parent.height - 2
            width: parent.width
            height: 1
            color: theme.bevel_dark_color
            visible: !root.isSelected
        }

        Rectangle {
            y: parent.height - 1
            width: parent.width
            height: 1
            color: theme.bevel_light_color
            visible: !root.isSelected
        }
    }
}

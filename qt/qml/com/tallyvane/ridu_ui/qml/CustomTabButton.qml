import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A tab of CustomTabBar: an optional icon before a caption, bold and white while selected. With
// `showHoverEffect` the pointer lightens the background and shows `hoverColor` in the top strip.
TabButton {
    id: root

    property bool isSelected: TabBar.tabBar ? TabBar.tabBar.currentIndex === TabBar.index : false
    property url source
    property bool showHoverEffect: false
    property alias toolTip: toolTip
    property real iconScale: 1.0
    property color selectedColor: "transparent"
    property color hoverColor: "dimgray"
    // Free slots for documents that hold the tab.
    property int imageMargin: 5
    property color overlayColor

    readonly property bool hoverShown: hovered && showHoverEffect

    text: qsTr("Tab")
    width: Math.floor(contentItem.implicitWidth * 1.3)
    hoverEnabled: true
    padding: 0

    RiduTheme { id: theme }

    TextMetrics {
        id: captionMetrics
        font: theme.default_font
        text: root.text
    }

    contentItem: Item {
        implicitHeight: Math.floor(1.5 * caption.implicitHeight)
        implicitWidth: Math.floor(icon.width + 1.2 * captionMetrics.advanceWidth)

        Row {
            anchors.centerIn: parent

            Item {
                width: icon.width
                height: icon.height
                anchors.verticalCenter: parent.verticalCenter

                Image {
                    id: icon
                    objectName: "icon"
                    height: 0.8 * caption.implicitHeight * root.iconScale
                    width: status === Image.Ready ? implicitWidth : 0
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                    source: root.source
                }

                IconOverlay {
                    anchors.fill: icon
                    source: icon
                    color: !root.enabled ? "dimgray" : root.isSelected ? "white" : "gray"
                    visible: icon.status === Image.Ready
                }

                IconOverlay {
                    anchors.fill: icon
                    source: icon
                    color: "gray"
                    visible: icon.status === Image.Ready && !root.enabled
                }
            }

            Text {
                id: caption
                objectName: "caption"
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font.family: root.font.family
                font.pixelSize: root.font.pixelSize
                font.bold: root.isSelected
                color: root.isSelected ? theme.tab_selected_text_color : theme.default_text_header_color
            }
        }
    }

    background: Rectangle {
        objectName: "tabBackground"
        color: root.hoverShown ? theme.default_bg_hover_color
             : root.isSelected ? theme.default_bg_color
             : theme.default_bg_unselected_color

        BasicBevel { hide_bottom: true }

        Rectangle {
            objectName: "topStrip"
            width: parent.width
            height: 3
            visible: root.isSelected || root.hovered
            color: root.isSelected && root.hoverShown ? "white"
                 : root.isSelected ? root.selectedColor
                 : root.hoverShown ? root.hoverColor
                 : "transparent"
        }

        Rectangle {
            objectName: "bottomDarkLine"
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

    RiduToolTip {
        id: toolTip
        visible: root.hovered && text !== ""
        delay: 500
    }
}

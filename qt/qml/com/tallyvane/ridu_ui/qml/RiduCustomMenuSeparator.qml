import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A one-pixel line on an 8-pixel strip between menu entries.
MenuSeparator {
    id: root

    readonly property RiduTheme theme: RiduTheme {}

    padding: 0
    verticalPadding: 0

    contentItem: Item {
        implicitWidth: 188
        implicitHeight: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: root.theme.light_border_color
        }
    }

    background: Rectangle {
        implicitHeight: 8
        color: root.theme.lighter_bg_color_popup
    }
}

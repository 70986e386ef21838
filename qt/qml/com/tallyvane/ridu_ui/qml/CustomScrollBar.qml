import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The scroll bar of lists and the timeline, shown always by default: a 20-pixel dark track and a
// bevelled handle, vertical or horizontal. `size` and `position` are left to the user.
ScrollBar {
    id: root

    readonly property bool isVertical: orientation === Qt.Vertical

    policy: ScrollBar.AlwaysOn
    padding: 0
    height: isVertical && parent ? parent.height : implicitHeight

    RiduTheme { id: theme }

    background: Rectangle {
        implicitWidth: root.isVertical ? 20 : 0
        implicitHeight: root.isVertical ? 0 : 20
        color: Qt.lighter(theme.default_bg_color, 0.7)
    }

    contentItem: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        color: root.hovered ? theme.default_selected_color : theme.lighter_bg_color_popup

        BasicBevel {}
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// The keyboard-focus overlay: users fill the item to be marked with it and bind `visible` to their
// active focus.
Item {
    id: root

    RiduTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.default_selected_color_intense
        border.width: 1
        border.color: "transparent"
        opacity: 0.7
    }
}

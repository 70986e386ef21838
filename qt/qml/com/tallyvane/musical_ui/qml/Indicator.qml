import QtQuick
import com.tallyvane.ridu_ui

// A round lamp: sky blue while `learning`, else the theme's on or off colour for `value`. Draws nothing
// that moves.
Item {
    id: root

    property bool value: false
    property int size: 16
    property bool learning: false
    readonly property color lampColor: learning ? "#87CEEB"
                                                : value ? theme.on_indicator_color : theme.off_indicator_color

    implicitWidth: size
    implicitHeight: size

    RiduTheme { id: theme }

    Rectangle {
        objectName: "lamp"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.lampColor
    }
}

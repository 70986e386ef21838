import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A single dark menu entry; users set `menuText` and handle `triggered`.
MenuItem {
    id: root

    property alias menuText: label.text

    RiduTheme { id: theme }

    contentItem: Text {
        id: label
        leftPadding: 10
        topPadding: 10
        color: "white"
        font.pixelSize: theme.default_font.pixelSize
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: Qt.darker(theme.default_bg_color, 1.1)
    }
}

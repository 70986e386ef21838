import QtQuick
import QtQuick.Window
import com.tallyvane.musical_ui

// A main window stand-in with the application menu in its corner.
Window {
    property alias menu: menu

    width: 800
    height: 600

    ResponsiveMenu {
        id: menu
        objectName: "menu"
        x: 10
        y: 10
    }
}

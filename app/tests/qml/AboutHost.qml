import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui

// A main window stand-in holding an About box inside a small button-sized item, as the menu does.
Window {
    property alias about: about

    width: 800
    height: 600

    Item {
        x: 10
        y: 10
        width: 20
        height: 20

        AboutWindow {
            id: about
            objectName: "about"
        }
    }
}

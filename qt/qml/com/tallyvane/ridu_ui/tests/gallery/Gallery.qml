import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui

Window {
    width: 900
    height: 700
    visible: true
    FlatButton { text: "OK" }
}

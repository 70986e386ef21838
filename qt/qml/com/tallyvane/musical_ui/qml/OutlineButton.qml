import QtQuick
import com.tallyvane.ridu_ui

// A small square toggle face for the mixer's M and S buttons. It emits clicked() and never changes
// `checked` itself: the owner binds `checked` to the state it shows.
Rectangle {
    id: root

    property string text: "M"
    property bool checked: false
    property string toolTipText: ""
    property color uncheckedColor: "#333333"
    property color controlColor: "#26a5de"
    property color checkedFillColor: Qt.darker(controlColor, 4)
    property color uncheckedFillColor: theme.default_bg_color
    property color uncheckedFontColor: "gray"
    property color checkedFontColor: controlColor
    property int padding: 2
    readonly property bool hovered: mouse.containsMouse

    readonly property color baseFill: !enabled ? "#333333" : checked ? checkedFillColor : uncheckedFillColor
    readonly property color baseBorder: !enabled ? "#333333" : checked ? controlColor : uncheckedColor
    readonly property color baseText: !enabled ? "dimgray" : checked ? checkedFontColor : uncheckedFontColor

    signal clicked()

    implicitWidth: Math.max(label.implicitWidth, label.implicitHeight) + 2 * padding
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    radius: 4
    border.width: 1
    color: enabled && hovered ? Qt.lighter(baseFill, 1.25) : baseFill
    border.color: enabled && hovered ? Qt.lighter(baseBorder, 1.5) : baseBorder

    RiduTheme { id: theme }

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        text: root.text
        font: theme.small_font
        color: root.enabled && root.hovered ? Qt.lighter(root.baseText, 1.5) : root.baseText
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }

    RiduToolTip {
        text: root.toolTipText
        visible: root.hovered && root.toolTipText !== ""
        delay: 500
    }
}

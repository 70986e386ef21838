import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A flat progress bar: a groove, a fill and a glint at the front of the fill that narrows to the front
// edge within a second after each change of the value.
ProgressBar {
    id: root

    property color fillColor: "#26a5de"
    property color backgroundColor: "#525252"
    property int boxRadius: 3
    property int barHeight: 12
    readonly property real tipLength: visualPosition * 64 > boxRadius ? visualPosition * 64 : 0
    // Where the glint's moving stop comes to rest; 0 for a tip of a pixel or less.
    readonly property real glintEnd: tipLength > 1 ? (tipLength - 1) / tipLength : 0

    padding: 0
    onValueChanged: glint.restart()
    Component.onCompleted: glint.restart()

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: root.barHeight
        color: root.backgroundColor
        radius: root.boxRadius
    }

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: root.barHeight
        clip: true

        Rectangle {
            id: fill
            width: root.visualPosition * parent.width
            height: parent.height
            radius: root.boxRadius
            color: root.fillColor
        }

        Rectangle {
            id: tip
            x: fill.width - width
            width: root.tipLength
            height: parent.height
            radius: fill.width <= root.boxRadius || parent.width - fill.width <= root.boxRadius ? root.boxRadius : 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: root.fillColor }
                GradientStop { id: movingStop; position: 0.0; color: root.fillColor }
                GradientStop { position: 1.0; color: Qt.lighter(root.fillColor, 1.6) }
            }
        }
    }

    NumberAnimation {
        id: glint
        target: movingStop
        property: "position"
        from: 0.0
        to: root.glintEnd
        duration: 1000
    }
}

import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The pan dial: -1 full left to 1 full right, following horizontal mouse movement, with a notch at the
// top that user moves snap onto. `moved()` is emitted after every change the user makes; snapping runs
// in this document's own handler, before any handler of a user. The notch is always drawn at the top,
// the middle of the range, so `zeroMark` must stay 0.
Dial {
    id: root

    property real zeroMark: 0
    property bool showZeroMark: true
    // Snapping distance as a fraction of the range (to - from); the test is strictly less than.
    property real snapTolerance: 0.05
    // Covers the face with a blue overlay while true.
    property bool ctrlPressed: false

    readonly property real smallerSide: Math.min(width, height)
    readonly property real faceDiameter: Math.max(10, smallerSide)

    function snappedValue(candidate: real): real {
        if (showZeroMark && to !== from && Math.abs(candidate - zeroMark) / Math.abs(to - from) < snapTolerance)
            return zeroMark
        return candidate
    }

    value: 0.0
    from: -1
    to: 1
    width: 25
    height: 25
    inputMode: Dial.Horizontal
    hoverEnabled: true

    onMoved: value = snappedValue(value)

    RiduTheme { id: theme }

    background: Item {
        implicitWidth: 25
        implicitHeight: 25

        // Drawn behind the face and raised, so only a short tick shows above it.
        Rectangle {
            objectName: "zeroNotch"
            x: (parent.width - width) / 2
            y: face.y - root.smallerSide / 8
            width: 3
            height: face.height
            color: "lime"
            visible: root.showZeroMark
        }

        Rectangle {
            id: face
            objectName: "face"
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            width: root.faceDiameter
            height: root.faceDiameter
            radius: width / 2
            color: root.pressed || root.hovered ? Qt.lighter("#69696a", 1.3) : "#69696a"
            opacity: root.enabled ? 1.0 : 0.3
        }

        Rectangle {
            objectName: "ctrlOverlay"
            anchors.fill: face
            radius: face.radius
            color: theme.default_selected_color_intense_opaque
            opacity: 0.6
            visible: root.ctrlPressed
        }

        Text {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            text: "L"
            color: "white"
            font.pixelSize: 7
        }

        Text {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: "R"
            color: "white"
            font.pixelSize: 7
        }
    }

    // A line from the rim inward, turned about the centre by the dial's angle.
    handle: Item {
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: root.faceDiameter
        height: root.faceDiameter
        rotation: root.angle

        Rectangle {
            objectName: "pointer"
            x: (parent.width - width) / 2
            width: 2
            height: root.smallerSide / 4
            color: "#2d2d2d"
        }
    }
}

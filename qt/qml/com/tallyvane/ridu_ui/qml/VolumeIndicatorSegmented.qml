import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// A segmented level meter with a decibel label. `value` is a linear level (1.0 is 0 dB); the lit share
// of the bar is exp(dB / 25), which leaves the quiet end little room. A level of 0, below 0 or not a
// finite number reads as silence.
Item {
    id: root

    property real value: 0.0
    property int segments: 8
    property color startColor: "green"
    property color endColor: "lightgreen"
    property color darkSegmentColor: "#444"
    property int segmentHeight: 8
    property int spacing: Math.max(Math.ceil(segmentHeight * 0.10), Math.ceil(bar.width / segments * 0.05))
    property int radius: Math.ceil(segmentHeight * 0.10)
    property bool enableInnerGlow: true

    readonly property bool silent: !(value > 0) || !isFinite(value)
    // Share of the bar that is lit, 0 for silence; above 1 for levels over 0 dB.
    readonly property real percentFill: silent ? 0 : Math.exp(20 * Math.log10(value) / 25)
    readonly property real slotWidth: segments > 0 ? Math.max(0, (bar.width - spacing * segments) / segments) : 0
    readonly property string levelText: silent ? "-\u221E dB" : Math.round(20 * Math.log10(value)) + " dB"

    function interpolateColor(startColor, endColor, progress) {
        const a = Qt.color(startColor)
        const b = Qt.color(endColor)
        return Qt.rgba(a.r + (b.r - a.r) * progress, a.g + (b.g - a.g) * progress,
                       a.b + (b.b - a.b) * progress, a.a + (b.a - a.a) * progress)
    }

    // Lit width of segment i in pixels; never wider than the segment's slot.
    function litWidth(i: int): real {
        if (segments <= 0)
            return 0
        const position = i / segments
        const width = position + 1 / segments < percentFill
                ? slotWidth : (percentFill - position) * (bar.width - spacing * (segments - 1))
        return Math.max(0, Math.min(width, slotWidth))
    }

    implicitWidth: 120
    implicitHeight: Math.max(segmentHeight, label.implicitHeight) + 4

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2

        Item {
            id: bar
            Layout.fillWidth: true
            Layout.preferredHeight: root.segmentHeight

            Repeater {
                id: segmentRepeater
                model: root.segments

                Item {
                    id: segment
                    required property int index
                    readonly property real position: index / root.segments
                    readonly property real lit: root.litWidth(index)

                    x: index * (root.slotWidth + root.spacing)
                    width: root.slotWidth
                    height: bar.height

                    Rectangle {
                        anchors.fill: parent
                        radius: root.radius
                        color: root.darkSegmentColor
                    }

                    Rectangle {
                        id: litPart
                        width: segment.lit
                        height: parent.height
                        radius: root.radius
                        visible: width > 0
                        color: root.percentFill > segment.position
                               ? root.interpolateColor(root.startColor, root.endColor, segment.position) : "#444"
                    }

                    InnerGlow {
                        anchors.fill: litPart
                        visible: root.enableInnerGlow && litPart.visible
                        cornerRadius: litPart.radius
                        fillColor: litPart.color
                        color: "yellow"
                        radius: 22
                        samples: 32
                    }
                }
            }
        }

        Text {
            id: label
            Layout.preferredWidth: 35
            horizontalAlignment: Text.AlignRight
            font.pixelSize: 10
            color: "silver"
            text: root.levelText
        }
    }
}

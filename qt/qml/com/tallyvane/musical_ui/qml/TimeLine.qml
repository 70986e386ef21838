import QtQuick
import com.tallyvane.ridu_ui

// The timeline of the current song: its scale, selection and playhead, in unscaled pixels (25 ticks each at
// scale 1). This form carries the rows' labels, the playhead and the selection; the song's items are drawn
// by the timeline's controller, which this window does not have yet.
Item {
    id: root

    property int rowSize: 16
    property int rowSpacing: 10
    property real minScale: 0.15
    property real maxScale: 4.0
    property real viewScale: 1.0
    property bool enableZoomAnimation: false
    property int selectionStart: 0
    property int selectionEnd: 0
    property bool selectionActive: false
    property int baseWidth: 0
    property int paddingBeforeTimelineStart: 30
    property bool sfxEnable: false
    property alias playheadItem: playhead

    signal setViewStart(int val)
    signal timelineScaleChanged(double val, bool initializing)
    signal timelineClicked(int pos)

    // Pixels (at the current scale) to ticks.
    function calculateScaledPosition(position) {
        return position / root.viewScale * 25
    }

    function zoomin(delta, doAnimation) {
        root.enableZoomAnimation = doAnimation
        root.viewScale = Math.min(root.viewScale + delta, root.maxScale)
        root.enableZoomAnimation = false
    }

    function zoomout(delta, doAnimation) {
        root.enableZoomAnimation = doAnimation
        root.viewScale = Math.max(root.viewScale - delta, root.minScale)
        root.enableZoomAnimation = false
    }

    onViewScaleChanged: root.timelineScaleChanged(root.viewScale, false)

    clip: true

    RiduTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.dark_background_color
    }

    Column {
        id: labels
        x: 8
        y: 8
        width: 90
        spacing: root.rowSpacing

        Repeater {
            model: [qsTr("Bars:Beats"), qsTr("Key"), qsTr("Tempo"), qsTr("Meter"), qsTr("Markers"), qsTr("Events")]
                   .concat(root.sfxEnable ? [qsTr("Primary FX"), qsTr("Ambient FX")] : [qsTr("Effects")])

            Text {
                required property string modelData
                height: root.rowSize
                text: modelData
                color: theme.default_text_color
                font: theme.small_font
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Item {
        id: content
        anchors.left: labels.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true

        Rectangle {
            width: root.paddingBeforeTimelineStart
            height: parent.height
            color: "#2b2b2b"
        }

        Rectangle {
            objectName: "selection"
            x: root.paddingBeforeTimelineStart + Math.min(root.selectionStart, root.selectionEnd) * root.viewScale
            width: Math.max(1, Math.abs(root.selectionEnd - root.selectionStart) * root.viewScale)
            height: parent.height
            color: "silver"
            opacity: 0.10
            visible: root.selectionActive
        }

        Rectangle {
            id: playhead
            objectName: "playhead"
            property int basePos: 0
            x: root.paddingBeforeTimelineStart + basePos * root.viewScale
            width: 1
            height: parent.height
            color: "#26A5DE"
        }
    }
}

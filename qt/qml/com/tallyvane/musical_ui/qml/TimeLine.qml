import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The timeline of the current song: a bar ruler and seven rows of events (key, tempo, meter, markers, edits,
// primary effects, ambient effects) under a playhead, zoomed by viewScale. Positions are unscaled pixels of 25
// ticks, drawn at × viewScale, 30 pixels in from the left of the scrolled content. The timeline's controller
// fills the rows; this item handles zoom, scrolling, the selection (the edit tools' in and out points) and
// clicks (timelineClicked with the unscaled x, which the controller turns into a seek).
Item {
    id: root

    property int rowSize: 16
    property int rowSpacing: 10
    property real scaleDeltaHighRes: 1.0
    property real scaleDelta: 0.05
    property real minScale: 0.15
    property real maxScale: 4.0
    property real viewScale: 1.0
    property real scrollDelta: 1.0
    property bool enableZoomAnimation: false
    property Item keyMarkersBar
    property Item tempoMarkersBar
    property Item meterMarkersBar
    property Item markersBar
    property Item editsBar
    property Item effectBar
    property Item sfxBar
    property Item ambientSfxBar
    property int selectionStart: 0
    property int selectionEnd: 0
    property bool selecting: true
    property bool selectingStart: true
    property alias playheadItem: playhead
    property alias barsRegion: barsRegion
    property int baseWidth: 0
    // The left edge in unscaled pixels. Kept while the scale changes, so that a zoom can put the same tick back
    // at the left edge whatever order the bindings run in.
    property real viewStart: 0
    readonly property real viewEnd: (flick.contentX - paddingBeforeTimelineStart + flick.width) / viewScale
    property bool selectionActive: false
    property int paddingBeforeTimelineStart: 30
    property bool sfxEnable: false
    property bool scaling: false
    property real zoomTarget: 1.0
    property real zoomFrom: 1.0
    property double zoomStartTime: 0
    readonly property alias contentX: flick.contentX

    signal setViewStart(int val)
    signal timelineScaleChanged(double val, bool initializing)
    signal timelineClicked(int pos)

    // Pixels (at the current scale) to ticks.
    function calculateScaledPosition(position) {
        return position / root.viewScale * 25
    }

    // A zoom step starts from where a running zoom is heading, so quick steps add up.
    function zoomBase() {
        return zoomTimer.running ? root.zoomTarget : root.viewScale
    }

    // The animation (250 ms, in and out quadratic) runs on a timer, not on the scene graph's animation
    // driver: a window that draws no frames (hidden, or on a machine without a screen) still zooms.
    function applyZoom(target, doAnimation) {
        root.zoomTarget = target
        if (doAnimation) {
            root.zoomFrom = root.viewScale
            root.zoomStartTime = Date.now()
            root.enableZoomAnimation = true
            zoomTimer.restart()
        } else {
            zoomTimer.stop()
            root.enableZoomAnimation = false
            root.viewScale = target
        }
    }

    function zoomin(delta, doAnimation) {
        const next = root.zoomBase() + delta
        root.applyZoom(next >= root.maxScale ? root.maxScale : next, doAnimation)
    }

    function zoomout(delta, doAnimation) {
        root.applyZoom(Math.max(root.zoomBase() - delta, root.minScale), doAnimation)
    }

    // Tick values, as the main window's tools use them; the end makes the selection active.
    function setSelectionStart(tick) {
        root.selectionStart = Math.floor(tick / 25)
    }

    function setSelectionEnd(tick) {
        root.selectionEnd = Math.floor(tick / 25)
        root.selectionActive = true
    }

    function clampContentX(x) {
        return Math.max(0, Math.min(x, Math.max(0, flick.contentWidth - flick.width)))
    }

    function updateContentWidth() {
        flick.contentWidth = root.baseWidth * root.viewScale + root.paddingBeforeTimelineStart
    }

    onSetViewStart: (val) => { flick.contentX = root.clampContentX(val * root.viewScale) }

    Timer {
        id: zoomTimer
        interval: 16
        repeat: true
        onTriggered: {
            const t = Math.min(1, (Date.now() - root.zoomStartTime) / 250)
            const eased = t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2
            if (t >= 1) {
                stop()
                root.enableZoomAnimation = false
                root.viewScale = root.zoomTarget
            } else {
                root.viewScale = root.zoomFrom + (root.zoomTarget - root.zoomFrom) * eased
            }
        }
    }

    onViewScaleChanged: {
        // Grow the content first, then put the kept start back at the left edge; the controller does the same.
        root.scaling = true
        root.updateContentWidth()
        flick.contentX = root.clampContentX(root.viewStart * root.viewScale)
        root.timelineScaleChanged(root.viewScale, false)
        root.scaling = false
        root.viewStart = flick.contentX / root.viewScale
    }
    onBaseWidthChanged: root.updateContentWidth()
    Component.onCompleted: root.updateContentWidth()

    clip: true

    RiduTheme { id: theme }

    // Everything but the playhead, drawn into a layer and kept: during playback the playhead moves many times a
    // second, and each step draws the window again. The layer starts from the timeline's opaque background, so
    // that text blends onto it as it does without one.
    CachedLayer {
        objectName: "timelineContent"
        anchors.fill: parent
        backgroundColor: theme.dark_background_color

        Item {
            id: labels
            x: 8
            width: 90
            height: parent.height

            Repeater {
                id: rowLabels
                model: [qsTr("Bars:Beats"), qsTr("Key"), qsTr("Tempo"), qsTr("Meter"), qsTr("Markers"), qsTr("Events")]
                       .concat(root.sfxEnable ? [qsTr("Primary FX"), qsTr("Ambient FX")] : [qsTr("Effects")])

                Text {
                    required property string modelData
                    required property int index
                    y: 8 + index * (root.rowSize + root.rowSpacing)
                    height: root.rowSize
                    text: modelData
                    color: theme.default_text_color
                    font: theme.small_font
                    verticalAlignment: Text.AlignVCenter
                }
            }

            // Under the last row label, never over it.
            Row {
                y: 8 + rowLabels.count * (root.rowSize + root.rowSpacing) - root.rowSpacing + 4
                spacing: 6
                FlatButton {
                    objectName: "zoomOutButton"
                    width: 35
                    text: "-"
                    toolTip.text: qsTr("Zoom out timeline")
                    onClicked: root.zoomout(0.6, true)
                }
                FlatButton {
                    objectName: "zoomInButton"
                    width: 35
                    text: "+"
                    toolTip.text: qsTr("Zoom in timeline")
                    onClicked: root.zoomin(0.6, true)
                }
            }
        }

        Flickable {
            id: flick
            objectName: "timelineFlickable"
            x: 98
            width: parent.width - x
            height: parent.height
            interactive: false
            clip: true
            contentHeight: height - 20
            onContentXChanged: if (!root.scaling) root.viewStart = contentX / root.viewScale
            onWidthChanged: contentX = root.clampContentX(contentX)

            ScrollBar.horizontal: CustomScrollBar {
                objectName: "timelineScrollBar"
                height: 20
                policy: ScrollBar.AlwaysOn
            }

            Rectangle {
                width: root.paddingBeforeTimelineStart
                height: flick.height - 20
                color: "#2b2b2b"
            }

            MouseArea {
                id: mouseArea
                objectName: "timelineMouseArea"
                x: root.paddingBeforeTimelineStart
                width: root.baseWidth * root.viewScale
                height: flick.height - 20
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                property bool moved: false
                property real panX: 0

                function unscaled(mouseX) {
                    return Math.floor(mouseX / root.viewScale)
                }

                onPressed: (mouse) => {
                    moved = false
                    if (mouse.button === Qt.RightButton) {
                        panX = mapToItem(root, mouse.x, 0).x
                        return
                    }
                    const pos = unscaled(mouse.x)
                    const low = Math.min(root.selectionStart, root.selectionEnd)
                    const high = Math.max(root.selectionStart, root.selectionEnd)
                    // A press inside the active selection clears it; either way a drag from here is a new one.
                    root.selectionActive = !(root.selectionActive && pos >= low && pos <= high)
                    root.selectionStart = pos
                    root.selectionEnd = pos
                }
                onPositionChanged: (mouse) => {
                    if (mouse.buttons & Qt.RightButton) {
                        const px = mapToItem(root, mouse.x, 0).x
                        flick.contentX = root.clampContentX(flick.contentX - (px - panX))
                        panX = px
                        return
                    }
                    if (!(mouse.buttons & Qt.LeftButton)) return
                    moved = true
                    root.selectionEnd = unscaled(mouse.x)
                    root.selectionActive = true
                }
                onReleased: (mouse) => {
                    if (mouse.button !== Qt.LeftButton) return
                    if (!moved) {
                        root.selectionActive = false
                        root.timelineClicked(unscaled(mouse.x))
                    } else if (root.selectionStart > root.selectionEnd) {
                        const start = root.selectionEnd
                        root.selectionEnd = root.selectionStart
                        root.selectionStart = start
                    }
                }
                onWheel: (wheel) => {
                    if (wheel.modifiers & Qt.ControlModifier) {
                        const highRes = wheel.pixelDelta.y !== 0
                        const up = highRes ? wheel.pixelDelta.y > 0 : wheel.angleDelta.y > 0
                        const delta = highRes ? root.scaleDeltaHighRes / 12
                                              : Math.abs(wheel.angleDelta.y) / 120 * root.scaleDelta
                        if (up) root.zoomin(delta, false)
                        else root.zoomout(delta, false)
                        return
                    }
                    const d = Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y) ? wheel.angleDelta.x
                                                                                          : wheel.angleDelta.y
                    if (d === 0) return
                    flick.contentX = root.clampContentX(flick.contentX + (d > 0 ? -25 : 25) * root.scrollDelta)
                }

                Item {
                    id: barsRegion
                    objectName: "barsRegion"
                    width: parent.width
                    height: parent.height
                    property real audioInRegionPos: 0
                    property real audioInRegionWidth: 0
                    property real audioOutRegionPos: 0
                    property real audioOutRegionWidth: 0
                    property real audioFadeRegionPos: 0
                    property real audioFadeRegionWidth: 0
                    property int doubleBarIndicatorWidth: 4
                    property bool shiftRegion: true
                    property alias audioFadeBoxControl: audioFadeBox

                    Rectangle {
                        objectName: "audioInRegion"
                        x: barsRegion.audioInRegionPos * root.viewScale
                        width: barsRegion.audioInRegionWidth * root.viewScale
                        height: parent.height
                        color: "#2b2b2b"
                    }
                    Rectangle {
                        objectName: "audioOutRegion"
                        x: barsRegion.audioOutRegionPos * root.viewScale
                        width: barsRegion.audioOutRegionWidth * root.viewScale
                        height: parent.height
                        color: "#2b2b2b"
                    }
                    Rectangle {
                        id: audioFadeBox
                        objectName: "audioFadeRegion"
                        x: barsRegion.audioFadeRegionPos * root.viewScale
                           + (barsRegion.shiftRegion ? barsRegion.doubleBarIndicatorWidth : 0)
                        width: barsRegion.audioFadeRegionWidth * root.viewScale
                        height: parent.height
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: "#2b2b2b" }
                            GradientStop { position: 1.0; color: Qt.rgba(0x2b / 255, 0x2b / 255, 0x2b / 255, 0.15) }
                        }
                    }
                }

                Repeater {
                    id: rows
                    model: 7
                    Item {
                        required property int index
                        objectName: "timelineRow" + (index + 1)
                        y: 8 + (index + 1) * (root.rowSize + root.rowSpacing)
                        width: mouseArea.width
                        height: root.rowSize
                    }
                }

                Rectangle {
                    objectName: "selection"
                    x: Math.min(root.selectionStart, root.selectionEnd) * root.viewScale
                    z: 20000
                    width: Math.max(1, Math.abs(root.selectionEnd - root.selectionStart) * root.viewScale)
                    height: parent.height
                    color: "silver"
                    opacity: 0.10
                    visible: root.selectionActive
                }

                Component.onCompleted: {
                    root.keyMarkersBar = rows.itemAt(0)
                    root.tempoMarkersBar = rows.itemAt(1)
                    root.meterMarkersBar = rows.itemAt(2)
                    root.markersBar = rows.itemAt(3)
                    root.editsBar = rows.itemAt(4)
                    root.effectBar = rows.itemAt(5)
                    root.sfxBar = rows.itemAt(5)
                    root.ambientSfxBar = rows.itemAt(6)
                }
            }
        }
    }

    // The playhead, over the scrolled content rather than in it. It keeps the content's coordinates: its origin
    // follows the scroll.
    Item {
        objectName: "playheadViewport"
        x: flick.x
        width: flick.width
        height: flick.height - 20
        clip: true

        Item {
            x: root.paddingBeforeTimelineStart - flick.contentX
            y: -flick.contentY
            height: parent.height

            Playhead {
                id: playhead
                objectName: "playhead"
                viewScale: root.viewScale
                height: parent.height
            }
        }
    }
}

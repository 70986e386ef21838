import QtQuick
import com.tallyvane.ridu_ui

// The play and stop glyph of a sound-effect row: a green triangle while not playing, a red square while
// playing. It takes no mouse input: its user puts a mouse area over it and calls handleClick, or binds
// `playing` and sets `buttonManagesState` to false.
Item {
    id: root

    property bool playing: false
    // Whether handleClick may change `playing`; false when a binding owns it.
    property bool buttonManagesState: true

    function handleClick(isPlaying: bool) {
        if (root.buttonManagesState)
            root.playing = isPlaying
    }

    implicitWidth: 24
    implicitHeight: 24

    // Every change of the glyph repaints the canvas: a canvas paints only on request.
    onPlayingChanged: glyph.requestPaint()

    Canvas {
        id: glyph
        objectName: "glyph"
        anchors.fill: parent

        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            ctx.beginPath()
            if (root.playing) {
                ctx.fillStyle = "red"
                ctx.rect(width / 4, height / 4, width / 2, height / 2)
            } else {
                ctx.fillStyle = "green"
                ctx.moveTo(width / 4, height / 4)
                ctx.lineTo(width / 4, 3 * height / 4)
                ctx.lineTo(3 * width / 4, height / 2)
                ctx.closePath()
            }
            ctx.fill()
        }
    }
}

import QtQuick
import com.tallyvane.ridu_ui

// A small pie that fills clockwise from twelve o'clock over `totalTime` seconds, then hides itself.
// `clock` gives the current time in milliseconds since the epoch; tests may replace it.
Rectangle {
    id: root

    property real progress: 0
    property real angle: progress * 360
    property real totalTime: 10.0
    property real startTime: 0
    property alias timer: timer
    property color pieColor: "#219ebc"
    property var clock: () => Date.now()

    // Starts filling over timeInSec seconds; does nothing unless timeInSec > 0. A start while running
    // changes the duration but keeps the first start instant.
    function start(timeInSec: real) {
        if (!(timeInSec > 0))
            return
        totalTime = timeInSec
        timer.start()
        visible = true
    }

    function stop() {
        timer.stop()
        visible = false
    }

    function tick() {
        const elapsed = (clock() - startTime) / 1000
        let done = elapsed / totalTime
        if (done >= 1) {
            done = 1
            stop()
        }
        progress = done
        canvas.requestPaint()
    }

    implicitWidth: 32
    implicitHeight: 32
    color: "transparent"
    visible: false

    Timer {
        id: timer
        interval: 50
        repeat: true
        onRunningChanged: if (running) root.startTime = root.clock()
        onTriggered: root.tick()
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (root.angle <= 0)
                return
            const cx = width / 2
            const cy = height / 2
            const start = -Math.PI / 2
            ctx.fillStyle = root.pieColor
            ctx.beginPath()
            ctx.moveTo(cx, cy)
            ctx.arc(cx, cy, width / 2, start, start + root.angle * Math.PI / 180, false)
            ctx.closePath()
            ctx.fill()
        }
    }
}

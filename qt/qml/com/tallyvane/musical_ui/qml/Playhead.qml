import QtQuick

// The playhead: a 1-pixel line at basePos (unscaled pixels) × viewScale.
//
// During playback basePos changes with nearly every update of the player (about every 30 ms, a pixel or two at
// a time), and each move draws the whole window again. The line moves at most once per minMoveInterval: a
// change that comes sooner is held, and shows with the next change after the interval, with the next frame
// the window draws for another reason (a new bar or beat in the banner), or, when neither follows, once the
// interval has passed. The line always comes to rest at basePos.
Rectangle {
    id: root

    property int basePos: 0
    property real viewScale: 1.0
    // Milliseconds.
    property int minMoveInterval: 40
    // The position drawn, in unscaled pixels.
    property int shownPos: 0
    property double lastMoveTime: 0

    function showBasePos() {
        heldMove.stop()
        root.shownPos = root.basePos
        root.lastMoveTime = Date.now()
    }

    onBasePosChanged: {
        if (Date.now() - root.lastMoveTime >= root.minMoveInterval)
            root.showBasePos()
        else
            heldMove.restart()
    }

    x: shownPos * viewScale
    width: 1
    color: "#26A5DE"

    // A frame is coming anyway: the held move goes with it.
    Connections {
        target: root.Window.window
        enabled: heldMove.running
        function onAfterAnimating() { root.showBasePos() }
    }

    Timer {
        id: heldMove
        interval: root.minMoveInterval
        onTriggered: root.showBasePos()
    }
}

import QtQuick

// The playhead: a 1-pixel line at basePos (unscaled pixels) × viewScale.
Rectangle {
    id: root

    property int basePos: 0
    property real viewScale: 1.0

    x: basePos * viewScale
    width: 1
    color: "#26A5DE"
}

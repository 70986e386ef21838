import QtQuick

// Holds content that changes seldom, drawn into a layer: the content is drawn again only when it changes,
// and each frame of the window only copies the layer. Its children fill this item.
//
// The layer reaches `margin` past this item on every side, for the shadows and edges that the content draws
// outside itself. With a `backgroundColor` it starts from that colour, margin included, which must be the
// colour the window shows there: text and shadows drawn straight onto it then blend as they do without a
// layer, sub-pixel antialiasing included. Without one, the layer is transparent. Either way a frame draws the
// layer blended, as it draws everything (the window has no depth buffer, so no opaque pass).
//
// The window's first frame draws the content directly: the layer is made from the next frame on, so that the
// first frame does not wait for a window-sized texture to be allocated, cleared, drawn into and copied.
Item {
    id: root

    property int margin: 0
    property color backgroundColor: "transparent"
    default property alias content: holder.data

    property bool windowHasDrawn: false
    // Swapped on the render thread; QML queues the handler to this object's thread.
    Connections {
        target: root.Window.window
        enabled: !root.windowHasDrawn
        function onFrameSwapped() { root.windowHasDrawn = true }
    }

    Item {
        objectName: "cachedLayer"
        x: -root.margin
        y: -root.margin
        width: root.width + 2 * root.margin
        height: root.height + 2 * root.margin
        layer.enabled: root.windowHasDrawn

        Rectangle {
            anchors.fill: parent
            color: root.backgroundColor
            visible: root.backgroundColor.a > 0
        }

        Item {
            id: holder
            x: root.margin
            y: root.margin
            width: root.width
            height: root.height
        }
    }
}

import QtQuick

// Holds content that changes seldom, drawn into a layer: the content is drawn again only when it changes,
// and each frame of the window only copies the layer. Its children fill this item.
//
// The layer reaches `margin` past this item on every side, for the shadows and edges that the content draws
// outside itself. Under the content (not under the margin) it starts from `backgroundColor`, which must be the
// colour the window shows under this item: text drawn straight onto that colour then blends as it does
// without a layer, sub-pixel antialiasing included.
Item {
    id: root

    property int margin: 0
    property color backgroundColor: "transparent"
    default property alias content: holder.data

    Item {
        objectName: "cachedLayer"
        x: -root.margin
        y: -root.margin
        width: root.width + 2 * root.margin
        height: root.height + 2 * root.margin
        layer.enabled: true

        Rectangle {
            x: root.margin
            y: root.margin
            width: root.width
            height: root.height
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

import QtQuick
import com.tallyvane.ridu_ui

// A black, shadowed strip that holds BubbleButtons side by side, one black pixel apart.
Item {
    id: root

    property int shadowOffsetSize: 2
    property int pad: 0
    property int borderSize: 1
    default property alias contents: row.data

    implicitWidth: row.implicitWidth + pad
    implicitHeight: row.implicitHeight + pad

    SoftShadow {
        anchors.fill: frame
        horizontalOffset: root.shadowOffsetSize
        verticalOffset: root.shadowOffsetSize
        radius: 8
        color: "#44000000"
    }

    Rectangle {
        id: frame
        x: root.pad / 2
        y: root.pad / 2
        width: row.implicitWidth + 2 * root.borderSize
        height: row.implicitHeight + 2 * root.borderSize
        color: "black"
        border.color: "black"
        border.width: root.borderSize

        Row {
            id: row
            x: root.borderSize
            y: root.borderSize
            spacing: 1
        }
    }
}

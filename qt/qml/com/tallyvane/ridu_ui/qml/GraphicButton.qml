import QtQuick
import com.tallyvane.ridu_ui

// The image button of the edit bar: an 18-pixel image over a 9-pixel caption on a bevelled face that
// moves in while pressed. It takes the focus by Tab only; with the focus, Return or Enter clicks it.
Item {
    id: root

    property alias text: label.text
    property alias imageSource: image.source
    property alias imageWidth: image.width
    property alias imageHeight: image.height
    property alias imageSourceSize: image.sourceSize
    property bool showImage: true
    property int offsetSize: 2
    property alias toolTip: toolTip
    readonly property bool hasImageSource: image.source.toString() !== ""
    readonly property bool imageShown: showImage && hasImageSource
    readonly property bool pressed: mouse.pressed
    readonly property bool hovered: mouse.containsMouse

    signal clicked()

    implicitWidth: 64
    implicitHeight: imageShown ? 42 : 18
    activeFocusOnTab: true

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    RiduTheme { id: theme }

    SoftShadow {
        anchors.fill: face
        horizontalOffset: root.pressed ? 0 : root.offsetSize
        verticalOffset: root.pressed ? 0 : root.offsetSize
        radius: 8
        color: "#66000000"
    }

    Rectangle {
        id: face
        x: root.pressed ? root.offsetSize : 0
        y: root.pressed ? root.offsetSize : 0
        width: root.width
        height: root.height
        color: !root.enabled ? Qt.lighter(theme.default_bg_color, 1.35)
             : root.hovered || root.pressed ? Qt.lighter(theme.default_bg_color, 1.3)
             : theme.default_bg_color

        BasicBevel {
            bevel_width: 1
        }

        FocusHighlight {
            anchors.fill: parent
            visible: root.activeFocus
        }

        Column {
            anchors.fill: parent

            Image {
                id: image
                objectName: "image"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 18
                height: visible ? 18 : 0
                visible: root.imageShown
                fillMode: Image.PreserveAspectFit
                opacity: root.enabled ? 1.0 : 0.3
            }

            Text {
                id: label
                width: parent.width
                height: parent.height - image.height
                font.pixelSize: 9
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: !root.enabled ? "#666666" : root.hovered ? "white" : "silver"
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }

    RiduToolTip {
        id: toolTip
        visible: root.hovered && text !== ""
        delay: 500
    }
}

import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A label over a framed list of file names; the scroll bar shows only while the list overflows.
Item {
    id: root

    property alias text: label.text
    property alias value: list.model
    property alias model: list.model
    property alias theme: theme
    property int spacing: 5
    property int fontSize: 16

    implicitWidth: label.implicitWidth
    implicitHeight: label.height + spacing

    RiduTheme { id: theme }

    Text {
        id: label
        objectName: "label"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: ""
        font.pixelSize: root.fontSize
        color: theme.default_text_color
    }

    Rectangle {
        objectName: "listBox"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: label.bottom
        anchors.topMargin: root.spacing
        anchors.bottom: parent.bottom
        color: theme.light_background_color
        border.width: 2
        border.color: theme.light_border_color
        radius: 2

        ListView {
            id: list
            objectName: "fileList"
            anchors.fill: parent
            anchors.margins: 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            delegate: Text {
                required property var modelData
                width: ListView.view ? ListView.view.width : implicitWidth
                text: modelData === undefined || modelData === null ? "" : String(modelData)
                padding: 5
                font.pixelSize: 14
                color: theme.default_text_color
                elide: Text.ElideMiddle
            }

            ScrollBar.vertical: CustomScrollBar {
                objectName: "scrollBar"
                policy: ScrollBar.AsNeeded
                visible: list.contentHeight > list.height
            }
        }
    }
}

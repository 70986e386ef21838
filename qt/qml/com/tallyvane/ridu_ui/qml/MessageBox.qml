import QtQuick

// A bare page of text for a window of its own (a QQuickView sized to it). It has no button; the user
// closes the view with the frame's close button. Nothing in the page emits close().
Item {
    id: root

    property alias text: messageText.text

    signal close()

    width: 500
    height: 500

    Column {
        anchors.fill: parent

        Text {
            id: messageText
            objectName: "messageText"
            text: ""
        }
    }
}

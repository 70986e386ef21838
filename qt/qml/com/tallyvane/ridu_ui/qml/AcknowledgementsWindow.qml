import QtQuick
import QtQuick.Window
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The software components and licences the program uses, as read-only text, in a modal window that
// shows itself on creation. "Close" and the frame's button only hide it.
Window {
    id: root

    property alias acknowledgementText: textArea.text

    width: 640
    height: 480
    visible: true
    title: ""
    color: theme.default_bg_color
    modality: Qt.ApplicationModal
    flags: Qt.WindowCloseButtonHint | Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint

    RiduTheme { id: theme }


    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 15
        spacing: 15
        // Holds the focus unless the text takes it; Escape closes the window as "Close" does.
        focus: true
        objectName: "keyScope"
        Keys.onEscapePressed: root.close()

        Text {
            id: heading
            width: parent.width
            text: qsTr("Tallyvane uses a variety of software components in its code. We acknowledge the following software components and licenses used in our code.")
            font: theme.default_font
            color: theme.light_text_color
            wrapMode: Text.WordWrap
        }

        Flickable {
            id: view
            objectName: "acknowledgementsView"
            width: parent.width
            height: parent.height - heading.height - closeButton.height - 2 * parent.spacing
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width - scrollBar.width
            contentHeight: textArea.implicitHeight

            ScrollBar.vertical: CustomScrollBar { id: scrollBar }

            // The view cannot be dragged, but the wheel still scrolls it.
            WheelHandler {
                onWheel: (event) => {
                    const bottom = Math.max(0, view.contentHeight - view.height)
                    view.contentY = Math.max(0, Math.min(bottom, view.contentY - event.angleDelta.y))
                }
            }

            TextArea {
                id: textArea
                objectName: "acknowledgementsText"
                width: view.contentWidth
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: theme.default_font
                color: theme.default_text_color
                selectionColor: theme.default_selected_color_intense
                background: null

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.IBeamCursor
                }
            }
        }

        FlatButton {
            id: closeButton
            objectName: "closeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Close")
            isDefault: true
            onClicked: root.close()
        }
    }
}

import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A page of text for a window of its own (a QQuickView sized to it): the text wrapped to the page's width,
// scrolled when it is taller than maxTextHeight, and a "Close" button. The button, Escape, Return and Enter
// emit close(); the window's owner closes the window on it.
FocusScope {
    id: root

    property alias text: messageText.text
    property int maxTextHeight: 480

    signal close()

    readonly property int margin: 16

    width: 560
    height: textArea.height + closeButton.height + 3 * margin
    focus: true

    Keys.onEscapePressed: root.close()
    Keys.onReturnPressed: root.close()
    Keys.onEnterPressed: root.close()

    RiduTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.default_bg_color_popup
    }

    Flickable {
        id: textArea
        objectName: "textArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: root.margin
        height: Math.min(messageText.implicitHeight, root.maxTextHeight)
        contentWidth: width
        contentHeight: messageText.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CustomScrollBar {
            policy: textArea.contentHeight > textArea.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        // Text.Wrap: a word longer than the line (a file path) is broken too, not cut at the edge.
        Text {
            id: messageText
            objectName: "messageText"
            width: textArea.width - (textArea.contentHeight > textArea.height ? 24 : 0)
            color: theme.default_text_color
            font: theme.default_font
            wrapMode: Text.Wrap
            text: ""
        }
    }

    FlatButton {
        id: closeButton
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.margin
        text: qsTr("Close")
        isDefault: true
        onClicked: root.close()
    }
}

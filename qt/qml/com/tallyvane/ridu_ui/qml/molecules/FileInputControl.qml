import QtQuick
import QtQuick.Dialogs
import com.tallyvane.ridu_ui

// A read-only path field with a "Choose" button that opens a file chooser; only the chooser changes the
// path. Accepting a file sets `fileUrl` and `value` (the URL's escaped text with the first "file://"
// removed, so a blank reads %20) and emits `textChanged`. The label is hidden and takes no room.
Item {
    id: root

    property alias text: label.text
    property alias value: input.text
    property alias theme: theme
    property alias field: input.field
    property alias button: chooseButton
    property alias nameFilters: fileDialog.nameFilters
    property int spacing: 10
    property int fontSize: 16
    property url fileUrl: Qt.resolvedUrl(".")

    function acceptFile(url) {
        fileUrl = url
        value = escapedText(url).replace("file://", "")
        root.textChanged()
    }

    // The URL's text with its percent escapes in place. A url value turns into text with escapes such as
    // %20 decoded, text passed in keeps them; decoding first and escaping again gives the same result
    // for both.
    function escapedText(url): string {
        const text = String(url)
        try {
            return encodeURI(decodeURIComponent(text))
        } catch (error) {
            // A lone "%" that starts no escape: the text as it is.
            return text
        }
    }

    implicitWidth: input.implicitWidth + chooseButton.width + spacing
    implicitHeight: spacing + input.height

    RiduTheme { id: theme }

    Text {
        id: label
        objectName: "label"
        text: qsTr("Label")
        font.pixelSize: root.fontSize
        color: theme.default_text_color
        visible: false
    }

    RecessedTextInput {
        id: input
        y: root.spacing
        anchors.left: parent.left
        anchors.right: chooseButton.left
        anchors.rightMargin: root.spacing
        field.readOnly: true
    }

    FlatButton {
        id: chooseButton
        objectName: "chooseButton"
        anchors.right: parent.right
        anchors.top: input.top
        width: 60
        height: input.height
        // The narrow button keeps room for its whole caption.
        horizontalPadding: 2
        text: qsTr("Choose")
        onClicked: fileDialog.open()
        Keys.onReturnPressed: fileDialog.open()
        Keys.onEnterPressed: fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        modality: Qt.WindowModal
        onAccepted: root.acceptFile(selectedFile)
    }
}

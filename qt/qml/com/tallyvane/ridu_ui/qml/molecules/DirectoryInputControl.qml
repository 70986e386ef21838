import QtQuick
import QtQuick.Dialogs
import com.tallyvane.ridu_ui

// A label over a recessed text field with a "Choose" button that opens a folder chooser. The user
// typing, or accepting a folder, emits `textChanged` (the label's notify signal, used as the notice that
// `value` changed). The chosen folder is stored as a plain path: percent escapes decoded, the first
// "file://" removed.
Item {
    id: root

    property alias text: label.text
    property alias value: input.text
    property alias theme: theme
    property alias field: input.field
    property alias button: chooseButton
    property int spacing: 10
    property int fontSize: 16

    function acceptFolder(url) {
        value = decodedText(url).replace("file://", "")
        root.textChanged()
    }

    function decodedText(url): string {
        const text = String(url)
        try {
            return decodeURIComponent(text)
        } catch (error) {
            // A lone "%" that starts no escape: the text as it is.
            return text
        }
    }

    implicitWidth: label.implicitWidth + input.implicitWidth
    implicitHeight: label.height + spacing + input.height

    RiduTheme { id: theme }

    Text {
        id: label
        objectName: "label"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: qsTr("Label")
        font.pixelSize: root.fontSize
        color: theme.default_text_color
    }

    RecessedTextInput {
        id: input
        anchors.left: parent.left
        anchors.right: chooseButton.left
        anchors.rightMargin: root.spacing
        anchors.top: label.bottom
        anchors.topMargin: root.spacing
        onTextEdited: root.textChanged()
    }

    FlatButton {
        id: chooseButton
        objectName: "chooseButton"
        anchors.right: parent.right
        anchors.top: input.top
        width: 80
        height: input.height
        text: qsTr("Choose")
        onClicked: folderDialog.open()
        Keys.onReturnPressed: folderDialog.open()
        Keys.onEnterPressed: folderDialog.open()
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        modality: Qt.WindowModal
        onAccepted: root.acceptFolder(selectedFolder)
    }
}

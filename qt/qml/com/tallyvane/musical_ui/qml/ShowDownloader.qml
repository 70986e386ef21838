import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The modal "Downloading Show" window: the status line, one bar over the whole download with its size, and
// "Cancel". Its controller drives it through the signals below, always on the GUI thread.
//
// Byte values arrive divided by sizeScale: the signals carry ints, so the controller sends KiB (sizeScale
// 1024) for downloads above 2 GiB and sets sizeScale before the first such value.
// A failure shows the error dialog, which stays open after this window hides; accepting it emits
// downloadErrorAcknowledged().
Window {
    id: root

    property string downloadStatus: qsTr("Starting up...")
    property real sizeScale: 1
    property alias errorDialog: errorDialog

    signal cancel()
    signal downloadError(msg: string)
    signal progressChanged(int bytesReceived, int total)
    signal totalProgressChanged(int bytesReceived, int total)
    signal statusChanged(status: string)
    signal downloadErrorAcknowledged()

    // "received/total MB" above one MiB, else "received/total kB"; the total reads at least 1.
    function sizeText(received: real, total: real): string {
        const bytes = received * sizeScale
        const totalBytes = total * sizeScale
        const mebibyte = 1024 * 1024
        if (totalBytes > mebibyte)
            return Math.floor(bytes / mebibyte) + "/" + Math.max(Math.floor(totalBytes / mebibyte), 1) + " MB"
        return Math.floor(bytes / 1024) + "/" + Math.max(Math.floor(totalBytes / 1024), 1) + " kB"
    }

    title: qsTr("Downloading Show")
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint
    width: 480
    height: content.height + 30
    color: theme.default_bg_color
    visible: true

    onStatusChanged: (status) => { root.downloadStatus = status }
    onTotalProgressChanged: (bytesReceived, total) => {
        progressBar.value = total > 0 ? bytesReceived / total : 0
        sizeLabel.text = root.sizeText(bytesReceived, total)
    }
    onDownloadError: (msg) => {
        errorDialog.text = msg
        errorDialog.show()
    }

    RiduTheme { id: theme }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 15
        spacing: 15

        Rectangle {
            id: panel
            Layout.fillWidth: true
            Layout.preferredHeight: panelColumn.implicitHeight + 20
            color: Qt.lighter(theme.default_bg_color, 1.6)
            radius: 3

            ColumnLayout {
                id: panelColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                Text {
                    id: statusText
                    objectName: "statusText"
                    Layout.fillWidth: true
                    text: qsTr("Status: ") + root.downloadStatus
                    color: theme.default_text_header_color
                    font: theme.default_font
                    elide: Text.ElideRight
                }

                RowLayout {
                    spacing: 10

                    FlatProgressBar {
                        id: progressBar
                        objectName: "progressBar"
                        Layout.preferredWidth: 300
                        from: 0
                        to: 1
                        value: 0
                    }

                    Text {
                        id: sizeLabel
                        objectName: "sizeLabel"
                        Layout.fillWidth: true
                        color: theme.default_text_color
                        font: theme.default_font
                    }
                }
            }
        }

        FlatButton {
            id: cancelButton
            objectName: "cancelButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Cancel")
            onClicked: root.cancel()
        }
    }

    FlatDialogWindow {
        id: errorDialog
        objectName: "errorDialog"
        title: qsTr("Error")
        type: "ERROR"
        onAccepted: root.downloadErrorAcknowledged()
    }
}

import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import com.tallyvane.ridu_ui

// "OSC Manager": whether OSC commands are listened for and on which UDP port, the show's OSC network
// destinations, and the QLab patch export. OK and Return emit okay() (the controller reads the properties and
// the list, then hides the window) unless `fieldChecks` refuses the port; Cancel and Escape close the window
// without a word. New and edited destinations go out as createNetwork/editNetwork; Delete removes the selected
// row from the list itself.
Window {
    id: root

    property alias oscListenPortString: portField.text
    property alias oscEnabled: allowBox.checked
    property alias networkModel: networkList.model
    // Where the export's folder dialog opens; empty: the dialog's own default.
    property string defaultQLabLocation: ""
    // Checks with portProblem(text) and addressProblem(text), each giving the message or ""; none: no checks.
    property var fieldChecks: null
    property string errorText: ""
    readonly property alias editWindow: editWindow

    signal exportQLab(string exportFolder)
    signal okay()
    signal createNetwork(string ip, int port, string mode, string name)
    signal editNetwork(int index, string ip, int port, string mode, string name, string networkId)
    signal deleteButton()

    function hasSelection() {
        return networkList.currentIndex >= 0 && networkList.currentIndex < networkList.count
    }

    function accept() {
        if (fieldChecks) {
            const problem = fieldChecks.portProblem(portField.text)
            if (problem) {
                errorText = problem
                return
            }
        }
        errorText = ""
        okay()
    }

    function newNetwork() {
        editWindow.setFields(false, qsTr("New Network Destination"), "127.0.0.1", 8000, "udp", "")
        editWindow.show()
    }

    function editSelected() {
        if (!hasSelection())
            return
        const row = networkList.currentIndex
        editWindow.setFields(true, networkModel.dataStr(row, "name"), networkModel.dataStr(row, "ipAddress"),
                             networkModel.dataStr(row, "port"), networkModel.dataStr(row, "mode"),
                             networkModel.dataStr(row, "networkId"))
        editWindow.show()
    }

    function exportPatch() {
        folderDialog.currentFolder = root.defaultQLabLocation
        folderDialog.open()
    }

    title: qsTr("OSC Manager")
    visible: false
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    width: 550
    height: content.implicitHeight + 32
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    onDeleteButton: {
        if (hasSelection())
            networkModel.removeRows(networkList.currentIndex, 1)
    }
    onVisibleChanged: if (visible) errorText = ""

    RiduTheme { id: theme }

    FocusScope {
        id: keys
        objectName: "keys"
        anchors.fill: parent
        focus: true

        Keys.onReturnPressed: (event) => {
            root.accept()
            event.accepted = true
        }
        Keys.onEnterPressed: (event) => {
            root.accept()
            event.accepted = true
        }
        Keys.onEscapePressed: (event) => {
            root.close()
            event.accepted = true
        }

        Column {
            id: content
            x: 16
            y: 16
            width: root.width - 32
            spacing: 8

            Text {
                text: qsTr("Application OSC Settings")
                font: theme.heavy_label
                color: theme.default_text_header_color
            }

            Rectangle {
                width: parent.width
                height: settingsColumn.implicitHeight + 20
                color: theme.dark_background_color

                BasicBevel {}

                Column {
                    id: settingsColumn
                    x: 10
                    y: 10
                    spacing: 8

                    CustomCheckbox {
                        id: allowBox
                        objectName: "allowBox"
                        checkboxTextStr: qsTr("Allow incoming OSC connections")
                    }

                    Row {
                        spacing: 8

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("OSC Listening Port:")
                            font: theme.default_font
                            color: theme.default_text_color
                        }
                        RecessedTextInput {
                            id: portField
                            objectName: "portField"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 75
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("(UDP)")
                            font: theme.default_font
                            color: theme.default_text_color
                        }
                    }

                    Row {
                        spacing: 8

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Export QLab OSC Patch File")
                            font: theme.default_font
                            color: theme.default_text_color
                        }
                        FlatButton {
                            objectName: "exportButton"
                            text: qsTr("Export")
                            onClicked: root.exportPatch()
                        }
                    }
                }
            }

            Text {
                text: qsTr("Network Paths")
                font: theme.heavy_label
                color: theme.default_text_header_color
            }

            Rectangle {
                width: parent.width
                height: networksColumn.implicitHeight + 20
                color: theme.dark_background_color

                BasicBevel {}

                Column {
                    id: networksColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 8

                    CustomTwoColumnListView {
                        id: networkList
                        objectName: "networkList"
                        width: parent.width
                        height: 200
                        currentIndex: -1
                        colWidths: [width * 0.45, width * 0.55]
                        // A new list starts without a selection (the view would pick its first row).
                        onModelChanged: currentIndex = -1
                    }

                    Row {
                        spacing: 10

                        FlatButton {
                            objectName: "newNetworkButton"
                            text: qsTr("New Network")
                            onClicked: root.newNetwork()
                        }
                        FlatButton {
                            objectName: "editNetworkButton"
                            text: qsTr("Edit")
                            enabled: root.hasSelection()
                            onClicked: root.editSelected()
                        }
                        FlatButton {
                            objectName: "deleteNetworkButton"
                            text: qsTr("Delete")
                            enabled: root.hasSelection()
                            onClicked: root.deleteButton()
                        }
                    }
                }
            }

            // Kept in the layout while empty, so that the window does not change size when a message comes.
            Text {
                objectName: "errorLine"
                width: parent.width
                height: Math.max(implicitHeight, 18)
                text: root.errorText
                wrapMode: Text.WordWrap
                font: theme.small_font
                color: theme.light_text_color
            }

            StandardEditButtons {
                objectName: "editButtons"
                width: parent.width
                onOkayClicked: root.accept()
                onCancelClicked: root.close()
            }
        }
    }

    NetworkEditWindow {
        id: editWindow
        objectName: "networkEditWindow"
        transientParent: root
        fieldChecks: root.fieldChecks

        onCreateRequest: (ip, port, mode, name) => root.createNetwork(ip, port, mode, name)
        onChangeRequest: (ip, port, mode, networkName, networkId) =>
                         root.editNetwork(networkList.currentIndex, ip, port, mode, networkName, networkId)
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: qsTr("Export QLab OSC Patch File")
        onAccepted: root.exportQLab(selectedFolder.toString())
    }
}
